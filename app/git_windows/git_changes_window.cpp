/*
 * Puts one session, the view over it and a toolbar into a window. Clicks go to the session, and
 * describe() copies the session's title, mode and loading flag back to the title and buttons, so
 * the session stays the one source of state. The constructor's order matters: the opener is set
 * and the observer attached before the folder is given and the first refresh starts.
 * registerScene() makes a window manager create these windows from a request.
 */
#include "app/git_windows/git_changes_window.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "app/base/display_text.h"
#include "app/base/session_observer.h"
#include "app/git_windows/git_changes_session.h"
#include "app/git_windows/git_changes_view.h"
#include "app/requests/git_requests.h"
#include "app/requests/window_opener.h"
#include "app/shell/focused_sessions.h"
#include "app/shell/symbol_images.h"
#include "app/shell/window_manager.h"
#include "app/ui/view_text.h"

namespace brindleaf {

namespace {

// One of these stands on each side of the mode control; with equal policies they share the spare
// width, which keeps the control near the middle and pushes Refresh to the right end.
QWidget* expanding(QWidget* parent) {
    auto* spacer = new QWidget(parent);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return spacer;
}

}  // namespace

// The session is made in the initialiser list because the view, the button handlers and the
// observer below are all given it.
GitChangesWindow::GitChangesWindow(std::optional<GitRequest> request, QWidget* parent)
    : QMainWindow(parent), m_session(std::make_unique<GitChangesSession>()) {
    setObjectName("gitChangesWindow");
    GitChangesSession* session = m_session.get();
    session->setWindowOpener(WindowOpener::of(WindowManager::shared()));

    m_content = new GitChangesView(*session, this);
    m_content->setMinimumSize(kMinimumWidth, kMinimumHeight);
    setCentralWidget(m_content);

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName("gitToolbar");
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    toolbar->addWidget(expanding(toolbar));
    // The mode control: two checkable buttons side by side in the middle of the toolbar.
    auto* modes = new QWidget(toolbar);
    ViewText::name(modes, "gitModeControl", "Show");
    auto* modesLayout = new QHBoxLayout(modes);
    modesLayout->setContentsMargins(0, 0, 0, 0);
    modesLayout->setSpacing(0);
    auto* group = new QButtonGroup(modes);
    // In an exclusive group a click on the checked button leaves it checked but still emits
    // clicked, so setMode() can be called with the mode already set.
    group->setExclusive(true);
    for (bool revisions : {false, true}) {
        auto* button = new QToolButton(modes);
        const QString title = revisions ? QStringLiteral("Compare Revisions") : QStringLiteral("Working Copy");
        ViewText::name(button, revisions ? "gitRevisionsMode" : "gitWorkingCopyMode", title);
        button->setText(title);
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setToolTip("Show uncommitted changes, or the files that differ between two branches, tags or commits");
        group->addButton(button);
        modesLayout->addWidget(button);
        // It listens to clicked, not toggled: setChecked() in describe() emits no clicked, so
        // showing the session's mode doesn't set it again.
        connect(button, &QToolButton::clicked, this, [session, revisions] {
            session->setMode(revisions ? GitChangesSession::Mode::revisions : GitChangesSession::Mode::workingCopy);
        });
        (revisions ? m_revisionsMode : m_workingCopyMode) = button;
    }
    toolbar->addWidget(modes);
    toolbar->addWidget(expanding(toolbar));
    m_refresh = new QToolButton(toolbar);
    ViewText::name(m_refresh, "gitRefresh", "Refresh");
    m_refresh->setText("Refresh");
    m_refresh->setIcon(SymbolImages::icon("arrow.clockwise"));
    m_refresh->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_refresh->setToolTip("Read the repository again");
    connect(m_refresh, &QToolButton::clicked, this, [session] {
        // The mode decides when the task runs, as it would for a click queued behind others.
        QTimer::singleShot(0, session, [session] {
            if (session->mode() == GitChangesSession::Mode::revisions) {
                session->compareRevisions();
            } else {
                session->refresh();
            }
        });
    });
    toolbar->addWidget(m_refresh);
    addToolBar(Qt::TopToolBarArea, toolbar);

    new SessionObserver(session, this, [this] { describe(); });
    FocusedSessions::shared().publish(this, session);
    describe();

    // Without a folder no refresh starts, and the view stays in its reading state.
    if (request && request->folder) {
        session->setFolder(*request->folder);
        session->refresh();
    }
}

GitChangesWindow::~GitChangesWindow() {
    // Members are destroyed before the QWidget base deletes its children, and the view keeps a
    // reference to the session, so the view must go before m_session does.
    delete m_content;
}

void GitChangesWindow::describe() {
    setWindowTitle(DisplayText::windowTitle(m_session->title(), ""));
    const bool revisions = m_session->mode() == GitChangesSession::Mode::revisions;
    // Qt ignores setChecked(false) on the checked button of an exclusive group. Going back to the
    // working copy therefore takes effect on the next line, where checking the other button
    // unchecks this one.
    m_revisionsMode->setChecked(revisions);
    m_workingCopyMode->setChecked(!revisions);
    m_refresh->setEnabled(!m_session->isLoading());
}

void GitChangesWindow::registerScene(WindowManager& manager) {
    const Scenes::Scene scene{.identifier = GitRequest::kScene,
                              .kind = Scenes::Kind::valueGroup,
                              .title = "Git Changes",
                              .defaultWidth = 760,
                              .defaultHeight = 560,
                              .kindName = "Git changes",
                              .decode = &SceneValue::decode<GitRequest>};
    manager.registerScene(scene, [](const SceneValue& value) -> QWidget* {
        std::optional<GitRequest> request;
        // A value that holds no GitRequest leaves the request empty, which opens a window without
        // a folder.
        if (const auto* given = value.get<GitRequest>()) request = *given;
        return new GitChangesWindow(std::move(request));
    });
}

}  // namespace brindleaf
