/*
 * Turns a name into field text and an edited text back into bytes by cutting both into units: one
 * valid UTF-8 character or one stray byte each. Units are compared by what the field shows, while
 * the result is put together from their bytes. They are views, so the strings they were cut from
 * must outlive them.
 */
#include "app/folder_window/edited_name.h"

#include <vector>

#include "core/base/unicode.h"

namespace brindleaf::EditedName {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// One character of a name as its bytes and as the field shows it.
struct Unit {
    std::string_view bytes;
    std::string_view shown;
};

// 0 means that no sequence starts with this byte, as with continuation bytes, 0xC0 and 0xC1.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

std::vector<Unit> units(std::string_view text) {
    std::vector<Unit> result;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = sequenceLength(static_cast<unsigned char>(text[i]));
        if (length > 0 && i + length <= text.size() && unicode::isValidUtf8(text.substr(i, length))) {
            result.push_back({text.substr(i, length), text.substr(i, length)});
            i += length;
        } else {
            // Takes one byte only, so the cut-off E2 82 becomes two units.
            result.push_back({text.substr(i, 1), kReplacement});
            ++i;
        }
    }
    return result;
}

}  // namespace

std::string fieldText(std::string_view name) {
    std::string text;
    for (const Unit& unit : units(name)) text += unit.shown;
    return text;
}

std::string name(std::string_view name, std::string_view typed) {
    const std::vector<Unit> original = units(name);
    const std::vector<Unit> edited = units(typed);
    std::size_t prefix = 0;
    while (prefix < original.size() && prefix < edited.size() && original[prefix].shown == edited[prefix].shown)
        ++prefix;
    std::size_t suffix = 0;
    // Stops where the prefix ended, so no unit counts twice: "aa" edited to "a" has prefix 1,
    // suffix 0 and gives "a".
    while (suffix < original.size() - prefix && suffix < edited.size() - prefix &&
           original[original.size() - 1 - suffix].shown == edited[edited.size() - 1 - suffix].shown)
        ++suffix;
    std::string result;
    for (std::size_t i = 0; i < prefix; ++i) result += original[i].bytes;
    for (std::size_t i = prefix; i < edited.size() - suffix; ++i) result += edited[i].bytes;
    for (std::size_t i = original.size() - suffix; i < original.size(); ++i) result += original[i].bytes;
    return result;
}

}  // namespace brindleaf::EditedName
