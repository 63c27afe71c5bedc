#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/diff/conflict_resolution.h"
#include "core/diff/index_range.h"
#include "core/text/text_lines.h"

namespace brindleaf {

struct MergeChunk {
    enum class Kind { unchanged, leftChanged, rightChanged, bothChangedSame, conflict };

    Kind kind = Kind::unchanged;
    IndexRange base;
    IndexRange left;
    IndexRange right;

    bool isConflict() const noexcept { return kind == Kind::conflict; }
    bool operator==(const MergeChunk&) const = default;
};

// The names written after the conflict markers (UTF-8). Control characters are written as spaces,
// so that a file name holding a line break cannot forge a marker line.
struct ConflictLabels {
    std::string left;
    std::string base;
    std::string right;
};

// Merges two edited versions of a text against their common original. Lines compare by exact code
// units, so a side that only re-normalised a line keeps that change. The three texts are kept in
// one buffer and their lines are views into it; copies share the buffer.
class ThreeWayMerge {
public:
    // Throws CancellationError when the running task is cancelled.
    ThreeWayMerge(std::u16string_view base, std::u16string_view left, std::u16string_view right);

    const TextLines::Slices& base() const noexcept { return m_base; }
    const TextLines::Slices& left() const noexcept { return m_left; }
    const TextLines::Slices& right() const noexcept { return m_right; }
    const std::vector<MergeChunk>& chunks() const noexcept { return m_chunks; }
    std::vector<std::size_t> conflictIndices() const;
    std::size_t conflictCount() const;

    // The merged lines of one chunk: a conflict without a resolution becomes its marker block.
    // Ranges outside this merge's texts are clipped to them.
    std::vector<std::u16string> lines(const MergeChunk& chunk, std::optional<ConflictResolution> resolution,
                                      const ConflictLabels& labels) const;

    // The whole merged text, with the resolutions stored under the indices of conflict chunks.
    std::u16string text(const std::map<std::size_t, ConflictResolution>& resolutions,
                        const ConflictLabels& labels) const;

private:
    // The chunks of lines both sides inserted at base line `at` (left lines l0..<l1, right r0..<r1):
    // the lines inserted alike, and conflicts where they differ.
    void appendInsertionConflicts(std::size_t at, std::size_t l0, std::size_t l1, std::size_t r0, std::size_t r1);
    // Appends the merged lines of one chunk; marker lines are kept in `markers`.
    void appendLines(const MergeChunk& chunk, std::optional<ConflictResolution> resolution,
                     const ConflictLabels& labels, std::vector<std::u16string_view>& out,
                     std::deque<std::u16string>& markers) const;

    std::shared_ptr<const std::u16string> m_buffer;  // base, left and right, one after the other
    TextLines::Slices m_base;
    TextLines::Slices m_left;
    TextLines::Slices m_right;
    std::vector<MergeChunk> m_chunks;
};

}  // namespace brindleaf

template <>
struct std::hash<brindleaf::MergeChunk> {
    std::size_t operator()(const brindleaf::MergeChunk& chunk) const noexcept {
        std::size_t seed = static_cast<std::size_t>(chunk.kind);
        brindleaf::hashCombine(seed, std::hash<brindleaf::IndexRange>{}(chunk.base));
        brindleaf::hashCombine(seed, std::hash<brindleaf::IndexRange>{}(chunk.left));
        brindleaf::hashCombine(seed, std::hash<brindleaf::IndexRange>{}(chunk.right));
        return seed;
    }
};
