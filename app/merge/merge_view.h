#pragma once

#include <QPointer>
#include <QStackedWidget>

class QSplitter;

namespace brindleaf {

class ConflictPanel;
class FindBar;
class MergeEditorController;
class MergeSession;
class MergeSetup;
class MergeSetupView;
class MergeSourcesBar;
class MergeStatusBar;

// The content of a merge window: the setup form until the session holds a merge, then the sources
// bar, the result editor beside the conflict panel, and the status bar. The editor's view is made
// once, by the editor, and only placed here.
class MergeView : public QStackedWidget {
    Q_OBJECT

public:
    static constexpr int kEditorMinimumWidth = 380;

    MergeView(MergeSession& session, MergeSetup& setup, MergeEditorController& editor, QWidget* parent = nullptr);
    ~MergeView() override;

    MergeSetupView* setupView() const noexcept { return m_setupView; }
    QSplitter* splitter() const noexcept { return m_splitter; }
    ConflictPanel* conflictPanel() const noexcept { return m_panel; }
    MergeSourcesBar* sourcesBar() const noexcept { return m_sources; }
    MergeStatusBar* statusBar() const noexcept { return m_status; }
    void refresh();

private:
    QPointer<MergeSession> m_session;
    QPointer<MergeEditorController> m_editor;
    MergeSetupView* m_setupView = nullptr;
    QWidget* m_merge = nullptr;
    MergeSourcesBar* m_sources = nullptr;
    FindBar* m_findBar = nullptr;
    QSplitter* m_splitter = nullptr;
    ConflictPanel* m_panel = nullptr;
    MergeStatusBar* m_status = nullptr;
    bool m_sized = false;
};

}  // namespace brindleaf
