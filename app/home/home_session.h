#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QList>
#include <QObject>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include "app/home/home_action.h"
#include "app/requests/window_opener.h"
#include "app/shell/app_scenes.h"
#include "app/shell/file_panels.h"
#include "app/shell/launch_request.h"
#include "app/shell/recent_items.h"
#include "app/shell/saved_sessions.h"

class QWidget;

namespace brindleaf {

// The home window's model: the stored recent and saved lists (read anew whenever the settings
// change them), the welcome flag, the drop highlight, and what every tile, drop and list row opens.
// It holds the open-window action, never a widget, so the opener it registers with the router keeps
// working after the home window is gone. Main thread.
class HomeSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showsWelcome READ showsWelcome WRITE setShowsWelcome NOTIFY showsWelcomeChanged)
    Q_PROPERTY(bool isTargeted READ isTargeted WRITE setTargeted NOTIFY isTargetedChanged)

public:
    struct Options {
        OpenWindowAction openWindow;
        // Whether the window of a scene is built yet; opening one that is not only shows a notice.
        std::function<bool(std::string_view scene)> isAvailable = [](std::string_view) { return true; };
        // The clock the side column's relative dates ("2 hours ago") are told by.
        std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
        // Whether the start-up shows the welcome while it has not been seen; test runs leave it out.
        bool welcomeAtStart = true;
        // The application's version, shown in the footer.
        std::string version;
    };

    explicit HomeSession(Options options, QObject* parent = nullptr);

    // From "RecentItems" and "SavedSessions" of the shared settings; empty when missing or unreadable.
    const std::vector<RecentItem>& recentItems() const noexcept { return m_recentItems; }
    const std::vector<SavedSession>& savedSessions() const noexcept { return m_savedSessions; }
    bool showsWelcome() const noexcept { return m_showsWelcome; }
    void setShowsWelcome(bool shows);
    bool isTargeted() const noexcept { return m_isTargeted; }
    void setTargeted(bool targeted);
    // "Version " and the version.
    std::string versionText() const;

    std::chrono::system_clock::time_point now() const { return m_now(); }

    // An opener over the open-window action, made anew for each use.
    WindowOpener opener() const { return WindowOpener::fromOpenWindow(m_openWindow); }

    // The start-up of the home window, each time it appears: registers the opener with the router,
    // routes the launch request of the process (the first appearance only; `closeRequested` follows
    // when it opened a window) and shows the welcome until it has been seen.
    void start();

    // A tile's click: each opens a new window with a fresh request.
    void perform(HomeAction action);
    // Dropped URLs: only local files count. True when a window opened (a window kind that is not
    // built yet opens none).
    bool drop(const QList<QUrl>& urls);
    void open(const RecentItem& item) const { opener().open(item); }
    void open(const SavedSession& session) const { opener().open(session); }
    // "Clear": removes the recent list from the settings.
    void clearRecent();
    // "Remove from Saved".
    void removeSaved(const Uuid& id);
    // The footer's links.
    void showWelcome() { setShowsWelcome(true); }
    void openHelp() const;
    void checkForUpdates(QWidget* window) const;

    // Texts of the side column's rows.
    static std::string tooltip(const RecentItem& item);
    static std::string pairText(const SavedSession& session);  // "left name ↔ right name"
    static std::string tooltip(const SavedSession& session);
    // The symbol of a recent item's kind and of a saved session's kind.
    static std::string_view symbol(RecentItem::Kind kind) noexcept;
    static std::string_view symbol(SavedSession::Kind kind) noexcept;
    // The shortcut a tile names, in the native text of its menu command; empty for most tiles.
    static std::string shortcutHint(HomeAction action);

    static constexpr std::string_view kHasSeenWelcomeKey = "HasSeenWelcome";

signals:
    void recentItemsChanged();
    void savedSessionsChanged();
    void showsWelcomeChanged();
    void isTargetedChanged();
    // The launch request opened its window: the home window closes, after the events of the moment.
    void closeRequested();

private:
    void reloadRecent();
    void reloadSaved();
    // The Git actions' open panels, application-modal through the shared panels.
    QCoro::Task<> chooseRepository();
    QCoro::Task<> chooseHistoryFile();
    // True when the request opened a window.
    bool openRequest(const LaunchRequest& request);

    OpenWindowAction m_openWindow;
    std::function<bool(std::string_view scene)> m_isAvailable;
    std::function<std::chrono::system_clock::time_point()> m_now;
    bool m_welcomeAtStart;
    std::string m_version;
    std::vector<RecentItem> m_recentItems;
    std::vector<SavedSession> m_savedSessions;
    bool m_showsWelcome = false;
    bool m_isTargeted = false;
};

}  // namespace brindleaf
