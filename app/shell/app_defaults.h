#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <QObject>
#include <nlohmann/json.hpp>

#include "core/base/files.h"

class QFileSystemWatcher;

namespace brindleaf {

// The application's settings store: one JSON object in a file, each key holding a typed value
// (Boolean, number, text, or a structured JSON value).
//
// Several processes share the file (two instances in different sessions, the previewer), so a
// change never writes the store's memory back whole: under an flock of the sibling "<file>.lock" it
// re-reads the file, changes only its own key and replaces the file atomically. Reads notice a file
// that another process replaced, and a watch on the folder reports such changes with `changed`.
//
// A change is made in memory at once; the file is written by the store's own background thread,
// since an fsync can take a third of a second on a busy disk. The lock is held from the change until
// it is written, so changes of a burst (a window opening) become one write and no other process
// writes in between; a store being made waits for it too. Quitting the application (its
// `aboutToQuit`), `flush` and the destructor wait until what was changed is on disk.
//
// Values may be read from any thread; `changed` for this store's own changes is emitted on the
// thread that made the change, for changes of other processes on the store's thread.
class AppDefaults : public QObject {
    Q_OBJECT

public:
    // A store over `file`, loaded now. A missing file gives an empty store. A file that does not
    // read (malformed, or over the size limit) is moved aside as "<file>.unreadable-<date>" with its
    // bytes, and the store starts empty; `takeNotice` then tells why.
    explicit AppDefaults(std::filesystem::path file, QObject* parent = nullptr);
    // Writes what is still pending first.
    ~AppDefaults() override;

    // True when the environment holds BRINDLEAF_TESTING: the shared store is then an empty one in a
    // temporary folder, so test runs never see or change the user's settings.
    static bool isRunningTests();
    // The process-wide store over $XDG_CONFIG_HOME/Brindleaf/settings.json (or the test store), made
    // on first use.
    static AppDefaults& shared();
    // Makes `shared()` a fresh store over `file` from now on, so that tests work on a settings file
    // in a temporary folder instead of the user's.
    static void useFileForShared(const std::filesystem::path& file);

    const std::filesystem::path& file() const noexcept { return m_file; }

    bool contains(std::string_view key) const;
    // The stored value, absent when the key is not set.
    std::optional<nlohmann::json> value(std::string_view key) const;
    // Typed reads: absent when the key is not set or holds a value of another type.
    std::optional<bool> boolValue(std::string_view key) const;
    std::optional<double> doubleValue(std::string_view key) const;
    std::optional<long long> integerValue(std::string_view key) const;  // whole numbers only
    std::optional<std::string> stringValue(std::string_view key) const;

    // The settings' own defaulting rules: `fallback` unless the stored value has the asked type
    // ("true unless the stored object is a Boolean", "3 unless it is an integer").
    bool boolValue(std::string_view key, bool fallback) const { return boolValue(key).value_or(fallback); }
    long long integerValue(std::string_view key, long long fallback) const {
        return integerValue(key).value_or(fallback);
    }
    std::string stringValue(std::string_view key, std::string_view fallback) const {
        return stringValue(key).value_or(std::string(fallback));
    }

    // Stores a value (null removes the key). Writing the value a key already holds changes nothing.
    void setValue(std::string_view key, nlohmann::json value);
    void setBool(std::string_view key, bool value) { setValue(key, value); }
    void setDouble(std::string_view key, double value) { setValue(key, value); }
    void setString(std::string_view key, std::string_view value) { setValue(key, std::string(value)); }
    void remove(std::string_view key);

    // Read-modify-write of one key as one step across processes: `change` gets the value stored
    // right now (absent when unset) and returns the new one (absent or null removes the key). Lists
    // that several processes extend (recent items, saved sessions) go through this, so no addition
    // is lost.
    using Change = std::function<std::optional<nlohmann::json>(std::optional<nlohmann::json> current)>;
    void update(std::string_view key, const Change& change);

    // Waits until every change made so far is written, or refused by the disk (then told as a
    // notice, as always).
    void flush();
    // How long the writer waits for further changes before writing; tests lengthen it to see a
    // write still pending.
    void setWriteDelay(std::chrono::milliseconds delay);

    // What the user should be told about the store: an unreadable file that was set aside, or
    // changes that the disk refuses (a read-only file, a dangling link). Each is given once.
    struct Notice {
        std::string message;
        std::string information;
        bool operator==(const Notice&) const = default;
    };
    std::optional<Notice> takeNotice();

signals:
    // A key was set to a different value or removed, here or by another process.
    void changed(const QString& key);
    // A notice waits for `takeNotice`; emitted on the store's thread.
    void noticeRaised();

private:
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec statusChanged{};
        bool operator==(const Stamp& other) const noexcept;
    };

    // Re-reads the file when it is not the one last read (or always, with `force`); returns the keys
    // whose values changed in memory. Caller holds m_mutex.
    std::vector<std::string> refreshLocked(bool force) const;
    // Emits `changed` for other processes' changes on the store's thread.
    void notifyLater(std::vector<std::string> keys) const;
    void watchFolder();
    void folderChanged();
    void flushWhenQuitting();
    // Takes the writers' flock, waiting for any writer of the file; invalid when it cannot be had.
    files::FileDescriptor lockWriters(bool create) const;
    // Hands what memory holds to the writer; caller holds m_mutex and the writers' lock.
    void queueWriteLocked();
    void writeInBackground();
    // Writes `contents` as the file; false with the reason when the disk refuses. Touches no member.
    bool writeFile(const nlohmann::json& contents, std::string& reason) const;
    std::optional<Stamp> currentStamp() const;
    // Moves the unreadable file read with `stamp` aside, unless another writer replaced it since.
    void setAsideLocked(const Stamp& stamp) const;
    void raiseNotice(Notice notice) const;

    std::filesystem::path m_file;
    std::filesystem::path m_lockFile;
    mutable std::mutex m_mutex;
    mutable nlohmann::json m_values = nlohmann::json::object();
    mutable std::optional<Stamp> m_loaded;
    // Changes the disk refused: kept on top of what is read until a write succeeds.
    mutable std::map<std::string, std::optional<nlohmann::json>, std::less<>> m_unsaved;
    mutable std::optional<Notice> m_notice;
    mutable bool m_toldWriteFailure = false;
    QFileSystemWatcher* m_watcher = nullptr;
    std::atomic<bool> m_flushesWhenQuitting = false;

    // Held from a change until it is written: no other writer can have changed the file meanwhile,
    // so nothing is re-read from it (a read could catch our own earlier write, without later changes).
    mutable files::FileDescriptor m_writersLock;
    std::chrono::milliseconds m_writeDelay{50};
    bool m_writeQueued = false;
    bool m_writing = false;
    int m_flushesWaiting = 0;
    bool m_stopping = false;
    std::condition_variable m_writerWakes;
    std::condition_variable m_written;
    std::thread m_writer;
};

}  // namespace brindleaf
