/*
 * Builds a main window around one folder comparison session. The session is made first, the
 * content view and toolbar receive a reference to it, and its change signals feed the title. The
 * request is applied last, once views and title are connected, so they see the changes it causes.
 * The scene registration wraps the same construction in a factory that a window manager calls with
 * a request value.
 */
#include "app/folder_window/folder_window.h"

#include "app/base/display_text.h"
#include "app/folder_session/folder_comparison_session.h"
#include "app/folder_window/folder_commands.h"
#include "app/folder_window/folder_compare_view.h"
#include "app/folder_window/folder_name_filter_field.h"
#include "app/folder_window/folder_status_bar.h"
#include "app/folder_window/folder_toolbar.h"
#include "app/requests/folder_request.h"
#include "app/requests/window_opener.h"
#include "app/shell/app_router.h"
#include "app/shell/window_manager.h"

namespace brindleaf {

FolderWindow::FolderWindow(std::optional<FolderRequest> request, QWidget* parent) : QMainWindow(parent) {
    setObjectName("folderWindow");
    resize(1100, 760);

    m_session = std::make_unique<FolderComparisonSession>();
    FolderComparisonSession* session = m_session.get();
    session->setWindowOpener(WindowOpener::of(WindowManager::shared()));
    AppRouter::shared().registerOpener(launchOpener(WindowManager::shared().openWindowAction()));

    m_content = new FolderCompareView(*session, this);
    // The least size is the content's, below the toolbar; the window's follows from it.
    m_content->setMinimumSize(kMinimumWidth, kMinimumHeight);
    setCentralWidget(m_content);

    m_toolbar = new FolderToolbar(*session, this);
    m_nameFilter = m_toolbar->nameFilter();
    addToolBar(Qt::TopToolBarArea, m_toolbar);

    session->attach(this);
    FolderCommands::publish(*session, this);
    // One loop can connect these signals because they share a single pointer-to-member type.
    for (auto signal : {&FolderComparisonSession::leftURLChanged, &FolderComparisonSession::rightURLChanged,
                        &FolderComparisonSession::resultChanged})
        connect(session, signal, this, &FolderWindow::updateTitle);
    updateTitle();

    std::optional<FolderRequest> given = std::move(request);
    // The filter is in place before the folders, since setting two folders starts a comparison
    // that should already use it.
    if (given && given->filter) session->applyFilter(*given->filter);
    session->setFolders(given ? given->left : std::nullopt, given ? given->right : std::nullopt);
}

// Members are destroyed after this body, but QWidget deletes its remaining children later still.
// Left to that, the views would outlive the session they refer to. Deleting a child here also
// detaches it from its parent, so it is not deleted twice.
FolderWindow::~FolderWindow() {
    // The views go first, while the session they read still exists.
    delete m_toolbar;
    m_toolbar = nullptr;
    delete m_content;
    m_content = nullptr;
}

void FolderWindow::updateTitle() {
    setWindowTitle(DisplayText::windowTitle(DisplayText::visible(m_session->windowTitle()),
                                            FolderStatusBar::subtitle(m_session->result())));
}

void FolderWindow::registerScene(WindowManager& manager) {
    FolderCommands::registerCommands();
    const Scenes::Scene scene{.identifier = FolderRequest::kScene,
                              .kind = Scenes::Kind::valueGroup,
                              .title = "Folder Comparison",
                              .defaultWidth = 1100,
                              .defaultHeight = 760,
                              .kindName = "folder comparison",
                              .decode = &SceneValue::decode<FolderRequest>};
    manager.registerScene(scene, [](const SceneValue& value) -> QWidget* {
        // A value holding no folder request leaves this empty, and the window opens without
        // folders.
        std::optional<FolderRequest> request;
        if (const auto* given = value.get<FolderRequest>()) request = *given;
        return new FolderWindow(std::move(request));
    });
}

}  // namespace brindleaf
