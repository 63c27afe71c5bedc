/*
 * Wraps the file history view in a main window with a Refresh button and registers that window
 * with the WindowManager. The window owns the session; the view, the button and the observer work
 * on it through a reference or plain pointer. `describe()` carries the session's title, file and
 * loading state over to the window.
 */
#include "app/git_windows/file_history_window.h"

#include <QToolBar>
#include <QToolButton>

#include "app/base/display_text.h"
#include "app/base/session_observer.h"
#include "app/git_windows/file_history_session.h"
#include "app/git_windows/file_history_view.h"
#include "app/requests/git_requests.h"
#include "app/requests/window_opener.h"
#include "app/shell/focused_sessions.h"
#include "app/shell/symbol_images.h"
#include "app/shell/window_manager.h"
#include "app/ui/view_text.h"

namespace brindleaf {

FileHistoryWindow::FileHistoryWindow(std::optional<FileHistoryRequest> request, QWidget* parent)
    : QMainWindow(parent), m_session(std::make_unique<FileHistorySession>()) {
    setObjectName("historyWindow");
    FileHistorySession* session = m_session.get();
    // Lets the session's comparisons open through the shared window manager.
    session->setWindowOpener(WindowOpener::of(WindowManager::shared()));

    m_content = new FileHistoryView(*session, this);
    m_content->setMinimumSize(kMinimumWidth, kMinimumHeight);
    setCentralWidget(m_content);

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName("historyToolbar");
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    // An expanding blank widget that pushes Refresh to the right end of the toolbar.
    auto* spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    m_refresh = new QToolButton(toolbar);
    ViewText::name(m_refresh, "historyRefresh", "Refresh");
    m_refresh->setText("Refresh");
    m_refresh->setIcon(SymbolImages::icon("arrow.clockwise"));
    m_refresh->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_refresh->setToolTip("Read the history again");
    connect(m_refresh, &QToolButton::clicked, this, [session] {
        // Loads the same file again; without a file there is nothing to read.
        if (session->file()) session->load(*session->file());
    });
    toolbar->addWidget(m_refresh);
    addToolBar(Qt::TopToolBarArea, toolbar);

    new SessionObserver(session, this, [this] { describe(); });
    FocusedSessions::shared().publish(this, session);
    describe();
    // Comes last, so the observer is in place for the changes the load causes. Without a file the
    // window stays empty.
    if (request && request->file) session->load(*request->file);
}

FileHistoryWindow::~FileHistoryWindow() {
    // The view refers to the session, and `m_session` is destroyed before QWidget deletes its
    // children. Deleting the view here ends it while the session still exists.
    delete m_content;
}

void FileHistoryWindow::describe() {
    const std::optional<std::filesystem::path>& file = m_session->file();
    setWindowTitle(DisplayText::windowTitle(m_session->title(), file ? file->parent_path().string() : std::string()));
    // Disabled while loading, so the button can't start a second load on top of a running one.
    m_refresh->setEnabled(file && !m_session->isLoading());
}

void FileHistoryWindow::registerScene(WindowManager& manager) {
    const Scenes::Scene scene{.identifier = FileHistoryRequest::kScene,
                              .kind = Scenes::Kind::valueGroup,
                              .title = "File History",
                              .defaultWidth = 760,
                              .defaultHeight = 520,
                              .kindName = "file history",
                              .decode = &SceneValue::decode<FileHistoryRequest>};
    manager.registerScene(scene, [](const SceneValue& value) -> QWidget* {
        // Stays empty when the value holds no FileHistoryRequest, and the window then opens
        // without a file.
        std::optional<FileHistoryRequest> request;
        if (const auto* given = value.get<FileHistoryRequest>()) request = *given;
        return new FileHistoryWindow(std::move(request));
    });
}

}  // namespace brindleaf
