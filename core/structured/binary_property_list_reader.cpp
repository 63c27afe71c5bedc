#include "core/structured/binary_property_list_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brindleaf::BinaryPropertyListReader {

using namespace property_list_reader_support;

namespace {

constexpr std::string_view kTooManyValues =
    "The data couldn\u2019t be read because it expands to more than 1,000,000 values.";
// Shared objects are copied once per reference; beyond this many copies a list is refused.
constexpr std::uint64_t kExpansionLimit = 1'000'000;

std::uint64_t bigEndian(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t k = 0; k < width; ++k) value = value << 8 | static_cast<unsigned char>(bytes[at + k]);
    return value;
}

// The object table of a binary property list, read before the library (which recurses and copies
// every shared object once per reference) sees the bytes. Structures that make no sense are left
// to the library to refuse.
class BinaryLayout {
public:
    explicit BinaryLayout(std::string_view bytes) : m_bytes(bytes) {
        if (bytes.size() < 8 + 32) return;
        m_trailer = bytes.size() - 32;
        m_offsetSize = static_cast<unsigned char>(bytes[m_trailer + 6]);
        m_refSize = static_cast<unsigned char>(bytes[m_trailer + 7]);
        m_objects = bigEndian(bytes, m_trailer + 8, 8);
        m_top = bigEndian(bytes, m_trailer + 16, 8);
        m_table = bigEndian(bytes, m_trailer + 24, 8);
        m_valid = m_offsetSize >= 1 && m_offsetSize <= 8 && m_refSize >= 1 && m_refSize <= 8 && m_objects > 0 &&
                  m_objects <= bytes.size() && m_top < m_objects && m_table < m_trailer &&
                  (m_trailer - m_table) / m_offsetSize >= m_objects;
    }

    bool valid() const { return m_valid; }
    std::uint64_t objects() const { return m_objects; }
    std::uint64_t top() const { return m_top; }

    // Where the object starts, or nothing when that is outside the data. The library also reads an
    // object that starts inside the eight-byte header when `inHeader` allows it.
    std::optional<std::size_t> offset(std::uint64_t object, bool inHeader = false) const {
        std::uint64_t at = bigEndian(m_bytes, static_cast<std::size_t>(m_table + object * m_offsetSize), m_offsetSize);
        if ((at < 8 && !inHeader) || at >= m_trailer) return std::nullopt;
        return static_cast<std::size_t>(at);
    }

    // The count in a marker's low four bits, or in the integer that follows; `at` moves past it.
    std::optional<std::uint64_t> count(unsigned char marker, std::size_t& at) const {
        std::uint64_t count = marker & 0x0F;
        if (count != 0x0F) return count;
        if (at >= m_trailer) return std::nullopt;
        unsigned char intMarker = static_cast<unsigned char>(m_bytes[at]);
        std::size_t width = std::size_t{1} << (intMarker & 0x0F);
        if ((intMarker >> 4) != 1 || width > 8 || at + 1 + width > m_trailer) return std::nullopt;
        count = bigEndian(m_bytes, at + 1, width);
        at += 1 + width;
        return count;
    }

    // The objects an array, set or dictionary refers to (a dictionary's keys, then its values).
    void children(std::uint64_t object, std::vector<std::uint64_t>& out) const {
        out.clear();
        std::optional<std::size_t> start = offset(object);
        if (!start) return;
        unsigned char marker = static_cast<unsigned char>(m_bytes[*start]);
        unsigned type = marker >> 4;
        if (type != 0xA && type != 0xC && type != 0xD) return;
        std::size_t at = *start + 1;
        std::optional<std::uint64_t> items = count(marker, at);
        if (!items || *items > m_trailer) return;
        std::uint64_t refs = type == 0xD ? *items * 2 : *items;
        if (refs > (m_trailer - at) / m_refSize) return;
        for (std::uint64_t k = 0; k < refs; ++k) {
            std::uint64_t child = bigEndian(m_bytes, at + static_cast<std::size_t>(k) * m_refSize, m_refSize);
            if (child < m_objects) out.push_back(child);
        }
    }

    std::size_t trailer() const { return m_trailer; }

private:
    std::string_view m_bytes;
    std::size_t m_trailer = 0;
    std::size_t m_offsetSize = 0, m_refSize = 0;
    std::uint64_t m_objects = 0, m_top = 0, m_table = 0;
    bool m_valid = false;
};

// Refuses a binary list that nests too deeply, or whose shared containers would expand, once
// every reference is a copy, to more values than the file itself holds by over `kExpansionLimit`.
// Walked without recursion; each object is measured once.
void checkBinaryShape(const BinaryLayout& layout) {
    if (!layout.valid()) return;
    const auto objects = static_cast<std::size_t>(layout.objects());
    constexpr std::uint64_t kSaturated = std::uint64_t{1} << 62;
    std::vector<int> depth(objects, -1);
    std::vector<std::uint64_t> expanded(objects, 0);  // values of the subtree once copied out
    std::vector<char> onPath(objects, 0);
    std::uint64_t written = 1;  // the values the file holds: the top object and every reference
    struct Frame {
        std::uint64_t object;
        std::vector<std::uint64_t> children;
        std::size_t next = 0;
        int deepest = 0;
        std::uint64_t values = 1;
    };
    std::vector<Frame> stack;
    auto enter = [&](std::uint64_t object) {
        Frame frame{object, {}, 0, 0, 1};
        layout.children(object, frame.children);
        written += frame.children.size();
        onPath[object] = 1;
        stack.push_back(std::move(frame));
    };
    auto add = [&](std::uint64_t& values, std::uint64_t more) { values = std::min(kSaturated, values + more); };
    enter(layout.top());
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < frame.children.size()) {
            std::uint64_t child = frame.children[frame.next++];
            if (onPath[child]) return;  // a cycle: the library refuses it
            if (depth[child] >= 0) {
                frame.deepest = std::max(frame.deepest, depth[child] + 1);
                add(frame.values, expanded[child]);
                continue;
            }
            if (stack.size() > static_cast<std::size_t>(kNestingLimit)) fail(kTooDeep);
            enter(child);
            continue;
        }
        int result = frame.children.empty() ? 0 : std::max(frame.deepest, 1);
        std::uint64_t values = frame.values;
        depth[frame.object] = result;
        expanded[frame.object] = values;
        onPath[frame.object] = 0;
        stack.pop_back();
        if (result > kNestingLimit) fail(kTooDeep);
        if (!stack.empty()) {
            stack.back().deepest = std::max(stack.back().deepest, result + 1);
            add(stack.back().values, values);
        } else if (values > written && values - written > kExpansionLimit) {
            fail(kTooManyValues);
        }
    }
}

// The library drops a lone surrogate from a UTF-16 string, so "\uD800a" would read as "a". A copy of
// the bytes with each one replaced by U+FFFD keeps such strings distinct; nothing when there is none.
std::optional<std::string> withLoneSurrogatesReplaced(std::string_view bytes, const BinaryLayout& layout) {
    if (!layout.valid()) return std::nullopt;
    std::optional<std::string> copy;
    for (std::uint64_t object = 0; object < layout.objects(); ++object) {
        std::optional<std::size_t> start = layout.offset(object);
        if (!start) continue;
        unsigned char marker = static_cast<unsigned char>(bytes[*start]);
        if ((marker >> 4) != 0x6) continue;
        std::size_t at = *start + 1;
        std::optional<std::uint64_t> units = layout.count(marker, at);
        if (!units || *units > (layout.trailer() - at) / 2) continue;
        auto unit = [&](std::uint64_t k) {
            return static_cast<char16_t>(bigEndian(bytes, at + static_cast<std::size_t>(k) * 2, 2));
        };
        for (std::uint64_t k = 0; k < *units; ++k) {
            char16_t u = unit(k);
            if (u < 0xD800 || u > 0xDFFF) continue;
            if (u <= 0xDBFF && k + 1 < *units && unit(k + 1) >= 0xDC00 && unit(k + 1) <= 0xDFFF) {
                ++k;
                continue;
            }
            if (!copy) copy.emplace(bytes);
            (*copy)[at + static_cast<std::size_t>(k) * 2] = '\xFF';
            (*copy)[at + static_cast<std::size_t>(k) * 2 + 1] = '\xFD';
        }
    }
    return copy;
}

// Whether a dictionary key holds a NUL character. The library keeps keys as C strings and stops
// the process on such a key, so these lists are refused before it sees them.
bool hasKeyWithNul(std::string_view bytes, const BinaryLayout& layout) {
    if (!layout.valid()) return false;
    std::vector<std::uint64_t> children;
    for (std::uint64_t object = 0; object < layout.objects(); ++object) {
        std::optional<std::size_t> start = layout.offset(object);
        if (!start || (static_cast<unsigned char>(bytes[*start]) >> 4) != 0xD) continue;
        layout.children(object, children);
        for (std::size_t k = 0; k < children.size() / 2; ++k) {
            std::optional<std::size_t> keyStart = layout.offset(children[k], /*inHeader=*/true);
            if (!keyStart) continue;
            const auto marker = static_cast<unsigned char>(bytes[*keyStart]);
            const unsigned type = marker >> 4;
            if (type != 0x5 && type != 0x6) continue;
            std::size_t at = *keyStart + 1;
            std::optional<std::uint64_t> units = layout.count(marker, at);
            const std::size_t width = type == 0x5 ? 1 : 2;
            if (!units || *units > (layout.trailer() - at) / width) continue;
            for (std::uint64_t u = 0; u < *units; ++u) {
                if (bigEndian(bytes, at + static_cast<std::size_t>(u) * width, width) == 0) return true;
            }
        }
    }
    return false;
}

}  // namespace

PlistHandle tree(std::string_view bytes) {
    const BinaryLayout layout(bytes);
    checkBinaryShape(layout);
    if (hasKeyWithNul(bytes, layout)) fail(kUnreadable);
    std::optional<std::string> replaced = withLoneSurrogatesReplaced(bytes, layout);
    if (replaced) bytes = *replaced;
    plist_t root = nullptr;
    plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root) fail(kUnreadable);
    return handle(root);
}

}  // namespace brindleaf::BinaryPropertyListReader
