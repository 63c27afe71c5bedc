#pragma once

#include <QPointer>
#include <QWidget>

#include "app/comparison/comparison_session.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace brindleaf {

// Searches both panes: the query is the session's, the hits and their count come from the
// session's search, as are its Match Case and Whole Words options; Return steps forward,
// Shift+Return back, Done (Escape) hides the bar.
class FindBar : public QWidget {
    Q_OBJECT

public:
    explicit FindBar(ComparisonSession& session, QWidget* parent = nullptr);

    QLineEdit* field() const noexcept { return m_field; }
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<ComparisonSession> m_session;
    QLineEdit* m_field = nullptr;
    QLabel* m_status = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QCheckBox* m_wholeWords = nullptr;
    int m_focusRequest = -1;
};

}  // namespace brindleaf
