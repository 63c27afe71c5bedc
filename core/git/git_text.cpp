/*
 * Decodes git's output and picks it apart, returning views into the caller's text where no change
 * is needed. Both trims share one template that walks code points inwards from the two ends, while
 * `firstCharacter` works on whole grapheme clusters and `startsWithCharacter` builds on it. The
 * date parser stands apart: it checks fixed positions and gives no value for text that doesn't
 * fit.
 */
#include "core/git/git_text.h"

#include <cstdint>
#include <vector>

#include "core/base/unicode.h"

namespace brindleaf::gittext {

namespace {

// Code point ending just before `end` (valid UTF-8 assumed; stray bytes count as themselves).
char32_t lastCodePoint(std::string_view text, std::size_t end, std::size_t& start) {
    // `end` must be above 0. The loop steps back over continuation bytes (10xxxxxx) to the lead
    // byte, at most three steps: for E2 80 A8 it stops at E2, so `start` is `end - 3`.
    std::size_t i = end - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80 && end - i < 4) --i;
    start = i;
    std::u32string decoded = unicode::toUtf32(text.substr(i, end - i));
    return decoded.size() == 1 ? decoded[0] : static_cast<unsigned char>(text[end - 1]);
}

// `begin` must lie inside the text. The lead byte alone gives the length; a stray continuation
// byte counts as one.
char32_t firstCodePoint(std::string_view text, std::size_t begin, std::size_t& next) {
    unsigned char lead = static_cast<unsigned char>(text[begin]);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A sequence cut off by the end of the text is taken as a single byte, which keeps `next`
    // within the text.
    if (begin + length > text.size()) length = 1;
    next = begin + length;
    std::u32string decoded = unicode::toUtf32(text.substr(begin, length));
    return decoded.size() == 1 ? decoded[0] : lead;
}

template <typename Predicate>
std::string_view trim(std::string_view text, Predicate cut) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        if (!cut(firstCodePoint(text, begin, next))) break;
        begin = next;
    }
    // The back scan stops at `begin`, so text that is cut entirely ends as an empty view.
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end;
        if (!cut(lastCodePoint(text, end, start))) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

// Accepts exactly `count` ASCII digits, with no sign or space. `value` may hold a partial number
// after a failure.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

std::string decode(std::string_view bytes) {
    if (unicode::isValidUtf8(bytes)) return std::string(bytes);
    // The round trip through UTF-16 does the replacing.
    return unicode::toUtf8(unicode::toUtf16(bytes));
}

std::string_view trimLineBreaks(std::string_view text) {
    return trim(text, [](char32_t c) { return unicode::isNewline(c); });
}

std::string_view trimWhiteSpace(std::string_view text) {
    return trim(text, [](char32_t c) { return unicode::isNewline(c) || unicode::isWhiteSpace(c); });
}

std::string_view firstCharacter(std::string_view text) {
    if (text.empty()) return text;
    unsigned char first = static_cast<unsigned char>(text[0]);
    if (first < 0x80) {
        if (text.size() == 1) return text.substr(0, 1);
        unsigned char second = static_cast<unsigned char>(text[1]);
        // Two ASCII characters always break between them, except CR LF.
        if (second < 0x80) return text.substr(0, first == '\r' && second == '\n' ? 2 : 1);
    }
    // A non-ASCII code point near the start may be a mark that belongs to the first character, so
    // the full grapheme rules decide.
    std::u16string wide = unicode::toUtf16(text);
    unicode::GraphemeBreaker breaker;
    std::vector<std::size_t> bounds = breaker.boundaries(wide);
    std::size_t end16 = bounds.size() > 1 ? bounds[1] : wide.size();
    // The boundary counts UTF-16 units, so the prefix is converted back to get bytes: "e" with
    // U+0301 is 2 units but 3 bytes.
    std::size_t end8 = unicode::toUtf8(std::u16string_view(wide).substr(0, end16)).size();
    // A replacement character can be longer than the bytes it replaced: a lone FF becomes 3 bytes,
    // hence the cap.
    return text.substr(0, std::min(end8, text.size()));
}

bool startsWithCharacter(std::string_view text, char c) {
    if (text.empty() || text[0] != c) return false;
    // A longer first character means `c` has company: text starting with CR LF does not start with
    // '\r'.
    return firstCharacter(text).size() == 1;
}

std::optional<std::chrono::system_clock::time_point> parseInternetDate(std::string_view text) {
    using namespace std::chrono;
    // yyyy-MM-ddTHH:mm:ss followed by "Z", "+hh:mm" or "+hhmm".
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // 19 characters of date and time plus at least one of zone, so `zone` below is never empty.
    if (text.size() < 20) return std::nullopt;
    if (!digits(text, 0, 4, year) || text[4] != '-' || !digits(text, 5, 2, month) || text[7] != '-' ||
        !digits(text, 8, 2, day) || text[10] != 'T' || !digits(text, 11, 2, hour) || text[13] != ':' ||
        !digits(text, 14, 2, minute) || text[16] != ':' || !digits(text, 17, 2, second)) {
        return std::nullopt;
    }
    year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                        std::chrono::day(static_cast<unsigned>(day))};
    // `ok()` rejects days such as 30 February; a leap second of 60 is refused as well.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;

    std::string_view zone = text.substr(19);
    int offsetMinutes = 0;
    if (zone != "Z") {
        int zoneHours = 0, zoneMinutes = 0;
        // With a colon the minutes start at index 4, without one at index 3. The size test comes
        // first in the condition below, so the indexing stays in range.
        bool colon = zone.size() == 6 && zone[3] == ':';
        if ((zone.size() != 5 && !colon) || (zone[0] != '+' && zone[0] != '-') || !digits(zone, 1, 2, zoneHours) ||
            !digits(zone, colon ? 4 : 3, 2, zoneMinutes) || zoneHours > 23 || zoneMinutes > 59) {
            return std::nullopt;
        }
        offsetMinutes = (zoneHours * 60 + zoneMinutes) * (zone[0] == '-' ? -1 : 1);
    }
    sys_seconds local = sys_days(date) + hours(hour) + minutes(minute) + seconds(second);
    // Local time minus the offset is UTC: 14:07:09+01:00 gives 13:07:09, and a negative offset
    // moves the time later.
    return time_point_cast<system_clock::duration>(local - minutes(offsetMinutes));
}

}  // namespace brindleaf::gittext
