/*
 * Decides what an unquoted YAML scalar means and assembles the text of block scalars. resolvePlain
 * compares against fixed word lists, then tries integer, hexadecimal, octal and fraction shapes in
 * turn, and falls back to a string when none fits. blockScalar works in stages over shared locals:
 * read the header, collect lines with their indentation removed, drop trailing empty lines, join
 * what remains, then add final breaks by chomping mode. It reports how many lines it consumed, so
 * the caller can resume at the line that ended the scalar.
 */
#include "core/structured/yaml_scalars.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace brindleaf::YAMLScalars {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// An anchored pattern's "$" also matches before one line terminator at the very end.
std::string_view withoutFinalLineTerminator(std::string_view s) {
    // The two-character terminator has to be tried first; otherwise "12\r\n" would lose only its
    // line feed and the leftover carriage return would fail the digit tests.
    if (s.ends_with("\r\n")) return s.substr(0, s.size() - 2);
    for (std::string_view terminator : {"\n", "\v", "\f", "\r", "\u0085", "\u2028", "\u2029"})
        if (s.ends_with(terminator)) return s.substr(0, s.size() - terminator.size());
    return s;
}

// ^[-+]?[0-9]+$
bool isInteger(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    // A lone sign has no digits and is not an integer.
    if (i == s.size()) return false;
    for (; i < s.size(); ++i)
        if (!isDigit(s[i])) return false;
    return true;
}

// ^[-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?$
bool isFraction(std::string_view s) {
    std::size_t i = 0, n = s.size();
    if (i < n && (s[i] == '-' || s[i] == '+')) ++i;
    if (i < n && s[i] == '.') {
        std::size_t start = ++i;
        while (i < n && isDigit(s[i])) ++i;
        // A leading dot needs at least one digit after it, so "." fails here, whereas the other
        // branch accepts "1." because its digits come before the dot.
        if (i == start) return false;
    } else {
        std::size_t start = i;
        while (i < n && isDigit(s[i])) ++i;
        if (i == start) return false;
        if (i < n && s[i] == '.') {
            ++i;
            while (i < n && isDigit(s[i])) ++i;
        }
    }
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '-' || s[i] == '+')) ++i;
        std::size_t start = i;
        while (i < n && isDigit(s[i])) ++i;
        // An "e" commits to an exponent, which needs a digit: "1e" and "1e+" are rejected instead
        // of being read as 1.
        if (i == start) return false;
    }
    return i == n;
}

// The digits after a two-letter prefix in the given base, when they are all valid and fit 64 bits.
std::optional<std::uint64_t> prefixedValue(std::string_view s, std::string_view prefix, unsigned base) {
    // The prefix match is case-sensitive, so "0X1F" is not hexadecimal, and a bare prefix without
    // digits has no value.
    if (!s.starts_with(prefix) || s.size() == prefix.size()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : s.substr(prefix.size())) {
        unsigned digit;
        if (base == 16) {
            if (!isHexDigit(c)) return std::nullopt;
            // Setting bit 0x20 turns an upper-case letter into its lower-case form, so one
            // subtraction serves both: 'F' becomes 'f', which gives 15.
            digit = isDigit(c) ? static_cast<unsigned>(c - '0') : static_cast<unsigned>((c | 0x20) - 'a' + 10);
        } else {
            if (c < '0' || c > '7') return std::nullopt;
            digit = static_cast<unsigned>(c - '0');
        }
        // Testing before multiplying keeps the unsigned arithmetic from wrapping. Sixteen F digits
        // reach exactly UINT64_MAX; a seventeenth finds value above (UINT64_MAX - 15) / 16 and
        // gives up, which makes resolvePlain treat the text as a string.
        if (value > (UINT64_MAX - digit) / base) return std::nullopt;  // does not fit
        value = value * base + digit;
    }
    return value;
}

// Drops a leading plus, so "+5" and "5" produce the same number; a minus is kept.
StructuredScalar decimal(std::string_view s) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    return StructuredScalar::number(s);
}

bool isOneOf(std::string_view s, std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), s) != words.end();
}

}  // namespace

// The first match wins and the words are compared exactly, so only the listed spellings count:
// "TRUE" is a boolean, while "tRUE" and "Yes" end up as strings.
StructuredScalar resolvePlain(std::string_view s) {
    using Kind = StructuredScalar::Kind;
    if (isOneOf(s, {"", "~", "null", "Null", "NULL"})) return StructuredScalar::null();
    if (isOneOf(s, {"true", "True", "TRUE"})) return StructuredScalar::boolean(true);
    if (isOneOf(s, {"false", "False", "FALSE"})) return StructuredScalar::boolean(false);
    if (isOneOf(s, {".inf", ".Inf", ".INF", "+.inf", "+.Inf", "+.INF"}))
        return StructuredScalar(Kind::number, std::string(s), "inf");
    if (isOneOf(s, {"-.inf", "-.Inf", "-.INF"})) return StructuredScalar(Kind::number, std::string(s), "-inf");
    if (isOneOf(s, {".nan", ".NaN", ".NAN"})) return StructuredScalar(Kind::number, std::string(s), "nan");
    std::string_view matched = withoutFinalLineTerminator(s);
    if (isInteger(matched)) return decimal(s);
    // The source spelling is kept for display and the decimal value becomes the comparison key,
    // which lets 0x1F compare equal to 31.
    if (auto value = prefixedValue(matched, "0x", 16))
        return StructuredScalar(Kind::number, std::string(s), std::to_string(*value));
    if (auto value = prefixedValue(matched, "0o", 8))
        return StructuredScalar(Kind::number, std::string(s), std::to_string(*value));
    if (isFraction(matched)) return decimal(s);
    return StructuredScalar::string(s);
}

// `lines` starts right after the header and may run past the scalar; the loop below finds the end
// itself. The result holds the joined text and the number of lines consumed, trailing empty ones
// included.
BlockScalar blockScalar(const YAMLText& header, int parentIndent, int lineNumber, std::span<const YAMLText> lines,
                        bool endsWithoutLineFeed) {
    enum class Chomping { clip, strip, keep } chomping = Chomping::clip;
    const bool literal = header.is(0, u'|');
    int indicator = 0;
    auto invalidHeader = [&] {
        throw StructuredParseError(StructuredFormat::yaml,
                                   "Invalid block scalar header \u201C" + header.utf8() + "\u201D", lineNumber);
    };
    for (std::size_t i = 1; i < header.size(); ++i) {
        if (header.is(i, u'-')) {
            chomping = Chomping::strip;
        } else if (header.is(i, u'+')) {
            // Chomping and indentation indicators are accepted in either order, because each
            // character is examined on its own.
            chomping = Chomping::keep;
        } else if (header.isSingle(i) && header.unit(i) >= u'1' && header.unit(i) <= u'9') {
            indicator = header.unit(i) - u'0';
        } else {
            // Only a comment may follow the header, and comments are gone by now.
            invalidHeader();
        }
    }

    // Stays unset until the first line with text fixes it, unless the header gives an indicator.
    // The indicator counts from the parent's column, with the root's -1 treated as 0: "|2" under a
    // parent at 2 means four spaces.
    std::optional<int> indentation;
    if (indicator > 0) indentation = indicator + (parentIndent > 0 ? parentIndent : 0);

    // Entries: nullopt for an empty line, else the text after the indentation.
    std::vector<std::optional<std::string>> entries;
    std::size_t taken = 0, leadingBlankSpaces = 0;
    std::optional<std::size_t> lastContentLine;
    for (; taken < lines.size(); ++taken) {
        const YAMLText& raw = lines[taken];
        std::size_t lead = 0;
        while (raw.is(lead, u' ')) ++lead;
        // The line consists of spaces only. With indentation 2, a line of three spaces contributes
        // one space of content, while two or fewer make an empty line.
        if (lead == raw.size()) {
            if (indentation && lead > static_cast<std::size_t>(*indentation)) {
                // Spaces beyond the indentation are content.
                entries.emplace_back(raw.utf8(static_cast<std::size_t>(*indentation), raw.size()));
                lastContentLine = taken;
            } else {
                entries.emplace_back();
                // Remembers the widest blank line before any text, to be checked once the
                // indentation is known.
                if (!indentation) leadingBlankSpaces = std::max(leadingBlankSpaces, lead);
            }
            continue;
        }
        // A document marker ends the scalar even at the left margin.
        if (lead == 0 && (raw.startsWith("---") || raw.startsWith("...")) &&
            (raw.size() == 3 || raw.is(3, u' ') || raw.is(3, u'\t')))
            break;
        // The first line with text sets the indentation and must be deeper than the parent. The
        // comparison is signed so that a parent of -1 admits text at column 0. An earlier blank
        // line wider than this indentation is an error, reported at its first text line.
        if (!indentation) {
            if (static_cast<long long>(lead) <= parentIndent) break;
            indentation = static_cast<int>(lead);
            if (leadingBlankSpaces > lead)
                throw StructuredParseError(StructuredFormat::yaml, "Unexpected indentation",
                                           lineNumber + static_cast<int>(taken) + 1);
        } else if (lead < static_cast<std::size_t>(*indentation)) {
            break;
        }
        entries.emplace_back(raw.utf8(static_cast<std::size_t>(*indentation), raw.size()));
        lastContentLine = taken;
    }

    std::size_t trailing = 0;
    // Counts the empty lines at the end separately, since only the keep mode restores them. Lines
    // holding surplus spaces are content and stop this loop.
    while (!entries.empty() && !entries.back()) {
        entries.pop_back();
        ++trailing;
    }

    BlockScalar result;
    result.linesTaken = taken;
    // Without any content there is no final break to add; keep yields just the empty lines, so
    // "|+" followed by one blank line gives "\n".
    if (entries.empty()) {
        if (chomping == Chomping::keep) result.text.assign(trailing, '\n');
        return result;
    }

    std::string body;
    if (literal) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (i > 0) body.push_back('\n');
            if (entries[i]) body += *entries[i];
        }
    } else {
        // A line break between two lines of text folds into a space, or into the empty lines
        // between them; breaks next to a more-indented line stay.
        enum class Previous { none, text, spaced } previous = Previous::none;
        std::size_t empties = 0;
        for (const auto& entry : entries) {
            if (!entry) {
                ++empties;
                continue;
            }
            // A tab counts as extra indentation too, because only spaces were stripped as
            // indentation.
            const bool spaced = !entry->empty() && ((*entry)[0] == ' ' || (*entry)[0] == '\t');
            // Empty lines before the first text are kept one for one. Between plain lines, n empty
            // lines give n breaks and none gives a space: a, b, empty, c becomes "a b\nc". Next to
            // a more-indented line the ordinary break is added as well.
            if (previous == Previous::none)
                body.append(empties, '\n');
            else if (previous == Previous::text && !spaced)
                body.append(empties ? empties : 1, empties ? '\n' : ' ');
            else
                body.append(empties + 1, '\n');
            body += *entry;
            previous = spaced ? Previous::spaced : Previous::text;
            empties = 0;
        }
    }

    // The last content line has no break of its own when it is also the last line of a text that
    // lacks a final line feed, so "|" over "a" and "b" then gives "a\nb".
    std::size_t finalBreak = endsWithoutLineFeed && lastContentLine && *lastContentLine + 1 == lines.size() ? 0 : 1;
    switch (chomping) {
        case Chomping::strip: result.text = std::move(body); break;
        case Chomping::clip: result.text = std::move(body) + std::string(finalBreak, '\n'); break;
        case Chomping::keep: result.text = std::move(body) + std::string(trailing + finalBreak, '\n'); break;
    }
    return result;
}

}  // namespace brindleaf::YAMLScalars
