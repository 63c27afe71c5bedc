#pragma once

// Stand-ins in a QTextDocument, for the tests that hold the text view against Qt's own editor only
// (header-only): that editor keeps each stand-in in its document with a character format that
// remembers the original, so that it reads back the original text as the view does.

#include <optional>
#include <string>
#include <string_view>

#include <QMimeData>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "app/editor/placeholder_characters.h"

namespace brindleaf::testing::ReferenceStandIns {

using PlaceholderCharacters::isReplaced;
using PlaceholderCharacters::needsPlaceholder;
using PlaceholderCharacters::pastedText;
using PlaceholderCharacters::placeholder;

namespace detail {

// The character format property holding the original code unit of a stand-in.
inline constexpr int kOriginalProperty = QTextFormat::UserProperty + 0x2028;

inline constexpr char16_t kStandIns[] = {u'\u21B5', u'\u00B6', u'\u2424', u'\u240B', u'\u240C', u'\u240D', u'\uFFFD'};

inline bool isStandIn(char16_t unit) noexcept {
    if (unit < 0xB6) return false;
    for (char16_t standIn : kStandIns)
        if (unit == standIn) return true;
    return false;
}

// The format a fresh cursor at `position` types in. Read from the fragments where the character it
// takes the format of lies inside a line: placing a cursor measures its line, which for a long line
// just edited shapes all of its text.
inline QTextCharFormat formatTypedAt(const QTextDocument& document, int position) {
    const QTextBlock block = document.findBlock(position);
    const int at = position == block.position() && block.length() > 1 ? position : position - 1;
    if (at >= block.position() && at < block.position() + block.length() - 1) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().contains(at)) return it.fragment().charFormat();
    }
    QTextCursor before(const_cast<QTextDocument*>(&document));
    before.setPosition(position);
    return before.charFormat();
}

inline QString toQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline QTextCharFormat standInFormat(char16_t original) {
    QTextCharFormat format;
    format.setProperty(kOriginalProperty, static_cast<int>(original));
    return format;
}

// Turns the stand-ins of `text` (which starts at document position `from`) back into their
// originals. A stand-in character typed by the user inherits the format of its neighbour but not
// its meaning, so only a character that is exactly the stand-in of the stored original counts.
inline void restoreOriginals(const QTextDocument& document, int from, std::u16string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isStandIn(text[i])) continue;
        const int position = from + static_cast<int>(i);
        const QTextBlock block = document.findBlock(position);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (position < fragment.position() || position >= fragment.position() + fragment.length()) continue;
            const QVariant stored = fragment.charFormat().property(kOriginalProperty);
            if (stored.isValid()) {
                const auto original = static_cast<char16_t>(stored.toInt());
                if (placeholder(original) == text[i]) text[i] = original;
            }
            break;
        }
    }
}

inline std::u16string fromRaw(const QString& raw) {
    std::u16string text(reinterpret_cast<const char16_t*>(raw.utf16()), static_cast<std::size_t>(raw.size()));
    // Real paragraph separators are stored as stand-ins, so every one left separates blocks.
    for (char16_t& unit : text)
        if (unit == u'\u2029') unit = u'\n';
    return text;
}

}  // namespace detail

using namespace detail;

inline bool isStandInFormat(const QTextCharFormat& format) {
    return format.hasProperty(kOriginalProperty);
}

inline void insert(QTextCursor& cursor, std::u16string_view text) {
    const QTextCharFormat plain;
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    std::size_t runStart = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isReplaced(text[i])) continue;
        const std::optional<char16_t> standIn = i < text.size() ? placeholder(text[i]) : std::nullopt;
        if (i < text.size() && !standIn) continue;
        if (i > runStart) cursor.insertText(toQString(text.substr(runStart, i - runStart)), plain);
        if (standIn) cursor.insertText(QString(QChar(*standIn)), standInFormat(text[i]));
        runStart = i + 1;
    }
    cursor.endEditBlock();
}

inline void setText(QTextDocument& document, std::u16string_view text) {
    if (!needsPlaceholder(text)) {
        // The document copies the characters into its own buffer (which already holds its first
        // block's separator), so the text is lent to it rather than copied once more.
        document.setPlainText(
            QString::fromRawData(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size())));
        return;
    }
    std::u16string shown(text);
    for (char16_t& unit : shown)
        if (auto standIn = placeholder(unit)) unit = *standIn;
    document.setPlainText(toQString(shown));
    // Marking the stand-ins is part of loading, not a step to undo.
    const bool undoWasEnabled = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    // Formats only: nobody needs to hear of each one.
    const QSignalBlocker blocker(&document);
    QTextCursor cursor(&document);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isReplaced(text[i])) continue;
        cursor.setPosition(static_cast<int>(i));
        cursor.setPosition(static_cast<int>(i) + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(standInFormat(text[i]));
    }
    document.setUndoRedoEnabled(undoWasEnabled);
}

inline std::u16string text(const QTextDocument& document) {
    std::u16string result = fromRaw(document.toRawText());
    restoreOriginals(document, 0, result);
    return result;
}

inline std::u16string text(const QTextDocument& document, int from, int to) {
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    std::u16string result = fromRaw(cursor.selectedText());
    restoreOriginals(document, std::min(from, to), result);
    return result;
}

inline QMimeData* mimeData(const QTextDocument& document, int from, int to) {
    auto* data = new QMimeData;
    data->setText(toQString(text(document, from, to)));
    return data;
}

inline bool insert(QTextCursor& cursor, const QMimeData& source) {
    const std::optional<std::u16string> pasted = pastedText(source);
    if (!pasted) return false;
    insert(cursor, *pasted);
    return true;
}

inline bool prepareForTyping(QTextCursor& cursor) {
    if (!isStandInFormat(formatTypedAt(*cursor.document(), cursor.selectionStart()))) return false;
    if (cursor.hasSelection()) {
        cursor.beginEditBlock();
        cursor.removeSelectedText();
        cursor.setCharFormat(QTextCharFormat());
        cursor.endEditBlock();
    }
    cursor.setCharFormat(QTextCharFormat());
    return true;
}

}  // namespace brindleaf::testing::ReferenceStandIns
