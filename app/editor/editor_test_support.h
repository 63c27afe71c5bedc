#pragma once

// Helpers for the editor's tests only (header-only, not part of the library).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/editor/compare_editor_controller.h"
#include "app/editor/compare_editor_delegate.h"
#include "app/shell/app_defaults.h"
#include "app/shell/test_application.h"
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

// Remembers what the editor reported.
class RecordingEditorDelegate : public CompareEditorDelegate {
public:
    struct CursorMove {
        std::int64_t line;
        std::int64_t column;
        PaneSide side;
        bool byUser;
        bool operator==(const CursorMove&) const = default;
    };

    void editorTextDidChange(CompareEditorController&, PaneSide side) override { textChanges.push_back(side); }
    void editorDidFocus(CompareEditorController&, PaneSide side) override { focuses.push_back(side); }
    void editorDidEditLines(CompareEditorController&, std::optional<LineEdit> edit, PaneSide side) override {
        lineEdits.emplace_back(edit, side);
    }
    void editorDidMoveCursor(CompareEditorController&, std::int64_t line, std::int64_t column, PaneSide side,
                             bool byUser) override {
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

inline DiffLayout compareLayout(std::u16string_view left, std::u16string_view right) {
    return DiffLayout(LineDiffer::diff(left, right, DiffOptions{}));
}

}  // namespace brindleaf::testing
