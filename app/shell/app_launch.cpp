#include "app/shell/app_launch.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "app/shell/alerts.h"
#include "app/shell/app_defaults.h"
#include "app/shell/app_router.h"
#include "app/shell/launch_request.h"
#include "app/shell/launch_ticket.h"
#include "app/shell/window_helpers.h"
#include "app/shell/window_intents.h"
#include "app/shell/window_manager.h"

namespace brindleaf::AppLaunch {

namespace {

std::vector<std::filesystem::path> serviceItems(const std::vector<std::string>& arguments,
                                                const std::filesystem::path& currentDirectory) {
    std::vector<std::filesystem::path> items;
    for (const std::string& argument : arguments) {
        if (std::optional<std::filesystem::path> path = LaunchArguments::resolve(argument, currentDirectory))
            items.push_back(std::move(*path));
    }
    return items;
}

void compareItems(const std::vector<std::string>& arguments, const std::filesystem::path& currentDirectory,
                  std::shared_ptr<LaunchTicket> ticket) {
    std::shared_ptr<LaunchTicket> keep = ticket;
    if (std::optional<std::string> error =
            DesktopEntryService::compareItems(serviceItems(arguments, currentDirectory), std::move(ticket))) {
        QWidget* notice = Alerts::shared().showMessage(*error, "", nullptr);
        if (keep) keep->attach(notice);
    }
}

std::filesystem::path processDirectory() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::current_path(error);
    return error ? std::filesystem::path("/") : path;
}

// The window the launch's request opened, or none when it opened nothing or only a notice that its
// kind is not built yet.
QWidget* openLaunchRequest(WindowManager& windows, const LaunchRequest& request) {
    QWidget* opened = nullptr;
    bool available = true;
    OpenWindowAction openWindow = [&](std::string_view scene, SceneValue value) {
        available = available && windows.hasFactory(scene);
        if (QWidget* window = windows.open(scene, std::move(value))) opened = window;
    };
    return WindowIntents::shared().openLaunch(openWindow, request) && available ? opened : nullptr;
}

}  // namespace

void openInitialWindows() {
    openInitialWindows(WindowManager::shared());
}

void openInitialWindows(WindowManager& windows) {
    bool hasHome = windows.hasFactory(Scenes::home);
    if (!hasHome) AppRouter::shared().registerOpener(launchOpener(windows.openWindowAction()));

    if (const std::vector<std::string>& process = LaunchArguments::processArguments();
        process.size() > 1 && process[1] == kCompareItemsOption) {
        LaunchArguments::markConsumed();
        // As for items named on the command line: only their window; the home window only when no
        // window came of them.
        QWidget* opened = nullptr;
        AppRouter::shared().registerOpener(launchOpener([&](std::string_view scene, SceneValue value) {
            if (QWidget* window = windows.open(scene, std::move(value))) opened = window;
        }));
        compareItems(std::vector<std::string>(process.begin() + 2, process.end()), processDirectory(), nullptr);
        // The router keeps its opener beyond this call.
        AppRouter::shared().registerOpener(launchOpener(windows.openWindowAction()));
        if (!opened && hasHome) windows.open(Scenes::home);
    } else if (hasHome) {
        // Items named: only their window, with nothing in front of it.
        if (std::optional<LaunchRequest> request = LaunchArguments::takeRequest()) {
            AppRouter::shared().registerOpener(launchOpener(windows.openWindowAction()));
            if (!openLaunchRequest(windows, *request)) windows.open(Scenes::home);
        } else {
            windows.open(Scenes::home);
        }
    } else if (std::optional<LaunchRequest> request = LaunchArguments::takeRequest()) {
        AppRouter::shared().open(std::move(*request));
    } else {
        windows.open(Scenes::home);
    }
    // Nothing may have opened (a request that names nothing usable): then there is nothing to run.
    windows.scheduleLastWindowCheck();
}

void handleHandOver(const SingleInstance::Message& message, std::shared_ptr<LaunchTicket> ticket) {
    std::filesystem::path currentDirectory =
        message.currentDirectory.empty() ? std::filesystem::path("/") : std::filesystem::path(message.currentDirectory);
    if (message.service) {
        compareItems(message.arguments, currentDirectory, std::move(ticket));
        return;
    }
    if (std::optional<LaunchRequest> request = LaunchArguments::parse(message.arguments, currentDirectory)) {
        AppRouter::shared().open(std::move(*request), std::move(ticket));
        return;
    }
    // A launch without anything to open brings the home window forward, as a reopen does.
    {
        LaunchTicket::Scope scope(ticket.get());
        WindowManager::shared().open(Scenes::home);
    }
    if (ticket) ticket->release();
}

namespace {

// Where a notice goes: over the sheet in front (the welcome), else over the front window. At launch
// no window is active yet, and a notice without one would open on its own, wherever the window
// manager puts it.
QWidget* noticeWindow() {
    QWidget* window = QApplication::activeWindow();
    if (!window) {
        const std::vector<QWidget*> windows = ActivationHistory::shared().windowsFrontToBack();
        window = windows.empty() ? nullptr : windows.front();
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (window && modal && modal->isVisible() && modal != window) {
        for (QWidget* owner = modal->parentWidget(); owner; owner = owner->parentWidget()) {
            if (owner->window() == window) return modal;
        }
    }
    return window;
}

// Holds the store's notices back while the user is typing, so that none comes up under the
// fingers and takes the next keys: one raised then waits for a pause.
class NoticePresenter : public QObject {
public:
    NoticePresenter(AppDefaults& defaults, int quietMilliseconds)
        : QObject(&defaults), m_defaults(defaults), m_quiet(quietMilliseconds) {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { showWhenQuiet(); });
        connect(&defaults, &AppDefaults::noticeRaised, this, [this] { showWhenQuiet(); });
        if (qApp) qApp->installEventFilter(this);
    }

    void showNow() {
        m_started = true;
        if (std::optional<AppDefaults::Notice> notice = m_defaults.takeNotice()) {
            m_notice = *notice;
            m_shown = Alerts::shared().showMessage(notice->message, notice->information, noticeWindow());
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) m_lastKey.restart();
        if (event->type() == QEvent::Show && m_shown && watched != m_shown) {
            if (auto* sheet = qobject_cast<QDialog*>(watched); sheet && coversNotice(*sheet))
                QTimer::singleShot(0, this, [this, sheet = QPointer<QDialog>(sheet)] { showOver(sheet); });
        }
        return false;
    }

private:
    void showWhenQuiet() {
        // One raised before the first windows were up waits for them (see showSettingsNotices).
        if (!m_started) return;
        const qint64 since = m_lastKey.isValid() ? m_lastKey.elapsed() : m_quiet;
        if (since < m_quiet) {
            m_timer.start(static_cast<int>(m_quiet - since));
            return;
        }
        showNow();
    }

    // A sheet that opens over the notice's window after the notice (the welcome, which a window opens
    // once it is on screen) would hide it and block it until the sheet goes.
    bool coversNotice(const QDialog& sheet) const {
        if (!m_shown->isVisible() || sheet.windowModality() == Qt::NonModal) return false;
        const QWidget* owner = m_shown->parentWidget();
        return !owner || (sheet.parentWidget() && sheet.parentWidget()->window() == owner->window());
    }

    // The notice again, in front of the sheet.
    void showOver(const QPointer<QDialog>& sheet) {
        if (!sheet || !sheet->isVisible() || !m_shown || !m_shown->isVisible()) return;
        QPointer<QWidget> covered = m_shown;
        m_shown = Alerts::shared().showMessage(m_notice.message, m_notice.information, sheet);
        if (covered && covered != m_shown) covered->close();
    }

    AppDefaults& m_defaults;
    const int m_quiet;
    AppDefaults::Notice m_notice;
    QPointer<QWidget> m_shown;  // the notice on screen
    QElapsedTimer m_lastKey;    // since the last key, invalid before any
    QTimer m_timer;
    bool m_started = false;
};

}  // namespace

void showSettingsNotices(AppDefaults& defaults, int quietMilliseconds) {
    auto* presenter = new NoticePresenter(defaults, quietMilliseconds);
    // The one waiting from the start comes with the first window, once the window's own start-up
    // (the welcome) is up, and in front of it, before any key reaches the window.
    QTimer::singleShot(0, presenter, [presenter] { presenter->showNow(); });
}

}  // namespace brindleaf::AppLaunch
