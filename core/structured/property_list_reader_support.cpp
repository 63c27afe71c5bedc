/*
 * Converts a libplist tree into structured values and builds the scalar forms and content hashes
 * the readers share. The conversion sorts dictionaries by normalised key and, at the depth limit,
 * swaps a whole subtree for one scalar keyed by a hash. That hash can be taken from a library tree
 * or from converted values, and both ways must feed the hasher the same markers, order and scalar
 * keys, or equal lists would compare as different. The nesting check has to run before the
 * conversion, because hashing a subtree recurses to its full depth.
 */
#include "core/structured/property_list_reader_support.h"

#include <xxhash.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/base/unicode.h"

namespace brindleaf::property_list_reader_support {

namespace {

// Seconds between 1970-01-01 and 2001-01-01, the epoch of property-list dates.
constexpr std::int64_t kReferenceDateOffset = 978307200;

// Writes two digits per byte, high half first, so 0xAF becomes "af".
std::string hex(const unsigned char* bytes, std::size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
    }
    return out;
}

// Standard base64 with padding. Three bytes form a 24-bit number that is split into four 6-bit
// indexes: 00 01 02 gives 0, 0, 4, 2, which is "AAEC".
std::string base64(const unsigned char* bytes, std::size_t count) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((count + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < count; i += 3) {
        std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], alphabet[(v >> 6) & 63], alphabet[v & 63]};
    }
    // One byte left over fills two characters and two left over fill three, with "=" making up the
    // group of four. A last byte 03 becomes "Aw==".
    if (i + 1 == count) {
        std::uint32_t v = bytes[i] << 16;
        out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == count) {
        std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], alphabet[(v >> 6) & 63], '='};
    }
    return out;
}

std::string isoDate(std::int64_t seconds) {
    std::int64_t days = seconds / 86400, rest = seconds % 86400;
    // Division truncates towards zero, so times before 1970 leave a negative remainder. For -1
    // second, the day becomes -1 and the rest 86399, which is 23:59:59 on 1969-12-31.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    days += 719468;
    // Days now count from 0000-03-01, and an era is 400 years or 146097 days. Subtracting 146096
    // first makes the division round down for negative days.
    std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    std::int64_t doe = days - era * 146097;
    // The year within the era, 0 to 399, after taking out the leap days passed so far.
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t year = yoe + era * 400;
    // The day of a year that starts on 1 March, so a leap day falls at the very end and doesn't
    // shift the other months.
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0. For 1970-01-01 the day of the year is 306, so this gives 1532
    // / 153 = 10, the day 306 - 306 + 1 = 1, and the month 10 - 9 = 1.
    std::int64_t mp = (5 * doy + 2) / 153;
    std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so they belong to the next calendar year:
    // 1969 becomes 1970 in the same example.
    if (month <= 2) ++year;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
    return buffer;
}

// Building a std::string from a null pointer is undefined, so a missing key becomes an empty one.
std::string keyText(const char* key) {
    return key ? std::string(key) : std::string();
}

// The length goes in first so that neighbouring texts can't run together: "ab" then "c" hashes
// differently from "a" then "bc".
void hashInto(XXH3_state_t* state, std::string_view text) {
    std::uint64_t size = text.size();
    XXH3_128bits_update(state, &size, sizeof size);
    XXH3_128bits_update(state, text.data(), text.size());
}

// Each half is padded to 16 digits, so the text is 32 characters long whatever the hash, and fits
// the buffer with its terminator.
std::string hashText(XXH128_hash_t hash) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%016llx%016llx", static_cast<unsigned long long>(hash.high64),
                  static_cast<unsigned long long>(hash.low64));
    return buffer;
}

// Calls `visit(key, child)` for each entry of a dictionary node, in the library's order.
template <typename Visit>
void forEachEntry(plist_t dictionary, Visit&& visit) {
    plist_dict_iter it = nullptr;
    // The iterator is allocated by the library and belongs to the caller, hence the free after the
    // loop.
    plist_dict_new_iter(dictionary, &it);
    while (true) {
        char* key = nullptr;
        plist_t child = nullptr;
        plist_dict_next_item(dictionary, it, &key, &child);
        // A null child marks the end of the dictionary. The key is an allocated copy that has to
        // be freed for each entry, while the child still belongs to the dictionary and must not
        // be.
        if (!child) {
            free(key);
            break;
        }
        std::string text = keyText(key);
        free(key);
        visit(std::move(text), child);
    }
    free(it);
}

}  // namespace

[[noreturn]] void fail(std::string_view message) {
    throw StructuredParseError(StructuredFormat::propertyList, std::string(message));
}

StructuredScalar realScalar(double value) {
    char buffer[64];
    // Without a precision argument, to_chars writes the shortest text that round-trips, for
    // example "1000" for 1e3. It adds no terminator, so the length comes from the returned
    // pointer.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return StructuredScalar::number(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

// The display stops after 16 bytes, but the comparison key covers all of them, so long data that
// differs only near its end still compares as different. Empty data shows as "<0 bytes>".
StructuredScalar dataScalar(const unsigned char* bytes, std::size_t length) {
    std::string display = "<" + std::to_string(length) + " bytes";
    if (length > 0) {
        display += ": " + hex(bytes, std::min<std::size_t>(length, 16));
        if (length > 16) display += "\u2026";
    }
    display += ">";
    return StructuredScalar(StructuredScalar::Kind::data, display, base64(bytes, length));
}

StructuredScalar cutOff(const std::string& contentHash) {
    return StructuredScalar(StructuredScalar::Kind::string, "\u2026", "\u2026" + contentHash);
}

// Dictionary entries are hashed in the order they are stored, so they must already be sorted by
// normalised key. Any change to the markers or to what is fed in has to be made in the overload
// for library trees as well.
std::string contentHash(const StructuredValue& value) {
    std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(), &XXH3_freeState);
    XXH3_128bits_reset(state.get());
    if (value.isDictionary()) {
        hashInto(state.get(), "{");
        for (const StructuredValue::Entry& entry : value.entries()) {
            // Normalising makes the composed and decomposed spellings of a key hash alike, as in
            // the tree overload.
            hashInto(state.get(), unicode::nfc(entry.key));
            hashInto(state.get(), contentHash(entry.value));
        }
    } else if (value.isArray()) {
        hashInto(state.get(), "[");
        for (const StructuredValue& element : value.elements()) hashInto(state.get(), contentHash(element));
    } else {
        const StructuredScalar& scalar = value.scalarValue();
        hashInto(state.get(), StructuredScalar::rawValue(scalar.kind));
        hashInto(state.get(), scalar.comparisonKey);
    }
    return hashText(XXH3_128bits_digest(state.get()));
}

namespace {

// Turns a node that isn't a container into its scalar. Both callers deal with dictionaries and
// arrays first, so the fallback at the end is for other node types, which all compare as equal.
StructuredScalar leaf(plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_STRING:
        case PLIST_KEY: {
            uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            return StructuredScalar::string(text ? std::string_view(text, length) : std::string_view());
        }
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return StructuredScalar::boolean(value != 0);
        }
        case PLIST_UINT: {
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            // The library keeps integers in 64 bits; negative ones come back in two's complement.
            return StructuredScalar::number(std::to_string(static_cast<std::int64_t>(value)));
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return realScalar(value);
        }
        case PLIST_DATE: {
            int32_t seconds = 0, microseconds = 0;
            plist_get_date_val(node, &seconds, &microseconds);
            // Rounds down to the whole second when the fraction is negative: 0 seconds and -500000
            // microseconds become -1, shown as 2000-12-31T23:59:59Z. Widening comes first because
            // adding the epoch offset can exceed 32 bits.
            std::int64_t whole = static_cast<std::int64_t>(seconds) + (microseconds < 0 ? -1 : 0);
            std::string text = isoDate(whole + kReferenceDateOffset);
            return StructuredScalar(StructuredScalar::Kind::date, text, text);
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            const auto* bytes = reinterpret_cast<const unsigned char*>(plist_get_data_ptr(node, &length));
            return dataScalar(bytes, static_cast<std::size_t>(length));
        }
        case PLIST_UID: {
            uint64_t value = 0;
            plist_get_uid_val(node, &value);
            std::string text = "<UID " + std::to_string(value) + ">";
            return StructuredScalar(StructuredScalar::Kind::string, text, text);
        }
        default: return StructuredScalar(StructuredScalar::Kind::string, "<unknown>", "<unknown>");
    }
}

// A hash of a subtree's content that, like the conversion, ignores the order of dictionary keys.
// Nesting is bounded by `kNestingLimit`, so the recursion is too.
std::string contentHash(plist_t node) {
    std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(), &XXH3_freeState);
    XXH3_128bits_reset(state.get());
    switch (plist_get_node_type(node)) {
        case PLIST_DICT: {
            std::vector<std::pair<std::string, std::string>> children;
            forEachEntry(node, [&](std::string key, plist_t child) {
                children.emplace_back(unicode::nfc(key), contentHash(child));
            });
            // This is the same ordering as in `convert`, which is what makes this hash equal to
            // that of the converted value. Stability keeps keys with the same normalised form in
            // the library's order.
            std::stable_sort(children.begin(), children.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            hashInto(state.get(), "{");
            for (const auto& [key, hash] : children) {
                hashInto(state.get(), key);
                hashInto(state.get(), hash);
            }
            break;
        }
        case PLIST_ARRAY: {
            hashInto(state.get(), "[");
            uint32_t count = plist_array_get_size(node);
            for (uint32_t i = 0; i < count; ++i) hashInto(state.get(), contentHash(plist_array_get_item(node, i)));
            break;
        }
        default: {
            // Going through the same scalar form as the conversion gives the same kind and
            // comparison key for each leaf.
            StructuredScalar scalar = leaf(node);
            hashInto(state.get(), StructuredScalar::rawValue(scalar.kind));
            hashInto(state.get(), scalar.comparisonKey);
        }
    }
    return hashText(XXH3_128bits_digest(state.get()));
}

}  // namespace

// The top is at depth 0, so a node at depth 1000 is accepted and one at 1001 refuses the tree.
// Pending nodes wait in a vector on the heap, which keeps the check itself from exhausting the
// call stack.
bool treeNestsTooDeeply(plist_t root) {
    std::vector<std::pair<plist_t, int>> stack{{root, 0}};
    while (!stack.empty()) {
        // The pair is copied out because pushing children may move the vector's storage.
        auto [node, depth] = stack.back();
        stack.pop_back();
        if (depth > kNestingLimit) return true;
        plist_type type = plist_get_node_type(node);
        if (type == PLIST_ARRAY) {
            uint32_t count = plist_array_get_size(node);
            for (uint32_t i = 0; i < count; ++i) stack.emplace_back(plist_array_get_item(node, i), depth + 1);
        } else if (type == PLIST_DICT) {
            forEachEntry(node,
                         [&, depth = depth](std::string, plist_t child) { stack.emplace_back(child, depth + 1); });
        }
    }
    return false;
}

StructuredValue convert(plist_t node, int depth) {
    // Scalars at this depth are replaced as well as containers. Depth 199 is the last level shown
    // as it is.
    if (depth >= kDepthLimit) {
        return StructuredValue::scalar(cutOff(contentHash(node)));
    }
    switch (plist_get_node_type(node)) {
        case PLIST_DICT: {
            std::vector<std::pair<std::string, StructuredValue::Entry>> sorted;
            forEachEntry(node, [&](std::string text, plist_t child) {
                // The sort key has to be computed before `text` is moved into the entry, which
                // keeps the key as it was written.
                std::string sortKey = unicode::nfc(text);
                sorted.emplace_back(std::move(sortKey),
                                    StructuredValue::Entry{std::move(text), convert(child, depth + 1)});
            });
            std::stable_sort(sorted.begin(), sorted.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            std::vector<StructuredValue::Entry> entries;
            entries.reserve(sorted.size());
            // The normalised keys served only for sorting and are dropped here.
            for (auto& item : sorted) entries.push_back(std::move(item.second));
            return StructuredValue::dictionary(std::move(entries));
        }
        case PLIST_ARRAY: {
            std::vector<StructuredValue> elements;
            uint32_t count = plist_array_get_size(node);
            elements.reserve(count);
            for (uint32_t i = 0; i < count; ++i) elements.push_back(convert(plist_array_get_item(node, i), depth + 1));
            return StructuredValue::array(std::move(elements));
        }
        default: return StructuredValue::scalar(leaf(node));
    }
}

}  // namespace brindleaf::property_list_reader_support
