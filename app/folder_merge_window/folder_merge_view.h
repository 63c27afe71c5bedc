#pragma once

#include <array>

#include <QWidget>

#include "app/folder_merge_window/folder_merge_session.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace brindleaf {

class EmptyStateView;
class FolderMergePlanList;
class FolderMergeReportList;
class FolderSlotRow;

// The folder merge window's content: the four slots, the main area for the session's state
// (its error, else its report, else its plan, else the introduction) and the status bar.
class FolderMergeView : public QWidget {
    Q_OBJECT

public:
    enum class State { error, report, plan, introduction };

    explicit FolderMergeView(FolderMergeSession& session, QWidget* parent = nullptr);

    State state() const;
    FolderSlotRow& slotRow(FolderMergeSession::Slot slot) const;
    EmptyStateView& errorView() const noexcept { return *m_error; }
    FolderMergePlanList& planList() const noexcept { return *m_plan; }
    FolderMergeReportList& reportList() const noexcept { return *m_report; }
    // The status bar's left text ("Analyzing…", "Writing 3 of 10…", the plan's summary).
    QString statusText() const;
    QPushButton& stopButton() const noexcept { return *m_stop; }
    QProgressBar& spinner() const noexcept { return *m_spinner; }

private:
    void refreshSlots();
    void refreshContent();
    void refreshStatus();

    FolderMergeSession& m_session;
    std::array<FolderSlotRow*, 4> m_slots{};
    QStackedWidget* m_stack = nullptr;
    EmptyStateView* m_error = nullptr;
    EmptyStateView* m_introduction = nullptr;
    FolderMergePlanList* m_plan = nullptr;
    FolderMergeReportList* m_report = nullptr;
    QProgressBar* m_spinner = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_stop = nullptr;
};

}  // namespace brindleaf
