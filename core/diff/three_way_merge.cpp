/*
 * Merges by pairing the base's lines with each side separately and then walking the three line
 * lists together. The constructor cuts them into chunks in text order, so that joining what
 * appendLines() emits for them gives the merged text. Stretches where both pairings run in step
 * are unchanged; between them the slices are compared to tell which side changed, and differing
 * insertions at one place are diffed against each other. Lines stay views into one shared buffer,
 * with labelled marker lines held separately until text() or lines() copies the result.
 */
#include "core/diff/three_way_merge.h"

#include <algorithm>

#include "core/base/cancellation.h"
#include "core/base/unicode.h"
#include "core/diff/line_differ.h"
#include "core/diff/line_interner.h"

namespace brindleaf {

namespace {

constexpr std::size_t kUnmatched = static_cast<std::size_t>(-1);

using Lines = std::vector<std::u16string_view>;

// For each base line, the index of the side's line paired with it, or kUnmatched.
std::vector<std::size_t> matches(const Lines& from, const Lines& to) {
    // Both lists share one interner, so equal ids mean equal code units across them and the differ
    // can compare integers instead of text.
    LineInterner interner(LineInterner::Equality::codeUnits, from.size() + to.size());
    const std::vector<std::int32_t> fromIds = interner.internAll(from);
    const std::vector<std::int32_t> toIds = interner.internFollowing(to, from, fromIds);
    checkCancellation();
    const LineDiffResult result = LineDiffer::diffIds(fromIds, toIds, interner.size(), LineDiffer::defaultWorkLimit);
    std::vector<std::size_t> paired(from.size(), kUnmatched);
    // An equal block has the same count on both sides, so offset j pairs line with line. Blocks
    // run in ascending order, hence the stored indices rise with the base line, which the
    // constructor's walk relies on.
    for (const DiffBlock& block : result.blocks()) {
        if (block.kind != DiffBlockKind::equal) continue;
        for (std::int64_t j = 0; j < block.left.count(); ++j)
            paired[static_cast<std::size_t>(block.left.lowerBound + j)] =
                static_cast<std::size_t>(block.right.lowerBound + j);
    }
    return paired;
}

// The length test has to come first: std::equal with three iterators reads as many lines from b as
// a's slice has.
bool sameSlices(const Lines& a, std::size_t a0, std::size_t a1, const Lines& b, std::size_t b0, std::size_t b1) {
    return a1 - a0 == b1 - b0 &&
           std::equal(a.begin() + static_cast<std::ptrdiff_t>(a0), a.begin() + static_cast<std::ptrdiff_t>(a1),
                      b.begin() + static_cast<std::ptrdiff_t>(b0));
}

// The string sits behind a shared pointer so that its address survives copies and moves of the
// merge. A plain string member could hold a short text inside itself, and a move would leave the
// line views pointing at the old object.
std::shared_ptr<const std::u16string> joined(std::u16string_view base, std::u16string_view left,
                                             std::u16string_view right) {
    auto buffer = std::make_shared<std::u16string>();
    buffer->reserve(base.size() + left.size() + right.size());
    buffer->append(base).append(left).append(right);
    return buffer;
}

std::u16string markerLine(std::u16string_view marker, const std::string& label) {
    std::u16string line(marker);
    line += u' ';
    for (char32_t c : unicode::toUtf32(std::string_view(label))) {
        // U+2028 and U+2029 break lines but are not control characters in Unicode, so they are
        // tested by value. A replaced character gives one space, so "b\r\nz" becomes "b  z".
        if (unicode::isControl(c) || c == 0x2028 || c == 0x2029) c = U' ';
        line += unicode::utf16FromUtf32(std::u32string_view(&c, 1));
    }
    return line;
}

}  // namespace

ThreeWayMerge::ThreeWayMerge(std::u16string_view base, std::u16string_view left, std::u16string_view right)
    : m_buffer(joined(base, left, right)) {
    const std::u16string_view all(*m_buffer);
    m_base = TextLines::split(all.substr(0, base.size()));
    m_left = TextLines::split(all.substr(base.size(), left.size()));
    m_right = TextLines::split(all.substr(base.size() + left.size()));
    const auto& B = m_base.lines;
    const auto& L = m_left.lines;
    const auto& R = m_right.lines;
    const std::vector<std::size_t> LM = matches(B, L);
    const std::vector<std::size_t> RM = matches(B, R);
    // b, l and r are the first lines not yet covered by a chunk. Each round moves at least one of
    // them: a base line paired on both sides but out of step has extra lines before it on at least
    // one side.
    std::size_t b = 0, l = 0, r = 0;
    while (b < B.size() || l < L.size() || r < R.size()) {
        checkCancellation();
        std::size_t k = 0;
        while (b + k < B.size() && LM[b + k] == l + k && RM[b + k] == r + k) ++k;
        if (k > 0) {
            m_chunks.push_back(MergeChunk{MergeChunk::Kind::unchanged,
                                          {static_cast<std::int64_t>(b), static_cast<std::int64_t>(b + k)},
                                          {static_cast<std::int64_t>(l), static_cast<std::int64_t>(l + k)},
                                          {static_cast<std::int64_t>(r), static_cast<std::int64_t>(r + k)}});
            b += k;
            l += k;
            r += k;
            continue;
        }
        std::size_t e = b;
        while (e < B.size() && (LM[e] == kUnmatched || RM[e] == kUnmatched)) ++e;
        const std::size_t leftEnd = e < B.size() ? LM[e] : L.size();
        const std::size_t rightEnd = e < B.size() ? RM[e] : R.size();
        // The slices' text decides here, not the pairing: lines left unpaired may still read the
        // same as the base.
        const bool leftSame = sameSlices(L, l, leftEnd, B, b, e);
        const bool rightSame = sameSlices(R, r, rightEnd, B, b, e);
        MergeChunk::Kind kind;
        if (leftSame && rightSame)
            kind = MergeChunk::Kind::unchanged;
        else if (leftSame)
            kind = MergeChunk::Kind::rightChanged;
        else if (rightSame)
            kind = MergeChunk::Kind::leftChanged;
        else if (sameSlices(L, l, leftEnd, R, r, rightEnd))
            kind = MergeChunk::Kind::bothChangedSame;
        else
            kind = MergeChunk::Kind::conflict;
        // b == e means the base has no lines here. Both sides do have some, as an empty slice
        // would equal the empty base slice and count as unchanged.
        if (kind == MergeChunk::Kind::conflict && b == e) {
            // Both sides inserted at the same place, as everywhere without a base: the lines they
            // inserted alike are the same change, and only where they differ is a conflict.
            appendInsertionConflicts(b, l, leftEnd, r, rightEnd);
        } else {
            m_chunks.push_back(MergeChunk{kind,
                                          {static_cast<std::int64_t>(b), static_cast<std::int64_t>(e)},
                                          {static_cast<std::int64_t>(l), static_cast<std::int64_t>(leftEnd)},
                                          {static_cast<std::int64_t>(r), static_cast<std::int64_t>(rightEnd)}});
        }
        b = e;
        l = leftEnd;
        r = rightEnd;
    }
}

void ThreeWayMerge::appendInsertionConflicts(std::size_t at, std::size_t l0, std::size_t l1, std::size_t r0,
                                             std::size_t r1) {
    const Lines left(m_left.lines.begin() + static_cast<std::ptrdiff_t>(l0),
                     m_left.lines.begin() + static_cast<std::ptrdiff_t>(l1));
    const Lines right(m_right.lines.begin() + static_cast<std::ptrdiff_t>(r0),
                      m_right.lines.begin() + static_cast<std::ptrdiff_t>(r1));
    LineInterner interner(LineInterner::Equality::codeUnits, left.size() + right.size());
    const std::vector<std::int32_t> leftIds = interner.internAll(left);
    const std::vector<std::int32_t> rightIds = interner.internFollowing(right, left, leftIds);
    checkCancellation();
    const LineDiffResult result = LineDiffer::diffIds(leftIds, rightIds, interner.size(), LineDiffer::defaultWorkLimit);
    const IndexRange base{static_cast<std::int64_t>(at), static_cast<std::int64_t>(at)};
    // Block positions count from the start of the copied slices, so l0 and r0 turn them back into
    // line numbers of the whole sides.
    const auto lOffset = static_cast<std::int64_t>(l0);
    const auto rOffset = static_cast<std::int64_t>(r0);
    for (const DiffBlock& block : result.blocks()) {
        const MergeChunk::Kind kind =
            block.kind == DiffBlockKind::equal ? MergeChunk::Kind::bothChangedSame : MergeChunk::Kind::conflict;
        const IndexRange leftRange{block.left.lowerBound + lOffset, block.left.upperBound + lOffset};
        const IndexRange rightRange{block.right.lowerBound + rOffset, block.right.upperBound + rOffset};
        // A conflict next to another (the differ may report a change as a deletion and an insertion) is one.
        if (kind == MergeChunk::Kind::conflict && !m_chunks.empty() && m_chunks.back().isConflict() &&
            m_chunks.back().left.upperBound == leftRange.lowerBound &&
            m_chunks.back().right.upperBound == rightRange.lowerBound && m_chunks.back().base == base) {
            // A deletion of left [1, 2) at right 1 followed by an insertion of right [1, 2) at
            // left 2 becomes one conflict of [1, 2) against [1, 2), so both versions share a
            // marker block.
            m_chunks.back().left.upperBound = leftRange.upperBound;
            m_chunks.back().right.upperBound = rightRange.upperBound;
            continue;
        }
        m_chunks.push_back(MergeChunk{kind, base, leftRange, rightRange});
    }
}

// The indices rise and count chunks of every kind, not just conflicts; they are the keys that
// text() looks up.
std::vector<std::size_t> ThreeWayMerge::conflictIndices() const {
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < m_chunks.size(); ++i)
        if (m_chunks[i].isConflict()) indices.push_back(i);
    return indices;
}

std::size_t ThreeWayMerge::conflictCount() const {
    return static_cast<std::size_t>(
        std::count_if(m_chunks.begin(), m_chunks.end(), [](const MergeChunk& c) { return c.isConflict(); }));
}

void ThreeWayMerge::appendLines(const MergeChunk& chunk, std::optional<ConflictResolution> resolution,
                                const ConflictLabels& labels, std::vector<std::u16string_view>& out,
                                std::deque<std::u16string>& markers) const {
    // Clamping hi from lo rather than from 0 turns a reversed range into an empty one: {5, 3} in
    // four lines gives lo = 4 and hi = 4.
    auto add = [&out](const TextLines::Slices& text, IndexRange range) {
        const auto count = static_cast<std::int64_t>(text.lines.size());
        const std::int64_t lo = std::clamp<std::int64_t>(range.lowerBound, 0, count);
        const std::int64_t hi = std::clamp<std::int64_t>(range.upperBound, lo, count);
        out.insert(out.end(), text.lines.begin() + lo, text.lines.begin() + hi);
    };
    // `out` keeps a view of the stored string, so the container must not move its elements as it
    // grows. A deque's emplace_back leaves them in place, whereas a growing vector would move
    // short strings and break earlier views.
    auto marker = [&](std::u16string line) { out.push_back(markers.emplace_back(std::move(line))); };
    switch (chunk.kind) {
        case MergeChunk::Kind::unchanged: add(m_base, chunk.base); return;
        case MergeChunk::Kind::leftChanged:
        case MergeChunk::Kind::bothChangedSame: add(m_left, chunk.left); return;
        case MergeChunk::Kind::rightChanged: add(m_right, chunk.right); return;
        case MergeChunk::Kind::conflict: break;
    }
    // The other kinds have returned by now, so a resolution given for a chunk without a conflict
    // has no effect.
    if (resolution) {
        switch (*resolution) {
            case ConflictResolution::left: add(m_left, chunk.left); break;
            case ConflictResolution::right: add(m_right, chunk.right); break;
            case ConflictResolution::leftThenRight:
                add(m_left, chunk.left);
                add(m_right, chunk.right);
                break;
            case ConflictResolution::rightThenLeft:
                add(m_right, chunk.right);
                add(m_left, chunk.left);
                break;
            case ConflictResolution::base: add(m_base, chunk.base); break;
        }
        return;
    }
    marker(markerLine(u"<<<<<<<", labels.left));
    add(m_left, chunk.left);
    marker(markerLine(u"|||||||", labels.base));
    add(m_base, chunk.base);
    out.push_back(u"=======");
    add(m_right, chunk.right);
    marker(markerLine(u">>>>>>>", labels.right));
}

std::vector<std::u16string> ThreeWayMerge::lines(const MergeChunk& chunk, std::optional<ConflictResolution> resolution,
                                                 const ConflictLabels& labels) const {
    std::vector<std::u16string_view> views;
    std::deque<std::u16string> markers;
    appendLines(chunk, resolution, labels, views, markers);
    // Copied into owning strings because the marker views end with `markers` when this returns.
    return std::vector<std::u16string>(views.begin(), views.end());
}

std::u16string ThreeWayMerge::text(const std::map<std::size_t, ConflictResolution>& resolutions,
                                   const ConflictLabels& labels) const {
    std::vector<std::u16string_view> all;
    std::deque<std::u16string> markers;
    for (std::size_t i = 0; i < m_chunks.size(); ++i) {
        auto it = resolutions.find(i);
        appendLines(m_chunks[i], it == resolutions.end() ? std::nullopt : std::optional(it->second), labels, all,
                    markers);
    }
    // The final newline is merged like a line: the side that changed it wins. If left agrees with
    // the base, right's value holds, changed or not; if both changed it they agree, as there are
    // just two values. Base "a\n" with left "a" and right "a\n" ends without one.
    const bool endsWithNewline =
        m_left.endsWithNewline != m_base.endsWithNewline ? m_left.endsWithNewline : m_right.endsWithNewline;
    return TextLines::join(all, endsWithNewline);
}

}  // namespace brindleaf
