#include "core/diff/line_differ.h"

#include <algorithm>
#include <optional>

#include "core/base/cancellation.h"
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

class BlockBuilder {
public:
    void addEqual(IndexRange left, IndexRange right) {
        if (left.isEmpty() && right.isEmpty()) return;
        flushChange();
        if (left.count() == right.count() && !m_blocks.empty()) {
            DiffBlock& last = m_blocks.back();
            if (last.kind == DiffBlockKind::equal && last.left.count() == last.right.count()) {
                last.left.upperBound = left.upperBound;
                last.right.upperBound = right.upperBound;
                return;
            }
        }
        m_blocks.push_back(DiffBlock{DiffBlockKind::equal, left, right});
    }

    void flushChange() {
        if (!m_pending) return;
        const auto [left, right] = *m_pending;
        const DiffBlockKind kind = left.isEmpty()    ? DiffBlockKind::inserted
                                   : !right.isEmpty() ? DiffBlockKind::changed
                                                      : DiffBlockKind::deleted;
        m_blocks.push_back(DiffBlock{kind, left, right});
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
            if (!pending) pending = {IndexRange{lp, end}, IndexRange{rp, rp}};
            else pending->first.upperBound = end;
            lp = end;
            break;
        }
        case OpKind::insert: {
            const auto end = static_cast<std::int64_t>(keptRight[static_cast<std::size_t>(op.b.upperBound - 1)]) + 1;
            if (!pending) pending = {IndexRange{lp, lp}, IndexRange{rp, end}};
            else pending->second.upperBound = end;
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
    if (!std::all_of(a.begin() + prefix, a.begin() + aEnd, dense) ||
        !std::all_of(b.begin() + prefix, b.begin() + bEnd, dense)) {
        return MyersDiff::diff(a, b, workLimit);  // ids not as promised: no setting aside
    }
    std::vector<std::uint8_t> seen(idCount, 0);  // bit 1: in a's middle, bit 2: in b's middle
    for (std::size_t i = prefix; i < aEnd; ++i) seen[static_cast<std::size_t>(a[i])] |= 1;
    for (std::size_t j = prefix; j < bEnd; ++j) seen[static_cast<std::size_t>(b[j])] |= 2;
    std::size_t keepA = 0, keepB = 0;
    for (std::size_t i = prefix; i < aEnd; ++i) keepA += seen[static_cast<std::size_t>(a[i])] == 3;
    for (std::size_t j = prefix; j < bEnd; ++j) keepB += seen[static_cast<std::size_t>(b[j])] == 3;
    if (keepA == aEnd - prefix && keepB == bEnd - prefix) return MyersDiff::diff(a, b, workLimit);
    std::vector<std::size_t> keptA, keptB;
    std::vector<std::int32_t> idsA, idsB;
    keptA.reserve(keepA);
    idsA.reserve(keepA);
    keptB.reserve(keepB);
    idsB.reserve(keepB);
    for (std::size_t i = prefix; i < aEnd; ++i) {
        if (seen[static_cast<std::size_t>(a[i])] == 3) {
            keptA.push_back(i);
            idsA.push_back(a[i]);
        }
    }
    for (std::size_t j = prefix; j < bEnd; ++j) {
        if (seen[static_cast<std::size_t>(b[j])] == 3) {
            keptB.push_back(j);
            idsB.push_back(b[j]);
        }
    }

    MyersDiff::Result inner = MyersDiff::diff(idsA, idsB, workLimit);
    MyersDiff::Result result;
    result.isApproximate = inner.isApproximate;
    auto& ops = result.ops;
    const auto p = static_cast<std::int64_t>(prefix);
    appendOp(ops, Op{OpKind::equal, {0, p}, {0, p}});
    std::int64_t ai = p, bi = p;
    // Only the matched pairs carry over; everything between them is removed and inserted.
    auto gapTo = [&](std::int64_t fa, std::int64_t fb) {
        appendOp(ops, Op{OpKind::remove, {ai, fa}, {bi, bi}});
        appendOp(ops, Op{OpKind::insert, {fa, fa}, {bi, fb}});
        ai = fa;
        bi = fb;
    };
    for (const Op& op : inner.ops) {
        if (op.kind != OpKind::equal) continue;
        for (std::int64_t k = 0; k < op.a.count(); ++k) {
            const auto fa = static_cast<std::int64_t>(keptA[static_cast<std::size_t>(op.a.lowerBound + k)]);
            const auto fb = static_cast<std::int64_t>(keptB[static_cast<std::size_t>(op.b.lowerBound + k)]);
            gapTo(fa, fb);
            appendOp(ops, Op{OpKind::equal, {fa, fa + 1}, {fb, fb + 1}});
            ai = fa + 1;
            bi = fb + 1;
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
        if (left.isEmpty() && right.isEmpty()) return;
        const DiffBlockKind kind = left.isEmpty()    ? DiffBlockKind::inserted
                                   : right.isEmpty() ? DiffBlockKind::deleted
                                                     : DiffBlockKind::changed;
        result.push_back(DiffBlock{kind, left, right});
    };
    for (const Op& op : ops) {
        if (op.kind == OpKind::equal) {
            flush();
            if (!result.empty() && result.back().kind == DiffBlockKind::equal &&
                result.back().left.upperBound == op.a.lowerBound && result.back().right.upperBound == op.b.lowerBound) {
                result.back().left.upperBound = op.a.upperBound;
                result.back().right.upperBound = op.b.upperBound;
            } else {
                result.push_back(DiffBlock{DiffBlockKind::equal, op.a, op.b});
            }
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
    auto add = [&result](const DiffBlock& block) {
        if (block.left.isEmpty() && block.right.isEmpty()) return;
        if (block.kind == DiffBlockKind::equal && block.left.count() == block.right.count() && !result.empty()) {
            DiffBlock& last = result.back();
            if (last.kind == DiffBlockKind::equal && last.left.count() == last.right.count() &&
                last.left.upperBound == block.left.lowerBound && last.right.upperBound == block.right.lowerBound) {
                last.left.upperBound = block.left.upperBound;
                last.right.upperBound = block.right.upperBound;
                return;
            }
        }
        result.push_back(block);
    };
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
