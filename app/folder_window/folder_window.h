#pragma once

#include <memory>
#include <optional>

#include <QMainWindow>

#include "app/requests/folder_request.h"

namespace brindleaf {

class FolderCompareView;
class FolderComparisonSession;
class FolderNameFilterField;
class FolderToolbar;
class WindowManager;

// A folder comparison window: it makes its session, connects it to window opening, the router,
// the menu bar and the window, shows its content and hands it the request: the request's filter
// set first, then its folders (which compares once both are known).
class FolderWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 720;
    static constexpr int kMinimumHeight = 420;

    explicit FolderWindow(std::optional<FolderRequest> request, QWidget* parent = nullptr);
    ~FolderWindow() override;

    FolderComparisonSession& session() noexcept { return *m_session; }
    FolderCompareView& content() noexcept { return *m_content; }
    FolderNameFilterField& nameFilter() noexcept { return *m_nameFilter; }
    FolderToolbar& toolbar() noexcept { return *m_toolbar; }

    // Makes the "folders" scene open these windows, and adds their commands to the menu bar.
    static void registerScene(WindowManager& manager);

private:
    void updateTitle();

    std::unique_ptr<FolderComparisonSession> m_session;
    FolderCompareView* m_content = nullptr;
    FolderToolbar* m_toolbar = nullptr;
    FolderNameFilterField* m_nameFilter = nullptr;
};

}  // namespace brindleaf
