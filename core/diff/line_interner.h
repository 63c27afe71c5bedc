#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brindleaf {

namespace detail {
struct SlotsDeleter {
    std::size_t bytes = 0;
    void operator()(std::uint64_t* slots) const noexcept;
};

// Follows a previous text while the lines of a second one are interned: guesses the id of the
// previous text's next line and moves on after each match.
class FollowCursor {
public:
    // Marks in a table of where each id stands in the previous text.
    static constexpr std::uint32_t kAbsent = 0xFFFFFFFF, kRepeated = 0xFFFFFFFE;

    FollowCursor(std::span<const std::int32_t> previousIds, std::size_t idCount);
    // With that table made by the caller (and kept while the cursor lives), for cursors that share it.
    FollowCursor(std::span<const std::int32_t> previousIds, std::span<const std::uint32_t> uniqueAt) noexcept
        : m_previousIds(previousIds), m_uniqueAt(uniqueAt) {}
    FollowCursor(const FollowCursor&) = delete;  // the table may be its own
    FollowCursor& operator=(const FollowCursor&) = delete;
    std::int32_t guess() const noexcept { return m_cursor < m_previousIds.size() ? m_previousIds[m_cursor] : -1; }
    void advance(std::int32_t id) noexcept;
    std::size_t position() const noexcept { return m_cursor; }

private:
    std::span<const std::int32_t> m_previousIds;
    std::vector<std::uint32_t> m_ownUniqueAt;
    std::span<const std::uint32_t> m_uniqueAt;  // where an id stands in the previous text when it stands there once
    std::size_t m_cursor = 0;
};

// Leaves the elements of a vector uninitialised when it grows, for vectors that are filled at once
// afterwards (by several threads, each touching its own pages).
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
}  // namespace detail

// Hands out dense 32-bit ids for line keys, in order of first appearance from 0, so that the
// comparison works on integers. `canonical` makes canonically equivalent keys share an id (the
// interactive comparison); `codeUnits` tells apart every difference in code units (patches and
// merges, which must not lose a re-normalised line).
class LineInterner {
public:
    enum class Equality { canonical, codeUnits };

    // The table is sized for `expectedKeys` up front (the total line count of a comparison).
    LineInterner(Equality equality, std::size_t expectedKeys);
    ~LineInterner();
    LineInterner(const LineInterner&) = delete;
    LineInterner& operator=(const LineInterner&) = delete;

    // `key` must stay valid while the interner lives unless `copy` is set. A `marked` key is distinct
    // from the same text unmarked (the writer marks a last line that lacks its line feed).
    std::int32_t intern(std::u16string_view key, bool copy = false, bool marked = false);

    // The ids of all `lines` (which must outlive the interner), as if interned one by one; looks
    // ahead so that the table's memory latency overlaps.
    std::vector<std::int32_t> internAll(std::span<const std::u16string_view> lines);

    // Interns the lines of a second text after the first text's lines `previous` were interned as
    // `previousIds`. Similar texts mostly continue where the last match left off, so a line equal to
    // the previous text's next line takes its id without a lookup. Same result as interning each line.
    std::vector<std::int32_t> internFollowing(std::span<const std::u16string_view> lines,
                                              std::span<const std::u16string_view> previous,
                                              std::span<const std::int32_t> previousIds);

    // The same for keys made on the fly: `keyOf(j, buffer)` answers the key of line j (a view that
    // stays valid until the next call); keys are copied when new.
    template <typename KeyOf>
    std::vector<std::int32_t> internKeysFollowing(std::size_t count, KeyOf keyOf,
                                                  std::span<const std::int32_t> previousIds) {
        detail::FollowCursor cursor(previousIds, m_entries.size());
        std::vector<std::int32_t> ids;
        ids.reserve(count);
        std::u16string buffer;
        for (std::size_t j = 0; j < count; ++j) {
            const std::u16string_view key = keyOf(j, buffer);
            std::int32_t id = cursor.guess();
            if (id < 0 || m_entries[static_cast<std::size_t>(id)].marked ||
                m_entries[static_cast<std::size_t>(id)].key != key) {
                id = intern(key, true);
            }
            cursor.advance(id);
            ids.push_back(id);
        }
        return ids;
    }

    std::size_t size() const noexcept { return m_entries.size(); }

private:
    struct Entry {
        std::u16string_view key;
        std::uint64_t hash;
        bool marked;
    };
    using Slots = std::unique_ptr<std::uint64_t[], detail::SlotsDeleter>;

    static Slots makeSlots(std::size_t capacity);
    bool needsNormalising(std::u16string_view key) const;
    void prefetch(std::uint64_t hash) const noexcept;
    void internPipelined(std::span<const std::u16string_view> lines, std::vector<std::int32_t>& ids);
    std::int32_t insert(std::u16string_view key, std::uint64_t hash, bool copy, bool marked);
    void grow();

    Equality m_equality;
    std::vector<Entry> m_entries;
    Slots m_slots;  // 0 for an empty slot, else id + 1 with the hash's high half above
    std::size_t m_capacity = 0;
    std::size_t m_mask = 0;
    // Stable storage for copied and normalised keys, in large chunks rather than one string each.
    std::vector<std::unique_ptr<char16_t[]>> m_chunks;
    std::size_t m_chunkUsed = 0;
    std::size_t m_chunkSize = 0;
    std::u16string_view store(std::u16string_view key);
};

// A byte text cut into lines: a line ends after its line feed (a carriage return belongs to it), and
// the last one has none when the text does not end with one. `Offset` holds positions in the text.
template <typename Offset>
struct ByteLines {
    std::string_view bytes;
    std::vector<Offset, detail::UninitialisedAllocator<Offset>> starts;  // each line's first byte, then the text's size
    std::vector<std::int32_t, detail::UninitialisedAllocator<std::int32_t>> ids;

    std::size_t size() const noexcept { return ids.size(); }
    std::string_view line(std::size_t i) const noexcept {
        return bytes.substr(static_cast<std::size_t>(starts[i]), static_cast<std::size_t>(starts[i + 1] - starts[i]));
    }
};

template <typename Offset>
struct InternedByteLines {
    ByteLines<Offset> first;
    ByteLines<Offset> second;
    std::size_t idCount = 0;
};

// Cuts two byte texts into lines and gives every line a dense id by its exact bytes, in order of first
// appearance from 0: a last line without its line feed differs from the same line with one. No line
// is copied; the table is sized by the input and freed on return. The first text's lookups are
// pipelined; the second text follows the first as `LineInterner::internFollowing` does. `Offset`
// (std::uint32_t or std::uint64_t) must hold the sum of the two sizes. Throws CancellationError.
template <typename Offset>
InternedByteLines<Offset> internByteLines(std::string_view first, std::string_view second);

}  // namespace brindleaf
