#include "app/editor/placeholder_characters.h"

#include <QMimeData>

namespace brindleaf {

namespace PlaceholderCharacters {

std::optional<char16_t> placeholder(char16_t character) noexcept {
    switch (character) {
        case u'\u2028': return u'\u21B5';
        case u'\u2029': return u'\u00B6';
        case u'\u0085': return u'\u2424';
        case u'\v': return u'\u240B';
        case u'\f': return u'\u240C';
        case u'\r': return u'\u240D';
        case u'\uFDD0':
        case u'\uFDD1': return u'\uFFFD';
        default: return std::nullopt;
    }
}

bool needsPlaceholder(std::u16string_view text) noexcept {
    for (char16_t unit : text)
        if (isReplaced(unit)) return true;
    return false;
}

std::optional<std::u16string> pastedText(const QMimeData& source) {
    if (!source.hasText()) return std::nullopt;
    QString pasted = source.text();
    // Pairs go first: with lone carriage returns replaced before them, "a\r\nb" would end up with
    // two line breaks.
    pasted.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    pasted.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return std::u16string(reinterpret_cast<const char16_t*>(pasted.utf16()), static_cast<std::size_t>(pasted.size()));
}

}  // namespace PlaceholderCharacters

}  // namespace brindleaf
