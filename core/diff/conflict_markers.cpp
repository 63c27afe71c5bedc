/*
 * Finds conflict blocks by walking a UTF-16 text line by line through a small state machine, and
 * builds resolved texts from the sections it recorded. Regions hold offsets, not text, so they fit
 * only the text they were scanned from. One block can be resolved on its own, or all of them in a
 * single pass over a fresh scan. The search for leftover marker lines is a separate scan without
 * state, and its rule for what may follow a marker is looser.
 */
#include "core/diff/conflict_markers.h"

#include <unicode/uchar.h>

#include "core/base/unicode.h"

namespace brindleaf {

namespace ConflictMarkers {

namespace {

enum class Marker { none, opening, base, separator, closing };

// What ends a line for the scanner: LF, CR (alone or before LF), U+2028 and U+2029.
bool isLineBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

// Wider than the set that ends a line: vertical tab, form feed and U+0085 are trimmed from a
// line's edges but do not split it.
bool isNewlineCharacter(char16_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

std::u16string_view trimmedNewlines(std::u16string_view line) {
    while (!line.empty() && isNewlineCharacter(line.front())) line.remove_prefix(1);
    while (!line.empty() && isNewlineCharacter(line.back())) line.remove_suffix(1);
    return line;
}

// After seven equal characters a marker must end or, except for the separator, go on with a space.
// So "<<<<<<<< a" and "======= " are both ordinary content.
Marker markerOf(std::u16string_view line) {
    if (line.size() < 7) return Marker::none;
    const std::u16string_view head = line.substr(0, 7);
    Marker marker;
    if (head == u"<<<<<<<")
        marker = Marker::opening;
    else if (head == u"|||||||")
        marker = Marker::base;
    else if (head == u"=======")
        marker = Marker::separator;
    else if (head == u">>>>>>>")
        marker = Marker::closing;
    else
        return Marker::none;
    if (line.size() == 7) return marker;
    if (marker != Marker::separator && line[7] == u' ') return marker;
    return Marker::none;
}

bool isLabelSpace(char32_t c) {
    return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

// Needs a line that markerOf accepted, as it skips the first seven units unchecked. It steps by
// code points so that a surrogate pair is never split: "<<<<<<< \ta \t" gives "a".
std::string labelOf(std::u16string_view marker) {
    std::u16string_view rest = marker.substr(7);
    std::size_t start = 0, end = rest.size();
    while (start < end && isLabelSpace(unicode::codePointAt(rest, start))) start = unicode::nextIndex(rest, start);
    while (end > start) {
        const std::size_t previous = unicode::previousIndex(rest, end);
        if (!isLabelSpace(unicode::codePointAt(rest, previous))) break;
        end = previous;
    }
    return unicode::toUtf8(rest.substr(start, end - start));
}

// Must hold before slice is called: a negative bound would become a huge offset in the cast, and
// substr throws when the start lies past the end.
bool fits(const IndexRange& range, std::size_t size) {
    return range.lowerBound >= 0 && range.lowerBound <= range.upperBound &&
           range.upperBound <= static_cast<std::int64_t>(size);
}

std::u16string_view slice(std::u16string_view text, const IndexRange& range) {
    return text.substr(static_cast<std::size_t>(range.lowerBound), static_cast<std::size_t>(range.count()));
}

}  // namespace

// The states run from idle through left, an optional base and right back to idle. A marker that
// the current state does not expect is content of the section. For "<<<<<<<
// a\nx\n=======\ny\n>>>>>>> b\n" the left section is 10 to 12, the right 20 to 22 and the block 0
// to 32.
std::vector<ConflictRegion> conflicts(std::u16string_view text) {
    enum class State { idle, left, base, right };
    std::vector<ConflictRegion> regions;
    State state = State::idle;
    ConflictRegion current;
    std::int64_t sectionStart = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        // One line with its terminator: LF, CR, CRLF, U+2028 or U+2029.
        std::size_t end = start;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r' && text[end] != 0x2028 &&
               text[end] != 0x2029) {
            ++end;
        }
        std::size_t next = end;
        if (next < text.size()) {
            // CRLF is stepped over as one terminator; otherwise its LF would count as a line of
            // its own.
            next += (text[next] == u'\r' && next + 1 < text.size() && text[next + 1] == u'\n') ? 2 : 1;
        }
        const std::u16string_view content = trimmedNewlines(text.substr(start, next - start));
        const Marker marker = markerOf(content);
        const auto lineStart = static_cast<std::int64_t>(start);
        const auto lineNext = static_cast<std::int64_t>(next);

        // An opening marker is accepted in every state and starts afresh. The unfinished outer
        // block is dropped, so of two nested openings the inner one wins.
        if (marker == Marker::opening) {
            current = ConflictRegion{};
            current.block.lowerBound = lineStart;
            current.leftLabel = labelOf(content);
            sectionStart = lineNext;
            state = State::left;
        } else if (state == State::left && marker == Marker::base) {
            current.left = {sectionStart, lineStart};
            sectionStart = lineNext;
            state = State::base;
        } else if ((state == State::left || state == State::base) && marker == Marker::separator) {
            // After a base marker the left section is already closed, so the separator ends the
            // base section instead. Without that marker base stays unset, which differs from a
            // base that is present but empty.
            if (state == State::left)
                current.left = {sectionStart, lineStart};
            else
                current.base = IndexRange{sectionStart, lineStart};
            sectionStart = lineNext;
            state = State::right;
        } else if (state == State::right && marker == Marker::closing) {
            current.right = {sectionStart, lineStart};
            current.block.upperBound = lineNext;
            current.rightLabel = labelOf(content);
            // Only the closing marker stores a region, so a block cut off by the end of the text
            // leaves nothing behind.
            regions.push_back(std::move(current));
            current = ConflictRegion{};
            state = State::idle;
        }
        start = next;
    }
    return regions;
}

// True only for a complete block; a single leftover marker line does not count here, though
// markerLines reports it.
bool hasConflicts(std::u16string_view text) {
    return !conflicts(text).empty();
}

std::vector<std::size_t> markerLines(std::u16string_view text) {
    std::vector<std::size_t> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && !isLineBreak(text[end])) ++end;
        const std::u16string_view line = text.substr(start, end - start);
        if (line.size() >= 7) {
            const char16_t first = line[0];
            const bool markerCharacter = first == u'<' || first == u'|' || first == u'=' || first == u'>';
            // The first seven units are equal when none differs from the first. Unlike the block
            // scan, this accepts "======= x" and a tab after the marker. CR needs no mention, as
            // it already ended the line.
            if (markerCharacter && line.substr(0, 7).find_first_not_of(first) == std::u16string_view::npos &&
                (line.size() == 7 || line[7] == u' ' || line[7] == u'\t' || line[7] == u'\v' || line[7] == u'\f'))
                lines.push_back(start);
        }
        start = end;
        if (start < text.size())
            start += (text[start] == u'\r' && start + 1 < text.size() && text[start + 1] == u'\n') ? 2 : 1;
    }
    return lines;
}

// No value means that the region does not fit the text. Asking for the base of a block without one
// gives an empty string instead, which removes the block.
std::optional<std::u16string> replacement(const ConflictRegion& region, std::u16string_view text,
                                          ConflictResolution resolution) {
    if (!fits(region.block, text.size()) || !fits(region.left, text.size()) || !fits(region.right, text.size()) ||
        (region.base && !fits(*region.base, text.size()))) {
        return std::nullopt;
    }
    const std::u16string_view left = slice(text, region.left), right = slice(text, region.right);
    switch (resolution) {
        case ConflictResolution::left: return std::u16string(left);
        case ConflictResolution::right: return std::u16string(right);
        case ConflictResolution::leftThenRight: return std::u16string(left) + std::u16string(right);
        case ConflictResolution::rightThenLeft: return std::u16string(right) + std::u16string(left);
        case ConflictResolution::base:
            return region.base ? std::u16string(slice(text, *region.base)) : std::u16string();
    }
    return std::nullopt;
}

// The result can differ in length from the block, which shifts all that follows it. To resolve
// several regions of one scan, go from the last to the first, or scan again after each.
std::optional<std::u16string> resolving(const ConflictRegion& region, std::u16string_view text,
                                        ConflictResolution resolution) {
    std::optional<std::u16string> replaced = replacement(region, text, resolution);
    if (!replaced) return std::nullopt;
    std::u16string result(text.substr(0, static_cast<std::size_t>(region.block.lowerBound)));
    result += *replaced;
    result += text.substr(static_cast<std::size_t>(region.block.upperBound));
    return result;
}

std::u16string resolvingAll(std::u16string_view text, ConflictResolution resolution) {
    // One pass: the text between blocks, then each block's replacement, appended in order.
    const std::vector<ConflictRegion> regions = conflicts(text);
    std::u16string result;
    result.reserve(text.size());
    // The end of what has been taken from the text so far. Regions come in ascending order and do
    // not overlap, so it never exceeds the next block's start.
    std::size_t copied = 0;
    for (const ConflictRegion& region : regions) {
        const auto start = static_cast<std::size_t>(region.block.lowerBound);
        result.append(text.substr(copied, start - copied));
        // No range check is needed, since the regions were scanned from this same text just above.
        const std::u16string_view left = slice(text, region.left), right = slice(text, region.right);
        switch (resolution) {
            case ConflictResolution::left: result.append(left); break;
            case ConflictResolution::right: result.append(right); break;
            case ConflictResolution::leftThenRight: result.append(left).append(right); break;
            case ConflictResolution::rightThenLeft: result.append(right).append(left); break;
            case ConflictResolution::base:
                if (region.base) result.append(slice(text, *region.base));
                break;
        }
        copied = static_cast<std::size_t>(region.block.upperBound);
    }
    // The tail after the last block, or the whole text when there was none.
    result.append(text.substr(copied));
    return result;
}

}  // namespace ConflictMarkers

}  // namespace brindleaf
