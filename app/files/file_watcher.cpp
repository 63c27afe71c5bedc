#include "app/files/file_watcher.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QSocketNotifier>
#include <QTimer>

namespace brindleaf {
namespace {

constexpr std::uint32_t kEventMask =
    IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;
// After these the watch no longer names the file at the path (IN_IGNORED: the kernel dropped it).
constexpr std::uint32_t kEndingEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

// One inotify instance for every watcher of the process: instances are a scarce per-user
// resource, watches are not. Watches of one file share a descriptor, so the hub keeps the list
// of watchers per descriptor and removes the kernel's watch only with the last of them.
class InotifyHub {
public:
    static InotifyHub& shared() {
        static InotifyHub* hub = new InotifyHub();  // lives to the end of the process
        return *hub;
    }

    int add(const std::filesystem::path& path, FileWatcher* watcher) {
        if (m_fd < 0) return -1;
        int watch = ::inotify_add_watch(m_fd, path.c_str(), kEventMask);
        if (watch < 0) return -1;
        m_watchers[watch].push_back(watcher);
        return watch;
    }

    void remove(int watch, FileWatcher* watcher) {
        auto found = m_watchers.find(watch);
        if (found == m_watchers.end()) return;
        std::erase(found->second, watcher);
        if (!found->second.empty()) return;
        m_watchers.erase(found);
        // Fails harmlessly when the kernel has dropped the watch already.
        ::inotify_rm_watch(m_fd, watch);
    }

private:
    InotifyHub() : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (m_fd < 0) return;
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { readEvents(); });
    }

    void readEvents() {
        // The masks of one read, per watch, so a burst is handled once per watcher.
        std::vector<std::pair<int, std::uint32_t>> arrived;
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            ssize_t count = ::read(m_fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) break;
            for (char* at = buffer; at < buffer + count;) {
                inotify_event event;
                std::memcpy(&event, at, sizeof event);
                auto same = std::find_if(arrived.begin(), arrived.end(),
                                         [&](const auto& entry) { return entry.first == event.wd; });
                if (same == arrived.end()) {
                    arrived.emplace_back(event.wd, event.mask);
                } else {
                    same->second |= event.mask;
                }
                at += sizeof(inotify_event) + event.len;
            }
        }
        for (const auto& [watch, mask] : arrived) {
            auto found = m_watchers.find(watch);
            if (found == m_watchers.end()) continue;
            std::vector<FileWatcher*> watchers = found->second;
            if (mask & IN_IGNORED) m_watchers.erase(found);
            for (FileWatcher* watcher : watchers) watcher->handleEvents(mask);
        }
    }

    int m_fd;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unordered_map<int, std::vector<FileWatcher*>> m_watchers;
};

struct FileIdentity {
    dev_t device;
    ino_t inode;
};

std::optional<FileIdentity> identityAt(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

}  // namespace

FileWatcher::FileWatcher(std::filesystem::path path, std::function<void()> onChange)
    : FileWatcher(std::move(path), std::move(onChange), Timing{}) {}

FileWatcher::FileWatcher(std::filesystem::path path, std::function<void()> onChange, Timing timing)
    : m_path(std::move(path)),
      m_onChange(std::move(onChange)),
      m_timing(timing),
      m_pending(std::make_unique<QTimer>()),
      m_reopening(std::make_unique<QTimer>()) {
    m_pending->setSingleShot(true);
    QObject::connect(m_pending.get(), &QTimer::timeout, [this] {
        if (!m_stopped && m_onChange) m_onChange();
    });
    QObject::connect(m_reopening.get(), &QTimer::timeout, [this] {
        if (m_stopped || !open()) return;
        m_reopening->stop();
        scheduleChange();
    });
    if (!open()) reopenWhenPresent();
}

FileWatcher::~FileWatcher() {
    stop();
}

void FileWatcher::stop() {
    m_stopped = true;
    m_pending->stop();
    m_reopening->stop();
    closeWatch();
}

bool FileWatcher::open() {
    int watch = InotifyHub::shared().add(m_path, this);
    if (watch < 0) return false;
    m_watch = watch;
    auto identity = identityAt(m_path);
    if (!identity) {
        closeWatch();
        return false;
    }
    m_device = identity->device;
    m_inode = identity->inode;
    return true;
}

void FileWatcher::closeWatch() {
    if (m_watch < 0) return;
    InotifyHub::shared().remove(m_watch, this);
    m_watch = -1;
}

void FileWatcher::handleEvents(unsigned mask) {
    if (m_watch < 0 || m_stopped) return;  // a late event of a watch already given up
    bool ended = (mask & kEndingEvents) != 0;
    if (!ended) {
        // A file with another link survives being replaced by a rename without a delete event;
        // the path then names another file, which this watch no longer sees.
        auto identity = identityAt(m_path);
        ended = !identity || identity->device != m_device || identity->inode != m_inode;
    }
    if (ended) {
        closeWatch();
        reopenWhenPresent();
    }
    scheduleChange();
}

void FileWatcher::scheduleChange() {
    if (m_stopped) return;
    m_pending->start(m_timing.changeDelay);
}

void FileWatcher::reopenWhenPresent() {
    if (m_stopped) return;
    m_reopening->start(m_timing.reopenInterval);
}

}  // namespace brindleaf
