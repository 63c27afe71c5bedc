#include "core/diff/line_interner.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include <xxhash.h>

#include "core/base/unicode.h"

namespace brindleaf {

namespace {

constexpr std::uint64_t kTagMask = 0xFFFFFFFF00000000ULL;
constexpr std::size_t kLookahead = 16;
constexpr std::size_t kHugePage = 2u << 20;

std::uint64_t hashOf(std::u16string_view key, bool marked) {
    std::uint64_t hash = XXH3_64bits(key.data(), key.size() * sizeof(char16_t));
    return marked ? hash ^ 0x9e3779b97f4a7c15ULL : hash;
}

// Latin-1 text is always in NFC, which spares the normaliser for most lines. Four units at a time.
bool obviouslyNfc(std::u16string_view key) {
    std::uint64_t bits = 0;
    std::size_t i = 0;
    for (; i + 4 <= key.size(); i += 4) {
        std::uint64_t word;
        std::memcpy(&word, key.data() + i, sizeof word);
        bits |= word;
    }
    for (; i < key.size(); ++i) bits |= key[i];
    return (bits & 0xFF00FF00FF00FF00ULL) == 0;
}

constexpr std::uint64_t slotFor(std::int32_t id, std::uint64_t hash) {
    return (hash & kTagMask) | (static_cast<std::uint64_t>(id) + 1);
}

}  // namespace

void detail::SlotsDeleter::operator()(std::uint64_t* slots) const noexcept {
    if (slots) ::munmap(slots, bytes);
}

// The table comes straight from the system, zero-filled, so that only the pages that lookups touch
// cost anything; on huge pages where allowed, since lookups land at random places and with small
// pages nearly every one of them also misses the address translation cache.
LineInterner::Slots LineInterner::makeSlots(std::size_t capacity) {
    const std::size_t bytes = (capacity * sizeof(std::uint64_t) + kHugePage - 1) / kHugePage * kHugePage;
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    ::madvise(memory, bytes, MADV_HUGEPAGE);
    return Slots(static_cast<std::uint64_t*>(memory), detail::SlotsDeleter{bytes});
}

LineInterner::LineInterner(Equality equality, std::size_t expectedKeys) : m_equality(equality) {
    std::size_t capacity = 16;
    while (capacity < expectedKeys * 2) capacity *= 2;
    m_slots = makeSlots(capacity);
    m_capacity = capacity;
    m_mask = capacity - 1;
    m_entries.reserve(expectedKeys);
}

LineInterner::~LineInterner() = default;

bool LineInterner::needsNormalising(std::u16string_view key) const {
    return m_equality == Equality::canonical && !obviouslyNfc(key) && !unicode::isNfc(key);
}

void LineInterner::prefetch(std::uint64_t hash) const noexcept { __builtin_prefetch(&m_slots[hash & m_mask]); }

std::int32_t LineInterner::intern(std::u16string_view key, bool copy, bool marked) {
    if (needsNormalising(key)) {
        std::u16string normalised = unicode::nfc(key);
        const std::uint64_t hash = hashOf(normalised, marked);
        return insert(normalised, hash, true, marked);
    }
    return insert(key, hashOf(key, marked), copy, marked);
}

std::vector<std::int32_t> LineInterner::internAll(std::span<const std::u16string_view> lines) {
    std::vector<std::int32_t> ids;
    ids.reserve(lines.size());
    // Hashes of the lines ahead, 0 standing for "work it out when it is needed" (keys to normalise).
    std::uint64_t ahead[kLookahead] = {};
    auto prepare = [&](std::size_t i) {
        std::uint64_t hash = 0;
        if (!needsNormalising(lines[i])) {
            hash = hashOf(lines[i], false);
            prefetch(hash);
        }
        ahead[i % kLookahead] = hash;
    };
    for (std::size_t i = 0; i < std::min(kLookahead, lines.size()); ++i) prepare(i);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::uint64_t hash = ahead[i % kLookahead];
        ids.push_back(hash != 0 ? insert(lines[i], hash, false, false) : intern(lines[i]));
        if (i + kLookahead < lines.size()) prepare(i + kLookahead);
    }
    return ids;
}

namespace {
constexpr std::uint32_t kAbsent = 0xFFFFFFFF, kRepeated = 0xFFFFFFFE;
}

LineInterner::FollowCursor::FollowCursor(const LineInterner& interner, std::span<const std::int32_t> previousIds)
    : m_previousIds(previousIds) {
    if (previousIds.size() >= kRepeated) {
        m_previousIds = {};  // too long to follow; every key is looked up
        return;
    }
    m_uniqueAt.assign(interner.m_entries.size(), kAbsent);
    for (std::size_t i = 0; i < previousIds.size(); ++i) {
        std::uint32_t& at = m_uniqueAt[static_cast<std::size_t>(previousIds[i])];
        at = at == kAbsent ? static_cast<std::uint32_t>(i) : kRepeated;
    }
}

void LineInterner::FollowCursor::advance(std::int32_t id) noexcept {
    if (m_cursor < m_previousIds.size() && m_previousIds[m_cursor] == id) {
        ++m_cursor;
    } else if (static_cast<std::size_t>(id) < m_uniqueAt.size() && m_uniqueAt[static_cast<std::size_t>(id)] < kRepeated) {
        m_cursor = static_cast<std::size_t>(m_uniqueAt[static_cast<std::size_t>(id)]) + 1;
    }
}

std::vector<std::int32_t> LineInterner::internFollowing(std::span<const std::u16string_view> lines,
                                                        std::span<const std::u16string_view> previous,
                                                        std::span<const std::int32_t> previousIds) {
    if (previous.size() >= kRepeated) return internAll(lines);
    // Where each id stands in the previous text when it stands there once.
    std::vector<std::uint32_t> uniqueAt(m_entries.size(), kAbsent);
    for (std::size_t i = 0; i < previousIds.size(); ++i) {
        std::uint32_t& at = uniqueAt[static_cast<std::size_t>(previousIds[i])];
        at = at == kAbsent ? static_cast<std::uint32_t>(i) : kRepeated;
    }
    std::vector<std::int32_t> ids;
    ids.reserve(lines.size());
    std::size_t cursor = 0;
    // Lines ahead that will probably need a lookup get hashed and their slot fetched early.
    std::uint64_t ahead[kLookahead] = {};
    auto guess = [&](std::size_t j, std::size_t guessedCursor) {
        std::uint64_t hash = 0;
        if (!(guessedCursor < previous.size() && previous[guessedCursor] == lines[j]) && !needsNormalising(lines[j])) {
            hash = hashOf(lines[j], false);
            prefetch(hash);
        }
        ahead[j % kLookahead] = hash;
    };
    for (std::size_t j = 0; j < std::min(kLookahead, lines.size()); ++j) guess(j, j);
    for (std::size_t j = 0; j < lines.size(); ++j) {
        const std::u16string_view line = lines[j];
        const std::uint64_t hash = ahead[j % kLookahead];
        if (cursor < previous.size() && previous[cursor] == line) {
            ids.push_back(previousIds[cursor]);
            ++cursor;
        } else {
            const std::int32_t id = hash != 0 ? insert(line, hash, false, false) : intern(line);
            ids.push_back(id);
            if (static_cast<std::size_t>(id) < uniqueAt.size() && uniqueAt[static_cast<std::size_t>(id)] < kRepeated) {
                cursor = static_cast<std::size_t>(uniqueAt[static_cast<std::size_t>(id)]) + 1;
            }
        }
        if (j + kLookahead < lines.size()) guess(j + kLookahead, cursor + kLookahead);
    }
    return ids;
}

std::int32_t LineInterner::insert(std::u16string_view key, std::uint64_t hash, bool copy, bool marked) {
    std::size_t slot = hash & m_mask;
    const std::uint64_t tag = hash & kTagMask;
    while (true) {
        const std::uint64_t value = m_slots[slot];
        if (value == 0) break;
        if ((value & kTagMask) == tag) {
            const auto id = static_cast<std::int32_t>((value & 0xFFFFFFFFULL) - 1);
            const Entry& entry = m_entries[static_cast<std::size_t>(id)];
            if (entry.hash == hash && entry.marked == marked && entry.key == key) return id;
        }
        slot = (slot + 1) & m_mask;
    }
    if (m_entries.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw std::length_error("too many distinct lines to compare");
    }
    if (copy) key = store(key);
    const auto id = static_cast<std::int32_t>(m_entries.size());
    m_entries.push_back(Entry{key, hash, marked});
    m_slots[slot] = slotFor(id, hash);
    if (m_entries.size() * 2 > m_capacity) grow();
    return id;
}

std::u16string_view LineInterner::store(std::u16string_view key) {
    constexpr std::size_t kChunk = 1u << 18;  // units
    if (key.empty()) return std::u16string_view();
    if (m_chunks.empty() || m_chunkUsed + key.size() > m_chunkSize) {
        m_chunkSize = std::max(kChunk, key.size());
        m_chunks.push_back(std::make_unique_for_overwrite<char16_t[]>(m_chunkSize));
        m_chunkUsed = 0;
    }
    char16_t* destination = m_chunks.back().get() + m_chunkUsed;
    std::memcpy(destination, key.data(), key.size() * sizeof(char16_t));
    m_chunkUsed += key.size();
    return std::u16string_view(destination, key.size());
}

void LineInterner::grow() {
    const std::size_t capacity = m_capacity * 2;
    Slots slots = makeSlots(capacity);
    const std::size_t mask = capacity - 1;
    for (std::size_t id = 0; id < m_entries.size(); ++id) {
        std::size_t slot = m_entries[id].hash & mask;
        while (slots[slot] != 0) slot = (slot + 1) & mask;
        slots[slot] = slotFor(static_cast<std::int32_t>(id), m_entries[id].hash);
    }
    m_slots = std::move(slots);
    m_capacity = capacity;
    m_mask = mask;
}

}  // namespace brindleaf
