/*
 * Runs a three-way merge window from request to close: it makes the session around a result
 * editor, shows content and toolbar, and keeps the title, the toolbar's visibility and the launch
 * outcome in step through one observer. A request is run by start() as a detached coroutine once
 * everything is connected, so the constructor doesn't wait for the load. registerScene() ties this
 * to the window manager, which builds a window from a scene value. On destruction the content has
 * to go before the session.
 */
#include "app/merge/merge_window.h"

#include "app/base/display_text.h"
#include "app/base/session_observer.h"
#include "app/merge/merge_commands.h"
#include "app/merge/merge_editor_controller.h"
#include "app/merge/merge_session.h"
#include "app/merge/merge_setup.h"
#include "app/merge/merge_toolbar.h"
#include "app/merge/merge_view.h"
#include "app/requests/merge_request.h"
#include "app/requests/window_opener.h"
#include "app/shell/action_table.h"
#include "app/shell/app_router.h"
#include "app/shell/launch_ticket.h"
#include "app/shell/window_manager.h"

namespace brindleaf {

MergeWindow::MergeWindow(std::optional<MergeRequest> request, QWidget* parent) : QMainWindow(parent) {
    setObjectName("mergeWindow");
    auto editor = std::make_unique<MergeEditorController>();
    // Taken before the move; the session owns the editor from the next line on, and this pointer
    // only borrows it.
    m_editor = editor.get();
    m_session = std::make_unique<MergeSession>(std::move(editor));
    m_setup = std::make_unique<MergeSetup>();
    MergeSession* session = m_session.get();

    session->setWindowOpener(WindowOpener::of(WindowManager::shared()));
    AppRouter::shared().registerOpener(launchOpener(WindowManager::shared().openWindowAction()));

    m_content = new MergeView(*session, *m_setup, *m_editor, this);
    // The least size is the content's, below the toolbar; the window's follows from it.
    m_content->setMinimumSize(kMinimumWidth, kMinimumHeight);
    setCentralWidget(m_content);
    m_toolbar = new MergeToolbar(*session, this);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    session->attach(this);

    MergeCommands::publish(*session, this);
    new SessionObserver(session, this, [this] {
        refreshTitle();
        refreshLaunchOutcome();
    });
    refreshTitle();
    refreshLaunchOutcome();

    if (request) ActionTable::detach(start(*session, *m_setup, std::move(*request)));
}

// Left to QMainWindow's own destructor, the content would be deleted after the members, when the
// session and its editor are gone.
MergeWindow::~MergeWindow() {
    // The content goes first, while the session it reads still exists.
    delete m_content;
    m_content = nullptr;
}

void MergeWindow::refreshLaunchOutcome() {
    // A waiting launch (git mergetool) succeeds only with a result saved free of conflicts.
    const QVariant failed(!m_session->isSavedWithoutConflicts());
    if (property(LaunchTicket::kFailedProperty) != failed) setProperty(LaunchTicket::kFailedProperty, failed);
}

void MergeWindow::refreshTitle() {
    const MergeSession& session = *m_session;
    // Until a merge is loaded the status is empty, giving "Merge[*]"; afterwards the title reads
    // like "Merge — out.txt — 1 conflict left[*]", where Qt turns [*] into the edited mark.
    setWindowTitle(DisplayText::windowTitle(session.windowTitle(), session.isLoaded() ? session.conflictStatus() : ""));
    // The merge toolbar belongs to a loaded merge.
    m_toolbar->setVisible(session.isLoaded());
}

// Fills the setup before loading, so the form has the inputs even if the load fails or nothing is
// run. A conflicted file wins over left and right; a left without a right, or the reverse, loads
// nothing.
QCoro::Task<> MergeWindow::start(MergeSession& session, MergeSetup& setup, MergeRequest request) {
    auto input = [](const std::optional<std::filesystem::path>& path) -> std::optional<MergeInput> {
        if (!path) return std::nullopt;
        return MergeInput::file(*path);
    };
    setup.setInput(MergeSetup::Slot::base, input(request.base));
    setup.setInput(MergeSetup::Slot::left, input(request.left));
    setup.setInput(MergeSetup::Slot::right, input(request.right));
    setup.setOutput(request.output);
    // The window, and the setup with it, can be deleted while the load is awaited, so the message
    // is set only if the setup still exists.
    QPointer<MergeSetup> alive(&setup);
    std::optional<std::string> failure;
    try {
        if (request.conflictedFile) {
            QCoro::Task<> resolving = session.resolveConflicts(*request.conflictedFile);
            co_await std::move(resolving);
        } else if (request.left && request.right) {
            QCoro::Task<> starting = session.start(input(request.base), MergeInput::file(*request.left),
                                                   MergeInput::file(*request.right), request.output);
            co_await std::move(starting);
        }
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (alive && failure) alive->setErrorMessage(std::move(failure));
}

void MergeWindow::registerScene(WindowManager& manager) {
    MergeCommands::registerCommands();
    const Scenes::Scene scene{.identifier = MergeRequest::kScene,
                              .kind = Scenes::Kind::valueGroup,
                              .title = "Merge",
                              .defaultWidth = 1200,
                              .defaultHeight = 800,
                              .kindName = "merge",
                              .decode = &SceneValue::decode<MergeRequest>};
    manager.registerScene(scene, [](const SceneValue& value) -> QWidget* {
        // For a value that holds no MergeRequest the optional stays empty, and the window opens on
        // an empty setup form.
        std::optional<MergeRequest> request;
        if (const auto* given = value.get<MergeRequest>()) request = *given;
        return new MergeWindow(std::move(request));
    });
}

}  // namespace brindleaf
