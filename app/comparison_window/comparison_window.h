#pragma once

#include <memory>
#include <optional>

#include <QMainWindow>

#include "app/requests/comparison_request.h"

namespace brindleaf {

class ComparisonSession;
class CompareEditorController;
class CompareToolbar;
class FileCompareView;
class WindowManager;

// A text comparison window: it creates its session with the two-pane editor, connects it to
// window opening, the router, the menu bar and the window itself, shows its content and hands it
// the window's request. The session lives exactly as long as the window.
class ComparisonWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 720;
    static constexpr int kMinimumHeight = 420;

    explicit ComparisonWindow(std::optional<ComparisonRequest> request, QWidget* parent = nullptr);
    ~ComparisonWindow() override;

    ComparisonSession& session() noexcept { return *m_session; }
    CompareEditorController& editor() noexcept { return *m_controller; }
    FileCompareView& content() noexcept { return *m_content; }

    // Makes the "comparison" scene open these windows, and adds their commands to the menu bar.
    static void registerScene(WindowManager& manager);

private:
    // The keys that move the focus between the panes and along the window's focus chain.
    void addPaneKeys();

    CompareEditorController* m_controller = nullptr;
    std::unique_ptr<ComparisonSession> m_session;
    FileCompareView* m_content = nullptr;
};

}  // namespace brindleaf
