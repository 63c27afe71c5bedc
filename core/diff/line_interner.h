#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace brindleaf {

// Hands out dense 32-bit ids for line keys, in order of first appearance from 0, so that the
// comparison works on integers. `canonical` makes canonically equivalent keys share an id (the
// interactive comparison); `codeUnits` tells apart every difference in code units (patches and
// merges, which must not lose a re-normalised line).
class LineInterner {
public:
    enum class Equality { canonical, codeUnits };

    LineInterner(Equality equality, std::size_t expectedKeys);

    // `key` must stay valid while the interner lives unless `copy` is set. A `marked` key is distinct
    // from the same text unmarked (the writer marks a last line that lacks its line feed).
    std::int32_t intern(std::u16string_view key, bool copy = false, bool marked = false);

    std::size_t size() const noexcept { return m_entries.size(); }

private:
    struct Entry {
        std::u16string_view key;
        std::uint64_t hash;
        bool marked;
    };

    std::int32_t insert(std::u16string_view key, std::uint64_t hash, bool copy, bool marked);
    void grow();

    Equality m_equality;
    std::vector<Entry> m_entries;
    std::vector<std::int32_t> m_slots;  // -1 for an empty slot, else an index into m_entries
    std::size_t m_mask = 0;
    std::deque<std::u16string> m_owned;  // stable storage for copied and normalised keys
};

}  // namespace brindleaf
