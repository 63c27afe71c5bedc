#pragma once

#include <functional>
#include <string>

#include <qcoro/qcorotask.h>
#include <QObject>

#include "app/base/latest_request.h"

namespace brindleaf {

// Process-wide start-up and ending of the windowed application: the services set up at launch, the
// confirmation before quitting, and quitting when the last window has closed. Main thread.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    static AppDelegate& shared();

    // Launch: the saved appearance (and the desktop's, live), the updater, the clean-up of stale
    // archive expansions in the background, and re-applying the appearance on settings changes.
    void applicationDidFinishLaunching();

    // Asks about unsaved files and running work; true when the application may end now.
    QCoro::Task<bool> shouldTerminate();
    // The Quit command and the last window closing: ends the application once `shouldTerminate`
    // agrees. Asking twice at once asks once.
    QCoro::Task<> requestQuit();

    // Deletes expansions of archives older than a day, in the private scratch folder only.
    static void removeStaleArchives() noexcept;

    static std::string unsavedChangesMessage(int files);
    static std::string runningWorkMessage(int operations);

    // Quits the event loop; replaceable for tests.
    void setQuit(std::function<void()> quit) { m_quit = std::move(quit); }

signals:
    // The application is about to end: expansions of archives made during this run are removed.
    void willTerminate();

private:
    bool m_asking = false;
    std::function<void()> m_quit;
    LatestRequest m_staleArchiveCleanup{this};
};

}  // namespace brindleaf
