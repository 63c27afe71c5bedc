/*
 * Turns nested image properties into flat text keyed by a joined path, then lines up two such maps
 * for side-by-side comparison. flatten starts a recursive walk that builds each key from the
 * dictionary names on the way down and asks describe for the text of each leaf. rows merges two
 * flattened maps by exact key and sorts the result. Row later splits the joined key again at the
 * separator, so writing and reading keys both depend on kSeparator.
 */
#include "core/media/image_metadata.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "core/base/byte_count.h"
#include "core/base/unicode.h"

namespace brindleaf::ImageMetadata {

// The factories set kind and its matching field and leave the rest at their defaults. The
// defaulted equality compares every field, so a stray leftover would make equal values differ.
Value Value::ofString(std::string s) {
    Value v;
    v.kind = Kind::string;
    v.text = std::move(s);
    return v;
}
Value Value::ofBoolean(bool b) {
    Value v;
    v.kind = Kind::boolean;
    v.boolean = b;
    return v;
}
Value Value::ofNumber(double d) {
    Value v;
    v.kind = Kind::number;
    v.number = d;
    return v;
}
// Only the size is kept, so two blobs of equal length compare equal and show the same text.
Value Value::ofData(std::size_t byteCount) {
    Value v;
    v.kind = Kind::data;
    v.dataSize = byteCount;
    return v;
}
Value Value::ofArray(std::vector<Value> values) {
    Value v;
    v.kind = Kind::array;
    v.elements = std::move(values);
    return v;
}
Value Value::ofDictionary(std::vector<std::pair<std::string, Value>> values) {
    Value v;
    v.kind = Kind::dictionary;
    v.entries = std::move(values);
    return v;
}
Value Value::ofOther() {
    return Value{};
}

// Cuts at the first separator, so "A › B › c" gives group "A" and name "B › c". A key without a
// separator is all group and has an empty name.
std::string Row::group() const {
    std::size_t at = key.find(kSeparator);
    return at == std::string::npos ? key : key.substr(0, at);
}

std::string Row::name() const {
    std::size_t at = key.find(kSeparator);
    return at == std::string::npos ? std::string() : key.substr(at + std::char_traits<char>::length(kSeparator));
}

// Absence on one side counts as a difference, even against an empty text. The presence checks must
// come first, since the last line dereferences both optionals.
bool Row::differs() const noexcept {
    if (!left && !right) return false;
    if (left.has_value() != right.has_value()) return true;
    return *left != *right;
}

const std::set<std::string>& skipped() {
    static const std::set<std::string> names = {"PixelWidth", "PixelHeight", "FileSize", "PixelXDimension",
                                                "PixelYDimension"};
    return names;
}

namespace {

constexpr std::size_t kArrayLimit = 16;
// flatten starts at depth 0, so dictionaries at depths 1 to 3 are visited and one found at depth 3
// is dropped with its contents.
constexpr int kDeepestDictionary = 3;

// Strips braces from the ends only: "{Exif}" becomes "Exif", while a key made of nothing but
// braces becomes empty.
std::string trimBraces(const std::string& key) {
    std::size_t start = key.find_first_not_of("{}");
    if (start == std::string::npos) return {};
    std::size_t end = key.find_last_not_of("{}");
    return key.substr(start, end - start + 1);
}

void visit(const Dictionary& dictionary, const std::string& group, int depth, std::map<std::string, std::string>& out) {
    for (const auto& [key, value] : dictionary) {
        std::string trimmed = trimBraces(key);
        if (value.kind == Value::Kind::dictionary) {
            if (depth >= kDeepestDictionary) continue;
            // The image group is replaced rather than extended, so a top-level "{Exif}" yields
            // "Exif › name", not "Image › Exif › name".
            std::string inner = group == kImageGroup ? trimmed : group + kSeparator + trimmed;
            visit(value.entries, inner, depth + 1, out);
            continue;
        }
        // Applies to leaves at every depth, but not to dictionaries, which were handled above.
        if (skipped().contains(trimmed)) continue;
        if (std::optional<std::string> text = describe(value)) {
            // Keys that become equal after trimming share one entry, and the last one visited
            // wins.
            out[group + kSeparator + trimmed] = std::move(*text);
        }
    }
}

// Trims white space, line breaks and NUL, Unicode ones included, from both ends.
std::string trimmedString(const std::string& s) {
    std::u32string text = unicode::toUtf32(std::string_view(s));
    std::size_t start = 0;
    std::size_t end = text.size();
    auto trims = [](char32_t c) { return c == 0 || unicode::isWhiteSpace(c) || unicode::isNewline(c); };
    while (start < end && trims(text[start])) ++start;
    while (end > start && trims(text[end - 1])) --end;
    // With nothing to trim, the original bytes are returned without a round trip through UTF-32.
    if (start == 0 && end == text.size()) return s;
    return unicode::utf8FromUtf32(std::u32string_view(text).substr(start, end - start));
}

std::string describeNumber(double d) {
    char buffer[64];
    // The bound keeps the cast within int64_t range. Thus 3.0 prints as "3", while 1e15 and 0.5
    // take the general form below.
    if (std::isfinite(d) && d == std::round(d) && std::fabs(d) < 1e15) {
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(d));
        return std::string(buffer, end);
    }
    // Six significant digits: 1.0 / 3 becomes "0.333333".
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::general, 6);
    return std::string(buffer, end);
}

}  // namespace

std::map<std::string, std::string> flatten(const Dictionary& properties) {
    std::map<std::string, std::string> out;
    visit(properties, kImageGroup, 0, out);
    return out;
}

std::optional<std::string> describe(const Value& value) {
    switch (value.kind) {
        case Value::Kind::string: return trimmedString(value.text);
        case Value::Kind::boolean: return value.boolean ? "Yes" : "No";
        case Value::Kind::number: return describeNumber(value.number);
        case Value::Kind::data: return formatByteCount(value.dataSize);
        case Value::Kind::array: {
            std::string joined;
            bool first = true;
            // The limit counts elements examined, including those skipped for having no text. With
            // 17 numbers, 16 are printed, followed by the ellipsis.
            std::size_t count = std::min(value.elements.size(), kArrayLimit);
            for (std::size_t i = 0; i < count; ++i) {
                // Nested arrays join the same comma list: [[1, 2], 3] reads "1, 2, 3".
                std::optional<std::string> element = describe(value.elements[i]);
                if (!element) continue;
                if (!first) joined += ", ";
                joined += *element;
                first = false;
            }
            if (value.elements.size() > kArrayLimit) joined += ", \u2026";
            return joined;
        }
        case Value::Kind::dictionary:
        case Value::Kind::other: return std::nullopt;
    }
    return std::nullopt;
}

std::vector<Row> rows(const std::map<std::string, std::string>& left, const std::map<std::string, std::string>& right) {
    std::map<std::string, Row> byKey;
    for (const auto& [key, value] : left) byKey[key] = Row{key, value, std::nullopt};
    for (const auto& [key, value] : right) {
        // For a key already present from the left, try_emplace changes nothing and only the right
        // side is filled in.
        auto [it, inserted] = byKey.try_emplace(key, Row{key, std::nullopt, value});
        if (!inserted) it->second.right = value;
    }
    std::vector<Row> result;
    result.reserve(byKey.size());
    for (auto& [key, row] : byKey) result.push_back(std::move(row));
    // Stable, so keys that the localized comparison treats as equal keep the map's byte order.
    std::stable_sort(result.begin(), result.end(), [](const Row& a, const Row& b) {
        bool aImage = a.group() == kImageGroup;
        bool bImage = b.group() == kImageGroup;
        if (aImage != bImage) return aImage;
        return unicode::localizedStandardCompare(a.key, b.key) < 0;
    });
    return result;
}

}  // namespace brindleaf::ImageMetadata
