#pragma once

#include <memory>
#include <optional>

#include <QMainWindow>

#include "app/requests/git_requests.h"

class QToolButton;

namespace brindleaf {

class FileHistorySession;
class FileHistoryView;
class WindowManager;

// A file history window: its session, given the window opener, Refresh in the toolbar and the
// view below; the first load starts once the window exists. It does not register with the router.
class FileHistoryWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 560;
    static constexpr int kMinimumHeight = 320;

    explicit FileHistoryWindow(std::optional<FileHistoryRequest> request, QWidget* parent = nullptr);
    ~FileHistoryWindow() override;

    FileHistorySession& session() noexcept { return *m_session; }
    FileHistoryView& content() noexcept { return *m_content; }
    QToolButton& refreshButton() const noexcept { return *m_refresh; }

    // Makes the "history" scene open these windows.
    static void registerScene(WindowManager& manager);

private:
    void describe();

    std::unique_ptr<FileHistorySession> m_session;
    FileHistoryView* m_content = nullptr;
    QToolButton* m_refresh = nullptr;
};

}  // namespace brindleaf
