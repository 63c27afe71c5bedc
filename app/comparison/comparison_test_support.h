#pragma once

// Helpers for the comparison session's tests only (header-only, not part of the library).

#include <memory>
#include <string>

#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/base/task_test_support.h"
#include "app/comparison/comparison_session.h"
#include "app/comparison/file_watcher.h"
#include "app/comparison_window/controller_session_editor.h"
#include "app/editor/editor_pane.h"
#include "app/editor/pane_text_view.h"
#include "app/shell/app_defaults.h"
#include "app/shell/recording_alerts.h"
#include "app/shell/test_application.h"
#include "app/text/pane_edit_step.h"
#include "core/base/test_support.h"

namespace brindleaf::testing {

// A temporary folder with its own settings store, recorded alerts, and sessions over the
// widget-free editor.
class ComparisonSessionFixture : public ::testing::Test {
public:
    void SetUp() override {
        application();
        AppDefaults::useFileForShared(folder / "settings.json");
    }
    // A session over a fresh widget-free editor, which `plain` then names.
    std::unique_ptr<ComparisonSession> makePlainSession() {
        auto editor = std::make_unique<PlainSessionEditor>();
        plain = editor.get();
        return std::make_unique<ComparisonSession>(std::move(editor));
    }

    TemporaryFolder folder;
    RecordingAlerts alerts;
    PlainSessionEditor* plain = nullptr;
};

// The editor a session runs over: the widget-free stand-in, or the window's own, whose document
// undo and edit reports the stand-in does not have.
enum class EditorKind { plain, widget };

inline std::string editorKindName(const ::testing::TestParamInfo<EditorKind>& info) {
    return info.param == EditorKind::plain ? "Plain" : "Widget";
}

// Sessions over the editor the test is instantiated with (INSTANTIATE_TEST_SUITE_P with
// ::testing::Values(EditorKind::plain, EditorKind::widget), editorKindName).
class EitherEditorSessionFixture : public ComparisonSessionFixture, public ::testing::WithParamInterface<EditorKind> {
public:
    std::unique_ptr<ComparisonSession> makeSession() {
        if (GetParam() == EditorKind::plain) return makePlainSession();
        auto editor = std::make_unique<ControllerSessionEditor>();
        widget = &editor->controller();
        return std::make_unique<ComparisonSession>(std::move(editor));
    }
    const std::u16string& text(PaneSide side) const { return widget ? widget->text(side) : plain->text(side); }
    QUndoStack& undoStack() { return widget ? widget->undoManager() : *plain->undoStack(); }
    const std::vector<SyncPoint>& editorSyncPoints() const {
        return widget ? widget->syncPoints() : plain->syncPoints();
    }
    // What typing at the end of a side does: keys into the pane's text view, or one undoable edit
    // of the stand-in.
    void type(const QString& typed, PaneSide side) {
        if (widget) {
            PaneTextView* view = widget->pane(side).textView();
            view->setSelection(PaneSelection::caret(view->text()->size()));
            QTest::keyClicks(view, typed);
        } else {
            PaneEditStep::replaceAll(*plain->undoStack(), *plain->shownText(side),
                                     plain->text(side) + typed.toStdU16String(), QStringLiteral("Typing"));
        }
    }

    CompareEditorController* widget = nullptr;
};

}  // namespace brindleaf::testing
