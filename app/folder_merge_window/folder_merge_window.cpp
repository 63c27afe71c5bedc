/*
 * Assembles a folder merge window around a session it owns: the view in the centre and two toolbar
 * buttons that call the session directly. An observer on the session runs describe(), which
 * enables or disables those buttons, so they follow the session whoever changes it.
 * registerScene() gives the window manager a factory that builds such a window.
 */
#include "app/folder_merge_window/folder_merge_window.h"

#include <QToolBar>
#include <QToolButton>

#include "app/base/session_observer.h"
#include "app/folder_merge_window/folder_merge_session.h"
#include "app/folder_merge_window/folder_merge_view.h"
#include "app/requests/window_opener.h"
#include "app/shell/app_scenes.h"
#include "app/shell/focused_sessions.h"
#include "app/shell/window_manager.h"
#include "app/ui/view_text.h"

namespace brindleaf {

FolderMergeWindow::FolderMergeWindow(QWidget* parent)
    : QMainWindow(parent), m_session(std::make_unique<FolderMergeSession>()) {
    setObjectName("folderMergeWindow");
    // Wins over the scene's own title.
    setWindowTitle("Merge Folders");
    FolderMergeSession* session = m_session.get();
    session->setWindowOpener(WindowOpener::of(WindowManager::shared()));
    session->setWindow(this);

    m_content = new FolderMergeView(*session, this);
    // The minimum is set on the content and not on the window, so the toolbar's height comes on
    // top of it.
    m_content->setMinimumSize(kMinimumWidth, kMinimumHeight);
    setCentralWidget(m_content);

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName("folderMergeToolbar");
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    // Stops a right click here from reaching the main window, whose own menu could hide the
    // toolbar.
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    auto button = [&](const char* objectName, const QString& title, const QString& help) {
        auto* made = new QToolButton(toolbar);
        ViewText::name(made, objectName, title);
        made->setText(title);
        made->setToolTip(help);
        made->setToolButtonStyle(Qt::ToolButtonTextOnly);
        toolbar->addWidget(made);
        return made;
    };
    m_analyze =
        button("folderMergeAnalyze", "Analyze", "Compare the three folders and plan the merge (nothing is written)");
    m_write = button("folderMergeWrite", "Write Merged Folder", "Write the result into the new or empty result folder");
    connect(m_analyze, &QToolButton::clicked, session, &FolderMergeSession::analyze);
    connect(m_write, &QToolButton::clicked, session, &FolderMergeSession::write);
    addToolBar(Qt::TopToolBarArea, toolbar);

    new SessionObserver(session, this, [this] { describe(); });
    FocusedSessions::shared().publish(this, session);
    // The observer reports later changes; this call sets the buttons' first state.
    describe();
}

// The view holds a reference to the session. Members are destroyed before QWidget deletes its
// children, so without this the view would outlive its session. Deleting it here also takes it out
// of the parent's children, so it isn't deleted twice.
FolderMergeWindow::~FolderMergeWindow() {
    delete m_content;
}

void FolderMergeWindow::describe() {
    m_analyze->setEnabled(m_session->canAnalyze());
    m_write->setEnabled(m_session->canWrite());
}

void FolderMergeWindow::registerScene(WindowManager& manager) {
    const Scenes::Scene scene{.identifier = Scenes::folderMerge,
                              .kind = Scenes::Kind::plainGroup,
                              .title = "Folder Merge",
                              .defaultWidth = 980,
                              .defaultHeight = 700,
                              .kindName = "folder merge"};
    manager.registerScene(scene, [](const SceneValue&) -> QWidget* { return new FolderMergeWindow(); });
}

}  // namespace brindleaf
