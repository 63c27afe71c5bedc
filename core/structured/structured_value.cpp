/*
 * Holds parsed documents as immutable trees, together with their comparison, short display,
 * canonical text, format detection and parse errors. A StructuredValue is a pointer to shared
 * constant storage, so copying one is cheap and a subtree can belong to several trees. Scalars
 * carry two texts: display keeps what people see, and comparisonKey is what equality, hashing and
 * the canonical form use. Dictionaries keep their entries as given, duplicates included, and order
 * is dealt with only when comparing or writing. File names and leading bytes decide the format
 * through detect.
 */
#include "core/structured/structured_value.h"

#include <algorithm>
#include <unordered_map>
#include <variant>

#include "core/base/enum_table.h"
#include "core/base/unicode.h"
#include "core/structured/text_support.h"

namespace brindleaf {

namespace {

constexpr std::string_view kEllipsis = "\u2026";

// Beyond this many zeros a number key switches to scientific form, so a huge exponent cannot
// make a huge key; the form is still a function of the value, so equal values get equal keys.
constexpr long long kPlainNotationLimit = 1000;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// --- StructuredScalar

StructuredScalar::StructuredScalar(Kind k, std::string d, std::optional<std::string> key)
    : kind(k), display(std::move(d)), comparisonKey(key ? std::move(*key) : display) {}

// The display is quoted and escaped, while the key is the plain text, so escaping plays no part in
// comparisons.
StructuredScalar StructuredScalar::string(std::string_view text) {
    return StructuredScalar(Kind::string, quoted(text), std::string(text));
}

// The spelling survives in the display: 1e0 is shown as such, but its key is 1.
StructuredScalar StructuredScalar::number(std::string_view text) {
    return StructuredScalar(Kind::number, std::string(text), numberKey(text));
}

// No key is given, so the constructor uses the display text as the key too.
StructuredScalar StructuredScalar::boolean(bool value) {
    return StructuredScalar(Kind::boolean, value ? "true" : "false");
}

StructuredScalar StructuredScalar::null() {
    return StructuredScalar(Kind::null, "null");
}

namespace {

// Only these five characters are escaped; other control characters pass through unchanged.
// Escaping the backslash along with the quote keeps the closing quote of the text recognisable.
void appendQuoted(std::string& out, std::string_view text) {
    out.push_back('"');
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default: out.push_back(c);
        }
    }
    out.push_back('"');
}

}  // namespace

std::string StructuredScalar::quoted(std::string_view text) {
    std::string out;
    // Room for the text and its two quotes; escapes may still make the string grow.
    out.reserve(text.size() + 2);
    appendQuoted(out, text);
    return out;
}

namespace {

// These names are more than labels: they start each scalar in the canonical text and feed the
// hash, so renaming one changes both.
constexpr auto kKinds = makeEnumTable<StructuredScalar::Kind>({
    {StructuredScalar::Kind::string, "string", ""},
    {StructuredScalar::Kind::number, "number", ""},
    {StructuredScalar::Kind::boolean, "boolean", ""},
    {StructuredScalar::Kind::null, "null", ""},
    {StructuredScalar::Kind::date, "date", ""},
    {StructuredScalar::Kind::data, "data", ""},
});

}  // namespace

std::string_view StructuredScalar::rawValue(Kind kind) {
    return kKinds.raw(kind);
}

std::optional<StructuredScalar::Kind> StructuredScalar::kindFromRawValue(std::string_view raw) {
    return kKinds.fromRaw(raw);
}

// The kind is part of the comparison because keys alone can coincide: the string "1" and the
// number 1 both have the key 1.
bool StructuredScalar::operator==(const StructuredScalar& other) const {
    return kind == other.kind && structured_text::equal(comparisonKey, other.comparisonKey);
}

// Reduces a number's text to its significant digits and a power of ten, then writes these out in
// one fixed way, so that 1, 1.0 and 1e0 share a key. It works on the text and never goes through a
// floating-point type, so long numbers lose no digits.
std::string numberKey(std::string_view text) {
    // Common case: a plain integer without leading zeros is its own key.
    {
        // A minus sign may lead, a plus may not. A first digit of zero fails the test, so 0, -0
        // and 007 take the longer way, as does anything with a point or an exponent.
        std::size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
        bool plain = text.size() > start && text[start] != '0';
        for (std::size_t k = start; plain && k < text.size(); ++k) plain = isDigit(text[k]);
        if (plain) return std::string(text);
    }
    std::size_t i = 0, n = text.size();
    bool negative = false;
    // The sign is stepped over in both cases, but only a minus is remembered, so +5 gets the key
    // 5.
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::string digits;
    std::size_t intStart = i;
    while (i < n && isDigit(text[i])) ++i;
    digits.append(text.substr(intStart, i - intStart));
    // Digits before and after the point are joined into one run. The number of fraction digits is
    // kept so that the point can be put back through the exponent.
    long long fractionLength = 0;
    if (i < n && text[i] == '.') {
        std::size_t fracStart = ++i;
        while (i < n && isDigit(text[i])) ++i;
        digits.append(text.substr(fracStart, i - fracStart));
        fractionLength = static_cast<long long>(i - fracStart);
    }
    // Without any digit the text is a word such as .inf; lowercasing gives .Inf and .INF the same
    // key.
    if (digits.empty()) return unicode::lowercased(text);

    __int128 exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool negativeExponent = false;
        if (j < n && (text[j] == '+' || text[j] == '-')) negativeExponent = text[j++] == '-';
        // An e with no digit after it leaves the exponent at zero.
        if (j < n && isDigit(text[j])) {
            // Past 2^100 further exponent digits are read but no longer added. The last step can
            // reach only about ten times that bound, which still fits into 128 bits.
            const __int128 saturation = static_cast<__int128>(1) << 100;
            while (j < n && isDigit(text[j])) {
                if (exponent < saturation) exponent = exponent * 10 + (text[j] - '0');
                ++j;
            }
            if (negativeExponent) exponent = -exponent;
        }
    }

    // value = digits x 10^q
    std::size_t first = digits.find_first_not_of('0');
    // Any spelling of zero ends here, before the sign is written, so -0.0 and 0e5 both get the key
    // 0.
    if (first == std::string::npos) return "0";
    digits.erase(0, first);
    // For 12.50e3 the digits are 1250 and q starts as 3 - 2 = 1. Dropping the trailing zero raises
    // q to 2 and leaves 125, so the value is 125 x 10^2 and the key 12500.
    __int128 q = exponent - fractionLength;
    std::size_t last = digits.find_last_not_of('0');
    q += static_cast<__int128>(digits.size() - 1 - last);
    digits.erase(last + 1);

    std::string out = negative ? "-" : "";
    // A signed type is needed, since length + q goes below zero for small fractions.
    const __int128 length = static_cast<__int128>(digits.size());
    // The first test limits the zeros put after the digits, the second those between the point and
    // the first digit.
    if (q > kPlainNotationLimit || length + q < -kPlainNotationLimit) {
        // d.ddd e N with N the position of the leading digit
        __int128 adjusted = length - 1 + q;
        out.push_back(digits[0]);
        if (digits.size() > 1) {
            out.push_back('.');
            out.append(digits, 1);
        }
        out.push_back('e');
        if (adjusted < 0) {
            out.push_back('-');
            adjusted = -adjusted;
        }
        // std::to_string does not take a 128-bit integer, so the digits are collected from the
        // lowest up and appended in reverse.
        std::string exponentDigits;
        do {
            exponentDigits.push_back(static_cast<char>('0' + static_cast<int>(adjusted % 10)));
            adjusted /= 10;
        } while (adjusted > 0);
        out.append(exponentDigits.rbegin(), exponentDigits.rend());
        return out;
    }
    if (q >= 0) {
        out += digits;
        out.append(static_cast<std::size_t>(q), '0');
    } else {
        // The number of digits left of the point. 12.5 has the digits 125 and q = -1, so two go in
        // front. 0.005 has the digit 5 and q = -3, which gives -2 and thus two zeros after "0.".
        long long point = static_cast<long long>(length + q);
        if (point > 0) {
            out.append(digits, 0, static_cast<std::size_t>(point));
            out.push_back('.');
            out.append(digits, static_cast<std::size_t>(point));
        } else {
            out += "0.";
            out.append(static_cast<std::size_t>(-point), '0');
            out += digits;
        }
    }
    return out;
}

// --- StructuredValue

struct StructuredValue::Storage {
    // Must always match the alternative held in content. kind() reads this field while the
    // accessors look at the variant, and the factories below set both together.
    Kind kind;
    std::variant<std::vector<Entry>, std::vector<StructuredValue>, StructuredScalar> content;
};

namespace {

// The accessors return references, so the empty results they fall back on have to live for the
// whole program.
const std::vector<StructuredValue::Entry>& noEntries() {
    static const std::vector<StructuredValue::Entry> empty;
    return empty;
}
const std::vector<StructuredValue>& noElements() {
    static const std::vector<StructuredValue> empty;
    return empty;
}
const StructuredScalar& nullScalar() {
    static const StructuredScalar value = StructuredScalar::null();
    return value;
}

}  // namespace

StructuredValue::StructuredValue() {
    // All default values share this one null, built on first use, so creating one allocates
    // nothing more.
    static const std::shared_ptr<const Storage> null = [] {
        auto storage = std::make_shared<Storage>();
        storage->kind = Kind::scalar;
        storage->content = StructuredScalar::null();
        return storage;
    }();
    m_storage = null;
}

StructuredValue::StructuredValue(std::shared_ptr<const Storage> storage) : m_storage(std::move(storage)) {}

// The entries are taken as they come, without sorting or removing duplicates.
StructuredValue StructuredValue::dictionary(std::vector<Entry> entries) {
    auto storage = std::make_shared<Storage>();
    storage->kind = Kind::dictionary;
    storage->content = std::move(entries);
    return StructuredValue(std::move(storage));
}

StructuredValue StructuredValue::array(std::vector<StructuredValue> elements) {
    auto storage = std::make_shared<Storage>();
    storage->kind = Kind::array;
    storage->content = std::move(elements);
    return StructuredValue(std::move(storage));
}

StructuredValue StructuredValue::scalar(StructuredScalar value) {
    auto storage = std::make_shared<Storage>();
    storage->kind = Kind::scalar;
    storage->content = std::move(value);
    return StructuredValue(std::move(storage));
}

StructuredValue::Kind StructuredValue::kind() const noexcept {
    return m_storage->kind;
}

// A value of another kind gives an empty list, so callers can loop over entries without asking for
// the kind first. The reference is good only while some value still shares this storage.
const std::vector<StructuredValue::Entry>& StructuredValue::entries() const noexcept {
    auto* entries = std::get_if<std::vector<Entry>>(&m_storage->content);
    return entries ? *entries : noEntries();
}

const std::vector<StructuredValue>& StructuredValue::elements() const noexcept {
    auto* elements = std::get_if<std::vector<StructuredValue>>(&m_storage->content);
    return elements ? *elements : noElements();
}

// For arrays and dictionaries this is the null scalar, so a caller who must tell them from a real
// null has to check the kind.
const StructuredScalar& StructuredValue::scalarValue() const noexcept {
    auto* scalar = std::get_if<StructuredScalar>(&m_storage->content);
    return scalar ? *scalar : nullScalar();
}

// Compares a single pair. Dictionary equality does not use it, because there order and duplicates
// must not count.
bool StructuredValue::Entry::operator==(const Entry& other) const {
    return structured_text::equal(key, other.key) && value == other.value;
}

std::string StructuredValue::summary() const {
    switch (kind()) {
        case Kind::dictionary: {
            std::size_t n = entries().size();
            return n == 1 ? "{1 key}" : "{" + std::to_string(n) + " keys}";
        }
        case Kind::array: {
            std::size_t n = elements().size();
            return n == 1 ? "[1 item]" : "[" + std::to_string(n) + " items]";
        }
        case Kind::scalar: break;
    }
    const std::string& display = scalarValue().display;
    // A text never has more characters than bytes, so short ones return without being counted.
    // Longer ones are cut by characters, not bytes: 121 characters become the first 117 and an
    // ellipsis.
    if (display.size() <= 120 || structured_text::characterCount(display) <= 120) return display;
    return structured_text::firstCharacters(display, 117) + std::string(kEllipsis);
}

namespace {

// Writes the tree depth-first, scalars as kind and key: [1.0, true] becomes
// [number:1,boolean:true]. Sorting the keys makes dictionaries that differ only in the order of
// distinct keys give the same text.
void appendCanonical(const StructuredValue& value, std::string& out) {
    switch (value.kind()) {
        case StructuredValue::Kind::scalar: {
            const StructuredScalar& s = value.scalarValue();
            out += StructuredScalar::rawValue(s.kind);
            out.push_back(':');
            out += s.comparisonKey;
            return;
        }
        case StructuredValue::Kind::array: {
            out.push_back('[');
            bool first = true;
            for (const StructuredValue& element : value.elements()) {
                if (!first) out.push_back(',');
                first = false;
                appendCanonical(element, out);
            }
            out.push_back(']');
            return;
        }
        case StructuredValue::Kind::dictionary: {
            const auto& entries = value.entries();
            bool ascii = true;
            for (const auto& entry : entries) ascii = ascii && structured_text::isAscii(entry.key);
            out.push_back('{');
            bool first = true;
            // Both branches below write through this, so separators and quoting cannot drift apart
            // between them.
            auto write = [&](std::string_view key, const StructuredValue& child) {
                if (!first) out.push_back(',');
                first = false;
                appendQuoted(out, key);
                out.push_back(':');
                appendCanonical(child, out);
            };
            if (ascii) {
                // Byte order is scalar-value order here, and no key needs composing.
                std::vector<const StructuredValue::Entry*> sorted;
                sorted.reserve(entries.size());
                for (const auto& entry : entries) sorted.push_back(&entry);
                // Duplicate keys are all written; a stable sort keeps them in document order, so
                // the text does not depend on the sort's whim.
                std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->key < b->key; });
                for (const auto* entry : sorted) write(entry->key, entry->value);
            } else {
                // Composing creates new strings, so the pairs own their keys and only point to the
                // values. Composing comes before sorting because an accent written as a separate
                // character can change a key's place.
                std::vector<std::pair<std::string, const StructuredValue*>> sorted;
                sorted.reserve(entries.size());
                for (const auto& entry : entries) sorted.emplace_back(unicode::nfc(entry.key), &entry.value);
                std::stable_sort(sorted.begin(), sorted.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                for (const auto& [key, child] : sorted) write(key, *child);
            }
            out.push_back('}');
            return;
        }
    }
}

// Each key stands for its last value.
std::unordered_map<std::string, const StructuredValue*> lastValues(const std::vector<StructuredValue::Entry>& entries) {
    // The pointers lead into the given entries, which must outlive the map. For k: 1, k: 2 the
    // second assignment overwrites the first and one key with the value 2 remains.
    std::unordered_map<std::string, const StructuredValue*> map;
    map.reserve(entries.size());
    for (const auto& entry : entries) map[unicode::nfc(entry.key)] = &entry.value;
    return map;
}

}  // namespace

std::string StructuredValue::canonical() const {
    std::string out;
    // The qualified name is needed because the member function of the same name hides the free one
    // here.
    brindleaf::appendCanonical(*this, out);
    return out;
}

void StructuredValue::appendCanonical(std::string& out) const {
    brindleaf::appendCanonical(*this, out);
}

bool StructuredValue::operator==(const StructuredValue& other) const {
    // Copies share their storage, so this spares walking a whole tree that is compared with
    // itself, and also works for shared subtrees further down.
    if (m_storage == other.m_storage) return true;
    if (kind() != other.kind()) return false;
    switch (kind()) {
        case Kind::scalar: return scalarValue() == other.scalarValue();
        case Kind::array: return elements() == other.elements();
        case Kind::dictionary: {
            auto left = lastValues(entries());
            auto right = lastValues(other.entries());
            // With equal key counts it is enough to find each left key on the right; no extra key
            // can then be left over there.
            if (left.size() != right.size()) return false;
            for (const auto& [key, value] : left) {
                auto found = right.find(key);
                if (found == right.end() || !(*value == *found->second)) return false;
            }
            return true;
        }
    }
    return false;
}

// --- StructuredFormat

namespace StructuredFormats {

namespace {

// The last column is the title that appears in error messages, as in "Invalid Property List".
constexpr auto kFormats = makeEnumTable<StructuredFormat>({
    {StructuredFormat::json, "json", "JSON"},
    {StructuredFormat::yaml, "yaml", "YAML"},
    {StructuredFormat::propertyList, "propertyList", "Property List"},
});

}  // namespace

std::string_view rawValue(StructuredFormat format) {
    return kFormats.raw(format);
}

std::optional<StructuredFormat> fromRawValue(std::string_view raw) {
    return kFormats.fromRaw(raw);
}

std::string_view title(StructuredFormat format) {
    return kFormats.title(format);
}

namespace {

// Keys are in lower case and without the dot, the form pathExtension returns; an entry written
// otherwise would never match.
const std::unordered_map<std::string, StructuredFormat>& extensionTable() {
    static const std::unordered_map<std::string, StructuredFormat> table = {
        {"json", StructuredFormat::json},
        {"geojson", StructuredFormat::json},
        {"jsonc", StructuredFormat::json},
        {"har", StructuredFormat::json},
        {"webmanifest", StructuredFormat::json},
        {"yaml", StructuredFormat::yaml},
        {"yml", StructuredFormat::yaml},
        {"plist", StructuredFormat::propertyList},
        {"entitlements", StructuredFormat::propertyList},
        {"xcprivacy", StructuredFormat::propertyList},
        {"mobileconfig", StructuredFormat::propertyList},
        {"strings", StructuredFormat::propertyList},
        {"stringsdict", StructuredFormat::propertyList},
    };
    return table;
}

// Looks only behind the last slash, so dir.d/readme has no extension, while dir.d/Info.PLIST gives
// plist. A name that is all extension, like .json, gives json.
std::string pathExtension(std::string_view fileName) {
    std::size_t slash = fileName.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos) return "";
    return unicode::lowercased(name.substr(dot + 1));
}

}  // namespace

// Guesses from the strongest sign to the weakest: a known extension decides at once, even against
// the content, then property list markers count under any name, and last comes the look of the
// text.
std::optional<StructuredFormat> detect(std::optional<std::string_view> fileName, std::optional<std::string_view> data) {
    std::string extension = fileName ? pathExtension(*fileName) : std::string();
    const auto& table = extensionTable();
    if (auto found = table.find(extension); found != table.end()) return found->second;
    if (!data || data->empty()) return std::nullopt;
    // Only the first 512 bytes are searched, so the cost does not grow with the file and a marker
    // further down goes unseen.
    std::string_view head = data->substr(0, 512);
    if (head.starts_with("bplist0")) return StructuredFormat::propertyList;
    // Both markers are ASCII, so the search is the same for the UTF-8 and the Latin-1 reading.
    if (head.find("<!DOCTYPE plist") != std::string_view::npos || head.find("<plist") != std::string_view::npos)
        return StructuredFormat::propertyList;
    // A bracket at the start proves little, so under a foreign extension it is ignored: a .md file
    // may well begin with a link in square brackets.
    if (!extension.empty() && extension != "txt") return std::nullopt;

    std::u32string text = unicode::isValidUtf8(head) ? unicode::toUtf32(head) : std::u32string();
    // The cut at 512 bytes can split a character and make valid text look invalid. Reading each
    // byte as one character then still works, since the brackets are ASCII.
    if (!unicode::isValidUtf8(head))
        for (char c : head) text.push_back(static_cast<unsigned char>(c));
    std::size_t i = 0;
    while (i < text.size() && unicode::isWhiteSpace(text[i])) ++i;
    if (i < text.size() && (text[i] == U'{' || text[i] == U'[')) return StructuredFormat::json;
    // Unlike the brackets, these must stand at the very first byte, with no white space before
    // them.
    if (head.starts_with("%YAML") || head.starts_with("---\n")) return StructuredFormat::yaml;
    return std::nullopt;
}

}  // namespace StructuredFormats

// --- StructuredParseError

namespace {

std::string describe(StructuredFormat format, const std::string& message, const std::optional<int>& line) {
    std::string out = "Invalid " + std::string(StructuredFormats::title(format));
    if (line) out += " at line " + std::to_string(*line);
    return out + ": " + message;
}

}  // namespace

// The base is built first, so describe reads the message before it is moved into the member.
StructuredParseError::StructuredParseError(StructuredFormat format, std::string message, std::optional<int> line)
    : Error(describe(format, message, line)), m_format(format), m_message(std::move(message)), m_line(line) {}

}  // namespace brindleaf

std::size_t std::hash<brindleaf::StructuredScalar>::operator()(const brindleaf::StructuredScalar& scalar) const {
    std::size_t seed = std::hash<std::string_view>{}(brindleaf::StructuredScalar::rawValue(scalar.kind));
    seed ^= std::hash<std::string>{}(brindleaf::unicode::nfc(scalar.comparisonKey)) + 0x9e3779b97f4a7c15ULL +
            (seed << 6) + (seed >> 2);
    return seed;
}
