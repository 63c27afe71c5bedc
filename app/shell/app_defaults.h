#pragma once

#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <nlohmann/json.hpp>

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
// Values may be read from any thread; `changed` for this store's own changes is emitted on the
// thread that made the change, for changes of other processes on the store's thread.
class AppDefaults : public QObject {
    Q_OBJECT

public:
    // A store over `file`, loaded now. A missing file gives an empty store. A file that does not
    // read (malformed, or over the size limit) is moved aside as "<file>.unreadable-<date>" with its
    // bytes, and the store starts empty; `takeNotice` then tells why.
    explicit AppDefaults(std::filesystem::path file, QObject* parent = nullptr);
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
    bool writeLocked(const nlohmann::json& contents) const;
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
};

}  // namespace brindleaf
