/*
 * Splits a text into ranges that each carry a kind, such as comment, string or keyword, following
 * the rules of one language. The entry point at the end builds a Scanner, which converts the rules
 * to UTF-16 and then runs either the loop for code or the one for markup. Both loops move one
 * shared position forward and append tokens in text order; text that matches no rule gets no
 * token. Overlong lines are found before the scan, stepped over during it, and finally cut out of
 * the tokens that reach into them.
 */
#include "core/text/syntax_highlighter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/cancellation.h"
#include "core/base/unicode.h"

namespace brindleaf::SyntaxHighlighter {

namespace {

using Kind = SyntaxTokenKind;

// Separate bits, so one ASCII character can hold several: an attribute prefix that also begins an
// opener has 2 | 4 = 6.
constexpr std::uint8_t kIdentifier = 1;
constexpr std::uint8_t kAttributePrefix = 2;
constexpr std::uint8_t kMayOpen = 4;
// 16384 is a power of two, so a bitwise and with this mask is zero on every 16384th step.
constexpr std::size_t kPollMask = 16384 - 1;

constexpr std::uint64_t kFnvBasis = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// LF is not blank here, so loops that skip blanks stay on their line. CR is, so the CR of a CRLF
// is passed over before the LF is handled.
bool isBlank(char16_t c) noexcept {
    return c == u'\t' || c == u'\r' || c == u' ';
}
bool isDigit(char16_t c) noexcept {
    return c >= u'0' && c <= u'9';
}
bool isAsciiLetter(char16_t c) noexcept {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
// Units from 128 up count as letters, which keeps both halves of a surrogate pair in one
// identifier.
bool isIdentifierStart(char16_t c) noexcept {
    return isAsciiLetter(c) || c == u'_' || c >= 128;
}

char16_t foldAscii(char16_t c) noexcept {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

// Mixes in a whole UTF-16 unit per round, while FNV-1a is defined on bytes, so the values fit
// m_words but not hashes made elsewhere. Different words can share a hash, so a lookup must
// compare the units as well.
std::uint64_t fnv1a(std::u16string_view units) noexcept {
    std::uint64_t hash = kFnvBasis;
    for (char16_t unit : units) {
        hash ^= unit;
        hash *= kFnvPrime;
    }
    return hash;
}

struct CompiledString {
    std::u16string open;
    std::u16string close;
    // When set, a backslash takes the next unit with it, even a closing quote or an LF.
    bool escapes;
    // When not set, an LF ends the string even if its closing piece has not come.
    bool multiline;
};

struct Word {
    std::u16string units;
    Kind kind;
};

// Keeps a view of the text and a reference to the language, so both must outlive it, and run()
// moves the tokens out, so it serves one call. A helper that takes a token must leave m_position
// past it, or the loop would not advance.
class Scanner {
public:
    Scanner(std::u16string_view text, const SyntaxLanguage& language, std::size_t longestLine)
        : m_text(text), m_language(language) {
        findLongLines(longestLine);
        for (const std::string& opener : language.lineComments) m_lineComments.push_back(unicode::toUtf16(opener));
        for (const auto& block : language.blockComments) {
            m_blockComments.emplace_back(unicode::toUtf16(block.open), unicode::toUtf16(block.close));
        }
        for (const auto& rule : language.strings) {
            m_strings.push_back(
                {unicode::toUtf16(rule.open), unicode::toUtf16(rule.close), rule.escapes, rule.multiline});
        }
        // The order matters: a later entry replaces an equal earlier one, so a word listed both as
        // type and as keyword becomes a keyword.
        addWords(language.types, Kind::type);
        addWords(language.keywords, Kind::keyword);

        for (char16_t c = 0; c < 128; ++c) {
            if (isAsciiLetter(c) || isDigit(c) || c == u'_') m_flags[c] |= kIdentifier;
        }
        for (char16_t c : language.identifierCharacters) {
            if (c < 128) m_flags[c] |= kIdentifier;
        }
        for (char16_t c : language.attributePrefixes) {
            if (c < 128) m_flags[c] |= kAttributePrefix;
        }
        // Marks the first unit of each opener, so that scanCode tries the rule lists just at
        // characters that can begin one.
        auto mayOpen = [&](const std::u16string& opener) {
            if (!opener.empty() && opener[0] < 128) m_flags[opener[0]] |= kMayOpen;
        };
        for (const auto& opener : m_lineComments) mayOpen(opener);
        for (const auto& block : m_blockComments) mayOpen(block.first);
        for (const auto& rule : m_strings) mayOpen(rule.open);
    }

    SyntaxTokens run() {
        if (m_language.grammar == SyntaxLanguage::Grammar::markup) {
            scanMarkup();
        } else {
            scanCode();
        }
        if (!m_longLines.empty()) cutLongLines();
        return std::move(m_tokens);
    }

private:
    // The lines over `longestLine` units, as [start, LF) ranges in text order.
    void findLongLines(std::size_t longestLine) {
        // A text this short cannot hold a long line. m_nextLongLine then keeps its maximum, and
        // skipLongLine returns at its first comparison.
        if (m_text.size() <= longestLine) return;
        for (std::size_t start = 0; start < m_text.size();) {
            const std::size_t end = lineEnd(start);
            if (end - start > longestLine) m_longLines.emplace_back(start, end);
            // Continues after the LF. In "ab\ncdef" with a limit of 3 the lines are [0, 2) and [3,
            // 7); the second has 4 units and is recorded.
            start = end + 1;
        }
        m_nextLongLine = m_longLines.empty() ? size() : m_longLines.front().first;
    }

    // Moves `position` to the end of the long line it stands in, if it does; true when it moved.
    bool skipLongLine() {
        std::size_t& p = m_position;
        // The usual case costs one comparison, as this runs at every step of both loops.
        if (p < m_nextLongLine) return false;
        while (m_longLineIndex < m_longLines.size() && m_longLines[m_longLineIndex].second <= p) ++m_longLineIndex;
        if (m_longLineIndex == m_longLines.size()) {
            m_nextLongLine = size();
            return false;
        }
        const auto [start, end] = m_longLines[m_longLineIndex];
        m_nextLongLine = start;
        if (p < start) return false;
        // Stops on the LF, not after it, so scanCode still sees it and resets its line state. On a
        // last line without LF this is the text's size, so callers must test the position again
        // before reading.
        p = end;
        return true;
    }

    // Drops what tokens cover inside long lines: a token running through one keeps its parts
    // before and after it.
    void cutLongLines() {
        SyntaxTokens kept;
        // Tokens come in text order, so this index moves forward only. The inner loop uses its own
        // index because the next token may touch the same long line.
        std::size_t line = 0;
        for (std::size_t i = 0; i < m_tokens.count(); ++i) {
            std::size_t from = static_cast<std::size_t>(m_tokens.starts[i]);
            const std::size_t to = static_cast<std::size_t>(m_tokens.ends[i]);
            const Kind kind = m_tokens.kinds[i];
            while (line < m_longLines.size() && m_longLines[line].second <= from) ++line;
            for (std::size_t cut = line; cut < m_longLines.size() && m_longLines[cut].first < to; ++cut) {
                const auto [start, end] = m_longLines[cut];
                // A token [2, 20) over a long line [5, 12) leaves [2, 5) and [12, 20). A token [6,
                // 9) leaves nothing, since `from` becomes 12.
                if (from < start) kept.append({from, start}, kind);
                from = std::max(from, end);
            }
            if (from < to) kept.append({from, to}, kind);
        }
        m_tokens = std::move(kept);
    }

    void addWords(const std::set<std::string>& words, Kind kind) {
        for (const std::string& word : words) {
            std::u16string units = m_language.caseInsensitiveKeywords ? unicode::lowercased(unicode::toUtf16(word))
                                                                      : unicode::toUtf16(word);
            m_maxKeywordLength = std::max(m_maxKeywordLength, units.size());
            std::vector<Word>& bucket = m_words[fnv1a(units)];
            // Removes an equal word but keeps others that merely share its hash.
            std::erase_if(bucket, [&](const Word& entry) { return entry.units == units; });
            bucket.push_back({std::move(units), kind});
        }
    }

    std::size_t size() const noexcept { return m_text.size(); }

    // The test for 128 comes first because m_flags has just 128 entries.
    bool isIdentifier(char16_t c) const noexcept { return c >= 128 || (m_flags[c] & kIdentifier) != 0; }

    // An empty piece matches nowhere, so a rule with an empty closing piece is not closed at once.
    // Testing `at` against the size first keeps the subtraction from wrapping around.
    bool startsWith(std::size_t at, std::u16string_view piece) const noexcept {
        return !piece.empty() && at <= size() && size() - at >= piece.size() &&
               m_text.substr(at, piece.size()) == piece;
    }

    std::size_t lineEnd(std::size_t from) const noexcept {
        const std::size_t lf = m_text.find(u'\n', from);
        return lf == std::u16string_view::npos ? size() : lf;
    }

    // Counts turns of the main loops, not units: a long comment taken in one go is a single step.
    void step() {
        if ((++m_steps & kPollMask) == 0) checkCancellation();
    }

    void add(std::size_t from, std::size_t to, Kind kind) { m_tokens.append({from, to}, kind); }

    // --- Code.

    void scanCode() {
        // lineStart holds until something other than blanks is met. firstWord lasts longer: a
        // block comment or a leading dash may come before a line's key.
        bool lineStart = true;
        bool firstWord = true;
        std::size_t& p = m_position;
        while (p < size()) {
            step();
            if (skipLongLine()) continue;
            const char16_t c = m_text[p];
            if (c == u'\n') {
                lineStart = true;
                firstWord = true;
                ++p;
                continue;
            }
            if (isBlank(c)) {
                ++p;
                continue;
            }
            if (lineStart) {
                if (m_language.markdownLines && (c == u'#' || c == u'>')) {
                    const std::size_t end = lineEnd(p);
                    add(p, end, c == u'#' ? Kind::keyword : Kind::comment);
                    p = end;
                    lineStart = false;
                    continue;
                }
                if (m_language.preprocessor && c == u'#') {
                    // Blanks may stand between the sign and the name, so "#  include" is one
                    // token.
                    std::size_t end = p + 1;
                    while (end < size() && isBlank(m_text[end])) ++end;
                    while (end < size() && isIdentifier(m_text[end])) ++end;
                    add(p, end, Kind::attribute);
                    p = end;
                    lineStart = false;
                    continue;
                }
            }
            // Openers go before numbers, attributes and identifiers, so a string opener that
            // begins with a letter wins over reading that letter as a word.
            if (c < 128 && (m_flags[c] & kMayOpen) != 0 && scanOpener(lineStart, firstWord)) continue;
            if (m_language.highlightsNumbers && startsNumber(p)) {
                std::size_t end = p + 1;
                while (end < size()) {
                    const char16_t u = m_text[end];
                    // Letters cover prefixes and suffixes, as in 0xFFu. A sign ends the number, so
                    // 1.5e-3 gives the tokens 1.5e and 3.
                    if (isDigit(u) || isAsciiLetter(u) || u == u'_') {
                        ++end;
                    } else if (u == u'.' && end + 1 < size() && isDigit(m_text[end + 1])) {
                        ++end;
                    } else {
                        break;
                    }
                }
                add(p, end, Kind::number);
                p = end;
                lineStart = firstWord = false;
                continue;
            }
            if (c < 128 && (m_flags[c] & kAttributePrefix) != 0 && p + 1 < size() && isIdentifierStart(m_text[p + 1])) {
                std::size_t end = p + 2;
                while (end < size() && isIdentifier(m_text[end])) ++end;
                add(p, end, Kind::attribute);
                p = end;
                lineStart = firstWord = false;
                continue;
            }
            if (isIdentifierStart(c)) {
                std::size_t end = p + 1;
                while (end < size() && isIdentifier(m_text[end])) ++end;
                // The whole identifier is passed even when it has no kind; otherwise the 1 in x1
                // would be read as a number.
                if (std::optional<Kind> kind = classifyIdentifier(p, end, firstWord)) add(p, end, *kind);
                p = end;
                lineStart = firstWord = false;
                continue;
            }
            lineStart = false;
            // With line keys a dash keeps the state, so in "- name: x" the word still counts as
            // first on its line and becomes a property.
            firstWord = firstWord && c == u'-' && m_language.lineKeys;
            ++p;
        }
    }

    bool startsNumber(std::size_t p) const noexcept {
        const char16_t c = m_text[p];
        if (isDigit(c)) return true;
        // A dot begins a number when a digit follows and no identifier character stands before it:
        // ".5" is one token, while in "a.5" the dot is left out and 5 is a number by itself.
        if (c != u'.' || p + 1 >= size() || !isDigit(m_text[p + 1])) return false;
        if (p == 0) return true;
        const char16_t before = m_text[p - 1];
        return before < 128 && (m_flags[before] & kIdentifier) == 0;
    }

    // Comments and strings starting at the current position; false when no opener matches.
    bool scanOpener(bool& lineStart, bool& firstWord) {
        std::size_t& p = m_position;
        // The first match wins, line comments before block comments before strings. Within a list,
        // a longer opener must precede one that is its prefix: with " ahead of """, the first two
        // quotes would be an empty string.
        for (const std::u16string& opener : m_lineComments) {
            if (startsWith(p, opener)) {
                const std::size_t end = lineEnd(p);
                add(p, end, Kind::comment);
                p = end;
                lineStart = false;
                return true;
            }
        }
        for (const auto& [open, close] : m_blockComments) {
            if (startsWith(p, open)) {
                const std::size_t end = scanBlockComment(p, open, close);
                add(p, end, Kind::comment);
                p = end;
                // firstWord stays as it was, so a key after a block comment is still recognised.
                lineStart = false;
                return true;
            }
        }
        for (const CompiledString& rule : m_strings) {
            if (startsWith(p, rule.open)) {
                const std::size_t end = scanString(p, rule);
                Kind kind = Kind::string;
                if (m_language.stringKeys) {
                    // A string followed by a colon on the same line is a key: in {"a" : "b"} the
                    // first is a property and the second a string.
                    std::size_t next = end;
                    while (next < size() && isBlank(m_text[next])) ++next;
                    if (next < size() && m_text[next] == u':') kind = Kind::property;
                }
                add(p, end, kind);
                p = end;
                lineStart = firstWord = false;
                return true;
            }
        }
        return false;
    }

    std::size_t scanBlockComment(std::size_t p, const std::u16string& open, const std::u16string& close) const {
        std::size_t i = p + open.size();
        int depth = 1;
        while (i < size()) {
            // The closing piece is tested first, so a comment whose two pieces are equal closes
            // instead of nesting. Without nestedComments the depth stays 1 and the first closing
            // piece ends it; an unclosed comment runs to the end of the text.
            if (startsWith(i, close)) {
                if (--depth == 0) return i + close.size();
                i += close.size();
            } else if (m_language.nestedComments && startsWith(i, open)) {
                ++depth;
                i += open.size();
            } else {
                ++i;
            }
        }
        return size();
    }

    std::size_t scanString(std::size_t p, const CompiledString& rule) const {
        std::size_t i = p + rule.open.size();
        while (i < size()) {
            const char16_t c = m_text[i];
            if (rule.escapes && c == u'\\') {
                // Must come before the test for the closing piece, or \" would end the string. The
                // minimum covers a backslash as the last unit.
                i = std::min(size(), i + 2);
            } else if (startsWith(i, rule.close)) {
                return i + rule.close.size();
            } else if (!rule.multiline && c == u'\n') {
                // The LF stays outside the token, so the main loop can still start a new line
                // there.
                return i;
            } else {
                ++i;
            }
        }
        return size();
    }

    // Listed words come first, then line keys, then capitalised types: "Name: x" gives a property
    // when line keys are on, unless Name is a listed word.
    std::optional<Kind> classifyIdentifier(std::size_t from, std::size_t to, bool firstWordOnLine) const {
        const std::size_t length = to - from;
        // A word longer than the longest listed one cannot match, so it is not hashed.
        if (length <= m_maxKeywordLength) {
            std::u16string_view word = m_text.substr(from, length);
            // `word` may point into this buffer, so it has to live as long as the lookup.
            std::u16string folded;
            if (m_language.caseInsensitiveKeywords) {
                folded.assign(word);
                for (char16_t& unit : folded) unit = foldAscii(unit);
                word = folded;
            }
            auto bucket = m_words.find(fnv1a(word));
            if (bucket != m_words.end()) {
                for (const Word& entry : bucket->second) {
                    if (entry.units == word) return entry.kind;
                }
            }
        }
        if (firstWordOnLine && m_language.lineKeys) {
            std::size_t next = to;
            while (next < size() && isBlank(m_text[next])) ++next;
            if (next < size() && (m_text[next] == u':' || m_text[next] == u'=')) return Kind::property;
        }
        if (m_language.capitalizedTypes && m_text[from] >= u'A' && m_text[from] <= u'Z') return Kind::type;
        return std::nullopt;
    }

    // --- Markup.

    bool isNamePart(char16_t c) const noexcept { return isIdentifier(c) || c == u'-' || c == u'.' || c == u':'; }

    // Comments and CDATA are tested before tags because "<!" also begins a tag, and their content
    // would be split into names and strings.
    void scanMarkup() {
        std::size_t& p = m_position;
        while (p < size()) {
            step();
            if (skipLongLine()) continue;
            const char16_t c = m_text[p];
            if (startsWith(p, u"<!--")) {
                const std::size_t close = m_text.find(u"-->", p + 4);
                const std::size_t end = close == std::u16string_view::npos ? size() : close + 3;
                add(p, end, Kind::comment);
                p = end;
            } else if (startsWith(p, u"<![CDATA[")) {
                const std::size_t close = m_text.find(u"]]>", p + 9);
                const std::size_t end = close == std::u16string_view::npos ? size() : close + 3;
                add(p, end, Kind::string);
                p = end;
            } else if (c == u'&') {
                std::size_t end = p + 1;
                // Allows at most 31 units after the ampersand, so a stray one does not start a
                // long search.
                while (end < size() && end - p <= 31 &&
                       (isIdentifier(m_text[end]) || m_text[end] == u'#' || m_text[end] == u'-' ||
                        m_text[end] == u'.' || m_text[end] == u':')) {
                    ++end;
                }
                // For "&amp;" `end` stands on the semicolon at p + 4, so the name has 3 units and
                // the token is [p, p + 5).
                const std::size_t names = end - p - 1;
                if (names >= 1 && names <= 31 && end < size() && m_text[end] == u';') {
                    add(p, end + 1, Kind::attribute);
                    p = end + 1;
                } else {
                    ++p;
                }
            } else if (c == u'<' && p + 1 < size() &&
                       (isIdentifierStart(m_text[p + 1]) || m_text[p + 1] == u'!' || m_text[p + 1] == u'/' ||
                        m_text[p + 1] == u'?')) {
                scanTag();
            } else {
                ++p;
            }
        }
    }

    // Splits a tag into parts: <a href="x"/> gives the tag <a, the property href, the string "x"
    // and the tag />. It works on its own index and sets m_position once at the end, always past
    // the opening bracket.
    void scanTag() {
        std::size_t& p = m_position;
        const std::size_t start = p;
        std::size_t i = p + 1;
        // Passes marks such as / ? ! so that they join the name in one token, as in </a.
        while (i < size()) {
            const char16_t c = m_text[i];
            if (isIdentifier(c) || isBlank(c) || c == u'\n' || c == u'-' || c == u'.' || c == u':' || c == u'>') break;
            ++i;
        }
        while (i < size() && isNamePart(m_text[i])) ++i;
        add(start, i, Kind::tag);
        for (;;) {
            if (i >= size()) break;
            const char16_t c = m_text[i];
            if (c == u'"' || c == u'\'') {
                // Looks for the same quote character, so the other quote, a > or an LF inside the
                // value does not end it. Without a closing quote the string takes the rest of the
                // text.
                const std::size_t close = m_text.find(c, i + 1);
                const std::size_t end = close == std::u16string_view::npos ? size() : close + 1;
                add(i, end, Kind::string);
                i = end;
            } else if ((c == u'/' || c == u'?') && i + 1 < size() && m_text[i + 1] == u'>') {
                add(i, i + 2, Kind::tag);
                i += 2;
                break;
            } else if (c == u'>') {
                add(i, i + 1, Kind::tag);
                ++i;
                break;
            } else if (c == u'<') {
                // The tag was not closed. The bracket is left in place for scanMarkup to judge
                // afresh.
                break;
            } else if (isNamePart(c)) {
                std::size_t end = i + 1;
                while (end < size() && isNamePart(m_text[end])) ++end;
                add(i, end, Kind::property);
                i = end;
            } else {
                ++i;
            }
        }
        p = i;
    }

    std::u16string_view m_text;
    const SyntaxLanguage& m_language;
    std::vector<std::u16string> m_lineComments;
    std::vector<std::pair<std::u16string, std::u16string>> m_blockComments;
    std::vector<CompiledString> m_strings;
    // Length in units of the longest type or keyword; stays 0 when the language lists none.
    std::size_t m_maxKeywordLength = 0;
    // Words by hash; the vector holds those whose hashes collide.
    std::unordered_map<std::uint64_t, std::vector<Word>> m_words;
    // Indexed by the character itself, so each lookup needs a unit below 128.
    std::array<std::uint8_t, 128> m_flags{};
    SyntaxTokens m_tokens;
    std::size_t m_position = 0;
    std::size_t m_steps = 0;
    std::vector<std::pair<std::size_t, std::size_t>> m_longLines;
    std::size_t m_longLineIndex = 0;
    // The start of the first long line at or after the position (the text's size when none is).
    std::size_t m_nextLongLine = std::numeric_limits<std::size_t>::max();
};

}  // namespace

SyntaxTokens tokens(std::u16string_view text, const SyntaxLanguage& language, std::size_t longestLine) {
    // Tested before the Scanner exists, so an oversized text costs neither the search for long
    // lines nor the building of the rules.
    if (text.size() > maximumLength) return {};
    return Scanner(text, language, longestLine).run();
}

}  // namespace brindleaf::SyntaxHighlighter
