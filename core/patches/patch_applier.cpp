#include "core/patches/patch_applier.h"

#include <algorithm>

namespace brindleaf::PatchApplier {

namespace {

// Header numbers may be anything a patch says; positions saturate instead of overflowing, which
// puts absurd numbers beyond the end of the text.
std::int64_t add(std::int64_t a, std::int64_t b) {
    std::int64_t sum;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? INT64_MAX : INT64_MIN;
}

std::int64_t subtract(std::int64_t a, std::int64_t b) {
    std::int64_t difference;
    if (!__builtin_sub_overflow(a, b, &difference)) return difference;
    return b < 0 ? INT64_MAX : INT64_MIN;
}

// The text being patched: the lines already settled (everything before the lower bound) followed
// by the untouched rest of the input. Hunks never move backwards, so every search and replacement
// happens at or after the lower bound, and the work stays linear in the size of the text.
class WorkingText {
public:
    explicit WorkingText(std::vector<std::u16string_view> input) : m_input(std::move(input)) {
        m_done.reserve(m_input.size());
    }

    std::int64_t lineCount() const { return std::int64_t(m_done.size() + (m_input.size() - m_next)); }
    std::int64_t lowerBound() const { return std::int64_t(m_done.size()); }

    // A line at or after the lower bound.
    std::u16string_view line(std::int64_t index) const { return m_input[m_next + std::size_t(index - lowerBound())]; }

    bool matches(const std::vector<std::u16string_view>& lines, std::int64_t position) const {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (line(position + std::int64_t(i)) != lines[i]) return false;
        return true;
    }

    void replace(std::int64_t position, std::size_t removed, const std::vector<std::u16string_view>& added) {
        std::size_t keep = std::size_t(position - lowerBound());
        m_done.insert(m_done.end(), m_input.begin() + std::ptrdiff_t(m_next),
                      m_input.begin() + std::ptrdiff_t(m_next + keep));
        m_next += keep + removed;
        m_done.insert(m_done.end(), added.begin(), added.end());
    }

    std::u16string joined(bool endsWithNewline) const {
        std::size_t size = 0;
        for (auto line : m_done) size += line.size() + 1;
        for (std::size_t i = m_next; i < m_input.size(); ++i) size += m_input[i].size() + 1;
        std::u16string text;
        text.reserve(size);
        bool first = true;
        auto append = [&](std::u16string_view line) {
            if (!first) text += u'\n';
            text += line;
            first = false;
        };
        for (auto line : m_done) append(line);
        for (std::size_t i = m_next; i < m_input.size(); ++i) append(m_input[i]);
        if (!first && endsWithNewline) text += u'\n';
        return text;
    }

private:
    std::vector<std::u16string_view> m_input;
    std::size_t m_next = 0;
    std::vector<std::u16string_view> m_done;
};

// Positions at growing distance from `start`, the earlier one first at equal distance.
std::optional<std::int64_t> find(const std::vector<std::u16string_view>& oldLines, const WorkingText& text,
                                 std::int64_t start, std::int64_t lowerBound, std::int64_t last) {
    std::int64_t reach = std::max(start - lowerBound, last - start);
    for (std::int64_t distance = 0; distance <= reach; ++distance) {
        if (start - distance >= lowerBound && text.matches(oldLines, start - distance)) return start - distance;
        if (distance > 0 && start + distance <= last && text.matches(oldLines, start + distance))
            return start + distance;
    }
    return std::nullopt;
}

enum class Anchor { none, start, end };

Anchor anchorOf(const Hunk& hunk) {
    const auto isContext = [](const Hunk::Line& line) { return line.kind == Hunk::Line::Kind::context; };
    const std::size_t leading =
        std::size_t(std::find_if_not(hunk.lines.begin(), hunk.lines.end(), isContext) - hunk.lines.begin());
    if (leading == hunk.lines.size()) return Anchor::none;
    const std::size_t trailing =
        std::size_t(std::find_if_not(hunk.lines.rbegin(), hunk.lines.rend(), isContext) - hunk.lines.rbegin());
    if (trailing < leading) return Anchor::end;
    if (leading < trailing && hunk.oldStart <= 1) return Anchor::start;
    return Anchor::none;
}

}  // namespace

std::int64_t Result::failedCount() const {
    return std::count_if(outcomes.begin(), outcomes.end(), [](const HunkOutcome& o) { return !o.applied; });
}

bool Result::usedOffsets() const {
    return std::any_of(outcomes.begin(), outcomes.end(),
                       [](const HunkOutcome& o) { return o.applied && o.offset != 0; });
}

Result apply(const FilePatch& patch, std::u16string_view text) {
    std::vector<std::u16string_view> input;
    std::size_t start = 0;
    while (true) {
        std::size_t feed = text.find(u'\n', start);
        if (feed == std::u16string_view::npos) {
            input.push_back(text.substr(start));
            break;
        }
        input.push_back(text.substr(start, feed - start));
        start = feed + 1;
    }
    bool endsWithNewline = false;
    if (input.back().empty()) {
        input.pop_back();
        endsWithNewline = true;
    }

    WorkingText working(std::move(input));
    Result result;
    std::int64_t drift = 0;
    for (std::size_t index = 0; index < patch.hunks.size(); ++index) {
        const Hunk& hunk = patch.hunks[index];
        std::vector<std::u16string_view> oldLines, newLines;
        for (const Hunk::Line& line : hunk.lines) {
            if (line.kind != Hunk::Line::Kind::added) oldLines.push_back(line.text);
            if (line.kind != Hunk::Line::Kind::removed) newLines.push_back(line.text);
        }
        const std::int64_t oldCount = std::int64_t(oldLines.size());
        const std::int64_t lineCount = working.lineCount();
        const std::int64_t lowerBound = working.lowerBound();
        const std::int64_t last = lineCount - oldCount;
        HunkOutcome outcome{std::int64_t(index), false, 0};
        if (last < lowerBound) {
            result.outcomes.push_back(outcome);
            continue;
        }
        std::int64_t expected =
            hunk.oldCount == 0 ? hunk.oldStart : std::max<std::int64_t>(subtract(hunk.oldStart, 1), 0);
        expected = add(expected, drift);
        std::int64_t candidate = std::clamp(expected, lowerBound, last);
        std::optional<std::int64_t> position;
        // As GNU patch reads context: a hunk with less trailing than leading context ends at the
        // end of the file, and one at the start with less leading context begins at its start.
        // So lines added at the end are found there, not anywhere else, once they stand there.
        const Anchor anchor = anchorOf(hunk);
        if (anchor == Anchor::end) {
            if (working.matches(oldLines, last)) position = last;
        } else if (anchor == Anchor::start) {
            if (lowerBound == 0 && working.matches(oldLines, 0)) position = 0;
        } else {
            position = oldCount == 0 ? std::optional<std::int64_t>(candidate)
                                     : find(oldLines, working, candidate, lowerBound, last);
        }
        if (!position) {
            result.outcomes.push_back(outcome);
            continue;
        }
        if (*position + oldCount == lineCount) endsWithNewline = !hunk.newMissingNewline;
        working.replace(*position, oldLines.size(), newLines);
        outcome.applied = true;
        outcome.offset = subtract(*position, expected);
        drift = add(drift, add(outcome.offset, std::int64_t(newLines.size()) - oldCount));
        result.outcomes.push_back(outcome);
    }
    result.text = working.joined(endsWithNewline);
    return result;
}

}  // namespace brindleaf::PatchApplier
