#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace brindleaf {

// Flattening of an image's properties into display rows, and the pairing of two images' rows.
namespace ImageMetadata {

// One property value as the image readers deliver it; dictionaries nest.
struct Value {
    enum class Kind { string, boolean, number, data, array, dictionary, other };
    Kind kind = Kind::other;
    std::string text;                                    // string
    bool boolean = false;                                // boolean
    double number = 0;                                   // number
    std::size_t dataSize = 0;                            // data: its byte count
    std::vector<Value> elements;                         // array
    std::vector<std::pair<std::string, Value>> entries;  // dictionary, in the reader's order

    static Value ofString(std::string s);
    static Value ofBoolean(bool b);
    static Value ofNumber(double d);
    static Value ofData(std::size_t byteCount);
    static Value ofArray(std::vector<Value> values);
    static Value ofDictionary(std::vector<std::pair<std::string, Value>> values);
    static Value ofOther();  // a date or anything else without a display text

    bool operator==(const Value&) const = default;
};

using Dictionary = std::vector<std::pair<std::string, Value>>;

// A metadata key with its values on both sides.
struct Row {
    std::string key;
    std::optional<std::string> left;
    std::optional<std::string> right;

    std::string group() const;
    std::string name() const;
    bool differs() const noexcept;

    bool operator==(const Row&) const = default;
};

inline constexpr const char* kSeparator = " \u203A ";
inline constexpr const char* kImageGroup = "Image";

// Property names that ImageInfo already shows.
const std::set<std::string>& skipped();

// Flattened "group › name" keys with display texts; nested dictionaries up to three levels below
// the top, arrays cut after 16 elements.
std::map<std::string, std::string> flatten(const Dictionary& properties);

// The display text of one value, or nothing for values that have none (dates, nested dictionaries).
std::optional<std::string> describe(const Value& value);

// One row per key of either map: "Image" rows first, then by the file manager's order of keys.
std::vector<Row> rows(const std::map<std::string, std::string>& left, const std::map<std::string, std::string>& right);

}  // namespace ImageMetadata

}  // namespace brindleaf
