#pragma once

// Helpers for the comparison session's tests only (header-only, not part of the library).

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <QApplication>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/base/task_test_support.h"
#include "app/comparison/comparison_session.h"
#include "app/comparison_window/controller_session_editor.h"
#include "app/editor/editor_pane.h"
#include "app/editor/pane_text_view.h"
#include "app/files/file_watcher.h"
#include "app/shell/app_defaults.h"
#include "app/shell/recording_alerts.h"
#include "app/shell/test_application.h"
#include "app/text/pane_edit_step.h"
#include "core/base/test_support.h"
#include "core/diff/change_transfer.h"

namespace brindleaf::testing {

// What a user's edit does: the side's text becomes `text` (no undo step), through the smallest
// replacement, as typing would.
inline void edit(ComparisonSession& session, std::u16string_view text, PaneSide side) {
    PaneText& shown = session.text(side);
    const TextReplacement replacement = TextReplacement::minimal(shown.view(), text);
    shown.replace(static_cast<int>(replacement.location), static_cast<int>(replacement.length),
                  replacement.replacement);
}

// The same edit as one undo step on the window's stack, as typing it would leave.
inline void editStep(ComparisonSession& session, std::u16string_view text, PaneSide side,
                     const QString& name = QStringLiteral("Typing")) {
    PaneEditStep::replaceAll(session.undoStack(), session.text(side), text, name);
}

// The window's editor of a session made over it, shown in an active window of its own, so that it
// takes the focus and the caret moves it reports are the user's.
inline CompareEditorController& activeEditor(ComparisonSession& session) {
    auto* editor = dynamic_cast<ControllerSessionEditor*>(session.editor());
    if (!editor) throw std::logic_error("the session has no window editor");
    QWidget* container = editor->controller().containerView();
    if (!container->isVisible()) {
        container->resize(900, 600);
        container->show();
    }
    container->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(container));
    return editor->controller();
}

// The user clicks into a side of the session's editor.
inline void userFocuses(ComparisonSession& session, PaneSide side) {
    CompareEditorController& editor = activeEditor(session);
    editor.focus(side);
    EXPECT_EQ(QApplication::focusWidget(), editor.pane(side).textView());
}

// The user clicks at the start of a 0-based line of a side of the session's editor.
inline void userPlacesCaret(ComparisonSession& session, std::int64_t line, PaneSide side) {
    userFocuses(session, side);
    PaneTextView* view = activeEditor(session).pane(side).textView();
    view->setSelection(PaneSelection::caret(view->text()->lineStart(static_cast<int>(line))));
}

// A temporary folder with its own settings store, recorded alerts, and sessions without an editor
// or over the window's own.
class ComparisonSessionFixture : public ::testing::Test {
public:
    void SetUp() override {
        application();
        AppDefaults::useFileForShared(folder / "settings.json");
    }
    // A session alone, with no editor.
    std::unique_ptr<ComparisonSession> makeSession() { return std::make_unique<ComparisonSession>(); }
    // A session over the window's editor (offscreen), which `widget` then names.
    std::unique_ptr<ComparisonSession> makeEditorSession() {
        auto editor = std::make_unique<ControllerSessionEditor>();
        widget = &editor->controller();
        return std::make_unique<ComparisonSession>(std::move(editor));
    }

    TemporaryFolder folder;
    RecordingAlerts alerts;
    CompareEditorController* widget = nullptr;
};

// A session with no editor, or over the window's own, whose document undo and edit reports the
// session alone does not have.
enum class EditorKind { none, widget };

inline std::string editorKindName(const ::testing::TestParamInfo<EditorKind>& info) {
    return info.param == EditorKind::none ? "NoEditor" : "Widget";
}

// Sessions over the editor the test is instantiated with (INSTANTIATE_TEST_SUITE_P with
// ::testing::Values(EditorKind::none, EditorKind::widget), editorKindName).
class EitherEditorSessionFixture : public ComparisonSessionFixture, public ::testing::WithParamInterface<EditorKind> {
public:
    std::unique_ptr<ComparisonSession> makeSession() {
        auto made = GetParam() == EditorKind::none ? ComparisonSessionFixture::makeSession() : makeEditorSession();
        lastSession = made.get();
        return made;
    }
    const std::u16string& text(PaneSide side) const {
        return widget ? widget->text(side) : lastSession->text(side).str();
    }
    QUndoStack& undoStack() { return widget ? widget->undoManager() : lastSession->undoStack(); }
    const std::vector<SyncPoint>& editorSyncPoints() const {
        return widget ? widget->syncPoints() : lastSession->syncPoints();
    }
    // What typing at the end of a side does: keys into the pane's text view, or one undoable edit
    // of the session's text.
    void type(const QString& typed, PaneSide side) {
        if (widget) {
            PaneTextView* view = widget->pane(side).textView();
            view->setSelection(PaneSelection::caret(view->text()->size()));
            QTest::keyClicks(view, typed);
        } else {
            editStep(*lastSession, lastSession->text(side).str() + typed.toStdU16String(), side);
        }
    }

    // The session last made.
    ComparisonSession* lastSession = nullptr;
};

}  // namespace brindleaf::testing
