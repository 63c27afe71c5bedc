#include "app/shell/app_defaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <system_error>

#include <QtGlobal>

#include "core/base/files.h"
#include "core/base/xdg.h"

namespace brindleaf {

namespace {

// Far above any real settings file; a larger file is not ours to parse.
constexpr off_t kMaximumFileSize = 64 * 1024 * 1024;

std::optional<std::string> readSettingsFile(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> result;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaximumFileSize) {
        std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
        std::size_t done = 0;
        bool failed = false;
        while (done < bytes.size()) {
            ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                failed = got < 0;
                break;
            }
            done += static_cast<std::size_t>(got);
        }
        if (!failed) {
            bytes.resize(done);
            result = std::move(bytes);
        }
    }
    ::close(fd);
    return result;
}

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<AppDefaults>& sharedStore() {
    static std::unique_ptr<AppDefaults> store;
    return store;
}

}  // namespace

AppDefaults::AppDefaults(std::filesystem::path file, QObject* parent) : QObject(parent), m_file(std::move(file)) {
    load();
}

AppDefaults& AppDefaults::shared() {
    std::lock_guard lock(sharedMutex());
    auto& store = sharedStore();
    if (!store) store = std::make_unique<AppDefaults>(xdg::settingsFile());
    return *store;
}

void AppDefaults::useFileForShared(const std::filesystem::path& file) {
    std::lock_guard lock(sharedMutex());
    sharedStore() = std::make_unique<AppDefaults>(file);
}

void AppDefaults::load() {
    std::optional<std::string> bytes = readSettingsFile(m_file);
    if (!bytes) return;
    nlohmann::json parsed = nlohmann::json::parse(*bytes, nullptr, false);
    if (parsed.is_object()) m_values = std::move(parsed);
}

bool AppDefaults::contains(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    return m_values.contains(key);
}

std::optional<nlohmann::json> AppDefaults::value(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    auto it = m_values.find(key);
    if (it == m_values.end()) return std::nullopt;
    return *it;
}

std::optional<bool> AppDefaults::boolValue(std::string_view key) const {
    std::optional<nlohmann::json> stored = value(key);
    if (!stored || !stored->is_boolean()) return std::nullopt;
    return stored->get<bool>();
}

std::optional<double> AppDefaults::doubleValue(std::string_view key) const {
    std::optional<nlohmann::json> stored = value(key);
    if (!stored || !stored->is_number()) return std::nullopt;
    return stored->get<double>();
}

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
    if (value.is_null()) {
        remove(key);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        auto it = m_values.find(key);
        if (it != m_values.end() && *it == value) return;
        m_values[std::string(key)] = std::move(value);
        write(m_values);
    }
    emit changed(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
}

void AppDefaults::remove(std::string_view key) {
    {
        std::lock_guard lock(m_mutex);
        auto it = m_values.find(key);
        if (it == m_values.end()) return;
        m_values.erase(it);
        write(m_values);
    }
    emit changed(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
}

void AppDefaults::write(const nlohmann::json& contents) const {
    // The change stays in memory when the disk refuses it, and the next change writes everything.
    try {
        std::error_code ignored;
        std::filesystem::create_directories(m_file.parent_path(), ignored);
        std::string text = contents.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        text += '\n';
        files::writeAtomically(m_file, text, {.mode = 0600});
    } catch (const Error& error) {
        qWarning("brindleaf: the settings could not be saved: %s", error.description().c_str());
    } catch (const std::exception& error) {
        qWarning("brindleaf: the settings could not be saved: %s", error.what());
    }
}

}  // namespace brindleaf
