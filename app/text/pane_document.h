#pragma once

#include <optional>
#include <string>
#include <utility>

#include "core/text/line_index.h"
#include "core/text/shared_text.h"

namespace brindleaf {

// What one side of the editor shows: a text, nothing (a cleared side) or a file that is not text.
// Empty and binary sides show the pane's placeholder instead of text and cannot be edited.
class PaneDocument {
public:
    enum class Kind { text, empty, binary };

    static PaneDocument makeText(std::u16string text) { return PaneDocument(Kind::text, SharedText(std::move(text))); }
    // The text shared with its other holders, not copied.
    static PaneDocument makeText(SharedText text) { return PaneDocument(Kind::text, std::move(text)); }
    // With the text's line starts, made where it was read; absent ones are made by the pane.
    static PaneDocument makeText(SharedText text, std::optional<LineIndex> lines) {
        PaneDocument document(Kind::text, std::move(text));
        document.m_lines = std::move(lines);
        return document;
    }
    static PaneDocument makeEmpty() { return PaneDocument(Kind::empty, {}); }
    static PaneDocument makeBinary() { return PaneDocument(Kind::binary, {}); }

    Kind kind() const noexcept { return m_kind; }
    bool isText() const noexcept { return m_kind == Kind::text; }
    // The shown text: empty unless a text.
    const std::u16string& text() const noexcept { return m_text.str(); }
    const SharedText& sharedText() const noexcept { return m_text; }
    const std::optional<LineIndex>& lines() const noexcept { return m_lines; }

    bool operator==(const PaneDocument&) const = default;

private:
    PaneDocument(Kind kind, SharedText text) : m_kind(kind), m_text(std::move(text)) {}

    Kind m_kind;
    SharedText m_text;
    std::optional<LineIndex> m_lines;
};

}  // namespace brindleaf
