#pragma once

#include <QLineEdit>
#include <QPointer>

namespace brindleaf {

class FolderComparisonSession;

// The toolbar's name filter: every keystroke narrows the rows to names containing the text;
// Escape clears it. Each new focus request of the session (the Find command) moves the focus here.
class FolderNameFilterField : public QLineEdit {
    Q_OBJECT

public:
    static constexpr int kWidth = 180;

    explicit FolderNameFilterField(FolderComparisonSession& session, QWidget* parent = nullptr);

    // The tool tip, naming the Find command's keys as this platform writes them.
    static QString toolTip(const QKeySequence& findKeys);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();

    QPointer<FolderComparisonSession> m_session;
    int m_seenFocusRequest = 0;
};

}  // namespace brindleaf
