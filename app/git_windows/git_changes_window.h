#pragma once

#include <memory>
#include <optional>

#include <QMainWindow>

#include "app/requests/git_requests.h"

class QToolButton;

namespace brindleaf {

class GitChangesSession;
class GitChangesView;
class WindowManager;

// A Git changes window: its session, given the window opener, the mode control and Refresh in
// the toolbar and the view below; the first refresh starts once the window exists. It does not
// register with the router: it opens windows, requests from outside never come to it.
class GitChangesWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 620;
    static constexpr int kMinimumHeight = 360;

    explicit GitChangesWindow(std::optional<GitRequest> request, QWidget* parent = nullptr);
    ~GitChangesWindow() override;

    GitChangesSession& session() noexcept { return *m_session; }
    GitChangesView& content() noexcept { return *m_content; }
    QToolButton& modeButton(bool revisions) const noexcept { return revisions ? *m_revisionsMode : *m_workingCopyMode; }
    QToolButton& refreshButton() const noexcept { return *m_refresh; }

    // Makes the "git" scene open these windows.
    static void registerScene(WindowManager& manager);

private:
    void describe();

    std::unique_ptr<GitChangesSession> m_session;
    GitChangesView* m_content = nullptr;
    QToolButton* m_workingCopyMode = nullptr;
    QToolButton* m_revisionsMode = nullptr;
    QToolButton* m_refresh = nullptr;
};

}  // namespace brindleaf
