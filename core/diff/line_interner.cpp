#include "core/diff/line_interner.h"

#include <limits>
#include <stdexcept>

#include <xxhash.h>

#include "core/base/unicode.h"

namespace brindleaf {

namespace {

std::uint64_t hashOf(std::u16string_view key, bool marked) {
    std::uint64_t hash = XXH3_64bits(key.data(), key.size() * sizeof(char16_t));
    return marked ? hash ^ 0x9e3779b97f4a7c15ULL : hash;
}

// Text below U+0300 is always in NFC, which spares the normaliser for most lines.
bool obviouslyNfc(std::u16string_view key) {
    for (char16_t unit : key) {
        if (unit >= 0x300) return false;
    }
    return true;
}

}  // namespace

LineInterner::LineInterner(Equality equality, std::size_t expectedKeys) : m_equality(equality) {
    std::size_t capacity = 16;
    while (capacity < expectedKeys * 2) capacity *= 2;
    m_slots.assign(capacity, -1);
    m_mask = capacity - 1;
    m_entries.reserve(expectedKeys);
}

std::int32_t LineInterner::intern(std::u16string_view key, bool copy, bool marked) {
    if (m_equality == Equality::canonical && !obviouslyNfc(key) && !unicode::isNfc(key)) {
        std::u16string normalised = unicode::nfc(key);
        const std::uint64_t hash = hashOf(normalised, marked);
        return insert(normalised, hash, true, marked);
    }
    return insert(key, hashOf(key, marked), copy, marked);
}

std::int32_t LineInterner::insert(std::u16string_view key, std::uint64_t hash, bool copy, bool marked) {
    std::size_t slot = hash & m_mask;
    while (true) {
        const std::int32_t id = m_slots[slot];
        if (id < 0) break;
        const Entry& entry = m_entries[static_cast<std::size_t>(id)];
        if (entry.hash == hash && entry.marked == marked && entry.key == key) return id;
        slot = (slot + 1) & m_mask;
    }
    if (m_entries.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw std::length_error("too many distinct lines to compare");
    }
    if (copy) {
        m_owned.emplace_back(key);
        key = m_owned.back();
    }
    const auto id = static_cast<std::int32_t>(m_entries.size());
    m_entries.push_back(Entry{key, hash, marked});
    m_slots[slot] = id;
    if (m_entries.size() * 2 > m_slots.size()) grow();
    return id;
}

void LineInterner::grow() {
    std::vector<std::int32_t> slots(m_slots.size() * 2, -1);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t id = 0; id < m_entries.size(); ++id) {
        std::size_t slot = m_entries[id].hash & mask;
        while (slots[slot] >= 0) slot = (slot + 1) & mask;
        slots[slot] = static_cast<std::int32_t>(id);
    }
    m_slots = std::move(slots);
    m_mask = mask;
}

}  // namespace brindleaf
