#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <QObject>

#include "core/text/line_index.h"
#include "core/text/shared_text.h"

namespace brindleaf {

// The text of one editor pane as loaded and edited: the one copy that the pane, its layout, its
// view and the comparison read (shared with them, never copied for them), and where its lines
// start, kept in step with every edit. Positions are UTF-16 offsets into the text; only a line feed
// parts lines, and a text ending in one has an empty last line (so there is always one line more
// than there are line feeds, as the layout counts them). Main thread only; other threads read the
// `shared()` text they were handed.
class PaneText : public QObject {
    Q_OBJECT

public:
    // One replacement: `removed` units at `position` became `added` units. `firstLine` is the line
    // holding `position` (before and after the edit alike); `removedBreaks` and `addedBreaks` count
    // the line feeds that went and came, so lines [firstLine, firstLine + removedBreaks] became
    // lines [firstLine, firstLine + addedBreaks]. `removedEndsWithBreak`: the last unit removed was
    // a line feed.
    struct Change {
        int position = 0;
        int removed = 0;
        int added = 0;
        int firstLine = 0;
        int removedBreaks = 0;
        int addedBreaks = 0;
        bool removedEndsWithBreak = false;
        bool operator==(const Change&) const = default;
    };

    explicit PaneText(QObject* parent = nullptr);

    // Replaces everything, as a load does: no change is reported, only `textReset`. `lines`, when
    // given and of the text's length, is taken instead of indexing the text again.
    void setText(SharedText text, std::optional<LineIndex> lines = std::nullopt);

    // Units [position, position + removed) become `inserted`, clamped to the text (`inserted` must
    // not point into this text). The text is changed in place where nobody else holds it, else
    // copied once with room for more edits; the line starts shift instead of being found again.
    // Emits `changed` once the text and its lines are current, and answers the change. An empty
    // replacement changes nothing and emits nothing.
    Change replace(int position, int removed, std::u16string_view inserted);

    const SharedText& shared() const noexcept { return m_text; }
    const std::u16string& str() const noexcept { return m_text.str(); }
    std::u16string_view view() const noexcept { return m_text.str(); }
    int size() const noexcept { return static_cast<int>(m_text.size()); }
    bool isEmpty() const noexcept { return m_text.empty(); }
    // The unit at `position`; 0 outside the text.
    char16_t at(int position) const noexcept;
    // Units [from, to), clamped.
    std::u16string_view slice(int from, int to) const noexcept;

    const LineIndex& lines() const noexcept { return m_lines; }
    // Lines as the layout counts them (see above): at least 1.
    int lineCount() const noexcept { return static_cast<int>(m_lines.starts.size()); }
    // The first unit of `line` and the end of its text (its line feed not included), clamped to the
    // lines there are.
    int lineStart(int line) const noexcept;
    int lineEnd(int line) const noexcept;
    int lineLength(int line) const noexcept { return lineEnd(line) - lineStart(line); }
    std::u16string_view line(int line) const noexcept { return slice(lineStart(line), lineEnd(line)); }
    // The line holding `position` (the last line for the text's end).
    int lineOf(int position) const noexcept;

    // Counts every change of the text, loads included.
    std::uint64_t version() const noexcept { return m_version; }

    // Asks the views showing this text to put their selection there: an undo or redo of a step
    // that no view made (its owner's operations) places the caret as the view's own steps do.
    void requestSelection(int anchor, int position) { emit selectionRequested(anchor, position); }

signals:
    void textReset();
    void changed(const brindleaf::PaneText::Change& change);
    void selectionRequested(int anchor, int position);

private:
    SharedText m_text;
    LineIndex m_lines;
    std::uint64_t m_version = 0;
};

}  // namespace brindleaf
