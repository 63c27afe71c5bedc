#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <QObject>
#include <nlohmann/json.hpp>

namespace brindleaf {

// The application's settings store: one JSON object in a file, each key holding a typed value
// (Boolean, number, text, or a structured JSON value). Every change is written to disk at once as a
// complete new file, so a crash never leaves half a settings file behind.
//
// Values may be read from any thread; `changed` is emitted on the thread that made the change.
class AppDefaults : public QObject {
    Q_OBJECT

public:
    // A store over `file`, loaded now. A missing, unreadable or malformed file gives an empty store;
    // it is replaced at the next change.
    explicit AppDefaults(std::filesystem::path file, QObject* parent = nullptr);

    // The process-wide store over $XDG_CONFIG_HOME/Brindleaf/settings.json, made on first use.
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

    // Stores a value (null removes the key). Writing the value a key already holds changes nothing.
    void setValue(std::string_view key, nlohmann::json value);
    void setBool(std::string_view key, bool value) { setValue(key, value); }
    void setDouble(std::string_view key, double value) { setValue(key, value); }
    void setString(std::string_view key, std::string_view value) { setValue(key, std::string(value)); }
    void remove(std::string_view key);

signals:
    // A key was set to a different value or removed.
    void changed(const QString& key);

private:
    void load();
    void write(const nlohmann::json& contents) const;

    std::filesystem::path m_file;
    mutable std::mutex m_mutex;
    nlohmann::json m_values = nlohmann::json::object();
};

}  // namespace brindleaf
