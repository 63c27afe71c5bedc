/*
 * Turns recent-list entries into menu titles, identity strings and JSON, and keeps the stored list
 * in the application's settings. Opening an entry passes through `add`, which decodes the stored
 * array, puts the new item first and writes the array back; `load` runs the same decoding without
 * writing. Both share no state beyond the settings value, so each call sees what was last stored.
 * The raw text of a kind ties the parts together: it goes into the JSON, is matched on reading and
 * starts each id.
 */
#include "app/shell/recent_items.h"

#include <algorithm>
#include <array>

#include "app/shell/app_defaults.h"
#include "app/shell/stored_path.h"
#include "core/base/decoding_error.h"
#include "core/base/hash_combine.h"
#include "core/base/json_fields.h"
#include "core/base/paths.h"
#include "core/folders/folder_rule.h"

namespace brindleaf {

namespace {

// `kindFromRawValue` searches only this list. A kind missing here would still be written by
// `toJson`, but reading it back would throw and `decode` would drop the entry.
constexpr std::array<RecentItem::Kind, 7> kAllKinds = {
    RecentItem::Kind::files, RecentItem::Kind::images,  RecentItem::Kind::tables, RecentItem::Kind::folders,
    RecentItem::Kind::merge, RecentItem::Kind::resolve, RecentItem::Kind::patch};

std::string nameOf(const std::string& path) {
    return paths::lastPathComponent(path);
}

// Gives an empty string when the list is empty or holds only empty paths, so the title is then
// just the verb and its space.
std::string firstNonEmptyName(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        if (!path.empty()) return nameOf(path);
    }
    return {};
}

}  // namespace

// Merge and resolve share a symbol, so a symbol cannot be mapped back to its kind; `rawValue` is
// the reversible form.
std::string_view RecentItem::symbol(Kind kind) noexcept {
    switch (kind) {
        case Kind::files: return "doc.on.doc";
        case Kind::images: return "photo.on.rectangle";
        case Kind::tables: return "tablecells";
        case Kind::folders: return "folder";
        case Kind::merge:
        case Kind::resolve: return "arrow.triangle.merge";
        case Kind::patch: return "bandage";
    }
    return "doc.on.doc";
}

// These strings are stored in the settings. Renaming one makes entries already saved under the old
// text fail to decode.
std::string_view RecentItem::rawValue(Kind kind) noexcept {
    switch (kind) {
        case Kind::files: return "files";
        case Kind::images: return "images";
        case Kind::tables: return "tables";
        case Kind::folders: return "folders";
        case Kind::merge: return "merge";
        case Kind::resolve: return "resolve";
        case Kind::patch: return "patch";
    }
    return "files";
}

std::optional<RecentItem::Kind> RecentItem::kindFromRawValue(std::string_view raw) noexcept {
    for (Kind kind : kAllKinds) {
        if (rawValue(kind) == raw) return kind;
    }
    return std::nullopt;
}

// Empty paths keep their place between separators. For kind files, {"a|b", "c"} gives
// `files:a\|b|c`, while {"a", "b|c"} gives `files:a|b\|c`.
std::string RecentItem::id() const {
    std::string id(rawValue(kind));
    id += ':';
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i > 0) id += '|';
        // A "|" or "\" inside a path is escaped, so that two different path lists never share an id.
        for (char c : paths[i]) {
            if (c == '|' || c == '\\') id += '\\';
            id += c;
        }
    }
    return id;
}

std::string RecentItem::title() const {
    switch (kind) {
        case Kind::files:
        case Kind::images:
        case Kind::tables:
        case Kind::folders: {
            std::string title;
            for (const std::string& path : paths) {
                // Skipped before the separator is added, so {"", "/x/b.txt"} reads "b.txt" with no
                // stray arrow.
                if (path.empty()) continue;
                if (!title.empty()) title += " ↔ ";
                title += nameOf(path);
            }
            return title;
        }
        case Kind::merge: {
            // The left and right files name a merge; the base and the output stay out of the title.
            std::string title = "Merge ";
            for (std::size_t i = 1; i < paths.size() && i <= 2; ++i) {
                if (i > 1) title += " + ";
                title += nameOf(paths[i]);
            }
            return title;
        }
        case Kind::resolve: return "Resolve " + firstNonEmptyName(paths);
        case Kind::patch: return "Patch " + firstNonEmptyName(paths);
    }
    return {};
}

nlohmann::ordered_json RecentItem::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["kind"] = std::string(rawValue(kind));
    nlohmann::ordered_json stored = nlohmann::ordered_json::array();
    for (const std::string& path : paths) stored.push_back(StoredPath::toText(path));
    json["paths"] = std::move(stored);
    json["date"] = secondsSinceReferenceDate(date);
    return json;
}

RecentItem RecentItem::fromJson(const nlohmann::ordered_json& json) {
    using namespace JsonFields;
    const Json& fields = object(json, "recent item");
    RecentItem item;
    std::string kindText = string(required(fields, "kind"), "kind");
    std::optional<Kind> kind = kindFromRawValue(kindText);
    if (!kind) throw DecodingError("\"kind\" has the unknown value \"" + kindText + "\"");
    item.kind = *kind;
    const Json& paths = required(fields, "paths");
    if (!paths.is_array()) throw DecodingError("\"paths\" is not an array");
    // The number of paths is not checked against the kind, so code using an item, such as `title`,
    // must cope with short or empty lists.
    for (const Json& path : paths) item.paths.push_back(StoredPath::fromText(string(path, "paths")));
    item.date = dateFromSecondsSinceReferenceDate(number(required(fields, "date"), "date"));
    // Pinned to half the clock's range either side of 1970, so that the distance between a
    // stored date and the current time always fits the clock's integer.
    using Clock = std::chrono::system_clock;
    // 2^62 nanoseconds is about 146 years, which keeps dates between 1823 and 2116. The cast fits
    // platforms whose clock ticks are coarser than a nanosecond.
    constexpr Clock::duration kLimit = std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(1LL << 62));
    item.date = std::clamp(item.date, Clock::time_point(-kLimit), Clock::time_point(kLimit));
    return item;
}

namespace RecentItems {

namespace {

// Element by element: an entry that does not decode (written by a newer version, or damaged) is
// dropped alone instead of emptying the list.
std::vector<RecentItem> decode(const std::optional<nlohmann::json>& stored) {
    std::vector<RecentItem> items;
    if (!stored || !stored->is_array()) return items;
    for (const nlohmann::json& element : *stored) {
        try {
            // Only `DecodingError` is caught; any other exception leaves `decode` and reaches the
            // caller of `load` or `add`.
            items.push_back(RecentItem::fromJson(nlohmann::ordered_json(element)));
        } catch (const DecodingError&) {
            continue;
        }
    }
    return items;
}

}  // namespace

std::vector<RecentItem> load(const AppDefaults& defaults) {
    return decode(defaults.value(kSettingKey));
}

void add(const RecentItem& item, AppDefaults& defaults) {
    const std::string id = item.id();
    // One step under the store's lock, so that two windows (or two processes) adding at once both
    // keep their entries.
    defaults.update(kSettingKey, [&](std::optional<nlohmann::json> current) -> std::optional<nlohmann::json> {
        std::vector<RecentItem> items = decode(current);
        // Erasing comes before the insertion and the cut: reopening an item in a full list of 12
        // leaves 11, then 12 again, and nothing falls off the end. As ids ignore dates, the entry
        // moves to the front with its new date.
        std::erase_if(items, [&](const RecentItem& stored) { return stored.id() == id; });
        items.insert(items.begin(), item);
        if (items.size() > kLimit) items.resize(kLimit);
        nlohmann::json array = nlohmann::json::array();
        for (const RecentItem& entry : items) array.push_back(nlohmann::json(entry.toJson()));
        return array;
    });
}

}  // namespace RecentItems

}  // namespace brindleaf

// Covers the same fields as the defaulted `==`, as equal items must hash alike. Unlike `id`, it
// includes the date, so the same files opened at two times count as different keys.
std::size_t std::hash<brindleaf::RecentItem>::operator()(const brindleaf::RecentItem& item) const noexcept {
    std::size_t seed = 0;
    brindleaf::hashCombine(seed, item.kind);
    brindleaf::hashCombine(seed, item.paths.size());
    for (const std::string& path : item.paths) brindleaf::hashCombine(seed, path);
    brindleaf::hashCombine(seed, item.date.time_since_epoch().count());
    return seed;
}
