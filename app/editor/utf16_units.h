#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <QString>

// UTF-16 code units as the text component handles them: a text's units and Qt's strings are the
// same units, so they cross without conversion.
namespace brindleaf::Utf16Units {

inline bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit < 0xDC00;
}
inline bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit < 0xE000;
}

inline QString toQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline std::u16string toU16(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

}  // namespace brindleaf::Utf16Units
