/*
 * Turns a line into the text it is compared by, in a fixed order: ignored patterns are cut, then
 * whitespace is treated by mode, then case is folded. Each later step works on what the earlier
 * one left. Exact options leave before the first step, so the caller gets its own line back
 * uncopied. Otherwise the result is built in the caller's buffer, and the returned view lasts only
 * until that buffer changes or dies.
 */
#include "core/diff/line_normalizer.h"

#include <memory>

#include "core/base/unicode.h"

namespace brindleaf {

namespace {

bool isAscii(std::u16string_view text) {
    for (char16_t unit : text) {
        if (unit >= 0x80) return false;
    }
    return true;
}

// Each thread builds its own breaker on first use and keeps it until the thread ends, so
// concurrent callers share no state. The reference must not be handed to another thread.
unicode::GraphemeBreaker& breaker() {
    thread_local std::unique_ptr<unicode::GraphemeBreaker> instance;
    if (!instance) instance = std::make_unique<unicode::GraphemeBreaker>();
    return *instance;
}

// Boundaries of the user-perceived characters; ASCII needs no breaker (only CR LF joins there).
std::vector<std::size_t> clusterBoundaries(std::u16string_view text) {
    if (!isAscii(text)) return breaker().boundaries(text);
    std::vector<std::size_t> result;
    result.reserve(text.size() + 1);
    result.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // No boundary falls between CR and LF: "a\r\n" gives 0, 1, 3.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
        result.push_back(i + 1);
    }
    if (result.back() != text.size()) result.push_back(text.size());
    return result;
}

bool isAsciiWhiteSpace(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// A run of whitespace is only remembered, and its single space is written when a later character
// arrives, so leading and trailing runs leave nothing. "  a \t b  " becomes "a b", or "ab" without
// `keepOneSpace`.
void collapseWhitespace(std::u16string_view text, std::u16string& out, bool keepOneSpace) {
    // A key is never longer than its line; write through a pointer and trim at the end.
    out.resize(text.size());
    char16_t* const begin = out.data();
    char16_t* p = begin;
    bool pendingSpace = false;
    for (std::size_t i = 0; i < text.size();) {
        const char16_t unit = text[i];
        if (unit < 0x80) {  // most text: no property lookup
            if (isAsciiWhiteSpace(unit)) {
                if (keepOneSpace && p != begin) pendingSpace = true;
            } else {
                // The space stands for at least one unit already read, so writing never overtakes
                // reading or the buffer's end.
                if (pendingSpace) *p++ = u' ';
                pendingSpace = false;
                *p++ = unit;
            }
            ++i;
            continue;
        }
        // Beyond ASCII a character may take two units, which must be judged and copied together.
        const char32_t c = unicode::codePointAt(text, i);
        const std::size_t next = unicode::nextIndex(text, i);
        if (unicode::isWhiteSpace(c)) {
            if (keepOneSpace && p != begin) pendingSpace = true;
        } else {
            if (pendingSpace) *p++ = u' ';
            pendingSpace = false;
            for (std::size_t k = i; k < next; ++k) *p++ = text[k];
        }
        i = next;
    }
    out.resize(static_cast<std::size_t>(p - begin));
}

std::u16string_view trimmedClusters(std::u16string_view text, bool leading) {
    if (text.empty()) return text;
    std::vector<std::size_t> bounds = clusterBoundaries(text);
    if (leading) {
        std::size_t cut = 0;
        for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
            if (!unicode::isWhiteSpace(unicode::codePointAt(text, bounds[k]))) break;
            cut = bounds[k + 1];
        }
        return text.substr(cut);
    }
    std::size_t end = text.size();
    for (std::size_t k = bounds.size() - 1; k > 0; --k) {
        if (!unicode::isWhiteSpace(unicode::codePointAt(text, bounds[k - 1]))) break;
        end = bounds[k - 1];
    }
    return text.substr(0, end);
}

}  // namespace

namespace LineNormalizer {

std::u16string_view key(std::u16string_view line, const DiffOptions& options, const IgnoreRules& rules,
                        std::u16string& buffer) {
    if (options.isExact()) return line;
    std::u16string work;
    std::u16string_view current = line;
    if (!rules.isEmpty()) {
        // `current` views this local string, so every mode below has to copy into `buffer` before
        // returning.
        work = rules.removingMatches(line);
        current = work;
    }
    switch (options.whitespace) {
        case WhitespaceComparison::exact: buffer.assign(current); break;
        case WhitespaceComparison::ignoreChanges: collapseWhitespace(current, buffer, true); break;
        case WhitespaceComparison::ignoreAll: collapseWhitespace(current, buffer, false); break;
        case WhitespaceComparison::ignoreLeading: buffer.assign(trimmedClusters(current, true)); break;
        case WhitespaceComparison::ignoreTrailing: buffer.assign(trimmedClusters(current, false)); break;
    }
    if (options.ignoreCase) {
        // ASCII letters keep their length and change in place ('A' 65 to 'a' 97); the full mapping
        // may lengthen the text and needs a new string.
        if (isAscii(buffer)) {
            for (char16_t& unit : buffer)
                if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit + 32);
        } else {
            buffer = unicode::lowercased(std::u16string_view(buffer));
        }
    }
    return buffer;
}

std::u16string key(std::u16string_view line, const DiffOptions& options, const IgnoreRules& rules) {
    std::u16string buffer;
    return std::u16string(key(line, options, rules, buffer));
}

}  // namespace LineNormalizer

}  // namespace brindleaf
