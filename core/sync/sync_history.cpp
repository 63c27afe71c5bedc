/*
 * Builds, serialises and stores the record of what two folder trees looked like where they agreed.
 * After a sync, the comparison tree and the earlier record are merged into a new one, which is
 * encoded to JSON and written to a file whose name derives from both root paths. Loading runs the
 * other way: the file is found by the same roots, decoded, then accepted only if the roots stored
 * inside match those asked for. Both directions depend on the roots being standardised in the same
 * way, since they form the file name and are compared as text. Reading problems end as an empty
 * result, while failures to create the folder or remove a file are thrown.
 */
#include "core/sync/sync_history.h"

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "core/base/files.h"
#include "core/base/paths.h"
#include "core/base/unicode.h"
#include "core/base/xdg.h"

namespace brindleaf {

namespace fs = std::filesystem;
using namespace syncsupport;
using Json = nlohmann::json;

namespace {

// History files of very large trees are big, but never this big; anything larger is not ours.
constexpr std::uint64_t kMaximumFileSize = std::uint64_t(512) << 20;

std::string standardizedText(const fs::path& path) {
    return standardizedRoot(path).string();
}

// Anything that is not a regular file of ours, or cannot be read, counts as no history.
std::optional<std::string> readWholeFile(const fs::path& path) {
    // Only system errors become "no history"; any other exception, such as running out of memory,
    // still reaches the caller.
    try {
        files::RegularFileRead read = files::readRegularFile(path, kMaximumFileSize);
        if (read.outcome != files::RegularFileRead::Outcome::read) return std::nullopt;
        // The explicit move is needed because a returned member is not moved implicitly, and the
        // contents may be very large.
        return std::move(read.bytes);
    } catch (const files::SystemError&) {
        return std::nullopt;
    }
}

// Whole milliseconds are written as an integer, so 1700000000000 does not appear as
// 1700000000000.0. The bound lies just under 2^53, up to which a double holds every integer
// exactly, and it also keeps the cast within the range of int64. A date with a fraction of a
// millisecond stays a floating-point number.
Json dateJson(const Date& date) {
    double ms = millisecondsSince1970(date);
    double whole;
    if (std::modf(ms, &whole) == 0.0 && std::fabs(ms) < 9.0e15) return Json(static_cast<std::int64_t>(ms));
    return Json(ms);
}

// Throws nlohmann's errors on a wrong shape; the caller turns them into "no history".
Date readDate(const Json& value) {
    if (!value.is_number()) throw std::invalid_argument("date");
    double ms = value.get<double>();
    // Dates are held in nanoseconds since 1970: beyond about the years 1678 and 2262 the file is
    // not one of ours.
    if (!std::isfinite(ms) || std::fabs(ms) > 9.2e12) throw std::invalid_argument("date");
    return dateFromMillisecondsSince1970(ms);
}

// A missing or null "modified" gives a stamp without a date, but "size" is required: at() throws
// when it is absent. The unsigned check also turns away -1 and 1.5, which get() would otherwise
// convert silently.
SyncHistory::Stamp readStamp(const Json& value) {
    if (!value.is_object()) throw std::invalid_argument("stamp");
    const Json& size = value.at("size");
    if (!size.is_number_unsigned()) throw std::invalid_argument("size");
    SyncHistory::Stamp stamp;
    stamp.size = size.get<std::uint64_t>();
    if (auto it = value.find("modified"); it != value.end() && !it->is_null()) stamp.modified = readDate(*it);
    return stamp;
}

std::string hexBytes(std::string_view bytes) {
    static const char* const kHex = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (char c : bytes) {
        // Plain char may be signed, so a byte such as 0xC3 would be negative and index outside the
        // digit table. As unsigned it splits into 12 and 3 and gives "c3".
        const auto byte = static_cast<unsigned char>(c);
        text.push_back(kHex[byte >> 4]);
        text.push_back(kHex[byte & 15]);
    }
    return text;
}

// Accepts just what hexBytes writes: an even number of lowercase digits. "c3" gives 12 * 16 + 3 =
// 195, while "C3" and "c" are refused. Empty text is valid and gives an empty string, which
// differs from nullopt.
std::optional<std::string> fromHexBytes(std::string_view text) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    if (text.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

}  // namespace

SyncHistory::Stamp SyncHistory::Stamp::of(const FolderItem& item) {
    return {item.size, item.modificationDate};
}

// A missing item or a folder never matches. When neither side has a date, size alone decides; when
// just one has, the item counts as changed.
bool SyncHistory::Stamp::matches(const std::optional<FolderItem>& item) const {
    if (!item || isFolder(*item)) return false;
    if (item->size != size) return false;
    if (!modified && !item->modificationDate) return true;
    if (!modified || !item->modificationDate) return false;
    // Exact equality would fail after a round trip through the file, because dates are stored as
    // milliseconds in a double, which cannot keep every nanosecond of a present-day time.
    // Differences below 2 ms therefore count as equal.
    return std::fabs(secondsBetween(*modified, *item->modificationDate)) < 0.002;
}

SyncHistory::SyncHistory(const fs::path& leftRoot, const fs::path& rightRoot, Date date,
                         std::map<std::string, Entry> entries)
    : left(standardizedText(leftRoot)), right(standardizedText(rightRoot)), date(date), entries(std::move(entries)) {}

// The lookup compares the path byte for byte. The pointer refers into the map, so it must not
// outlive this history or the removal of that entry.
const SyncHistory::Entry* SyncHistory::entry(const std::string& relativePath) const {
    auto it = entries.find(relativePath);
    return it == entries.end() ? nullptr : &it->second;
}

SyncHistory SyncHistory::recording(const FolderComparisonResult& result, const std::optional<SyncHistory>& previous,
                                   Date date) {
    std::map<std::string, Entry> entries;
    std::set<std::string> seen;
    // A lambda cannot call itself by name, so it receives itself as the first argument to walk the
    // tree recursively.
    auto visit = [&](auto& self, const std::vector<FolderComparisonNode>& nodes) -> void {
        for (const FolderComparisonNode& node : nodes) {
            // Noted for every node, whether or not it agrees, so that the merge below can tell a
            // path that still exists from one gone on both sides.
            seen.insert(node.relativePath);
            if (node.children) {
                // A folder present on one side only, or facing a file, gets no fresh entry, yet
                // its children are still visited.
                if (node.left && node.right && isFolder(*node.left) && isFolder(*node.right))
                    entries[node.relativePath] = Entry{true, std::nullopt, std::nullopt};
                self(self, *node.children);
            } else if (isIdentical(node) && node.left && node.right) {
                entries[node.relativePath] = Entry{false, Stamp::of(*node.left), Stamp::of(*node.right)};
            }
        }
    };
    visit(visit, result.nodes);
    if (previous) {
        for (const auto& [path, entry] : previous->entries) {
            // Fresh entries win over old ones. If a file was recorded at 10 bytes on both sides
            // and the left is now 12, it gets no fresh entry and keeps the old stamps, which still
            // show that the left side changed. A path absent from the comparison is dropped, so if
            // it reappears later it counts as new.
            if (!entries.contains(path) && seen.contains(path)) entries.emplace(path, entry);
        }
    }
    return SyncHistory(result.left, result.right, date, std::move(entries));
}

// Names and roots need not be valid UTF-8, which JSON strings cannot carry: those are written as
// the hexadecimal digits of their bytes under members of their own ("byteEntries", "leftBytes",
// "rightBytes"), so that every name comes back byte for byte and the records written before keep
// reading as they did.
std::string SyncHistory::encoded() const {
    // Written by hand: building a JSON tree first costs several times as much for large trees.
    auto quoted = [](const std::string& text) {
        // The replace handler substitutes invalid UTF-8 where dump() would otherwise throw. For
        // roots this text is then only a readable form, and the exact bytes follow in the
        // hexadecimal member.
        return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
    };
    auto stamp = [](const Stamp& value) {
        std::string text = "{";
        if (value.modified) text += "\"modified\":" + dateJson(*value.modified).dump() + ",";
        return text + "\"size\":" + std::to_string(value.size) + "}";
    };
    // Called twice over the same map, once for each kind of path, so every entry lands in exactly
    // one of the two groups. Hexadecimal digits need no JSON escaping and are quoted directly.
    auto members = [&](bool valid) {
        std::string text;
        for (const auto& [path, entry] : entries) {
            if (unicode::isValidUtf8(path) != valid) continue;
            if (!text.empty()) text += ',';
            text += valid ? quoted(path) : "\"" + hexBytes(path) + "\"";
            text += entry.isFolder ? ":{\"isFolder\":true" : ":{\"isFolder\":false";
            if (entry.left) text += ",\"left\":" + stamp(*entry.left);
            if (entry.right) text += ",\"right\":" + stamp(*entry.right);
            text += '}';
        }
        return text;
    };
    // Members are written in alphabetical order here and in the nested objects, as nlohmann's
    // default object would order them. "byteEntries" is left out when no path needs it, whereas
    // "entries" is present even when empty because decode requires it.
    std::string text = "{";
    if (std::string bytes = members(false); !bytes.empty()) text += "\"byteEntries\":{" + bytes + "},";
    text += "\"date\":" + dateJson(date).dump() + ",\"entries\":{" + members(true) + "},\"left\":" + quoted(left);
    if (!unicode::isValidUtf8(left)) text += ",\"leftBytes\":\"" + hexBytes(left) + "\"";
    text += ",\"right\":" + quoted(right);
    if (!unicode::isValidUtf8(right)) text += ",\"rightBytes\":\"" + hexBytes(right) + "\"";
    return text + "}";
}

std::optional<SyncHistory> SyncHistory::decode(std::string_view text) {
    try {
        Json object = Json::parse(text);
        if (!object.is_object()) return std::nullopt;
        const Json& left = object.at("left");
        const Json& right = object.at("right");
        const Json& members = object.at("entries");
        if (!left.is_string() || !right.is_string() || !members.is_object()) return std::nullopt;
        SyncHistory history;
        history.left = left.get<std::string>();
        history.right = right.get<std::string>();
        // When present, the hexadecimal form replaces the readable root, which may contain
        // substituted characters. Without this, load would compare a damaged root and reject the
        // file.
        for (auto [key, root] : {std::pair{"leftBytes", &history.left}, std::pair{"rightBytes", &history.right}}) {
            if (auto it = object.find(key); it != object.end()) {
                std::optional<std::string> bytes =
                    it->is_string() ? fromHexBytes(it->get<std::string>()) : std::nullopt;
                if (!bytes) return std::nullopt;
                *root = std::move(*bytes);
            }
        }
        history.date = readDate(object.at("date"));
        // Returns false for an unusable path or entry, while a missing "isFolder" or a bad stamp
        // throws; both end in nullopt, so a partly filled history never gets out.
        auto readEntries = [&](const Json& entries, bool hex) {
            for (const auto& [key, value] : entries.items()) {
                std::optional<std::string> path = hex ? fromHexBytes(key) : std::optional<std::string>(key);
                if (!path || !value.is_object()) return false;
                const Json& isFolder = value.at("isFolder");
                if (!isFolder.is_boolean()) return false;
                Entry entry;
                entry.isFolder = isFolder.get<bool>();
                if (auto it = value.find("left"); it != value.end() && !it->is_null()) entry.left = readStamp(*it);
                if (auto it = value.find("right"); it != value.end() && !it->is_null()) entry.right = readStamp(*it);
                // emplace keeps an existing entry, so if a hexadecimal key decodes to a path
                // already read from "entries", the earlier one stays.
                history.entries.emplace(std::move(*path), std::move(entry));
            }
            return true;
        };
        if (!readEntries(members, false)) return std::nullopt;
        if (auto it = object.find("byteEntries"); it != object.end()) {
            if (!it->is_object() || !readEntries(*it, true)) return std::nullopt;
        }
        return history;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

SyncHistoryStore SyncHistoryStore::standard() {
    return SyncHistoryStore(xdg::applicationSupportFolder() / "Sync History");
}

// The order of the roots matters: swapping left and right names a different file.
fs::path SyncHistoryStore::file(const fs::path& left, const fs::path& right) const {
    std::string key = standardizedText(left);
    // A path cannot contain NUL, so the separator keeps pairs apart: "/a" with "/b/c" and "/a/b"
    // with "/c" would otherwise both hash "/a/b/c".
    key.push_back('\0');
    key += standardizedText(right);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(key.data(), key.size(), digest, &length, EVP_sha256(), nullptr);
    static const char* const kHex = "0123456789abcdef";
    std::string name;
    // Sixteen digest bytes at two digits each give the 32-character name. Changing this count or
    // the key above would leave existing histories unfound.
    for (unsigned int i = 0; i < 16 && i < length; ++i) {
        name.push_back(kHex[digest[i] >> 4]);
        name.push_back(kHex[digest[i] & 15]);
    }
    return directory / (name + ".json");
}

std::optional<SyncHistory> SyncHistoryStore::load(const fs::path& left, const fs::path& right) const {
    std::optional<std::string> bytes = readWholeFile(file(left, right));
    if (!bytes) return std::nullopt;
    std::optional<SyncHistory> history = SyncHistory::decode(*bytes);
    if (!history) return std::nullopt;
    // Another pair whose shortened name happens to be the same.
    if (history->left != standardizedText(left) || history->right != standardizedText(right)) return std::nullopt;
    return history;
}

void SyncHistoryStore::save(const SyncHistory& history) const {
    std::error_code error;
    // An existing directory is not an error here, so this runs before every save.
    fs::create_directories(directory, error);
    if (error) files::throwSystemError(error.value(), "Could not create", directory);
    // file() standardises the stored roots once more; load finds the result only if that leaves an
    // already standardised path unchanged.
    files::writeAtomically(file(history.left, history.right), history.encoded());
}

// Tests just for a directory entry, without following a symbolic link or reading the contents. It
// can therefore be true where load still returns nothing, for instance for a corrupt file.
bool SyncHistoryStore::hasHistory(const fs::path& left, const fs::path& right) const {
    struct stat st;
    return ::lstat(file(left, right).c_str(), &st) == 0;
}

void SyncHistoryStore::forget(const fs::path& left, const fs::path& right) const {
    fs::path path = file(left, right);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) files::throwSystemError(errno, "Could not remove", path);
}

}  // namespace brindleaf
