#include "app/shell/app_delegate.h"

#include <chrono>

#include <qcoro/qcorotimer.h>
#include <QApplication>

#include "app/shell/alerts.h"
#include "app/shell/app_appearance.h"
#include "app/shell/app_defaults.h"
#include "app/shell/session_registries.h"
#include "app/shell/shortcut_comparison.h"
#include "app/shell/updater.h"
#include "app/shell/window_helpers.h"
#include "app/shell/window_manager.h"
#include "core/base/error.h"
#include "core/folders/archive_extractor.h"

namespace brindleaf {

AppDelegate& AppDelegate::shared() {
    static AppDelegate* delegate = new AppDelegate();
    return *delegate;
}

void AppDelegate::applicationDidFinishLaunching() {
    AppAppearances::applySaved();
    AppAppearances::followSystemScheme();
    Updater::shared();
    ActivationHistory::shared().install();
    // Behind everything the user asked for; nothing to show when it ends.
    (void)m_staleArchiveCleanup.run(TaskPriority::background, [] { removeStaleArchives(); }, {});
    connect(&AppDefaults::shared(), &AppDefaults::changed, this, [] { AppAppearances::applySaved(); });
    connect(&WindowManager::shared(), &WindowManager::lastWindowClosed, this, [this] { requestQuit(); });
}

void AppDelegate::removeStaleArchives() noexcept {
    // Only the private scratch folder is cleaned: one that cannot be made or fails its ownership
    // check is left alone, and so is everything outside it (a shared /tmp above all).
    try {
        ArchiveExtractor::removeStale(std::chrono::hours(24), ArchiveExtractor::scratchFolder());
    } catch (const Error&) {
    }
    // Copies of opened automation inputs, as long as nobody saved into them.
    ShortcutComparison::removeStaleCopies(std::chrono::hours(24));
}

std::string AppDelegate::unsavedChangesMessage(int files) {
    if (files == 1) return "You have unsaved changes in 1 file.";
    return "You have unsaved changes in " + std::to_string(files) + " files.";
}

std::string AppDelegate::runningWorkMessage(int operations) {
    if (operations == 1) return "An operation is still running.";
    return std::to_string(operations) + " operations are still running.";
}

QCoro::Task<bool> AppDelegate::shouldTerminate() {
    // A save under way (Save and then Quit at once) ends first: its pane is not unsaved work, and
    // quitting must not cut off the write.
    while (SessionRegistry::shared().isSaving()) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    // Counted before any alert opens.
    int unsaved = SessionRegistry::shared().unsavedPaneCount() + QuitParticipants::shared().unsavedFileCount();
    int running = QuitParticipants::shared().runningWorkCount();
    if (unsaved > 0) {
        std::vector<std::string> buttons = {"Cancel", "Discard Changes and Quit"};
        int answer = co_await Alerts::shared().choose(nullptr, unsavedChangesMessage(unsaved),
                                                      "If you quit now, your changes will be lost.", buttons, 1);
        if (answer != 1) co_return false;
    }
    // A sync, folder merge or patch application cut off half-way leaves folders half-changed.
    if (running > 0) {
        std::vector<std::string> buttons = {"Cancel", "Stop and Quit"};
        int answer = co_await Alerts::shared().choose(nullptr, runningWorkMessage(running),
                                                      "If you quit now, it stops before it is finished.", buttons, 1);
        if (answer != 1) co_return false;
    }
    co_return true;
}

QCoro::Task<> AppDelegate::requestQuit() {
    if (m_asking) co_return;
    m_asking = true;
    bool terminate = co_await shouldTerminate();
    m_asking = false;
    if (!terminate) co_return;
    emit willTerminate();
    if (m_quit)
        m_quit();
    else
        QCoreApplication::quit();
}

}  // namespace brindleaf
