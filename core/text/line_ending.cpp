/*
 * Names, counts and converts line endings. One table supplies both the stored and the shown names,
 * and JSON goes through the stored ones. scan counts the three endings in a single pass, and
 * dominant picks one from those counts. normalize brings a text to LF, and apply later replaces
 * each LF with the chosen sequence.
 */
#include "core/text/line_ending.h"

#include <nlohmann/json.hpp>

#include "core/base/enum_table.h"
#include "core/base/error.h"
#include "core/text/unit_search.h"

namespace brindleaf {

namespace {

// Raw values are stored; titles are the names shown.
constexpr auto kLineEndings = makeEnumTable<LineEnding>({
    {LineEnding::lf, "lf", "LF"},
    {LineEnding::crlf, "crlf", "CRLF"},
    {LineEnding::cr, "cr", "CR"},
});

}  // namespace

std::string_view rawValue(LineEnding ending) noexcept {
    return kLineEndings.raw(ending);
}

std::optional<LineEnding> lineEndingFromRawValue(std::string_view raw) noexcept {
    return kLineEndings.fromRaw(raw);
}

std::u16string_view sequence(LineEnding ending) noexcept {
    switch (ending) {
        case LineEnding::lf: return u"\n";
        case LineEnding::crlf: return u"\r\n";
        case LineEnding::cr: return u"\r";
    }
    return u"\n";
}

std::string_view displayName(LineEnding ending) noexcept {
    return kLineEndings.title(ending);
}

void to_json(nlohmann::json& json, LineEnding ending) {
    json = std::string(rawValue(ending));
}

void from_json(const nlohmann::json& json, LineEnding& ending) {
    std::optional<LineEnding> parsed;
    // JSON that is not a string leaves parsed empty and fails just like an unknown name; `ending`
    // is untouched on failure.
    if (json.is_string()) parsed = lineEndingFromRawValue(json.get_ref<const std::string&>());
    if (!parsed) throw Error("“" + json.dump() + "” is not a line ending.");
    ending = *parsed;
}

LineEnding LineEndingStatistics::dominant() const noexcept {
    // crlf must beat lf but need only equal cr: counts of lf 2, crlf 3, cr 3 give crlf, while lf
    // 3, crlf 3, cr 0 give lf.
    if (lf < crlf && crlf >= cr) return LineEnding::crlf;
    if (lf < cr && crlf < cr) return LineEnding::cr;
    return LineEnding::lf;
}

LineEndingStatistics LineEndingStatistics::scan(std::u16string_view text) noexcept {
    // Only the CR and LF units matter; everything between them is skipped in blocks.
    LineEndingStatistics stats;
    // A CR cannot be counted until the next unit is known. For "a\r\n\rb\n" the first CR joins its
    // LF as crlf, the second is counted as cr once "b" is skipped, and the last LF counts as lf.
    bool pendingCR = false;
    std::size_t i = 0;
    for (;;) {
        const std::size_t at = unitSearch::findEither(text, i, u'\r', u'\n');
        if (at == std::u16string_view::npos) break;
        if (pendingCR && at != i) {
            ++stats.cr;  // a CR followed by an ordinary character
            pendingCR = false;
        }
        if (text[at] == u'\n') {
            if (pendingCR) {
                ++stats.crlf;
                pendingCR = false;
            } else {
                ++stats.lf;
            }
        } else if (pendingCR) {
            ++stats.cr;  // the CR before this one; this one is pending now
        } else {
            pendingCR = true;
        }
        i = at + 1;
    }
    // A CR that ends the text has no later unit to settle it.
    if (pendingCR) ++stats.cr;
    return stats;
}

namespace LineEndingConverter {

std::u16string normalize(std::u16string text) {
    const std::size_t first = unitSearch::find(text, 0, u'\r');
    if (first == std::u16string::npos) return text;
    // The result is never longer, so it is built in place.
    char16_t* data = text.data();
    const std::size_t size = text.size();
    // out never passes i, so writing only overwrites units already read.
    std::size_t out = first;
    bool afterCR = false;
    for (std::size_t i = first; i < size; ++i) {
        char16_t unit = data[i];
        if (unit == u'\r') {
            // The LF is written at once and an LF directly after is dropped: "a\r\n\rb" becomes
            // "a\n\nb".
            data[out++] = u'\n';
            afterCR = true;
        } else if (unit == u'\n' && afterCR) {
            afterCR = false;
        } else {
            data[out++] = unit;
            afterCR = false;
        }
    }
    text.resize(out);
    return text;
}

std::u16string apply(LineEnding ending, std::u16string text) {
    if (ending == LineEnding::lf) return text;
    const std::size_t first = unitSearch::find(text, 0, u'\n');
    if (first == std::u16string::npos) return text;
    const std::u16string_view replacement = sequence(ending);
    std::u16string result;
    // Extra room for one added unit per sixteen; a text with more line ends just grows.
    result.reserve(text.size() + text.size() / 16);
    result.append(text, 0, first);
    for (std::size_t i = first; i < text.size(); ++i) {
        if (text[i] == u'\n') {
            result.append(replacement);
        } else {
            result.push_back(text[i]);
        }
    }
    return result;
}

}  // namespace LineEndingConverter

}  // namespace brindleaf
