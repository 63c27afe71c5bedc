#pragma once

// Helpers for the editor's tests only (header-only, not part of the library).

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/compare_editor_delegate.h"
#include "app/editor/compare_editor_controller.h"
#include "app/editor/pane_placement.h"
#include "app/editor/pane_text_view.h"
#include "app/shell/app_defaults.h"
#include "app/shell/test_application.h"
#include "app/text/line_index_edit.h"
#include "core/base/test_support.h"
#include "core/diff/diff_layout.h"
#include "core/diff/line_differ.h"

namespace brindleaf::testing {

// Every test gets the application and a settings store of its own.
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        AppDefaults::useFileForShared(m_folder / "settings.json");
    }

    TemporaryFolder m_folder;
};

// Waits until both panes show their documents (a long text's is built in the background).
inline bool waitForDocuments(const CompareEditorController& controller) {
    return processEventsUntil(
        [&] { return controller.isDocumentReady(PaneSide::left) && controller.isDocumentReady(PaneSide::right); });
}

// Remembers what the editor reported, and (once it follows the editor's texts) their edits.
class RecordingEditorDelegate : public CompareEditorDelegate {
public:
    // Records the edits of the texts `controller` shows, which outlive this recorder's use.
    void follow(CompareEditorController& controller) {
        for (PaneSide side : PaneSides::allCases) {
            PaneText* text = &controller.paneText(side);
            QObject::connect(text, &PaneText::changed, text, [this, text, side](const PaneText::Change& change) {
                lineEdits.emplace_back(lineEdit(*text, change), side);
                textChanges.push_back(side);
            });
        }
    }

    struct CursorMove {
        std::int64_t line;
        std::int64_t column;
        PaneSide side;
        bool byUser;
        bool operator==(const CursorMove&) const = default;
    };

    void editorDidFocus(PaneSide side) override { focuses.push_back(side); }
    void editorDidMoveCursor(std::int64_t line, std::int64_t column, PaneSide side, bool byUser) override {
        cursorMoves.push_back(CursorMove{line, column, side, byUser});
    }
    void selectDifference(std::int64_t index, bool reveal) override { selections.emplace_back(index, reveal); }
    void copyDifference(std::int64_t index, TransferDirection direction) override {
        copies.emplace_back(index, direction);
    }
    bool handleDrop(const QList<QUrl>& files, PaneSide side) override {
        drops.emplace_back(files, side);
        return true;
    }

    std::vector<PaneSide> textChanges;
    std::vector<PaneSide> focuses;
    std::vector<std::pair<std::optional<LineEdit>, PaneSide>> lineEdits;
    std::vector<CursorMove> cursorMoves;
    std::vector<std::pair<std::int64_t, bool>> selections;
    std::vector<std::pair<std::int64_t, TransferDirection>> copies;
    std::vector<std::pair<QList<QUrl>, PaneSide>> drops;
};

// What a pane's text view shows and where its caret is, for checks.
inline QString plainText(const PaneTextView& view) {
    return QString::fromStdU16String(view.text()->str());
}
inline QString selectedText(const PaneTextView& view) {
    return QString::fromStdU16String(view.selectedText());
}
inline int caretLine(const PaneTextView& view) {
    return view.text()->lineOf(view.selection().position);
}
// Puts the caret at the start of `line`, or at the text's end.
inline void placeCaretAtLine(PaneTextView& view, int line) {
    view.setSelection(PaneSelection::caret(view.text()->lineStart(line)));
}
inline void placeCaretAtEnd(PaneTextView& view) {
    view.setSelection(PaneSelection::caret(view.text()->size()));
}

// Where each line stands, by the placement's definition: line k's region starts where line k - 1's
// ends and holds its spacing before, then the line itself: no space when hidden, one line when a
// fold marker, its fragments otherwise.
struct PlacementReference {
    PanePlacement placement;
    std::vector<double> regionTops;  // one more than the lines
    std::vector<double> spans;
    double insetBottom = 0;

    int lineCount() const { return static_cast<int>(spans.size()); }
    bool hidden(int line) const {
        return line < static_cast<int>(placement.visibility.size()) &&
               placement.visibility[static_cast<std::size_t>(line)] == LineVisibility::hidden;
    }
    double lineTop(int line) const {
        return regionTops[static_cast<std::size_t>(line)] +
               (line >= 1 && !hidden(line) ? placement.spacingBefore[line] : 0);
    }
    double naturalHeight() const { return regionTops.back() + insetBottom; }
    // The last line whose region starts at or above `y`, or the nearest shown one.
    int lineAt(double y) const {
        const int lines = lineCount();
        const auto tops = regionTops.begin();
        int line = static_cast<int>(std::upper_bound(tops, tops + lines, y) - tops) - 1;
        line = std::clamp(line, 0, lines - 1);
        const int start = line;
        while (line > 0 && hidden(line)) --line;
        if (hidden(line)) {
            line = start;
            while (line < lines - 1 && hidden(line)) ++line;
        }
        return line;
    }
};

inline PlacementReference placementReference(const PanePlacement& placement, int lines, double lineHeight,
                                             QSizeF insets, const std::vector<std::int32_t>& fragments) {
    PlacementReference result;
    result.placement = placement;
    result.insetBottom = insets.height();
    double y = insets.height() + placement.topOffset;
    for (int line = 0; line < lines; ++line) {
        const auto visibility = line < static_cast<int>(placement.visibility.size())
                                    ? placement.visibility[static_cast<std::size_t>(line)]
                                    : LineVisibility::visible;
        const double span = visibility == LineVisibility::hidden ? 0
                            : visibility == LineVisibility::foldMarker
                                ? lineHeight
                                : fragments[static_cast<std::size_t>(line)] * lineHeight;
        const double space = line >= 1 && visibility != LineVisibility::hidden ? placement.spacingBefore[line] : 0;
        result.regionTops.push_back(y);
        result.spans.push_back(span);
        y += space + span;
    }
    result.regionTops.push_back(y);
    return result;
}

inline DiffLayout compareLayout(std::u16string_view left, std::u16string_view right) {
    return DiffLayout(LineDiffer::diff(left, right, DiffOptions{}));
}

}  // namespace brindleaf::testing
