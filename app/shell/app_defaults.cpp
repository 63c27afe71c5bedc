/*
 * Keeps the settings as one JSON object in memory, in step with a file that other processes change
 * too. A read compares the file's stamp with the one last loaded and loads again when they differ.
 * A change takes the writers' flock, reloads, alters one key in `m_values`, notes it in
 * `m_unsaved` and wakes a thread that writes the whole object. `m_mutex` guards this state and is
 * taken before the flock. Once a change is pending under `m_writersLock`, memory is ahead of the
 * file and reads no longer reload it. Signals go out, directly or queued, so that slots run
 * without `m_mutex`.
 */
#include "app/shell/app_defaults.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <set>
#include <system_error>

#include <QCoreApplication>
#include <QFileSystemWatcher>
#include <QMetaObject>
#include <QPointer>
#include <QtGlobal>

#include "core/base/files.h"
#include "core/base/xdg.h"

namespace brindleaf {

namespace {

// Far above any real settings file; a larger file is not ours to parse.
constexpr std::uint64_t kMaximumFileSize = 64 * 1024 * 1024;

// Guards the pointer in sharedStore(), not the store behind it, which has a mutex of its own. As
// function statics, both exist from their first use, whatever the order in which other static
// objects are built.
std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<AppDefaults>& sharedStore() {
    static std::unique_ptr<AppDefaults> store;
    return store;
}

// The length is passed along because a string_view need not end in a null character.
QString keyText(std::string_view key) {
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

bool sameTime(const timespec& a, const timespec& b) noexcept {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The folder of the test store, removed when the process ends.
std::filesystem::path& testFolder() {
    static std::filesystem::path folder;
    return folder;
}

// mkdtemp fills in the six X of `pattern` in place, so the string then names the new folder. If it
// fails, a fixed file name in the temporary folder is used, `testFolder()` stays empty and no
// removal is registered.
std::filesystem::path makeTestStoreFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brindleaf-settings-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return std::filesystem::temp_directory_path() / "brindleaf-settings.json";
    testFolder() = pattern;
    // testFolder() was called just above, so its static path is built before this handler is
    // registered. Exit runs in reverse order, so the path is still alive when the handler uses it.
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(testFolder(), ignored);
    });
    return testFolder() / "settings.json";
}

}  // namespace

// A rename brings another inode; an edit in place shows in the size or the times. The status
// change time also moves when a program sets the modification time back after an edit.
bool AppDefaults::Stamp::operator==(const Stamp& other) const noexcept {
    return device == other.device && inode == other.inode && size == other.size && sameTime(modified, other.modified) &&
           sameTime(statusChanged, other.statusChanged);
}

AppDefaults::AppDefaults(std::filesystem::path file, QObject* parent)
    : QObject(parent), m_file(std::move(file)), m_lockFile(m_file.string() + ".lock") {
    {
        std::lock_guard lock(m_mutex);
        // Under the writers' lock (where some writer made it), so a change still being written,
        // by this process or another, is read.
        m_writersLock = lockWriters(/*create=*/false);
        // The lock sits in the member, not in a local, so that setAsideLocked sees it is held and
        // doesn't wait for it a second time.
        refreshLocked(/*force=*/true);
        m_writersLock.reset();
    }
    watchFolder();
    flushWhenQuitting();
}

// The flush comes first, while the writer still runs. `m_stopping` is then set under the mutex, so
// the writer can't miss it between testing its condition and going to sleep. A store that never
// queued a write has no thread to join.
AppDefaults::~AppDefaults() {
    flush();
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_writerWakes.notify_all();
    if (m_writer.joinable()) m_writer.join();
}

// The environment is read once per process; setting the variable after the first call has no
// effect.
bool AppDefaults::isRunningTests() {
    static const bool testing = std::getenv("BRINDLEAF_TESTING") != nullptr;
    return testing;
}

AppDefaults& AppDefaults::shared() {
    std::lock_guard lock(sharedMutex());
    auto& store = sharedStore();
    if (!store) store = std::make_unique<AppDefaults>(isRunningTests() ? makeTestStoreFile() : xdg::settingsFile());
    return *store;
}

void AppDefaults::useFileForShared(const std::filesystem::path& file) {
    std::lock_guard lock(sharedMutex());
    // The new store is built before the old one is destroyed, and the old one flushes as it goes.
    // When both use the same file, the new one waits for the old one's writer. References taken
    // from shared() earlier end with the old store.
    sharedStore() = std::make_unique<AppDefaults>(file);
}

// Follows symbolic links, so a dangling link counts as no file, as does any other failure of stat.
std::optional<AppDefaults::Stamp> AppDefaults::currentStamp() const {
    struct stat info {};
    if (::stat(m_file.c_str(), &info) != 0) return std::nullopt;
    return Stamp{.device = info.st_dev,
                 .inode = info.st_ino,
                 .size = info.st_size,
                 .modified = info.st_mtim,
                 .statusChanged = info.st_ctim};
}

// Builds the new object in `read` first and swaps it in last, so the differences can be taken
// against the old `m_values`. The stamp is taken before the bytes are read: if the file is
// replaced in between, `m_loaded` holds the older stamp and the next call loads again.
std::vector<std::string> AppDefaults::refreshLocked(bool force) const {
    std::optional<Stamp> stamp = currentStamp();
    // Two absent stamps are equal as well, so a file that is still missing costs just the stat.
    if (!force && stamp == m_loaded) return {};
    nlohmann::json read = nlohmann::json::object();
    if (stamp) {
        try {
            files::RegularFileRead file = files::readRegularFile(m_file, kMaximumFileSize);
            bool unreadable = file.outcome == files::RegularFileRead::Outcome::tooLarge;
            // An empty file holds nothing to keep.
            if (file.outcome == files::RegularFileRead::Outcome::read && !file.bytes.empty()) {
                // Without exceptions, malformed text gives a discarded value, which is no object.
                // So `{,` and the well-formed `[1, 2]` end in the same branch.
                nlohmann::json parsed = nlohmann::json::parse(file.bytes, nullptr, /*allow_exceptions=*/false);
                if (parsed.is_object()) {
                    read = std::move(parsed);
                } else {
                    unreadable = true;
                }
            }
            if (unreadable) setAsideLocked(*stamp);
        } catch (const files::SystemError& error) {
            // Gone between stat and open: an empty store. Anything else (no permission for the
            // moment) keeps what is known rather than dropping every setting.
            if (error.code() != ENOENT) return {};
            stamp.reset();
        }
    }
    // An absent value stands for a removal. With {"A": 1} in the file and A removed and B set to 2
    // in `m_unsaved`, `read` becomes {"B": 2}.
    for (const auto& [key, value] : m_unsaved) {
        if (value)
            read[key] = *value;
        else
            read.erase(key);
    }
    // The first pass finds keys that are new or differ, the second those that are gone.
    std::vector<std::string> changedKeys;
    for (auto it = read.begin(); it != read.end(); ++it) {
        auto old = m_values.find(it.key());
        if (old == m_values.end() || *old != it.value()) changedKeys.push_back(it.key());
    }
    for (auto it = m_values.begin(); it != m_values.end(); ++it) {
        if (!read.contains(it.key())) changedKeys.push_back(it.key());
    }
    m_values = std::move(read);
    m_loaded = stamp;
    return changedKeys;
}

// Blocks until other holders of the lock let go. Its callers hold `m_mutex` meanwhile, so other
// threads using this store wait too. O_CLOEXEC keeps a started program from inheriting the
// descriptor, and the flock with it.
files::FileDescriptor AppDefaults::lockWriters(bool create) const {
    files::FileDescriptor fileLock(
        ::open(m_lockFile.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600));
    if (!fileLock) return {};
    int result;
    // A signal can interrupt the wait without the lock being granted, so it is taken up again.
    do result = ::flock(fileLock.get(), LOCK_EX);
    while (result != 0 && errno == EINTR);
    if (result != 0) return {};
    return fileLock;
}

void AppDefaults::setAsideLocked(const Stamp& stamp) const {
    // Under the writers' lock, so that a file another process has just written is never moved. A
    // second descriptor of the lock file would wait for the one this store may already hold.
    files::FileDescriptor ownLock;
    if (!m_writersLock) ownLock = lockWriters(/*create=*/true);
    // A different stamp means the file was replaced after it was read. It stays, and because
    // `m_loaded` will record the old stamp, the next refresh picks it up.
    if (currentStamp() != stamp) return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d-%H%M%S", &local);
    std::filesystem::path aside;
    // The date counts in seconds, so two files set aside within one second would share a name.
    // moveNoReplace then reports EEXIST and the next try adds "-2", "-3" and so on.
    for (int attempt = 1; attempt <= 100; ++attempt) {
        std::string name = m_file.filename().string() + ".unreadable-" + date;
        if (attempt > 1) name += "-" + std::to_string(attempt);
        aside = m_file.parent_path() / name;
        try {
            files::moveNoReplace(m_file, aside);
            break;
        } catch (const files::SystemError& error) {
            if (error.code() == EEXIST) continue;
            // Not movable: it stays, and no change replaces it (see writeFile).
            raiseNotice({.message = "Your settings file couldn't be read.",
                         .information = "Brindleaf uses its default settings. " + error.description()});
            return;
        }
    }
    raiseNotice({.message = "Your settings file couldn't be read.",
                 .information = "Brindleaf starts with its default settings. The unreadable file was kept as “" +
                                aside.filename().string() + "”."});
}

// Callers hold `m_mutex`, which a slot calling takeNotice needs, hence the queued call. Queuing
// also lets a notice raised in the constructor reach slots connected right after it. A notice
// nobody has taken yet is replaced.
void AppDefaults::raiseNotice(Notice notice) const {
    m_notice = std::move(notice);
    auto* self = const_cast<AppDefaults*>(this);
    QMetaObject::invokeMethod(
        self, [self] { emit self->noticeRaised(); }, Qt::QueuedConnection);
}

std::optional<AppDefaults::Notice> AppDefaults::takeNotice() {
    std::lock_guard lock(m_mutex);
    std::optional<Notice> notice = std::move(m_notice);
    // Moving from an optional leaves it engaged, so without this reset the next call would return
    // an emptied notice.
    m_notice.reset();
    return notice;
}

// Reads run on any thread, so the signals are queued to the store's own. The early return spares
// an event on reads that found nothing new.
void AppDefaults::notifyLater(std::vector<std::string> keys) const {
    if (keys.empty()) return;
    auto* self = const_cast<AppDefaults*>(this);
    QMetaObject::invokeMethod(
        self,
        [self, keys = std::move(keys)] {
            for (const std::string& key : keys) emit self->changed(keyText(key));
        },
        Qt::QueuedConnection);
}

// Does nothing until both the application and the folder exist, so update() calls it again: its
// first change may be what creates the folder.
void AppDefaults::watchFolder() {
    if (m_watcher || !QCoreApplication::instance()) return;
    std::filesystem::path folder = m_file.parent_path();
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return;
    // The file is replaced by a rename, so its folder is watched: a watch on the file itself would
    // stay on the replaced one.
    m_watcher = new QFileSystemWatcher(this);
    m_watcher->addPath(QString::fromStdString(folder.string()));
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { folderChanged(); });
}

// The store's own writes also end up here. Their stamp is already in `m_loaded`, or the lock is
// still held, so they cause no second signal.
void AppDefaults::folderChanged() {
    std::vector<std::string> keys;
    {
        std::lock_guard lock(m_mutex);
        if (!m_writersLock) keys = refreshLocked(/*force=*/false);
    }
    for (const std::string& key : keys) emit changed(keyText(key));
}

bool AppDefaults::contains(std::string_view key) const {
    return value(key).has_value();
}

// Each call costs a stat unless a write is pending. The value is copied out under the mutex, so
// the caller's copy is unaffected by later changes.
std::optional<nlohmann::json> AppDefaults::value(std::string_view key) const {
    std::optional<nlohmann::json> result;
    std::vector<std::string> external;
    {
        std::lock_guard lock(m_mutex);
        if (!m_writersLock) external = refreshLocked(/*force=*/false);
        auto it = m_values.find(key);
        if (it != m_values.end()) result = *it;
    }
    notifyLater(std::move(external));
    return result;
}

std::optional<bool> AppDefaults::boolValue(std::string_view key) const {
    std::optional<nlohmann::json> stored = value(key);
    if (!stored || !stored->is_boolean()) return std::nullopt;
    return stored->get<bool>();
}

std::optional<double> AppDefaults::doubleValue(std::string_view key) const {
    std::optional<nlohmann::json> stored = value(key);
    // Integers count as numbers, so a stored 4 reads as 4.0; a Boolean does not.
    if (!stored || !stored->is_number()) return std::nullopt;
    return stored->get<double>();
}

// Accepts a number stored as a double if it is whole: 8.0 gives 8, 2.5 gives nothing. Unsigned
// values above 2^63 - 1 would not fit and are absent too.
std::optional<long long> AppDefaults::integerValue(std::string_view key) const {
    std::optional<nlohmann::json> stored = value(key);
    if (!stored || !stored->is_number()) return std::nullopt;
    if (stored->is_number_integer()) {
        if (stored->is_number_unsigned() && stored->get<unsigned long long>() > 0x7fffffffffffffffULL)
            return std::nullopt;
        return stored->get<long long>();
    }
    double number = stored->get<double>();
    // 2^63 itself does not fit, hence the strict bound.
    if (!std::isfinite(number) || number != std::trunc(number) || number < -9.2233720368547758e18 ||
        number >= 9.2233720368547758e18)
        return std::nullopt;
    return static_cast<long long>(number);
}

std::optional<std::string> AppDefaults::stringValue(std::string_view key) const {
    std::optional<nlohmann::json> stored = value(key);
    if (!stored || !stored->is_string()) return std::nullopt;
    return stored->get<std::string>();
}

void AppDefaults::setValue(std::string_view key, nlohmann::json value) {
    update(key, [&](std::optional<nlohmann::json>) -> std::optional<nlohmann::json> {
        if (value.is_null()) return std::nullopt;
        return value;
    });
}

void AppDefaults::remove(std::string_view key) {
    update(key, [](std::optional<nlohmann::json>) -> std::optional<nlohmann::json> { return std::nullopt; });
}

// The first change of a burst takes the flock and reloads. Later ones find it held and build on
// memory, which nobody else can have outdated.
void AppDefaults::update(std::string_view key, const Change& change) {
    std::vector<std::string> external;
    bool keyChanged = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_writersLock) {
            std::error_code ignored;
            std::filesystem::create_directories(m_file.parent_path(), ignored);
            // Every writer of the file takes this lock for its read-modify-write, so changes of other
            // processes are read before ours is made and never overwritten.
            m_writersLock = lockWriters(/*create=*/true);
            external = refreshLocked(/*force=*/true);
        }
        std::optional<nlohmann::json> current;
        if (auto it = m_values.find(key); it != m_values.end()) current = *it;
        // `change` runs with `m_mutex` held, which can't be locked twice by one thread, so it must
        // not call back into this store.
        std::optional<nlohmann::json> next = change(current);
        if (next && next->is_null()) next.reset();
        if (next != current) {
            keyChanged = true;
            if (next)
                m_values[std::string(key)] = *next;
            else
                m_values.erase(std::string(key));
            m_unsaved.insert_or_assign(std::string(key), next);
            // Without the lock nothing is written; the change stays in memory for the next one.
            if (m_writersLock) queueWriteLocked();
        } else if (!m_writeQueued && !m_writing) {
            m_writersLock.reset();
        }
    }
    std::erase(external, std::string(key));
    // `m_mutex` is free again here, so slots may read or change the store.
    for (const std::string& other : external) emit changed(keyText(other));
    if (keyChanged) emit changed(keyText(key));
    watchFolder();
    flushWhenQuitting();
}

// The thread starts with the first write, so a store that is only read never has one.
void AppDefaults::queueWriteLocked() {
    m_writeQueued = true;
    if (!m_writer.joinable()) m_writer = std::thread([this] { writeInBackground(); });
    m_writerWakes.notify_all();
}

void AppDefaults::writeInBackground() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_writerWakes.wait(lock, [this] { return m_writeQueued || m_stopping; });
        // Tested before `m_stopping` matters, so a queued write is still carried out when the
        // store is stopping.
        if (!m_writeQueued) return;
        // The changes of a burst go out in one write.
        m_writerWakes.wait_for(lock, m_writeDelay, [this] { return m_flushesWaiting > 0 || m_stopping; });
        // Copies let the mutex go during the slow write. `m_writing` is raised in the same locked
        // stretch that lowers `m_writeQueued`, so flush() never finds both false while work
        // remains.
        const nlohmann::json contents = m_values;
        const auto written = m_unsaved;
        m_writeQueued = false;
        m_writing = true;
        lock.unlock();
        std::string reason;
        const bool saved = writeFile(contents, reason);
        const std::optional<Stamp> stamp = saved ? currentStamp() : std::nullopt;
        if (!saved) qWarning("brindleaf: the settings could not be saved: %s", reason.c_str());
        lock.lock();
        m_writing = false;
        if (saved) {
            // The flock is still held, so this stamp is that of the file just written, and the
            // next refresh does not read it back.
            m_loaded = stamp;
            for (const auto& [key, value] : written) {
                // Only what was written is settled. If A was written as 1 and set to 2 meanwhile,
                // `m_unsaved` holds 2 and the entry stays.
                if (auto it = m_unsaved.find(key); it != m_unsaved.end() && it->second == value) m_unsaved.erase(it);
            }
        } else if (!m_toldWriteFailure) {
            m_toldWriteFailure = true;
            raiseNotice({.message = "Your settings can't be saved.",
                         .information =
                             reason + (reason.ends_with('.') ? "" : ".") + " Changes are kept until Brindleaf quits."});
        }
        // A change made during the write has queued another round, and the lock must cover that
        // one too.
        if (!m_writeQueued) m_writersLock.reset();
        m_written.notify_all();
    }
}

// Counts waiters instead of setting a flag, since several threads may flush at once; a count above
// zero cuts the write delay short. A refused write also ends the wait.
void AppDefaults::flush() {
    std::unique_lock lock(m_mutex);
    if (!m_writeQueued && !m_writing) return;
    ++m_flushesWaiting;
    m_writerWakes.notify_all();
    m_written.wait(lock, [this] { return !m_writeQueued && !m_writing; });
    --m_flushesWaiting;
}

void AppDefaults::setWriteDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(m_mutex);
    m_writeDelay = delay;
}

// Called again from update(), for a store made before the application. The exchange lets a single
// call connect. The direct connection runs flush() inside the signal, so quitting waits for it.
void AppDefaults::flushWhenQuitting() {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || m_flushesWhenQuitting.exchange(true)) return;
    // After every window has closed (their last changes made) and before the wait for background
    // work, which may end the process without running destructors.
    connect(
        application, &QCoreApplication::aboutToQuit, this, [this] { flush(); }, Qt::DirectConnection);
}

bool AppDefaults::writeFile(const nlohmann::json& contents, std::string& reason) const {
    // The change stays in memory when the disk refuses it, and the next change writes it again.
    try {
        // A file the user made read-only is left as it is, also where the folder would allow
        // replacing it.
        struct stat info {};
        // The mode is tested as well because root passes the access check regardless: 0444 & 0222
        // is 0, so the file is refused for root too. A missing file skips both tests.
        if (::stat(m_file.c_str(), &info) == 0 &&
            ((info.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, m_file.c_str(), W_OK, AT_EACCESS) != 0)) {
            files::throwSystemError(EACCES, "Could not write", m_file);
        }
        // Invalid UTF-8 in a value is replaced in the output; the default handler would throw, and
        // one bad string would then block the saving of every setting.
        std::string text = contents.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        text += '\n';
        files::writeAtomically(m_file, text, {.mode = 0600});
        return true;
    } catch (const Error& error) {
        reason = error.description();
    } catch (const std::exception& error) {
        reason = error.what();
    }
    return false;
}

}  // namespace brindleaf
