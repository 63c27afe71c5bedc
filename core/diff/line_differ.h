#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/diff/diff_options.h"
#include "core/diff/line_diff_result.h"
#include "core/diff/myers_diff.h"
#include "core/diff/sync_point.h"

namespace brindleaf {

// Line comparison: keys every line, interns the keys as 32-bit ids, runs the Myers engine on them
// and groups its operations into blocks. Every call is independent and may run on any thread; the
// only failure is CancellationError.
namespace LineDiffer {

inline constexpr std::int64_t defaultWorkLimit = 150'000'000;

// Lines are those of TextLines::split (no line feeds; a CRLF text leaves each line's CR).
LineDiffResult diff(std::span<const std::u16string_view> leftLines, std::span<const std::u16string_view> rightLines,
                    const DiffOptions& options, std::int64_t workLimit = defaultWorkLimit);
LineDiffResult diff(const std::vector<std::u16string>& leftLines, const std::vector<std::u16string>& rightLines,
                    const DiffOptions& options, std::int64_t workLimit = defaultWorkLimit);

// With the user's alignment points: the stretches between usable points are compared one by one,
// each with the whole work limit, and each point's two lines are matched with each other.
LineDiffResult diff(std::span<const std::u16string_view> leftLines, std::span<const std::u16string_view> rightLines,
                    const DiffOptions& options, const std::vector<SyncPoint>& syncPoints,
                    std::int64_t workLimit = defaultWorkLimit);

// Two whole texts, split at line feeds. Strips no comments, even with `ignoreComments`.
LineDiffResult diff(std::u16string_view left, std::u16string_view right, const DiffOptions& options,
                    std::int64_t workLimit = defaultWorkLimit);

// Lines already interned by the caller (dense ids from 0 to below `idCount`), for comparisons whose
// keys are not the options' keys: the patch writer and the three-way merge compare code units.
LineDiffResult diffIds(std::span<const std::int32_t> leftIds, std::span<const std::int32_t> rightIds,
                       std::size_t idCount, std::int64_t workLimit);

// Whether a line holds only whitespace (the empty line included).
bool isBlank(std::u16string_view line) noexcept;

namespace detail {
// Middles (after the common prefix and suffix) of at least this many lines in total first set aside
// the lines that occur on one side only: no shortest script matches them, so the cost stays minimal
// while the search shrinks. When the lines' counts prove that a plain search could not finish within
// the work limit, the kept lines are matched through ordered anchors and bisections of bounded cost
// instead (an approximate result, found quickly).
inline constexpr std::size_t kSetAsideMinimum = 1024;

MyersDiff::Result editScript(std::span<const std::int32_t> a, std::span<const std::int32_t> b, std::size_t idCount,
                             std::int64_t workLimit, std::size_t setAsideMinimum = kSetAsideMinimum);
std::vector<DiffBlock> blocks(const std::vector<MyersDiff::Op>& ops);
}  // namespace detail

}  // namespace LineDiffer

}  // namespace brindleaf
