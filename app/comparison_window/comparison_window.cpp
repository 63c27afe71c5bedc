#include "app/comparison_window/comparison_window.h"

#include "app/comparison/comparison_session.h"
#include "app/comparison_window/compare_toolbar.h"
#include "app/comparison_window/comparison_commands.h"
#include "app/comparison_window/controller_session_editor.h"
#include "app/comparison_window/file_compare_view.h"
#include "app/comparison_window/pane_header_view.h"
#include "app/comparison_window/pane_placeholder_view.h"
#include "app/editor/compare_editor_controller.h"
#include "app/editor/diff_text_view.h"
#include "app/editor/editor_pane.h"
#include "app/shell/app_router.h"
#include "app/shell/text_finder.h"
#include "app/shell/window_manager.h"

namespace brindleaf {

ComparisonWindow::ComparisonWindow(std::optional<ComparisonRequest> request, QWidget* parent) : QMainWindow(parent) {
    setObjectName("comparisonWindow");

    auto editor = std::make_unique<ControllerSessionEditor>();
    m_controller = &editor->controller();
    m_session = std::make_unique<ComparisonSession>(std::move(editor));
    ComparisonSession* session = m_session.get();

    WindowOpener opener = WindowManager::shared().opener();
    session->setWindowOpener(opener);
    AppRouter::shared().registerOpener(WindowManager::shared().opener());

    m_controller->installAccessories(
        [session](PaneSide side) -> QWidget* { return new PaneHeaderView(*session, side); },
        [session](PaneSide side) -> QWidget* { return new PanePlaceholderView(*session, side); });
    m_content = new FileCompareView(*session, m_controller->containerView(), this);
    // The least size is the content's, below the toolbar; the window's follows from it.
    m_content->setMinimumSize(kMinimumWidth, kMinimumHeight);
    setCentralWidget(m_content);
    addToolBar(Qt::TopToolBarArea, new CompareToolbar(*session, this));
    session->attach(this);
    m_content->refresh();

    // The menu bar (Save, Compare, View …) reads and drives the session while this window is key.
    ComparisonCommands::publish(*session, this);
    // The window's find bar, which searches both panes, is its panes' find interface.
    for (PaneSide side : PaneSides::allCases) {
        connect(m_controller->pane(side).textView(), &DiffTextView::textFinderActionRequested, this,
                [this, session](int action) {
                    switch (action) {
                        case TextFinder::showFindInterface:
                        case TextFinder::showReplaceInterface: session->showSearch(); return;
                        case TextFinder::setSearchStringFromSelection:
                            if (std::optional<std::u16string> text = TextFinder::selectedText(this)) {
                                session->search(*text);
                                return;
                            }
                            break;
                        default: break;  // no query to step through
                    }
                    session->beep();
                });
    }

    if (request) session->handle(std::move(*request));
}

ComparisonWindow::~ComparisonWindow() {
    // The content goes first, while the session it reads still exists.
    delete m_content;
    m_content = nullptr;
}

void ComparisonWindow::registerScene(WindowManager& manager) {
    ComparisonCommands::registerCommands();
    manager.registerFactory(ComparisonRequest::kScene, [](const SceneValue& value) -> QWidget* {
        std::optional<ComparisonRequest> request;
        if (const auto* given = std::get_if<ComparisonRequest>(&value)) request = *given;
        return new ComparisonWindow(std::move(request));
    });
}

}  // namespace brindleaf
