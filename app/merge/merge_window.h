#pragma once

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>
#include <QMainWindow>

#include "app/requests/merge_request.h"

namespace brindleaf {

class MergeEditorController;
class MergeSession;
class MergeSetup;
class MergeToolbar;
class MergeView;
class WindowManager;

// A three-way merge window: it makes its session with the result editor and its setup, connects
// them to window opening, the router, the menu bar and the window itself, shows its content and
// hands the session the window's request. The session lives exactly as long as the window.
class MergeWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 760;
    static constexpr int kMinimumHeight = 480;

    explicit MergeWindow(std::optional<MergeRequest> request, QWidget* parent = nullptr);
    ~MergeWindow() override;

    MergeSession& session() noexcept { return *m_session; }
    MergeSetup& setup() noexcept { return *m_setup; }
    MergeEditorController& editor() noexcept { return *m_editor; }
    MergeView& content() noexcept { return *m_content; }
    MergeToolbar& toolbar() noexcept { return *m_toolbar; }

    // Fills the setup from a request and runs what it names: the conflicted file alone when it
    // has one, else the merge of its left and right files; a failure goes to the setup's message.
    static QCoro::Task<> start(MergeSession& session, MergeSetup& setup, MergeRequest request);

    // Makes the "merge" scene open these windows, and adds their commands to the menu bar.
    static void registerScene(WindowManager& manager);

private:
    void refreshTitle();
    void refreshLaunchOutcome();

    MergeEditorController* m_editor = nullptr;
    std::unique_ptr<MergeSession> m_session;
    std::unique_ptr<MergeSetup> m_setup;
    MergeView* m_content = nullptr;
    MergeToolbar* m_toolbar = nullptr;
};

}  // namespace brindleaf
