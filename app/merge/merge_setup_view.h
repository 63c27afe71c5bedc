#pragma once

#include <functional>

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>

#include "app/merge/merge_setup.h"

class QLabel;
class QPushButton;

namespace brindleaf {

class MergeSession;
class MergeSlotRow;

// The form a merge window shows until it holds a merge: the left, base and right inputs (a file,
// or pasted text), where to save the result, the last failure, and the buttons that start a merge
// or open a file that already holds conflict markers. It reads and writes the window's setup and
// calls the session.
class MergeSetupView : public QWidget {
    Q_OBJECT

public:
    MergeSetupView(MergeSession& session, MergeSetup& setup, QWidget* parent = nullptr);

    // The sound of a refused Paste (the desktop's alert by default).
    void setBeep(std::function<void()> beep) { m_beep = std::move(beep); }

    // The Merge button: starts the merge of the setup's inputs, the failure into its message.
    QCoro::Task<> merge();
    // Open a File with Conflicts…
    QCoro::Task<> openConflictedFile();
    void refresh();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class MergeSlotRow;
    void paste(MergeSetup::Slot slot);
    QCoro::Task<> chooseFile(MergeSetup::Slot slot, QString title);
    QCoro::Task<> chooseOutput();
    void beep() const;

    QPointer<MergeSession> m_session;
    QPointer<MergeSetup> m_setup;
    std::function<void()> m_beep;
    MergeSlotRow* m_rows[3] = {};
    MergeSlotRow* m_outputRow = nullptr;
    QLabel* m_errorIcon = nullptr;
    QLabel* m_error = nullptr;
    QWidget* m_errorRow = nullptr;
    QPushButton* m_openConflicted = nullptr;
    QPushButton* m_merge = nullptr;
};

}  // namespace brindleaf
