#pragma once

#include <memory>

#include <QMainWindow>

class QToolButton;

namespace brindleaf {

class FolderMergeSession;
class FolderMergeView;
class WindowManager;

// A folder merge window: its own session, given the window opener, with Analyze and Write
// Merged Folder in the toolbar over the view. It takes no request and does not register with the
// router: nothing from outside is sent to it.
class FolderMergeWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 760;
    static constexpr int kMinimumHeight = 520;

    explicit FolderMergeWindow(QWidget* parent = nullptr);
    ~FolderMergeWindow() override;

    FolderMergeSession& session() noexcept { return *m_session; }
    FolderMergeView& content() noexcept { return *m_content; }
    QToolButton& analyzeButton() const noexcept { return *m_analyze; }
    QToolButton& writeButton() const noexcept { return *m_write; }

    // Makes the "folderMerge" scene open a new window at every opening.
    static void registerScene(WindowManager& manager);

private:
    void describe();

    std::unique_ptr<FolderMergeSession> m_session;
    FolderMergeView* m_content = nullptr;
    QToolButton* m_analyze = nullptr;
    QToolButton* m_write = nullptr;
};

}  // namespace brindleaf
