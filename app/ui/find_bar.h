#pragma once

#include <QPointer>
#include <QWidget>

#include "app/base/searchable_session.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace brindleaf {

// Searches the panes of a window: the query is the session's, the hits and their count come from
// the session's search, as are its Match Case and Whole Words options; Return steps forward,
// Shift+Return back, Done (Escape) hides the bar. While the session shows its replace row, a second
// row holds the replacement with Replace (also Return in its field) and Replace All.
class FindBar : public QWidget {
    Q_OBJECT

public:
    // `session` is a QObject; the bar reads it again after each of its change signals and does
    // nothing once it is gone.
    // `prompt` names what is searched: the field's placeholder and the bar's accessible name.
    template <class Session>
    explicit FindBar(Session& session, QWidget* parent = nullptr, const QString& prompt = "Find in both panes")
        : FindBar(static_cast<QObject&>(session), static_cast<SearchableSession&>(session), parent, prompt) {}
    FindBar(QObject& object, SearchableSession& session, QWidget* parent, const QString& prompt);

    QLineEdit* field() const noexcept { return m_field; }
    QLineEdit* replaceField() const noexcept { return m_replaceField; }
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SearchableSession* session() const { return m_object ? m_session : nullptr; }

    QPointer<QObject> m_object;
    SearchableSession* m_session;
    QLineEdit* m_field = nullptr;
    QLabel* m_status = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QCheckBox* m_wholeWords = nullptr;
    QWidget* m_replaceRow = nullptr;
    QLineEdit* m_replaceField = nullptr;
    QPushButton* m_replace = nullptr;
    QPushButton* m_replaceAll = nullptr;
    int m_focusRequest = -1;
};

}  // namespace brindleaf
