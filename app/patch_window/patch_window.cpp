/*
 * Builds a main window around one patch session: the window owns the session, a central view shows
 * it and two toolbar actions drive it. Changes in the session come back through an observer, whose
 * callback works out the title and whether a new check may start. A requested patch is opened at
 * the end of construction, when the view, the actions and the observer are there to show its
 * progress. On destruction the view goes before the session it refers to.
 */
#include "app/patch_window/patch_window.h"

#include <QAction>
#include <QToolBar>

#include "app/base/display_text.h"
#include "app/base/session_observer.h"
#include "app/patch_window/patch_view.h"
#include "app/requests/patch_request.h"
#include "app/requests/window_opener.h"
#include "app/shell/focused_sessions.h"
#include "app/shell/symbol_images.h"
#include "app/shell/window_manager.h"

namespace brindleaf {

PatchWindow::PatchWindow(std::optional<PatchRequest> request, QWidget* parent) : QMainWindow(parent) {
    setObjectName("patchWindow");
    m_session = std::make_unique<PatchSession>();
    // The toolbar lambdas capture this plain pointer; m_session keeps the object alive until the
    // destructor.
    PatchSession* session = m_session.get();
    // The patch window opens previews through the manager, and takes no requests from outside.
    session->setWindowOpener(WindowOpener::of(WindowManager::shared()));

    m_view = new PatchView(*session, this);
    m_view->setMinimumSize(kMinimumWidth, kMinimumHeight);
    setCentralWidget(m_view);

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName("patchToolbar");
    toolbar->setMovable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_openPatch = toolbar->addAction(SymbolImages::icon("doc.badge.plus"), QStringLiteral("Open Patch"));
    m_openPatch->setObjectName("patchOpenPatch");
    m_openPatch->setToolTip(QStringLiteral("Open another patch"));
    connect(m_openPatch, &QAction::triggered, this, [session] { session->choosePatch(); });
    m_checkAgain = toolbar->addAction(SymbolImages::icon("arrow.clockwise"), QStringLiteral("Check Again"));
    m_checkAgain->setObjectName("patchCheckAgain");
    m_checkAgain->setToolTip(QStringLiteral("Check the files again, for example after editing them"));
    connect(m_checkAgain, &QAction::triggered, this, [session] {
        // The same test enables the action in refresh(). It is made again here, so a trigger that
        // comes before the next refresh starts no second check.
        if (session->patch() && !session->isWorking()) (void)session->plan();
    });
    addToolBar(Qt::TopToolBarArea, toolbar);

    session->attach(this);
    FocusedSessions::shared().publish(this, session);
    new SessionObserver(session, this, [this] { refresh(); });
    // Sets the first title and state without waiting for a change. It must follow the toolbar,
    // since refresh() uses m_checkAgain.
    refresh();

    if (request && request->patch) (void)session->open(*request->patch, request->base);
}

PatchWindow::~PatchWindow() {
    // The views read the session to the end.
    delete takeCentralWidget();
    m_session.reset();
}

void PatchWindow::refresh() {
    setWindowTitle(DisplayText::windowTitle(DisplayText::visible(m_session->windowTitle()),
                                            DisplayText::visible(m_session->windowSubtitle())));
    m_checkAgain->setEnabled(m_session->patch() && !m_session->isWorking());
}

void PatchWindow::registerScene(WindowManager& manager) {
    const Scenes::Scene scene{.identifier = PatchRequest::kScene,
                              .kind = Scenes::Kind::valueGroup,
                              .title = "Patch",
                              .defaultWidth = 820,
                              .defaultHeight = 560,
                              .kindName = "patch",
                              .decode = &SceneValue::decode<PatchRequest>};
    manager.registerScene(scene, [](const SceneValue& value) -> QWidget* {
        std::optional<PatchRequest> request;
        // A value that holds no patch request gives an empty window, not a failure.
        if (const auto* given = value.get<PatchRequest>()) request = *given;
        return new PatchWindow(std::move(request));
    });
}

}  // namespace brindleaf
