#include "app/app_entry.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>

#include "app/base/allocator_tuning.h"
#include "app/base/run_in_background.h"
#include "app/comparison_window/comparison_window.h"
#include "app/folder_merge_window/folder_merge_window.h"
#include "app/folder_window/folder_window.h"
#include "app/git_windows/file_history_window.h"
#include "app/git_windows/git_changes_window.h"
#include "app/home/home_view.h"
#include "app/media_windows/byte_window.h"
#include "app/media_windows/image_window.h"
#include "app/media_windows/table_window.h"
#include "app/merge/merge_window.h"
#include "app/patch_window/patch_window.h"
#include "app/settings/help_window.h"
#include "app/settings/settings_window.h"
#include "app/shell/app_defaults.h"
#include "app/shell/app_delegate.h"
#include "app/shell/app_launch.h"
#include "app/shell/automation_service.h"
#include "app/shell/launch_request.h"
#include "app/shell/launch_ticket.h"
#include "app/shell/menu_bar.h"
#include "app/shell/single_instance.h"
#include "app/shell/window_manager.h"
#include "core/base/files.h"

namespace {

using namespace brindleaf;

// How long quitting waits for background work that was asked to stop.
constexpr std::chrono::seconds kQuitGrace{3};

std::filesystem::path currentDirectory() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::current_path(error);
    return error ? std::filesystem::path("/") : path;
}

// Held while a launch decides between handing over and becoming the instance, so two launches at
// once never both listen or remove each other's socket.
files::FileDescriptor lockInstance(const std::filesystem::path& socket) {
    std::filesystem::path lockFile = socket.string() + ".lock";
    files::FileDescriptor lock(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock) {
        int result;
        do result = ::flock(lock.get(), LOCK_EX);
        while (result != 0 && errno == EINTR);
    }
    return lock;
}

// A waiting launcher (git difftool) may wait for hours: it keeps the lock only while it learns
// whether an instance answers, and waits for its window without it, so other launches go on.
std::optional<int> handOver(const SingleInstance::Message& message, files::FileDescriptor& lock,
                            const std::filesystem::path& socket) {
    if (!message.wait) return SingleInstance::handOver(message, socket);
    while (SingleInstance::handOver(SingleInstance::Message{}, socket)) {
        lock.reset();
        if (std::optional<int> status = SingleInstance::handOver(message, socket)) return status;
        // The instance ended in between: decide again under the lock.
        lock = lockInstance(socket);
    }
    return std::nullopt;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int brindleafAppMain(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    LaunchArguments::setProcessArguments(arguments);

    std::vector<std::string> rest(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end());
    bool service = !rest.empty() && rest.front() == AppLaunch::kCompareItemsOption;
    if (service) rest.erase(rest.begin());
    std::filesystem::path directory = currentDirectory();
    SingleInstance::Message message{.arguments = rest,
                                    .currentDirectory = directory.string(),
                                    .wait = !service && LaunchArguments::scan(rest, directory).wait,
                                    .service = service};

    std::optional<std::filesystem::path> socket = SingleInstance::socketPath();
    files::FileDescriptor instanceLock;
    if (socket) {
        instanceLock = lockInstance(*socket);
        if (std::optional<int> status = handOver(message, instanceLock, *socket)) return *status;
    }

    AllocatorTuning::returnLargeBlocksPromptly();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brindleaf"));
    QApplication::setDesktopFileName(QStringLiteral("brindleaf"));
    QApplication::setApplicationVersion(QStringLiteral(BRINDLEAF_VERSION));
    // Quitting after the last window goes through the quit confirmation, and only once the events
    // of the moment are done (see WindowManager::lastWindowClosed).
    QApplication::setQuitOnLastWindowClosed(false);

    std::optional<InstanceServer> server(std::in_place);
    if (socket) server->listen(*socket);
    instanceLock.reset();
    QObject::connect(&*server, &InstanceServer::received, &*server,
                     [](const SingleInstance::Message& handed, std::shared_ptr<LaunchTicket> ticket) {
                         AppLaunch::handleHandOver(handed, std::move(ticket));
                     });

    HomeWindow::registerScene(WindowManager::shared());
    AppDelegate::shared().applicationDidFinishLaunching();
    // Every window gets the menu bar; the automation actions answer on the session bus.
    MenuBar::installForAllWindows();
    AutomationService::start();
    ComparisonWindow::registerScene(WindowManager::shared());
    FolderWindow::registerScene(WindowManager::shared());
    MergeWindow::registerScene(WindowManager::shared());
    GitChangesWindow::registerScene(WindowManager::shared());
    FileHistoryWindow::registerScene(WindowManager::shared());
    PatchWindow::registerScene(WindowManager::shared());
    FolderMergeWindow::registerScene(WindowManager::shared());
    ImageWindow::registerScene(WindowManager::shared());
    TableWindow::registerScene(WindowManager::shared());
    ByteWindow::registerScene(WindowManager::shared());
    SettingsWindow::registerScene(WindowManager::shared());
    HelpWindow::registerScene(WindowManager::shared());
    // A waiting launch that started the instance returns when it quits, failing when what it
    // opened did not do its work (a merge left unsaved or with conflicts, for git mergetool).
    LaunchTicket launch;
    {
        LaunchTicket::Scope scope(message.wait ? &launch : nullptr);
        AppLaunch::openInitialWindows();
    }
    AppLaunch::showSettingsNotices(AppDefaults::shared());
    const int status = application.exec();
    const int result = status == 0 && launch.hasFailed() ? 1 : status;
    // A later launch starts an instance of its own from here on.
    server.reset();
    // Running comparisons are asked to stop; work that does not stop soon must not keep a process
    // alive that no window and no launch can reach.
    if (!finishBackgroundWork(kQuitGrace)) {
        std::fflush(nullptr);
        std::_Exit(result);
    }
    return result;
}
