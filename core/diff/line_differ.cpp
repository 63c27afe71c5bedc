#include "core/diff/line_differ.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "core/base/cancellation.h"
#include "core/base/task_group.h"
#include "core/base/unicode.h"
#include "core/diff/ignore_rules.h"
#include "core/diff/line_interner.h"
#include "core/diff/line_normalizer.h"
#include "core/text/text_lines.h"

namespace brindleaf {

namespace LineDiffer {

namespace {

using Op = MyersDiff::Op;
using OpKind = MyersDiff::OpKind;

void appendOp(std::vector<Op>& ops, const Op& op) {
    if (op.a.isEmpty() && op.b.isEmpty()) return;
    if (!ops.empty()) {
        Op& last = ops.back();
        if (last.kind == op.kind && last.a.upperBound == op.a.lowerBound && last.b.upperBound == op.b.lowerBound) {
            last.a.upperBound = op.a.upperBound;
            last.b.upperBound = op.b.upperBound;
            return;
        }
    }
    ops.push_back(op);
}

// Interns the keys of `lines` (all of them, or those listed in `only`), polling cancellation now and then.
std::vector<std::int32_t> internLines(std::span<const std::u16string_view> lines, const std::vector<std::size_t>* only,
                                      const DiffOptions& options, const IgnoreRules& rules, LineInterner& interner) {
    std::vector<std::int32_t> ids;
    const std::size_t count = only ? only->size() : lines.size();
    ids.reserve(count);
    const bool exact = options.isExact();
    if (exact && !only) return interner.internAll(lines);
    const bool pollEveryLine = !rules.isEmpty();
    std::u16string buffer;
    for (std::size_t k = 0; k < count; ++k) {
        // Every line when patterns apply: a slow pattern can take a while on each line.
        if (pollEveryLine || k % 65536 == 65535) checkCancellation();
        const std::u16string_view line = lines[only ? (*only)[k] : k];
        if (exact) {
            ids.push_back(interner.intern(line));
        } else {
            ids.push_back(interner.intern(LineNormalizer::key(line, options, rules, buffer), true));
        }
    }
    return ids;
}

// Appends a block to a list in text order. A block with both ranges empty is dropped; an equal block
// of two same-length ranges joins a directly preceding equal block of the same kind, so that equal
// stretches read as one block, while unpaired blank lines and differences stay blocks of their own.
void appendBlock(std::vector<DiffBlock>& blocks, const DiffBlock& block) {
    if (block.left.isEmpty() && block.right.isEmpty()) return;
    if (block.kind == DiffBlockKind::equal && block.left.count() == block.right.count() && !blocks.empty()) {
        DiffBlock& last = blocks.back();
        if (last.kind == DiffBlockKind::equal && last.left.count() == last.right.count() &&
            last.left.upperBound == block.left.lowerBound && last.right.upperBound == block.right.lowerBound) {
            last.left.upperBound = block.left.upperBound;
            last.right.upperBound = block.right.upperBound;
            return;
        }
    }
    blocks.push_back(block);
}

// A pending run of removals and insertions as its block: inserted, deleted or changed.
DiffBlock changeBlock(IndexRange left, IndexRange right) {
    const DiffBlockKind kind = left.isEmpty()    ? DiffBlockKind::inserted
                               : right.isEmpty() ? DiffBlockKind::deleted
                                                 : DiffBlockKind::changed;
    return DiffBlock{kind, left, right};
}

class BlockBuilder {
public:
    void addEqual(IndexRange left, IndexRange right) {
        if (left.isEmpty() && right.isEmpty()) return;
        flushChange();
        appendBlock(m_blocks, DiffBlock{DiffBlockKind::equal, left, right});
    }

    void flushChange() {
        if (!m_pending) return;
        appendBlock(m_blocks, changeBlock(m_pending->first, m_pending->second));
        m_pending.reset();
    }

    std::optional<std::pair<IndexRange, IndexRange>>& pending() { return m_pending; }
    std::vector<DiffBlock> take() { return std::move(m_blocks); }

private:
    std::vector<DiffBlock> m_blocks;
    std::optional<std::pair<IndexRange, IndexRange>> m_pending;
};

LineDiffResult diffIgnoringBlankLines(std::span<const std::u16string_view> leftLines,
                                      std::span<const std::u16string_view> rightLines, const DiffOptions& options,
                                      const IgnoreRules& rules, std::int64_t workLimit) {
    std::vector<std::size_t> keptLeft, keptRight;
    for (std::size_t i = 0; i < leftLines.size(); ++i)
        if (!isBlank(leftLines[i])) keptLeft.push_back(i);
    for (std::size_t i = 0; i < rightLines.size(); ++i)
        if (!isBlank(rightLines[i])) keptRight.push_back(i);

    LineInterner interner(LineInterner::Equality::canonical, keptLeft.size() + keptRight.size());
    std::vector<std::int32_t> leftIds = internLines(leftLines, &keptLeft, options, rules, interner);
    std::vector<std::int32_t> rightIds = internLines(rightLines, &keptRight, options, rules, interner);
    checkCancellation();
    MyersDiff::Result script = detail::editScript(leftIds, rightIds, interner.size(), workLimit);

    BlockBuilder builder;
    auto& pending = builder.pending();
    std::int64_t lp = 0, rp = 0;
    for (const Op& op : script.ops) {
        switch (op.kind) {
            case OpKind::remove: {
                const auto end = static_cast<std::int64_t>(keptLeft[static_cast<std::size_t>(op.a.upperBound - 1)]) + 1;
                if (!pending)
                    pending = {IndexRange{lp, end}, IndexRange{rp, rp}};
                else
                    pending->first.upperBound = end;
                lp = end;
                break;
            }
            case OpKind::insert: {
                const auto end =
                    static_cast<std::int64_t>(keptRight[static_cast<std::size_t>(op.b.upperBound - 1)]) + 1;
                if (!pending)
                    pending = {IndexRange{lp, lp}, IndexRange{rp, end}};
                else
                    pending->second.upperBound = end;
                rp = end;
                break;
            }
            case OpKind::equal:
                for (std::int64_t k = 0; k < op.a.count(); ++k) {
                    const auto L = static_cast<std::int64_t>(keptLeft[static_cast<std::size_t>(op.a.lowerBound + k)]);
                    const auto R = static_cast<std::int64_t>(keptRight[static_cast<std::size_t>(op.b.lowerBound + k)]);
                    const std::int64_t w = std::min(L - lp, R - rp);
                    builder.addEqual({lp, lp + w}, {rp, rp + w});
                    builder.addEqual({lp + w, L}, {rp + w, R});
                    builder.addEqual({L, L + 1}, {R, R + 1});
                    lp = L + 1;
                    rp = R + 1;
                }
                break;
        }
    }
    const auto leftCount = static_cast<std::int64_t>(leftLines.size());
    const auto rightCount = static_cast<std::int64_t>(rightLines.size());
    const std::int64_t w = std::min(leftCount - lp, rightCount - rp);
    builder.addEqual({lp, lp + w}, {rp, rp + w});
    builder.addEqual({lp + w, leftCount}, {rp + w, rightCount});
    builder.flushChange();
    return LineDiffResult(builder.take(), leftCount, rightCount, script.isApproximate);
}

std::vector<std::u16string_view> views(const std::vector<std::u16string>& lines) {
    return std::vector<std::u16string_view>(lines.begin(), lines.end());
}

}  // namespace

bool isBlank(std::u16string_view line) noexcept {
    for (std::size_t i = 0; i < line.size(); i = unicode::nextIndex(line, i)) {
        if (!unicode::isWhiteSpace(unicode::codePointAt(line, i))) return false;
    }
    return true;
}

namespace detail {

namespace {

// The length of a longest strictly increasing subsequence of `values`; with `chosen`, also the
// indices of one such subsequence, in order. Patience sorting: O(n log n), O(n) on sorted input.
std::size_t longestIncreasing(std::span<const std::uint32_t> values, std::vector<std::uint32_t>* chosen) {
    std::vector<std::uint32_t> tails;  // index of the smallest last value of an increasing run of each length
    std::vector<std::uint32_t> previous(chosen ? values.size() : 0);
    for (std::uint32_t i = 0; i < values.size(); ++i) {
        const std::uint32_t value = values[i];
        std::size_t length;
        if (tails.empty() || values[tails.back()] < value) {
            length = tails.size();
            tails.push_back(i);
        } else {
            length = static_cast<std::size_t>(
                std::partition_point(tails.begin(), tails.end(), [&](std::uint32_t t) { return values[t] < value; }) -
                tails.begin());
            tails[length] = i;
        }
        if (chosen) previous[i] = length > 0 ? tails[length - 1] : i;
    }
    if (chosen && !tails.empty()) {
        chosen->resize(tails.size());
        std::uint32_t i = tails.back();
        for (std::size_t k = tails.size(); k-- > 0;) {
            (*chosen)[k] = i;
            i = previous[i];
        }
    }
    return tails.size();
}

// The lines that occur exactly once on each side, as (position in a, position in b) in the order of
// a, from the lines' counts on both sides.
void uniquePairs(std::span<const std::int32_t> a, std::span<const std::int32_t> b, std::size_t idCount,
                 const std::vector<std::uint32_t>& countA, const std::vector<std::uint32_t>& countB,
                 std::vector<std::uint32_t>& positionsInA, std::vector<std::uint32_t>& positionsInB) {
    auto unique = [&](std::size_t id) { return countA[id] == 1 && countB[id] == 1; };
    // Read only where written: at the ids held once on each side.
    const auto inB = std::make_unique_for_overwrite<std::uint32_t[]>(idCount);
    for (std::uint32_t j = 0; j < b.size(); ++j) {
        const auto id = static_cast<std::size_t>(b[j]);
        if (unique(id)) inB[id] = j;
    }
    for (std::uint32_t i = 0; i < a.size(); ++i) {
        const auto id = static_cast<std::size_t>(a[i]);
        if (unique(id)) {
            positionsInA.push_back(i);
            positionsInB.push_back(inB[id]);
        }
    }
}

// Whether a plain search of a against b, with `setAside` more lines of one side only, certainly runs
// out of `workLimit`. Its first bisection alone runs until its paths meet, at step ⌈D/2⌉ or later for
// an edit distance D, and has then been charged more than D²/2. D is at least setAside + n + m - 2·(an
// upper bound of the longest common subsequence); the bound counts each line at most as often as the
// rarer side holds it, and the lines held once on each side no more than the longest run of them
// that keeps its order.
bool budgetCannotCover(std::span<const std::int32_t> a, std::span<const std::int32_t> b, std::int64_t setAside,
                       const std::vector<std::uint32_t>& countA, const std::vector<std::uint32_t>& countB,
                       std::size_t idCount, std::int64_t workLimit) {
    // The smallest distance whose first bisection is charged at least the whole limit.
    const auto threshold = static_cast<std::int64_t>(std::ceil(std::sqrt(2.0L * static_cast<long double>(workLimit))));
    const auto total = static_cast<std::int64_t>(a.size() + b.size()) + setAside;
    if (total < threshold) return false;
    std::int64_t sharedAtMost = 0, uniques = 0;
    for (std::size_t id = 0; id < idCount; ++id) {
        sharedAtMost += std::min(countA[id], countB[id]);
        uniques += countA[id] == 1 && countB[id] == 1;
    }
    // Hard when the longest ordered run of once-only pairs is at most this long.
    const std::int64_t allowed = (total - threshold) / 2 - (sharedAtMost - uniques);
    if (allowed < 0) return false;
    if (allowed >= uniques) return true;
    std::vector<std::uint32_t> positionsInA, positionsInB;
    positionsInA.reserve(static_cast<std::size_t>(uniques));
    positionsInB.reserve(static_cast<std::size_t>(uniques));
    uniquePairs(a, b, idCount, countA, countB, positionsInA, positionsInB);
    return static_cast<std::int64_t>(longestIncreasing(positionsInB, nullptr)) <= allowed;
}

// Pairs each line's k-th occurrence in a with its k-th occurrence in b, as many times as both sides
// hold it, as (position in a, position in b) in the order of a.
void rankPairs(std::span<const std::int32_t> a, std::span<const std::int32_t> b, std::size_t idCount,
               std::vector<std::uint32_t>& positionsInA, std::vector<std::uint32_t>& positionsInB) {
    std::vector<std::uint32_t> start(idCount + 1, 0);
    for (const std::int32_t id : b) ++start[static_cast<std::size_t>(id) + 1];
    for (std::size_t id = 0; id < idCount; ++id) start[id + 1] += start[id];
    std::vector<std::uint32_t> inB(b.size());  // b's positions grouped by line, each group in order
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    for (std::uint32_t j = 0; j < b.size(); ++j) inB[next[static_cast<std::size_t>(b[j])]++] = j;
    next.assign(start.begin(), start.end() - 1);
    // Each line's next unpaired occurrence in b, as a's occurrences of it come by.
    for (std::uint32_t i = 0; i < a.size(); ++i) {
        const auto id = static_cast<std::size_t>(a[i]);
        if (next[id] < start[id + 1]) {
            positionsInA.push_back(i);
            positionsInB.push_back(inB[next[id]++]);
        }
    }
}

// An edit script for inputs that the budget cannot cover: the pairs of equal lines that keep their
// order (a longest run of them, among each line's k-th occurrences on both sides) are matched as
// anchors, and the stretches between them are searched with bisections of bounded cost. Fast and
// usually much finer than one removal and one insertion per refused region, though not always shortest.
MyersDiff::Result boundedScript(std::span<const std::int32_t> a, std::span<const std::int32_t> b, std::size_t idCount,
                                std::int64_t workLimit) {
    std::vector<std::uint32_t> positionsInA, positionsInB, chosen;
    rankPairs(a, b, idCount, positionsInA, positionsInB);
    longestIncreasing(positionsInB, &chosen);
    const auto stepCap =
        std::max<std::int64_t>(256, static_cast<std::int64_t>(std::sqrt(static_cast<double>(a.size() + b.size()))));

    MyersDiff::Result result;
    result.isApproximate = true;
    std::int64_t work = workLimit;
    std::int64_t ai = 0, bi = 0;
    auto solveUpTo = [&](std::int64_t aEnd, std::int64_t bEnd) {
        if (ai == aEnd || bi == bEnd) {
            appendOp(result.ops, Op{OpKind::remove, {ai, aEnd}, {bi, bi}});
            appendOp(result.ops, Op{OpKind::insert, {aEnd, aEnd}, {bi, bEnd}});
            ai = aEnd;
            bi = bEnd;
            return;
        }
        const MyersDiff::Result part = MyersDiff::diffBounded(
            a.subspan(static_cast<std::size_t>(ai), static_cast<std::size_t>(aEnd - ai)),
            b.subspan(static_cast<std::size_t>(bi), static_cast<std::size_t>(bEnd - bi)), work, stepCap);
        for (const Op& op : part.ops) {
            appendOp(result.ops, Op{op.kind,
                                    {op.a.lowerBound + ai, op.a.upperBound + ai},
                                    {op.b.lowerBound + bi, op.b.upperBound + bi}});
        }
        ai = aEnd;
        bi = bEnd;
    };
    for (const std::uint32_t k : chosen) {
        const std::int64_t anchorA = positionsInA[k], anchorB = positionsInB[k];
        solveUpTo(anchorA, anchorB);
        appendOp(result.ops, Op{OpKind::equal, {anchorA, anchorA + 1}, {anchorB, anchorB + 1}});
        ai = anchorA + 1;
        bi = anchorB + 1;
    }
    solveUpTo(static_cast<std::int64_t>(a.size()), static_cast<std::int64_t>(b.size()));
    return result;
}

}  // namespace

// Middles of at least this many lines count and set aside each side's lines on a thread of its own.
constexpr std::size_t kSideBySideLines = 1u << 18;

MyersDiff::Result editScript(std::span<const std::int32_t> a, std::span<const std::int32_t> b, std::size_t idCount,
                             std::int64_t workLimit, std::size_t setAsideMinimum) {
    const std::size_t n = a.size(), m = b.size();
    std::size_t prefix = 0;
    while (prefix < n && prefix < m && a[prefix] == b[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (suffix < n - prefix && suffix < m - prefix && a[n - 1 - suffix] == b[m - 1 - suffix]) ++suffix;
    const std::size_t aEnd = n - suffix, bEnd = m - suffix;
    if ((aEnd - prefix) + (bEnd - prefix) < setAsideMinimum) return MyersDiff::diff(a, b, workLimit);

    auto dense = [idCount](std::int32_t id) { return id >= 0 && static_cast<std::size_t>(id) < idCount; };
    if (n >= 0xFFFFFFFE || m >= 0xFFFFFFFE || !std::all_of(a.begin() + prefix, a.begin() + aEnd, dense) ||
        !std::all_of(b.begin() + prefix, b.begin() + bEnd, dense)) {
        return MyersDiff::diff(a, b, workLimit);  // ids not as promised: no setting aside
    }
    // The two sides' passes are independent of each other: on large inputs they run side by side.
    const bool sideBySide = (aEnd - prefix) + (bEnd - prefix) >= kSideBySideLines;
    auto bothSides = [sideBySide](auto&& forA, auto&& forB) {
        if (!sideBySide) {
            forA();
            forB();
            return;
        }
        TaskGroup group;
        group.run(forA);
        forB();
        group.wait();
    };
    std::vector<std::uint32_t> countA(idCount, 0), countB(idCount, 0);
    bothSides(
        [&] {
            for (std::size_t i = prefix; i < aEnd; ++i) ++countA[static_cast<std::size_t>(a[i])];
        },
        [&] {
            for (std::size_t j = prefix; j < bEnd; ++j) ++countB[static_cast<std::size_t>(b[j])];
        });
    std::size_t keepA = 0, keepB = 0;
    bothSides(
        [&] {
            for (std::size_t i = prefix; i < aEnd; ++i) keepA += countB[static_cast<std::size_t>(a[i])] != 0;
        },
        [&] {
            for (std::size_t j = prefix; j < bEnd; ++j) keepB += countA[static_cast<std::size_t>(b[j])] != 0;
        });
    const bool allKept = keepA == aEnd - prefix && keepB == bEnd - prefix;

    std::vector<std::uint32_t> keptA, keptB;
    std::vector<std::int32_t> idsA, idsB;
    if (!allKept) {
        bothSides(
            [&] {
                keptA.reserve(keepA);
                idsA.reserve(keepA);
                for (std::size_t i = prefix; i < aEnd; ++i) {
                    if (countB[static_cast<std::size_t>(a[i])] != 0) {
                        keptA.push_back(static_cast<std::uint32_t>(i));
                        idsA.push_back(a[i]);
                    }
                }
            },
            [&] {
                keptB.reserve(keepB);
                idsB.reserve(keepB);
                for (std::size_t j = prefix; j < bEnd; ++j) {
                    if (countA[static_cast<std::size_t>(b[j])] != 0) {
                        keptB.push_back(static_cast<std::uint32_t>(j));
                        idsB.push_back(b[j]);
                    }
                }
            });
    }
    // The kept middles: the lines of one side only are set aside and do not change the counts of the others.
    const std::span<const std::int32_t> middleA =
        allKept ? a.subspan(prefix, aEnd - prefix) : std::span<const std::int32_t>(idsA);
    const std::span<const std::int32_t> middleB =
        allKept ? b.subspan(prefix, bEnd - prefix) : std::span<const std::int32_t>(idsB);
    const auto setAside = static_cast<std::int64_t>((aEnd - prefix - keepA) + (bEnd - prefix - keepB));
    const bool hard = budgetCannotCover(middleA, middleB, setAside, countA, countB, idCount, workLimit);
    if (!hard && allKept) return MyersDiff::diff(a, b, workLimit);
    MyersDiff::Result inner;
    if (!hard) {
        inner = MyersDiff::diff(middleA, middleB, workLimit);
    } else {
        // The plain search of every line cannot finish, but that of the kept lines may, and quickly:
        // it gets a short try before the bounded search.
        const bool keptAreHard = budgetCannotCover(middleA, middleB, 0, countA, countB, idCount, workLimit);
        countA = {};
        countB = {};
        const auto tryLimit =
            std::min<std::int64_t>(workLimit, 65536 + 16 * static_cast<std::int64_t>(middleA.size() + middleB.size()));
        if (!keptAreHard) inner = MyersDiff::diff(middleA, middleB, tryLimit);
        if (keptAreHard || inner.isApproximate) inner = boundedScript(middleA, middleB, idCount, workLimit);
    }

    MyersDiff::Result result;
    result.isApproximate = inner.isApproximate;
    auto& ops = result.ops;
    const auto p = static_cast<std::int64_t>(prefix);
    appendOp(ops, Op{OpKind::equal, {0, p}, {0, p}});
    std::int64_t ai = p, bi = p;
    auto fullA = [&](std::int64_t k) {
        return allKept ? p + k : static_cast<std::int64_t>(keptA[static_cast<std::size_t>(k)]);
    };
    auto fullB = [&](std::int64_t k) {
        return allKept ? p + k : static_cast<std::int64_t>(keptB[static_cast<std::size_t>(k)]);
    };
    // Only the matched pairs carry over; everything between them is removed and inserted.
    auto gapTo = [&](std::int64_t fa, std::int64_t fb) {
        appendOp(ops, Op{OpKind::remove, {ai, fa}, {bi, bi}});
        appendOp(ops, Op{OpKind::insert, {fa, fa}, {bi, fb}});
        ai = fa;
        bi = fb;
    };
    for (const Op& op : inner.ops) {
        if (op.kind != OpKind::equal) continue;
        for (std::int64_t k = 0; k < op.a.count();) {
            const std::int64_t fa = fullA(op.a.lowerBound + k), fb = fullB(op.b.lowerBound + k);
            // Matched pairs with nothing set aside between them make one equal run.
            std::int64_t run = 1;
            while (k + run < op.a.count() && fullA(op.a.lowerBound + k + run) == fa + run &&
                   fullB(op.b.lowerBound + k + run) == fb + run)
                ++run;
            gapTo(fa, fb);
            appendOp(ops, Op{OpKind::equal, {fa, fa + run}, {fb, fb + run}});
            ai = fa + run;
            bi = fb + run;
            k += run;
        }
    }
    gapTo(static_cast<std::int64_t>(aEnd), static_cast<std::int64_t>(bEnd));
    appendOp(ops, Op{OpKind::equal, {ai, static_cast<std::int64_t>(n)}, {bi, static_cast<std::int64_t>(m)}});
    return result;
}

std::vector<DiffBlock> blocks(const std::vector<MyersDiff::Op>& ops) {
    std::vector<DiffBlock> result;
    std::optional<std::pair<IndexRange, IndexRange>> pending;
    auto flush = [&] {
        if (!pending) return;
        const auto [left, right] = *pending;
        pending.reset();
        appendBlock(result, changeBlock(left, right));
    };
    for (const Op& op : ops) {
        if (op.kind == OpKind::equal) {
            flush();
            appendBlock(result, DiffBlock{DiffBlockKind::equal, op.a, op.b});
        } else if (!pending) {
            pending = {op.a, op.b};
        } else {
            pending->first.upperBound = op.a.upperBound;
            pending->second.upperBound = op.b.upperBound;
        }
    }
    flush();
    return result;
}

}  // namespace detail

LineDiffResult diff(std::span<const std::u16string_view> leftLines, std::span<const std::u16string_view> rightLines,
                    const DiffOptions& options, std::int64_t workLimit) {
    IgnoreRules rules(options.ignoredPatterns);
    if (options.ignoreBlankLines || options.ignoreComments) {
        return diffIgnoringBlankLines(leftLines, rightLines, options, rules, workLimit);
    }
    LineInterner interner(LineInterner::Equality::canonical, leftLines.size() + rightLines.size());
    std::vector<std::int32_t> leftIds = internLines(leftLines, nullptr, options, rules, interner);
    checkCancellation();
    std::vector<std::int32_t> rightIds;
    if (options.isExact()) {
        rightIds = interner.internFollowing(rightLines, leftLines, leftIds);
    } else {
        rightIds = interner.internKeysFollowing(
            rightLines.size(),
            [&](std::size_t j, std::u16string& buffer) {
                if (!rules.isEmpty() || j % 65536 == 65535) checkCancellation();
                return LineNormalizer::key(rightLines[j], options, rules, buffer);
            },
            leftIds);
    }
    checkCancellation();
    return diffIds(leftIds, rightIds, interner.size(), workLimit);
}

LineDiffResult diffIds(std::span<const std::int32_t> leftIds, std::span<const std::int32_t> rightIds,
                       std::size_t idCount, std::int64_t workLimit) {
    MyersDiff::Result script = detail::editScript(leftIds, rightIds, idCount, workLimit);
    return LineDiffResult(detail::blocks(script.ops), static_cast<std::int64_t>(leftIds.size()),
                          static_cast<std::int64_t>(rightIds.size()), script.isApproximate);
}

LineDiffResult diff(const std::vector<std::u16string>& leftLines, const std::vector<std::u16string>& rightLines,
                    const DiffOptions& options, std::int64_t workLimit) {
    const auto left = views(leftLines), right = views(rightLines);
    return diff(std::span<const std::u16string_view>(left), std::span<const std::u16string_view>(right), options,
                workLimit);
}

LineDiffResult diff(std::u16string_view left, std::u16string_view right, const DiffOptions& options,
                    std::int64_t workLimit) {
    const TextLines::Slices leftLines = TextLines::split(left);
    const TextLines::Slices rightLines = TextLines::split(right);
    return diff(std::span<const std::u16string_view>(leftLines.lines),
                std::span<const std::u16string_view>(rightLines.lines), options, workLimit);
}

LineDiffResult diff(std::span<const std::u16string_view> leftLines, std::span<const std::u16string_view> rightLines,
                    const DiffOptions& options, const std::vector<SyncPoint>& syncPoints, std::int64_t workLimit) {
    const auto leftCount = static_cast<std::int64_t>(leftLines.size());
    const auto rightCount = static_cast<std::int64_t>(rightLines.size());
    const std::vector<SyncPoint> points = SyncPoint::usable(syncPoints, leftCount, rightCount);
    if (points.empty()) return diff(leftLines, rightLines, options, workLimit);

    const IgnoreRules rules(options.ignoredPatterns);
    std::vector<DiffBlock> result;
    bool approximate = false;
    auto add = [&result](const DiffBlock& block) { appendBlock(result, block); };
    auto segment = [&](std::int64_t l0, std::int64_t l1, std::int64_t r0, std::int64_t r1) {
        if (l0 == l1 && r0 == r1) return;
        LineDiffResult part = diff(leftLines.subspan(static_cast<std::size_t>(l0), static_cast<std::size_t>(l1 - l0)),
                                   rightLines.subspan(static_cast<std::size_t>(r0), static_cast<std::size_t>(r1 - r0)),
                                   options, workLimit);
        approximate = approximate || part.isApproximate();
        for (DiffBlock block : part.blocks()) {
            block.left = {block.left.lowerBound + l0, block.left.upperBound + l0};
            block.right = {block.right.lowerBound + r0, block.right.upperBound + r0};
            add(block);
        }
    };
    std::int64_t l = 0, r = 0;
    for (const SyncPoint& point : points) {
        segment(l, point.left, r, point.right);
        const std::u16string leftKey =
            LineNormalizer::key(leftLines[static_cast<std::size_t>(point.left)], options, rules);
        const std::u16string rightKey =
            LineNormalizer::key(rightLines[static_cast<std::size_t>(point.right)], options, rules);
        const bool same = unicode::canonicallyEqual(std::u16string_view(leftKey), std::u16string_view(rightKey));
        add(DiffBlock{same ? DiffBlockKind::equal : DiffBlockKind::changed,
                      {point.left, point.left + 1},
                      {point.right, point.right + 1}});
        l = point.left + 1;
        r = point.right + 1;
    }
    segment(l, leftCount, r, rightCount);
    return LineDiffResult(std::move(result), leftCount, rightCount, approximate);
}

}  // namespace LineDiffer

}  // namespace brindleaf
