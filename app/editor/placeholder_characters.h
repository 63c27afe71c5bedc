#pragma once

#include <optional>
#include <string>
#include <string_view>

class QMimeData;
class QTextCharFormat;
class QTextCursor;
class QTextDocument;

namespace brindleaf {

// Characters that would break a line inside a row (U+2028, U+0085, VT, FF) or that a text
// document takes for structure (U+2029, CR, U+FDD0, U+FDD1) are stored in the pane's document as
// a visible single-width stand-in whose character format remembers the original. Every row thus
// keeps one line height, offsets stay the same, and reading the document gives the original text
// back exactly.
namespace PlaceholderCharacters {

// Whether `character` is shown through a stand-in; inline, as every loaded character passes here.
inline bool isReplaced(char16_t character) noexcept {
    if (character >= 0x20 && character < 0x85) return false;
    return character == 0x0B || character == 0x0C || character == 0x0D || character == 0x85 || character == 0x2028 ||
           character == 0x2029 || character == 0xFDD0 || character == 0xFDD1;
}

// The stand-in shown for `character`, or nothing when it is shown as itself.
std::optional<char16_t> placeholder(char16_t character) noexcept;
bool needsPlaceholder(std::u16string_view text) noexcept;
// Whether text typed after a character of this format would inherit a stand-in's meaning.
bool isStandInFormat(const QTextCharFormat& format);

// Replaces the cursor's selection by `text`, inserting stand-ins where needed. Line feeds start
// new blocks.
void insert(QTextCursor& cursor, std::u16string_view text);
// Replaces the whole document by `text` (not undoable; the undo history is cleared).
void setText(QTextDocument& document, std::u16string_view text);

// The document's text with line feeds between blocks and every stand-in turned back into its
// original: never rewrites U+00A0, U+2028 or U+2029 as plain-text export does.
std::u16string text(const QTextDocument& document);
// The same for a range of document positions.
std::u16string text(const QTextDocument& document, int from, int to);

// Copy and paste of a text view over such a document. Copy gives the originals of the range as
// plain text; paste inserts a clipboard's plain text at the cursor, its line breaks of any
// convention as line feeds, as a loaded file's are (false when it holds no text).
QMimeData* mimeData(const QTextDocument& document, int from, int to);
bool insert(QTextCursor& cursor, const QMimeData& source);
// The plain text a paste or drop of `source` inserts: its line breaks of any convention as line
// feeds; nothing when it holds no text.
std::optional<std::u16string> pastedText(const QMimeData& source);
// Typed text takes the format of the character before it; after a stand-in that would make it
// look like one. Gives the cursor the plain format there (removing its selection first); true when
// it changed the cursor.
bool prepareForTyping(QTextCursor& cursor);

}  // namespace PlaceholderCharacters

}  // namespace brindleaf
