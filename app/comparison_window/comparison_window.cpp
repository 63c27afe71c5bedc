/*
 * Builds a comparison window around one session and wires the two together. The session owns the
 * editor and the window keeps a plain pointer to its controller; the header, placeholder, content
 * and toolbar views are given the same session. The constructor connects all of these first and
 * hands over the request last, so that loading begins with the views in place. Windows can also be
 * made through the scene registered here, which takes the request out of the scene's value.
 */
#include "app/comparison_window/comparison_window.h"

#include <QAction>

#include "app/comparison/comparison_session.h"
#include "app/comparison_window/compare_toolbar.h"
#include "app/comparison_window/comparison_commands.h"
#include "app/comparison_window/controller_session_editor.h"
#include "app/comparison_window/file_compare_view.h"
#include "app/comparison_window/pane_header_view.h"
#include "app/comparison_window/pane_placeholder_view.h"
#include "app/editor/compare_editor_controller.h"
#include "app/editor/editor_pane.h"
#include "app/editor/pane_text_view.h"
#include "app/requests/comparison_request.h"
#include "app/requests/window_opener.h"
#include "app/shell/app_router.h"
#include "app/shell/text_finder.h"
#include "app/shell/window_manager.h"

namespace brindleaf {

ComparisonWindow::ComparisonWindow(std::optional<ComparisonRequest> request, QWidget* parent) : QMainWindow(parent) {
    setObjectName("comparisonWindow");

    auto editor = std::make_unique<ControllerSessionEditor>();
    // Taken before the move: the session then owns the editor, and this plain pointer is good only
    // while the session lives.
    m_controller = &editor->controller();
    m_session = std::make_unique<ComparisonSession>(std::move(editor));
    ComparisonSession* session = m_session.get();

    WindowOpener opener = WindowOpener::of(WindowManager::shared());
    session->setWindowOpener(opener);
    AppRouter::shared().registerOpener(launchOpener(WindowManager::shared().openWindowAction()));

    m_controller->installAccessories(
        [session](PaneSide side) -> QWidget* { return new PaneHeaderView(*session, side); },
        [session](PaneSide side) -> QWidget* { return new PanePlaceholderView(*session, side); });
    m_content = new FileCompareView(*session, m_controller->containerView(), this);
    // The least size is the content's, below the toolbar; the window's follows from it.
    m_content->setMinimumSize(kMinimumWidth, kMinimumHeight);
    m_content->setPaneFocuser([controller = m_controller](PaneSide side) { controller->focus(side); });
    setCentralWidget(m_content);
    addToolBar(Qt::TopToolBarArea, new CompareToolbar(*session, this));
    session->attach(this);
    m_content->refresh();

    // The menu bar (Save, Compare, View …) reads and drives the session while this window is key.
    ComparisonCommands::publish(*session, this);
    // The window's find bar, which searches both panes, is its panes' find interface.
    for (PaneSide side : PaneSides::allCases) {
        connect(m_controller->pane(side).textView(), &PaneTextView::textFinderActionRequested, this,
                [this, session](int action) {
                    switch (action) {
                        case TextFinder::showFindInterface: session->search().showSearch(); return;
                        case TextFinder::showReplaceInterface: session->search().showReplace(); return;
                        case TextFinder::setSearchStringFromSelection:
                            // With nothing selected the code leaves the switch and beeps, as it
                            // does for the actions not handled here.
                            if (std::optional<std::u16string> text = TextFinder::selectedText(this)) {
                                session->search().search(*text);
                                return;
                            }
                            break;
                        default: break;  // no query to step through
                    }
                    session->beep();
                });
    }

    addPaneKeys();
    if (request) {
        // Reads the request before it is moved away below. Only a request for two plain files
        // names them as loading; texts, a git file and a patch preview are left out.
        if (!request->isTextComparison && !request->gitFile && !request->patchPreview)
            m_content->setLoadingFiles(request->left, request->right);
        session->handle(std::move(*request));
    }
}

void ComparisonWindow::addPaneKeys() {
    auto add = [this](const char* name, QList<QKeySequence> keys, std::function<void()> run) {
        auto* action = new QAction(this);
        action->setObjectName(name);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, std::move(run));
        // Adding the action to the window is what makes its shortcut work, since no menu or
        // toolbar is given it here.
        addAction(action);
    };
    // Ctrl+Tab moves along the focus chain out of a text, where Tab types; with Shift, back.
    add("comparisonFocusNext", {QKeySequence(Qt::CTRL | Qt::Key_Tab)}, [this] { focusNextChild(); });
    // Qt can report Tab with Shift as Backtab, so both forms are bound.
    add("comparisonFocusPrevious",
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)},
        [this] { focusPreviousChild(); });
    // Alt+PgDn and Alt+PgUp go straight to the other pane's text.
    auto otherPane = [this] {
        // With two panes the next and the previous one are the same, so both keys share this
        // function.
        m_controller->focus(m_session->focusedSide() == PaneSide::left ? PaneSide::right : PaneSide::left);
    };
    add("comparisonFocusNextPane", {QKeySequence(Qt::ALT | Qt::Key_PageDown)}, otherPane);
    add("comparisonFocusPreviousPane", {QKeySequence(Qt::ALT | Qt::Key_PageUp)}, otherPane);
}

// Qt deletes child widgets in the base class destructor, which runs after the members of this
// class are gone. Left to that, the content would outlive m_session.
ComparisonWindow::~ComparisonWindow() {
    // The content goes first, while the session it reads still exists.
    delete m_content;
    m_content = nullptr;
}

void ComparisonWindow::registerScene(WindowManager& manager) {
    ComparisonCommands::registerCommands();
    const Scenes::Scene scene{.identifier = ComparisonRequest::kScene,
                              .kind = Scenes::Kind::valueGroup,
                              .title = "",
                              .defaultWidth = 1280,
                              .defaultHeight = 820,
                              .kindName = "comparison",
                              .decode = &SceneValue::decode<ComparisonRequest>};
    manager.registerScene(scene, [](const SceneValue& value) -> QWidget* {
        std::optional<ComparisonRequest> request;
        // A value that holds no request gives a null pointer, and the window then opens empty. The
        // request is copied, because the scene's value is const and the window moves from what it
        // gets.
        if (const auto* given = value.get<ComparisonRequest>()) request = *given;
        return new ComparisonWindow(std::move(request));
    });
}

}  // namespace brindleaf
