#include "core/diff/line_interner.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include <xxhash.h>

#include "core/base/unicode.h"

namespace brindleaf {

namespace {

constexpr std::uint64_t kTagMask = 0xFFFFFFFF00000000ULL;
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
    if (!slots) return;
    if (bytes == 0)
        std::free(slots);
    else
        ::munmap(slots, bytes);
}

// A large table comes straight from the system, zero-filled, so that only the pages that lookups
// touch cost anything; on huge pages where allowed, since lookups land at random places and with
// small pages nearly every one of them also misses the address translation cache. A small one
// comes from the heap: mapping and unmapping a huge page would cost far more than the comparison.
LineInterner::Slots LineInterner::makeSlots(std::size_t capacity) {
    if (capacity * sizeof(std::uint64_t) < kHugePage / 2) {
        void* memory = std::calloc(capacity, sizeof(std::uint64_t));
        if (!memory) throw std::bad_alloc();
        return Slots(static_cast<std::uint64_t*>(memory), detail::SlotsDeleter{0});
    }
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

// Looks up a run of lines in a pipeline: a line's slot is fetched 16 lines ahead, its entry 8 lines
// ahead and the entry's text 4 lines ahead, so that the memory latency of random lookups overlaps.
void LineInterner::internPipelined(std::span<const std::u16string_view> lines, std::vector<std::int32_t>& ids) {
    constexpr std::size_t kRing = 32, kSlotAhead = 16, kEntryAhead = 8, kKeyAhead = 4;
    // 0 stands for "work it out when needed" (keys to normalise).
    std::uint64_t ring[kRing] = {};
    const std::size_t n = lines.size();
    auto prepare = [&](std::size_t i) {
        std::uint64_t hash = 0;
        if (!needsNormalising(lines[i])) {
            hash = hashOf(lines[i], false);
            prefetch(hash);
        }
        ring[i % kRing] = hash;
    };
    auto entryOf = [this](std::uint64_t hash) -> const Entry* {
        const std::uint64_t value = m_slots[hash & m_mask];
        if (value == 0 || (value & kTagMask) != (hash & kTagMask)) return nullptr;
        const std::size_t id = (value & 0xFFFFFFFFULL) - 1;
        return id < m_entries.size() ? &m_entries[id] : nullptr;
    };
    for (std::size_t i = 0; i < std::min(kSlotAhead, n); ++i) prepare(i);
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kSlotAhead < n) prepare(i + kSlotAhead);
        if (i + kEntryAhead < n && ring[(i + kEntryAhead) % kRing] != 0) {
            if (const Entry* entry = entryOf(ring[(i + kEntryAhead) % kRing])) __builtin_prefetch(entry);
        }
        if (i + kKeyAhead < n && ring[(i + kKeyAhead) % kRing] != 0) {
            if (const Entry* entry = entryOf(ring[(i + kKeyAhead) % kRing])) __builtin_prefetch(entry->key.data());
        }
        const std::uint64_t hash = ring[i % kRing];
        ids.push_back(hash != 0 ? insert(lines[i], hash, false, false) : intern(lines[i]));
    }
}

std::vector<std::int32_t> LineInterner::internAll(std::span<const std::u16string_view> lines) {
    std::vector<std::int32_t> ids;
    ids.reserve(lines.size());
    internPipelined(lines, ids);
    return ids;
}

std::vector<std::int32_t> LineInterner::internFollowing(std::span<const std::u16string_view> lines,
                                                        std::span<const std::u16string_view> previous,
                                                        std::span<const std::int32_t> previousIds) {
    constexpr std::size_t kMissesBeforeBatch = 8, kBatch = 4096;
    FollowCursor cursor(*this, previousIds.first(std::min(previousIds.size(), previous.size())));
    std::vector<std::int32_t> ids;
    ids.reserve(lines.size());
    std::size_t misses = 0;
    std::size_t j = 0;
    while (j < lines.size()) {
        if (misses >= kMissesBeforeBatch) {
            // The texts do not follow each other here: look a stretch up in the pipeline, then
            // try following again from the last line found.
            const std::size_t count = std::min(kBatch, lines.size() - j);
            internPipelined(lines.subspan(j, count), ids);
            cursor.advance(ids.back());
            j += count;
            misses = 0;
            continue;
        }
        const std::int32_t guess = cursor.guess();
        const std::u16string_view line = lines[j];
        if (guess >= 0 && previous[cursor.position()] == line) {
            ids.push_back(guess);
            cursor.advance(guess);
            misses = 0;
        } else {
            const std::int32_t id = intern(line);
            ids.push_back(id);
            cursor.advance(id);
            ++misses;
        }
        ++j;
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
