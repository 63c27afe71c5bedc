#include "core/text/text_search.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "core/base/cancellation.h"
#include "core/base/unicode.h"

namespace brindleaf::TextSearch {

namespace {

constexpr std::size_t kPollStride = 256;
// Cancellation is polled at least this often, in start positions examined, however long the needle.
constexpr std::size_t kPollUnits = 64 * 1024;
// From this length on, a needle is searched with Boyer-Moore, which stays linear where a plain
// scan compares the whole needle at almost every position ("aaaa…ab" in "aaaa…").
constexpr std::size_t kLongNeedle = 16;

// The first occurrence of the needle at or after `from`, or npos; polls every `kPollUnits` positions.
class Finder {
public:
    Finder(std::u16string_view needle, std::u16string_view haystack)
        : m_needle(needle),
          m_haystack(haystack),
          m_searcher(needle.size() >= kLongNeedle ? std::optional<Searcher>(std::in_place, needle.begin(), needle.end())
                                                  : std::nullopt) {}

    std::size_t find(std::size_t from) {
        const std::size_t size = m_haystack.size(), length = m_needle.size();
        while (true) {
            if (from >= m_nextPoll) {
                checkCancellation();
                m_nextPoll = from + kPollUnits;
            }
            // Only starts before the next poll, so a long needle cannot stretch the interval.
            const std::size_t windowEnd = std::min(size, m_nextPoll + length - 1);
            if (from + length <= windowEnd) {
                const std::u16string_view window = m_haystack.substr(from, windowEnd - from);
                std::size_t at = std::u16string_view::npos;
                if (m_searcher) {
                    const auto found = (*m_searcher)(window.begin(), window.end()).first;
                    if (found != window.end()) at = static_cast<std::size_t>(found - window.begin());
                } else {
                    at = window.find(m_needle);
                }
                if (at != std::u16string_view::npos) return from + at;
            }
            if (windowEnd == size) return std::u16string_view::npos;
            from = m_nextPoll;
        }
    }

private:
    using Searcher = std::boyer_moore_searcher<std::u16string_view::const_iterator>;
    std::u16string_view m_needle;
    std::u16string_view m_haystack;
    std::optional<Searcher> m_searcher;
    std::size_t m_nextPoll = kPollUnits;
};

bool isSurrogate(char16_t unit) noexcept {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// Characters beyond the Basic Multilingual Plane count as word characters through either half.
bool isWordCharacter(std::u16string_view text, std::ptrdiff_t index) noexcept {
    if (index < 0 || static_cast<std::size_t>(index) >= text.size()) return false;
    const char16_t unit = text[static_cast<std::size_t>(index)];
    if (isSurrogate(unit) || unit == u'_') return true;
    return unicode::isAlphabetic(unit) || unicode::isNumeric(unit);
}

bool isWholeWord(std::u16string_view text, std::size_t lower, std::size_t upper) noexcept {
    return !isWordCharacter(text, static_cast<std::ptrdiff_t>(lower) - 1) &&
           !isWordCharacter(text, static_cast<std::ptrdiff_t>(upper));
}

// Simple case folding maps each code point to one code point of the same UTF-16 length, so the
// folded text has the same offsets as the original. A mapping that would change the length (none
// in current Unicode data) is left unfolded to keep that true.
std::u16string folded(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = unicode::codePointAt(text, i);
        const std::size_t next = unicode::nextIndex(text, i);
        const auto fold = static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
        const std::size_t width = fold > 0xFFFF ? 2 : 1;
        if (width != next - i || (width == 1 && isSurrogate(static_cast<char16_t>(c)))) {
            out.append(text.substr(i, next - i));
        } else if (width == 1) {
            out.push_back(static_cast<char16_t>(fold));
        } else {
            out.push_back(static_cast<char16_t>(0xD7C0 + (fold >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 | (fold & 0x3FF)));
        }
        i = next;
    }
    return out;
}

}  // namespace

std::vector<TextRange> ranges(std::u16string_view needle, std::u16string_view text, const Options& options,
                              std::size_t limit) {
    std::vector<TextRange> found;
    if (needle.empty()) return found;

    std::u16string foldedNeedle;
    std::u16string foldedText;
    std::u16string_view pattern = needle;
    std::u16string_view haystack = text;
    if (!options.caseSensitive && !text.empty()) {
        foldedNeedle = folded(needle);
        foldedText = folded(text);
        pattern = foldedNeedle;
        haystack = foldedText;
    }

    Finder finder(pattern, haystack);
    std::size_t p = 0;
    while (p < haystack.size() && found.size() < limit) {
        if (found.size() % kPollStride == 0) checkCancellation();
        const std::size_t o = finder.find(p);
        if (o == std::u16string_view::npos) break;
        const std::size_t end = o + pattern.size();
        if (options.wholeWords && !isWholeWord(text, o, end)) {
            p = o + 1;
            continue;
        }
        found.push_back({o, end});
        p = end;
    }
    return found;
}

}  // namespace brindleaf::TextSearch
