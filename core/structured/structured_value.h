#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"

namespace brindleaf {

// A leaf of a structured document: what the user sees and what equality uses.
struct StructuredScalar {
    enum class Kind { string, number, boolean, null, date, data };

    Kind kind = Kind::null;
    std::string display;
    std::string comparisonKey;

    StructuredScalar() = default;
    // Without a comparison key the key is the display text.
    StructuredScalar(Kind kind, std::string display, std::optional<std::string> comparisonKey = std::nullopt);

    static StructuredScalar string(std::string_view text);
    static StructuredScalar number(std::string_view text);
    static StructuredScalar boolean(bool value);
    static StructuredScalar null();

    // The display form of a text: in double quotes, with \" \\ \n \t \r escapes.
    static std::string quoted(std::string_view text);

    static std::string_view rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(std::string_view raw);

    // Equal when kind and comparison key are equal; the display is ignored.
    bool operator==(const StructuredScalar& other) const;
};

// The comparison key of a number text (the decimal value in plain positional notation).
std::string numberKey(std::string_view text);

class StructuredValue;

// A format-neutral document tree: dictionary, array or scalar. Values are immutable and share
// their children, so copies are cheap (aliases in YAML and the comparison tree rely on that).
class StructuredValue {
public:
    enum class Kind { dictionary, array, scalar };
    struct Entry;

    StructuredValue();  // the null scalar
    static StructuredValue dictionary(std::vector<Entry> entries);
    static StructuredValue array(std::vector<StructuredValue> elements);
    static StructuredValue scalar(StructuredScalar scalar);

    Kind kind() const noexcept;
    bool isContainer() const noexcept { return kind() != Kind::scalar; }
    bool isDictionary() const noexcept { return kind() == Kind::dictionary; }
    bool isArray() const noexcept { return kind() == Kind::array; }
    bool isScalar() const noexcept { return kind() == Kind::scalar; }

    // Empty for values of other kinds.
    const std::vector<Entry>& entries() const noexcept;
    const std::vector<StructuredValue>& elements() const noexcept;
    // The null scalar for containers.
    const StructuredScalar& scalarValue() const noexcept;

    // "{N keys}", "[N items]", or the scalar's display cut at 120 characters.
    std::string summary() const;
    // One text of kinds and comparison keys, independent of dictionary order.
    std::string canonical() const;
    // Appends the canonical text, so that a caller can reuse one buffer for many values.
    void appendCanonical(std::string& out) const;

    // Dictionaries compare their last-value maps: the same keys with equal values, in any order.
    bool operator==(const StructuredValue& other) const;

    // The same for every copy of one value, and different for values made apart.
    const void* identity() const noexcept { return m_storage.get(); }

private:
    struct Storage;
    explicit StructuredValue(std::shared_ptr<const Storage> storage);
    std::shared_ptr<const Storage> m_storage;
};

struct StructuredValue::Entry {
    std::string key;
    StructuredValue value;
    bool operator==(const Entry& other) const;
};

enum class StructuredFormat { json, yaml, propertyList };

namespace StructuredFormats {

inline constexpr StructuredFormat allCases[] = {StructuredFormat::json, StructuredFormat::yaml,
                                                StructuredFormat::propertyList};

std::string_view rawValue(StructuredFormat format);
std::optional<StructuredFormat> fromRawValue(std::string_view raw);
// "JSON", "YAML", "Property List".
std::string_view title(StructuredFormat format);

// The format of a file from its name (a path or a plain name) and its first bytes, or nothing.
std::optional<StructuredFormat> detect(std::optional<std::string_view> fileName, std::optional<std::string_view> data);

}  // namespace StructuredFormats

// The error of every structured reader.
class StructuredParseError : public Error {
public:
    StructuredParseError(StructuredFormat format, std::string message, std::optional<int> line = std::nullopt);

    StructuredFormat format() const noexcept { return m_format; }
    const std::string& message() const noexcept { return m_message; }
    const std::optional<int>& line() const noexcept { return m_line; }
    const std::string& errorDescription() const noexcept { return description(); }

    bool operator==(const StructuredParseError& other) const {
        return m_format == other.m_format && m_message == other.m_message && m_line == other.m_line;
    }

private:
    StructuredFormat m_format;
    std::string m_message;
    std::optional<int> m_line;
};

}  // namespace brindleaf

// Equal scalars hash alike: the kind, then the composed comparison key.
template <>
struct std::hash<brindleaf::StructuredScalar> {
    std::size_t operator()(const brindleaf::StructuredScalar& scalar) const;
};
