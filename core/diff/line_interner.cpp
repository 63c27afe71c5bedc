#include "core/diff/line_interner.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

// Inlined: most lines are short, and the call would cost as much as their hash.
#define XXH_INLINE_ALL
#include <xxhash.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/base/cancellation.h"
#include "core/base/task_group.h"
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
namespace {
std::unique_ptr<std::uint64_t[], detail::SlotsDeleter> zeroedSlots(std::size_t capacity) {
    using Slots = std::unique_ptr<std::uint64_t[], detail::SlotsDeleter>;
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
}  // namespace

LineInterner::Slots LineInterner::makeSlots(std::size_t capacity) {
    return zeroedSlots(capacity);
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

void LineInterner::prefetch(std::uint64_t hash) const noexcept {
    __builtin_prefetch(&m_slots[hash & m_mask]);
}

std::int32_t LineInterner::intern(std::u16string_view key, bool copy, bool marked) {
    if (needsNormalising(key)) {
        std::u16string normalised = unicode::nfc(key);
        const std::uint64_t hash = hashOf(normalised, marked);
        return insert(normalised, hash, true, marked);
    }
    return insert(key, hashOf(key, marked), copy, marked);
}

detail::FollowCursor::FollowCursor(std::span<const std::int32_t> previousIds, std::size_t idCount)
    : m_previousIds(previousIds) {
    if (previousIds.size() >= kRepeated) {
        m_previousIds = {};  // too long to follow; every key is looked up
        return;
    }
    m_ownUniqueAt.assign(idCount, kAbsent);
    for (std::size_t i = 0; i < previousIds.size(); ++i) {
        std::uint32_t& at = m_ownUniqueAt[static_cast<std::size_t>(previousIds[i])];
        at = at == kAbsent ? static_cast<std::uint32_t>(i) : kRepeated;
    }
    m_uniqueAt = m_ownUniqueAt;
}

void detail::FollowCursor::advance(std::int32_t id) noexcept {
    if (m_cursor < m_previousIds.size() && m_previousIds[m_cursor] == id) {
        ++m_cursor;
    } else if (static_cast<std::size_t>(id) < m_uniqueAt.size() &&
               m_uniqueAt[static_cast<std::size_t>(id)] < kRepeated) {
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
    detail::FollowCursor cursor(previousIds.first(std::min(previousIds.size(), previous.size())), m_entries.size());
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

// --- Byte lines.

namespace {

// Finds line feeds 64 bytes at a time: one mask per block, then one bit per line.
class LineFeedScanner {
public:
    explicit LineFeedScanner(std::string_view bytes) noexcept : m_data(bytes.data()), m_size(bytes.size()) {}

    // The end of the line that starts at `start` (just after its line feed, or the text's end).
    std::size_t lineEnd(std::size_t start) noexcept {
        if (start < m_base || start >= m_end) load(start);
        for (;;) {
            const std::uint64_t bits = m_mask & (~std::uint64_t(0) << (start - m_base));
            if (bits != 0) return m_base + static_cast<std::size_t>(__builtin_ctzll(bits)) + 1;
            if (m_end == m_size) return m_size;
            start = m_end;
            load(start);
        }
    }

private:
    void load(std::size_t at) noexcept {
        m_base = at;
        m_end = std::min(at + 64, m_size);
        m_mask = 0;
#if defined(__SSE2__)
        if (m_end - at == 64) {
            const __m128i feed = _mm_set1_epi8('\n');
            for (int k = 0; k < 4; ++k) {
                const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_data + at + 16 * k));
                const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, feed)));
                m_mask |= static_cast<std::uint64_t>(bits) << (16 * k);
            }
            return;
        }
#endif
        for (std::size_t k = 0; at + k < m_end; ++k)
            if (m_data[at + k] == '\n') m_mask |= std::uint64_t(1) << k;
    }

    const char* m_data;
    std::size_t m_size;
    std::size_t m_base = 0, m_end = 0;
    std::uint64_t m_mask = 0;  // bit k: a line feed at m_base + k
};

// Open addressing over the lines' hashes. A slot holds the hash's high half above id + 1, and the
// home slot comes from that half too, so growing needs no hashes kept aside. An id's entry is where
// its first line starts in the two texts taken one after the other: the line itself is its key.
template <typename Offset>
class ByteLineTable {
public:
    ByteLineTable(std::string_view first, std::string_view second, std::size_t expectedKeys)
        : m_first(first), m_second(second) {
        std::size_t capacity = 16;
        while (capacity < expectedKeys * 2) capacity *= 2;
        m_slots = zeroedSlots(capacity);
        m_mask = capacity - 1;
        m_entries.reserve(expectedKeys);
    }

    static std::uint64_t hashOf(const char* line, std::size_t length) noexcept { return XXH3_64bits(line, length); }

    void prefetchSlot(std::uint64_t hash) const noexcept { __builtin_prefetch(&m_slots[home(hash)]); }
    // The entry and then the text of the line that a lookup of `hash` most likely meets first.
    void prefetchEntry(std::uint64_t hash) const noexcept {
        if (const std::size_t id = likelyId(hash); id < m_entries.size()) __builtin_prefetch(&m_entries[id]);
    }
    void prefetchKey(std::uint64_t hash) const noexcept {
        if (const std::size_t id = likelyId(hash); id < m_entries.size()) __builtin_prefetch(bytesAt(m_entries[id]));
    }

    // The id of the line of `length` bytes at `at` (a position in the two texts taken together).
    std::int32_t intern(Offset at, std::size_t length, std::uint64_t hash) {
        const char* key = bytesAt(at);
        const std::uint64_t tag = hash & kTagMask;
        std::size_t slot = home(hash);
        for (;; slot = (slot + 1) & m_mask) {
            const std::uint64_t value = m_slots[slot];
            if (value == 0) break;
            if ((value & kTagMask) != tag) continue;
            const auto id = static_cast<std::int32_t>((value & 0xFFFFFFFFULL) - 1);
            if (matches(m_entries[static_cast<std::size_t>(id)], key, length)) return id;
        }
        if (m_entries.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            throw std::length_error("too many distinct lines to compare");
        const auto id = static_cast<std::int32_t>(m_entries.size());
        m_entries.push_back(at);
        m_slots[slot] = tag | (static_cast<std::uint64_t>(id) + 1);
        if (m_entries.size() * 2 > m_mask + 1) grow();
        return id;
    }

    // The id of a line that is in the table already, else -1; only reads, so threads may look up at once.
    std::int32_t find(const char* key, std::size_t length, std::uint64_t hash) const noexcept {
        const std::uint64_t tag = hash & kTagMask;
        for (std::size_t slot = home(hash);; slot = (slot + 1) & m_mask) {
            const std::uint64_t value = m_slots[slot];
            if (value == 0) return -1;
            if ((value & kTagMask) != tag) continue;
            const auto id = static_cast<std::int32_t>((value & 0xFFFFFFFFULL) - 1);
            if (matches(m_entries[static_cast<std::size_t>(id)], key, length)) return id;
        }
    }

    std::size_t size() const noexcept { return m_entries.size(); }

private:
    static constexpr std::uint64_t kTagMask = 0xFFFFFFFF00000000ULL;

    std::size_t home(std::uint64_t hash) const noexcept { return static_cast<std::size_t>(hash >> 32) & m_mask; }

    std::size_t likelyId(std::uint64_t hash) const noexcept {
        const std::uint64_t value = m_slots[home(hash)];
        if (value == 0 || (value & kTagMask) != (hash & kTagMask)) return SIZE_MAX;
        return static_cast<std::size_t>((value & 0xFFFFFFFFULL) - 1);
    }

    const char* bytesAt(Offset at) const noexcept {
        const auto position = static_cast<std::size_t>(at);
        return position < m_first.size() ? m_first.data() + position : m_second.data() + (position - m_first.size());
    }
    // The bytes from `at` to the end of its text.
    std::size_t roomAt(Offset at) const noexcept {
        const auto position = static_cast<std::size_t>(at);
        return position < m_first.size() ? m_first.size() - position : m_first.size() + m_second.size() - position;
    }

    // A stored line starts with the key's bytes and is exactly the key when it ends where the key
    // does: at the key's line feed (it has no earlier one), or, for a key without one, at its text's end.
    bool matches(Offset stored, const char* key, std::size_t length) const noexcept {
        const std::size_t room = roomAt(stored);
        if (length > room || std::memcmp(bytesAt(stored), key, length) != 0) return false;
        return key[length - 1] == '\n' || length == room;
    }

    void grow() {
        const std::size_t capacity = (m_mask + 1) * 2;
        auto slots = zeroedSlots(capacity);
        const std::size_t mask = capacity - 1;
        for (std::size_t i = 0; i <= m_mask; ++i) {
            const std::uint64_t value = m_slots[i];
            if (value == 0) continue;
            std::size_t slot = static_cast<std::size_t>(value >> 32) & mask;
            while (slots[slot] != 0) slot = (slot + 1) & mask;
            slots[slot] = value;
        }
        m_slots = std::move(slots);
        m_mask = mask;
    }

    std::string_view m_first, m_second;
    std::unique_ptr<std::uint64_t[], detail::SlotsDeleter> m_slots;
    std::size_t m_mask = 0;
    std::vector<Offset> m_entries;
};

// The number of lines a text likely has, from the line lengths of stretches spread over it.
std::size_t estimatedLines(std::string_view bytes) {
    constexpr std::size_t kWindows = 16, kWindow = 4096;
    if (bytes.size() <= kWindows * kWindow)
        return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    std::size_t feeds = 0;
    const std::size_t step = (bytes.size() - kWindow) / (kWindows - 1);
    for (std::size_t k = 0; k < kWindows; ++k) {
        const std::string_view window = bytes.substr(k * step, kWindow);
        feeds += static_cast<std::size_t>(std::count(window.begin(), window.end(), '\n'));
    }
    return static_cast<std::size_t>(static_cast<long double>(feeds + 1) / (kWindows * kWindow) *
                                    static_cast<long double>(bytes.size()));
}

// Room for the lines of a text that has more than its estimate: once, mostly.
std::size_t reservedLines(std::size_t estimate) {
    return estimate + estimate / 8 + 1024;
}

template <typename Offset>
class ByteLineInterning {
public:
    // Distinct lines are fewer than lines in most texts: the table is sized for the first text's lines
    // at two thirds of its load limit, and grows when the texts hold more.
    ByteLineInterning(std::string_view first, std::string_view second, std::size_t firstLines)
        : m_table(first, second, firstLines * 3 / 4), m_firstLines(firstLines) {
        m_result.first.bytes = first;
        m_result.second.bytes = second;
    }

    InternedByteLines<Offset> run() {
        if (m_result.first.bytes.size() + m_result.second.bytes.size() >= kSideBySideBytes) {
            if (const int threads = TaskGroup::concurrency(); threads > 1) return runSideBySide(threads);
        }
        ByteLines<Offset>& first = m_result.first;
        first.starts.reserve(reservedLines(m_firstLines) + 1);
        first.ids.reserve(reservedLines(m_firstLines));
        LineFeedScanner firstScanner(first.bytes);
        std::size_t position = 0;
        while (position < first.bytes.size()) {
            checkCancellation();
            position = internPipelined(first, firstScanner, 0, position, kBatch);
        }
        first.starts.push_back(static_cast<Offset>(first.bytes.size()));
        followFirst();
        m_result.idCount = m_table.size();
        return std::move(m_result);
    }

private:
    static constexpr std::size_t kBatch = 65536;
    static constexpr std::size_t kSideBySideBytes = 4u << 20, kPieceBytes = 1u << 20;

    // Stretches of whole lines, about `count` of them: each starts after a line feed.
    static std::vector<std::size_t> cuts(std::string_view bytes, std::size_t count) {
        std::vector<std::size_t> at = {0};
        for (std::size_t k = 1; k < count; ++k) {
            const std::size_t guess = bytes.size() / count * k;
            if (guess <= at.back()) continue;
            const std::size_t feed = bytes.find('\n', guess - 1);
            if (feed == std::string_view::npos || feed + 1 >= bytes.size()) break;
            if (feed + 1 > at.back()) at.push_back(feed + 1);
        }
        at.push_back(bytes.size());
        return at;
    }

    // Line starts of the stretch [from, to) of a text, written from `into` on.
    static void scan(std::string_view bytes, std::size_t from, std::size_t to, Offset* into) {
        LineFeedScanner scanner(bytes);
        for (std::size_t position = from; position < to; position = scanner.lineEnd(position))
            *into++ = static_cast<Offset>(position);
    }

    static std::size_t linesIn(std::string_view bytes) {
        const auto feeds = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
        return feeds + (bytes.empty() || bytes.back() == '\n' ? 0 : 1);
    }

    // The same ids, with the line cutting, the hashing and the following of the first text spread
    // over threads: the first text's lines are cut and hashed in stretches side by side, then
    // interned in order (so ids keep their order of first appearance); the second text's lines are
    // cut in stretches, each stretch follows the first text on its own and looks up, without
    // adding, what it does not find there; the lines new to both are then added in order.
    InternedByteLines<Offset> runSideBySide(int threads) {
        ByteLines<Offset>& first = m_result.first;
        ByteLines<Offset>& second = m_result.second;
        const auto pieces = [threads](std::string_view bytes) {
            return std::clamp<std::size_t>(bytes.size() / kPieceBytes, 1, static_cast<std::size_t>(threads) * 2);
        };
        const std::vector<std::size_t> firstCuts = cuts(first.bytes, pieces(first.bytes));
        const std::vector<std::size_t> secondCuts = cuts(second.bytes, pieces(second.bytes));
        const std::size_t firstPieces = firstCuts.size() - 1, secondPieces = secondCuts.size() - 1;
        // Where each stretch's lines go: counted first, side by side.
        std::vector<std::size_t> firstLineAt(firstPieces + 1, 0), secondLineAt(secondPieces + 1, 0);
        {
            TaskGroup group;
            for (std::size_t p = 0; p < firstPieces; ++p)
                group.run([&, p] {
                    firstLineAt[p + 1] = linesIn(first.bytes.substr(firstCuts[p], firstCuts[p + 1] - firstCuts[p]));
                });
            for (std::size_t p = 0; p < secondPieces; ++p)
                group.run([&, p] {
                    secondLineAt[p + 1] =
                        linesIn(second.bytes.substr(secondCuts[p], secondCuts[p + 1] - secondCuts[p]));
                });
            group.wait();
        }
        for (std::size_t p = 0; p < firstPieces; ++p) firstLineAt[p + 1] += firstLineAt[p];
        for (std::size_t p = 0; p < secondPieces; ++p) secondLineAt[p + 1] += secondLineAt[p];
        const std::size_t firstCount = firstLineAt.back(), secondCount = secondLineAt.back();
        first.starts.resize(firstCount + 1);
        first.ids.resize(firstCount);
        second.starts.resize(secondCount + 1);
        second.ids.resize(secondCount);
        first.starts[firstCount] = static_cast<Offset>(first.bytes.size());
        second.starts[secondCount] = static_cast<Offset>(second.bytes.size());

        // Cut both texts; the first one's ids hold its lines' hashes (their upper halves, all the
        // table uses) until the lines are interned.
        {
            TaskGroup group;
            for (std::size_t p = 0; p < firstPieces; ++p)
                group.run([&, p] {
                    Offset* starts = first.starts.data() + firstLineAt[p];
                    scan(first.bytes, firstCuts[p], firstCuts[p + 1], starts);
                    // The stretch's last line ends at its cut: the next start is another thread's to write.
                    for (std::size_t i = firstLineAt[p]; i < firstLineAt[p + 1]; ++i) {
                        const auto start = static_cast<std::size_t>(first.starts[i]);
                        const std::size_t end = i + 1 < firstLineAt[p + 1]
                                                    ? static_cast<std::size_t>(first.starts[i + 1])
                                                    : firstCuts[p + 1];
                        first.ids[i] = static_cast<std::int32_t>(
                            static_cast<std::uint32_t>(m_table.hashOf(first.bytes.data() + start, end - start) >> 32));
                    }
                });
            for (std::size_t p = 0; p < secondPieces; ++p)
                group.run([&, p] {
                    scan(second.bytes, secondCuts[p], secondCuts[p + 1], second.starts.data() + secondLineAt[p]);
                });
            group.wait();
        }

        // The first text in order, the lookups pipelined as in `internPipelined`; where each id
        // stands once in it, for the cursors below.
        std::vector<std::uint32_t> uniqueAt;
        uniqueAt.reserve(m_firstLines);
        auto hashAt = [&first](std::size_t i) {
            return static_cast<std::uint64_t>(static_cast<std::uint32_t>(first.ids[i])) << 32;
        };
        constexpr std::size_t kSlotAhead = 16, kEntryAhead = 8, kKeyAhead = 4;
        for (std::size_t i = 0; i < std::min(kSlotAhead, firstCount); ++i) m_table.prefetchSlot(hashAt(i));
        for (std::size_t i = 0; i < firstCount; ++i) {
            if (i % kBatch == 0) checkCancellation();
            if (i + kSlotAhead < firstCount) m_table.prefetchSlot(hashAt(i + kSlotAhead));
            if (i + kEntryAhead < firstCount) m_table.prefetchEntry(hashAt(i + kEntryAhead));
            if (i + kKeyAhead < firstCount) m_table.prefetchKey(hashAt(i + kKeyAhead));
            const std::int32_t id = m_table.intern(first.starts[i], first.line(i).size(), hashAt(i));
            first.ids[i] = id;
            if (static_cast<std::size_t>(id) == uniqueAt.size()) {
                uniqueAt.push_back(static_cast<std::uint32_t>(i));
            } else {
                uniqueAt[static_cast<std::size_t>(id)] = detail::FollowCursor::kRepeated;
            }
        }
        if (firstCount >= detail::FollowCursor::kRepeated)
            uniqueAt.assign(uniqueAt.size(), detail::FollowCursor::kRepeated);

        // The second text, stretch by stretch: -1 for a line the first text does not hold.
        {
            TaskGroup group;
            for (std::size_t p = 0; p < secondPieces; ++p)
                group.run([&, p] {
                    detail::FollowCursor cursor(first.ids, uniqueAt);
                    for (std::size_t j = secondLineAt[p]; j < secondLineAt[p + 1]; ++j) {
                        if ((j - secondLineAt[p]) % kBatch == kBatch - 1) checkCancellation();
                        const std::string_view line = second.line(j);
                        std::int32_t id = cursor.guess();
                        if (id < 0 || first.line(cursor.position()) != line)
                            id = m_table.find(line.data(), line.size(), m_table.hashOf(line.data(), line.size()));
                        second.ids[j] = id;
                        if (id >= 0) cursor.advance(id);
                    }
                });
            group.wait();
        }
        const std::size_t base = first.bytes.size();
        for (std::size_t j = 0; j < secondCount; ++j) {
            if (second.ids[j] >= 0) continue;
            const std::string_view line = second.line(j);
            second.ids[j] = m_table.intern(static_cast<Offset>(base + second.starts[j]), line.size(),
                                           m_table.hashOf(line.data(), line.size()));
        }
        m_result.idCount = m_table.size();
        return std::move(m_result);
    }

    // Interns up to `maxLines` lines of `text` from `position` in a pipeline: a line's slot is fetched
    // 16 lines ahead, its entry 8 lines ahead and the entry's line 4 lines ahead, so that the memory
    // latency of random lookups overlaps. Answers where it stopped.
    std::size_t internPipelined(ByteLines<Offset>& text, LineFeedScanner& scanner, std::size_t base,
                                std::size_t position, std::size_t maxLines) {
        constexpr std::size_t kRing = 32, kSlotAhead = 16, kEntryAhead = 8, kKeyAhead = 4;
        struct Pending {
            std::size_t start, length;
            std::uint64_t hash;
        };
        Pending ring[kRing];
        const std::string_view bytes = text.bytes;
        std::size_t produced = 0;
        auto produce = [&] {
            const std::size_t end = scanner.lineEnd(position);
            const std::uint64_t hash = m_table.hashOf(bytes.data() + position, end - position);
            m_table.prefetchSlot(hash);
            ring[produced % kRing] = Pending{position, end - position, hash};
            position = end;
            ++produced;
        };
        while (produced < kSlotAhead && produced < maxLines && position < bytes.size()) produce();
        for (std::size_t i = 0; i < produced; ++i) {
            if (produced < maxLines && position < bytes.size()) produce();
            if (i + kEntryAhead < produced) m_table.prefetchEntry(ring[(i + kEntryAhead) % kRing].hash);
            if (i + kKeyAhead < produced) m_table.prefetchKey(ring[(i + kKeyAhead) % kRing].hash);
            const Pending& line = ring[i % kRing];
            text.starts.push_back(static_cast<Offset>(line.start));
            text.ids.push_back(m_table.intern(static_cast<Offset>(base + line.start), line.length, line.hash));
        }
        return position;
    }

    // The second text mostly goes on where the last match left off in the first: a line equal to the
    // first text's next line takes its id without a lookup, and is found without looking for its end.
    // Where the texts do not follow each other, stretches are looked up in the pipeline.
    void followFirst() {
        constexpr std::size_t kMissesBeforeBatch = 8, kFollowBatch = 4096;
        const ByteLines<Offset>& first = m_result.first;
        ByteLines<Offset>& second = m_result.second;
        const std::string_view bytes = second.bytes;
        const std::size_t base = first.bytes.size();
        const std::size_t estimate = reservedLines(estimatedLines(bytes));
        second.starts.reserve(estimate + 1);
        second.ids.reserve(estimate);
        detail::FollowCursor cursor(first.ids, m_table.size());
        LineFeedScanner scanner(bytes);
        std::size_t position = 0, misses = 0, sincePoll = 0;
        while (position < bytes.size()) {
            if (++sincePoll == kBatch) {
                checkCancellation();
                sincePoll = 0;
            }
            if (misses >= kMissesBeforeBatch) {
                position = internPipelined(second, scanner, base, position, kFollowBatch);
                cursor.advance(second.ids.back());
                misses = 0;
                continue;
            }
            const std::int32_t guess = cursor.guess();
            if (guess >= 0) {
                const std::string_view next = first.line(cursor.position());
                const std::size_t room = bytes.size() - position;
                if (next.size() <= room && std::memcmp(bytes.data() + position, next.data(), next.size()) == 0 &&
                    (next.back() == '\n' || next.size() == room)) {
                    second.starts.push_back(static_cast<Offset>(position));
                    second.ids.push_back(guess);
                    cursor.advance(guess);
                    position += next.size();
                    misses = 0;
                    continue;
                }
            }
            const std::size_t end = scanner.lineEnd(position);
            const std::int32_t id = m_table.intern(static_cast<Offset>(base + position), end - position,
                                                   m_table.hashOf(bytes.data() + position, end - position));
            second.starts.push_back(static_cast<Offset>(position));
            second.ids.push_back(id);
            cursor.advance(id);
            position = end;
            ++misses;
        }
        second.starts.push_back(static_cast<Offset>(bytes.size()));
    }

    ByteLineTable<Offset> m_table;
    std::size_t m_firstLines;
    InternedByteLines<Offset> m_result;
};

}  // namespace

template <typename Offset>
InternedByteLines<Offset> internByteLines(std::string_view first, std::string_view second) {
    return ByteLineInterning<Offset>(first, second, estimatedLines(first)).run();
}

template InternedByteLines<std::uint32_t> internByteLines(std::string_view, std::string_view);
template InternedByteLines<std::uint64_t> internByteLines(std::string_view, std::string_view);

}  // namespace brindleaf
