#include "core/text/text_search.h"

#include <unicode/uchar.h>

#include <string>

#include "core/base/cancellation.h"
#include "core/base/unicode.h"

namespace brindleaf::TextSearch {

namespace {

constexpr std::size_t kPollStride = 256;

bool isSurrogate(char16_t unit) noexcept { return unit >= 0xD800 && unit <= 0xDFFF; }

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

    std::size_t p = 0;
    while (p < haystack.size() && found.size() < limit) {
        if (found.size() % kPollStride == 0) checkCancellation();
        const std::size_t o = haystack.find(pattern, p);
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
