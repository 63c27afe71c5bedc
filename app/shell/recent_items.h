#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace brindleaf {

class AppDefaults;

// One entry of the recent list: what was opened, and when.
struct RecentItem {
    enum class Kind { files, images, tables, folders, merge, resolve, patch };

    Kind kind = Kind::files;
    // files, images, tables, folders: left, right; merge: base, left, right, output; resolve and
    // patch: the one file. An absent optional input is the empty string.
    std::vector<std::string> paths{};
    std::chrono::system_clock::time_point date{};

    // The entry's identity in the list: kind, ":" and the paths joined with "|", with "|" and "\" in
    // a path escaped by a "\"; dates play no part.
    std::string id() const;
    // The text the menu and the home window show, such as "a.txt ↔ b.txt" or "Merge mine.txt + theirs.txt".
    std::string title() const;
    // The symbol name that stands for the kind in the menu and the home window ("doc.on.doc", "folder").
    static std::string_view symbol(Kind kind) noexcept;

    static std::string_view rawValue(Kind kind) noexcept;
    static std::optional<Kind> kindFromRawValue(std::string_view raw) noexcept;

    // {"kind", "paths", "date"}; the date in seconds since 1 January 2001 UTC, a path that is not
    // UTF-8 as a file URL (see StoredPath).
    nlohmann::ordered_json toJson() const;
    // Throws DecodingError for a missing key, a wrong type or an unknown kind.
    static RecentItem fromJson(const nlohmann::ordered_json& json);

    bool operator==(const RecentItem&) const = default;
};

// The recent list, newest first, kept only in the settings under "RecentItems" and read anew on
// every use.
namespace RecentItems {

inline constexpr std::string_view kSettingKey = "RecentItems";
inline constexpr std::size_t kLimit = 12;

// The stored list; a missing or unreadable value (any element that does not decode) is empty.
std::vector<RecentItem> load(const AppDefaults& defaults);
// Puts the item at the front, dropping any entry with the same id and everything past the limit.
void add(const RecentItem& item, AppDefaults& defaults);

}  // namespace RecentItems

}  // namespace brindleaf

template <>
struct std::hash<brindleaf::RecentItem> {
    std::size_t operator()(const brindleaf::RecentItem& item) const noexcept;
};
