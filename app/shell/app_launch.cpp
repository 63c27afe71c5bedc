#include "app/shell/app_launch.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "app/shell/alerts.h"
#include "app/shell/app_defaults.h"
#include "app/shell/app_router.h"
#include "app/shell/launch_request.h"
#include "app/shell/launch_ticket.h"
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

std::function<void(QWidget*)>& welcomePresenter() {
    static std::function<void(QWidget*)> presenter;
    return presenter;
}

// The window the launch's request opened, or none when it opened nothing or only a notice that its
// kind is not built yet.
QWidget* openLaunchRequest(WindowManager& windows, const LaunchRequest& request) {
    QWidget* opened = nullptr;
    bool available = true;
    WindowOpener opener = WindowOpener::fromOpenWindow([&](std::string_view scene, SceneValue value) {
        available = available && windows.hasFactory(scene);
        if (QWidget* window = windows.open(scene, std::move(value))) opened = window;
    });
    return opener.open(request) && available ? opened : nullptr;
}

}  // namespace

void setWelcomePresenter(std::function<void(QWidget*)> presenter) {
    welcomePresenter() = std::move(presenter);
}

void openInitialWindows() {
    openInitialWindows(WindowManager::shared());
}

void openInitialWindows(WindowManager& windows) {
    bool hasHome = windows.hasFactory(Scenes::home);
    if (!hasHome) AppRouter::shared().registerOpener(windows.opener());

    if (const std::vector<std::string>& process = LaunchArguments::processArguments();
        process.size() > 1 && process[1] == kCompareItemsOption) {
        LaunchArguments::markConsumed();
        // As for items named on the command line: their window first, then the welcome when due;
        // the home window only when no window came of them.
        QWidget* opened = nullptr;
        AppRouter::shared().registerOpener(WindowOpener::fromOpenWindow([&](std::string_view scene, SceneValue value) {
            if (QWidget* window = windows.open(scene, std::move(value))) opened = window;
        }));
        compareItems(std::vector<std::string>(process.begin() + 2, process.end()), processDirectory(), nullptr);
        // The router keeps its opener beyond this call.
        AppRouter::shared().registerOpener(windows.opener());
        if (opened) {
            if (welcomePresenter()) welcomePresenter()(opened);
        } else if (hasHome) {
            windows.open(Scenes::home);
        }
    } else if (hasHome) {
        // Items named: their window comes first, and no home window is shown in front of it.
        if (std::optional<LaunchRequest> request = LaunchArguments::takeRequest()) {
            AppRouter::shared().registerOpener(windows.opener());
            if (QWidget* opened = openLaunchRequest(windows, *request)) {
                if (welcomePresenter()) welcomePresenter()(opened);
            } else {
                windows.open(Scenes::home);
            }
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

void showSettingsNotices(AppDefaults& defaults) {
    auto show = [&defaults] {
        if (std::optional<AppDefaults::Notice> notice = defaults.takeNotice()) {
            Alerts::shared().showMessage(notice->message, notice->information, QApplication::activeWindow());
        }
    };
    QObject::connect(&defaults, &AppDefaults::noticeRaised, &defaults, show);
    QTimer::singleShot(0, &defaults, show);
}

}  // namespace brindleaf::AppLaunch
