/*
 * Turns tiles, drops and launch requests into calls of the open-window action, and keeps the state
 * the home window shows. The recent and saved lists are copies of stored settings: a change signal
 * for their key, or an edit made here, loads them again. Setters and reloads emit only when the
 * value really differs, so listeners can respond to each signal without checking. Drops and launch
 * requests share openRequest, which reports whether a window opened.
 */
#include "app/home/home_session.h"

#include <QKeySequence>
#include <QPointer>
#include <QTimer>

#include "app/base/display_text.h"
#include "app/requests/comparison_request.h"
#include "app/requests/folder_request.h"
#include "app/requests/git_requests.h"
#include "app/requests/merge_request.h"
#include "app/requests/pair_requests.h"
#include "app/requests/patch_request.h"
#include "app/requests/window_opener.h"
#include "app/shell/action_table.h"
#include "app/shell/alerts.h"
#include "app/shell/app_defaults.h"
#include "app/shell/app_router.h"
#include "app/shell/launch_request.h"
#include "app/shell/saved_sessions.h"
#include "app/shell/updater.h"
#include "core/base/paths.h"

namespace brindleaf {

HomeSession::HomeSession(Options options, QObject* parent)
    : QObject(parent),
      m_openWindow(std::move(options.openWindow)),
      m_isAvailable(std::move(options.isAvailable)),
      m_now(std::move(options.now)),
      m_welcomeAtStart(options.welcomeAtStart),
      m_version(std::move(options.version)) {
    m_recentItems = RecentItems::load(AppDefaults::shared());
    m_savedSessions = SavedSessions::load();
    connect(&AppDefaults::shared(), &AppDefaults::changed, this, [this](const QString& key) {
        // The keys are string views, so the length is passed along instead of relying on a
        // terminating zero.
        if (key == QLatin1String(RecentItems::kSettingKey.data(), RecentItems::kSettingKey.size())) reloadRecent();
        if (key == QLatin1String(SavedSessions::kSettingKey.data(), SavedSessions::kSettingKey.size())) reloadSaved();
    });
}

void HomeSession::reloadRecent() {
    std::vector<RecentItem> items = RecentItems::load(AppDefaults::shared());
    // One change can lead here twice, through the settings signal and through clearRecent. The
    // second load finds an equal list and emits nothing.
    if (items == m_recentItems) return;
    m_recentItems = std::move(items);
    emit recentItemsChanged();
}

void HomeSession::reloadSaved() {
    std::vector<SavedSession> sessions = SavedSessions::load();
    if (sessions == m_savedSessions) return;
    m_savedSessions = std::move(sessions);
    emit savedSessionsChanged();
}

void HomeSession::setShowsWelcome(bool shows) {
    if (shows == m_showsWelcome) return;
    m_showsWelcome = shows;
    emit showsWelcomeChanged();
}

void HomeSession::setTargeted(bool targeted) {
    if (targeted == m_isTargeted) return;
    m_isTargeted = targeted;
    emit isTargetedChanged();
}

std::string HomeSession::versionText() const {
    return "Version " + m_version;
}

void HomeSession::start() {
    // Built over the open-window action alone: the router keeps it after this window is gone.
    AppRouter::shared().registerOpener(opener().launchOpener());
    if (std::optional<LaunchRequest> request = LaunchArguments::takeRequest()) {
        // The zero timer puts the signal off until control is back in the event loop, so the
        // window is not asked to close in the middle of its own start. With this as context, the
        // call is dropped if the session goes first.
        if (openRequest(*request)) QTimer::singleShot(0, this, [this] { emit closeRequested(); });
    }
    // A missing setting counts as not seen. Showing the welcome does not write the setting here.
    if (m_welcomeAtStart && !AppDefaults::shared().boolValue(kHasSeenWelcomeKey, false)) setShowsWelcome(true);
}

// Most actions open their window at once with an empty request; git and history first ask for a
// path. The tasks those two return can be dropped, because a QCoro task starts at once and runs on
// without its handle.
void HomeSession::perform(HomeAction action) {
    switch (action.value()) {
        case HomeAction::files: m_openWindow(Scenes::comparison, ComparisonRequest{.isTextComparison = false}); break;
        case HomeAction::text:
        // JSON opens the same kind of window as text, with the same request.
        case HomeAction::json: m_openWindow(Scenes::comparison, ComparisonRequest{.isTextComparison = true}); break;
        case HomeAction::tables: m_openWindow(Scenes::tables, TableRequest{}); break;
        case HomeAction::images: m_openWindow(Scenes::images, ImageRequest{}); break;
        case HomeAction::folders: m_openWindow(Scenes::folders, FolderRequest{}); break;
        case HomeAction::merge: m_openWindow(Scenes::merge, MergeRequest{}); break;
        case HomeAction::folderMerge: m_openWindow(Scenes::folderMerge, SceneValue()); break;
        case HomeAction::git: chooseRepository(); break;
        case HomeAction::history: chooseHistoryFile(); break;
        case HomeAction::patch: m_openWindow(Scenes::patch, PatchRequest{}); break;
    }
}

QCoro::Task<> HomeSession::chooseRepository() {
    // The session may be destroyed while the panel is open. The guarded pointer turns null then,
    // and it is tested after the wait before any member is used.
    QPointer<HomeSession> self(this);
    OpenPanelRequest request{
        .chooseFolders = true, .message = "Choose a folder inside a Git repository.", .prompt = "Show Changes"};
    QCoro::Task<std::vector<std::filesystem::path>> panel = FilePanels::shared().chooseToOpen(nullptr, request);
    std::vector<std::filesystem::path> folder = co_await panel;
    // Not checked here: the Git window says when the folder is outside a repository.
    if (self && !folder.empty()) m_openWindow(Scenes::git, GitRequest{.folder = folder.front()});
}

QCoro::Task<> HomeSession::chooseHistoryFile() {
    QPointer<HomeSession> self(this);
    OpenPanelRequest request{.chooseFolders = false,
                             .message = "Choose a file in a Git repository to see the commits that changed it.",
                             .prompt = "Show History"};
    QCoro::Task<std::vector<std::filesystem::path>> panel = FilePanels::shared().chooseToOpen(nullptr, request);
    std::vector<std::filesystem::path> file = co_await panel;
    // An empty result opens nothing. Otherwise the first path is taken.
    if (self && !file.empty()) m_openWindow(Scenes::history, FileHistoryRequest{.file = file.front()});
}

bool HomeSession::drop(const QList<QUrl>& urls) {
    // Web links are left out; the opener sorts the local items into folders and files.
    std::vector<std::filesystem::path> kept;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        // Decodes the path byte by byte instead of going through QString, so a file name that is
        // not valid UTF-8 survives: "%20" becomes a space and "%FF" the single byte 0xFF. The
        // fully encoded form is plain ASCII, so toLatin1 loses nothing.
        QByteArray local = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        kept.emplace_back(std::string(local.constData(), static_cast<std::size_t>(local.size())));
    }
    return openRequest(LaunchRequest::items(std::move(kept)));
}

bool HomeSession::openRequest(const LaunchRequest& request) {
    // A window kind that is not built yet shows only its notice: nothing opened, so home stays.
    bool available = true;
    // Builds its own opener instead of using opener(), to see which scenes are asked for. The
    // callback refers to a local variable, so this opener must not be kept beyond the call.
    WindowOpener opener = WindowOpener::fromOpenWindow([this, &available](std::string_view scene, SceneValue value) {
        // Once one scene is unavailable the result stays false, even if later ones are available.
        // The action is still called, as it shows the notice.
        available = available && m_isAvailable(scene);
        m_openWindow(scene, std::move(value));
    });
    // The order matters: open runs the callback that sets the flag. Read first, the flag would
    // still be true.
    return opener.open(request) && available;
}

void HomeSession::clearRecent() {
    AppDefaults::shared().remove(RecentItems::kSettingKey);
    reloadRecent();
}

void HomeSession::removeSaved(const Uuid& id) {
    SavedSessions::remove(id);
    // Loads the list at once, so savedSessions() is up to date when this returns.
    reloadSaved();
}

void HomeSession::openHelp() const {
    m_openWindow(Scenes::help, SceneValue());
}

void HomeSession::checkForUpdates(QWidget* window) const {
    Updater::Notice notice = Updater::shared().checkForUpdates();
    Alerts::shared().showMessage(std::string(notice.message), std::string(notice.information), window);
}

// One line for each path that is not empty: "/a", "" and "/b" give two lines with no gap between
// them. Without any path the text is empty.
std::string HomeSession::tooltip(const RecentItem& item) {
    std::string text;
    for (const std::string& path : item.paths) {
        if (path.empty()) continue;
        if (!text.empty()) text += '\n';
        text += DisplayText::visible(path);
    }
    return text;
}

// Names without folders, so pairs from different places can look alike; the tooltip gives the full
// paths.
std::string HomeSession::pairText(const SavedSession& session) {
    return paths::lastPathComponent(session.left) + " ↔ " + paths::lastPathComponent(session.right);
}

std::string HomeSession::tooltip(const SavedSession& session) {
    return DisplayText::visible(session.left) + "\n" + DisplayText::visible(session.right);
}

std::string_view HomeSession::symbol(RecentItem::Kind kind) noexcept {
    return RecentItem::symbol(kind);
}

std::string_view HomeSession::symbol(SavedSession::Kind kind) noexcept {
    return kind == SavedSession::Kind::folders ? "folder" : "doc.on.doc";
}

// Takes the keys from the action table, so the hint follows the menu. Actions without a menu item
// listed here return early with an empty text, JSON among them although it opens the same window
// as text, and id is therefore set whenever the table is asked.
std::string HomeSession::shortcutHint(HomeAction action) {
    // The keys of the File menu's item the tile stands for.
    const char* id = nullptr;
    switch (action.value()) {
        case HomeAction::files: id = "newFileComparison"; break;
        case HomeAction::text: id = "newTextComparison"; break;
        case HomeAction::folders: id = "newFolderComparison"; break;
        case HomeAction::merge: id = "newThreeWayMerge"; break;
        case HomeAction::patch: id = "openPatch"; break;
        default: return {};
    }
    return ActionTable::shortcut(id, {}).toString(QKeySequence::NativeText).toStdString();
}

}  // namespace brindleaf
