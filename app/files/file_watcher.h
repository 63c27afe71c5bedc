#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

class QTimer;

namespace brindleaf {

// Tells its owner, on the main thread, that the file at one path was written, had its attributes
// changed, or was deleted, renamed or unmounted. A burst of events becomes one call, made once the
// burst has been quiet for `changeDelay`. When the file goes away the watcher polls the path every
// `reopenInterval` and watches again (with one more call) as soon as a file is there, so a save
// that replaces the file is followed. It never reads the file and reports no error: a path that
// cannot be watched is simply polled.
//
// Only the file itself is watched (inotify on the path, symbolic links followed), so what happens
// beside it, such as a save's own temporary folder next to the file, causes no call. All watchers
// of the process share one inotify instance. Main thread only.
class FileWatcher {
public:
    struct Timing {
        std::chrono::milliseconds changeDelay{250};
        std::chrono::milliseconds reopenInterval{500};
    };

    // Starts watching at once, or polling when the file cannot be watched yet. No call is made
    // until an event arrives (or the missing file appears).
    FileWatcher(std::filesystem::path path, std::function<void()> onChange);
    FileWatcher(std::filesystem::path path, std::function<void()> onChange, Timing timing);
    // Stops watching; a pending call is never made.
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    const std::filesystem::path& path() const noexcept { return m_path; }

    // Ends watching, polling and any pending call for good. Harmless when repeated.
    void stop();

    // Whether the file is watched now (false while it is missing and after `stop()`).
    bool isWatching() const noexcept { return m_watch >= 0; }

    // For the shared inotify reader: the events `mask` arrived for this watcher's file.
    void handleEvents(unsigned mask);

private:
    bool open();
    void closeWatch();
    void scheduleChange();
    void reopenWhenPresent();

    std::filesystem::path m_path;
    std::function<void()> m_onChange;
    Timing m_timing;
    int m_watch = -1;  // the inotify watch descriptor, -1 when none
    // The file the watch was made on, to notice when the path names another one.
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
    bool m_stopped = false;
    std::unique_ptr<QTimer> m_pending;
    std::unique_ptr<QTimer> m_reopening;
};

}  // namespace brindleaf
