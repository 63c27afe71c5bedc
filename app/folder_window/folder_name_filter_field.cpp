/*
 * Keeps a line edit and the session's name query in step. Typing is passed to the session, and
 * refresh() brings the session's query back and enables the field only while there is a result.
 * Escape changes the session alone; the text itself is emptied by refresh().
 */
#include "app/folder_window/folder_name_filter_field.h"

#include <QKeyEvent>

#include "app/folder_session/folder_comparison_session.h"
#include "app/shell/action_table.h"
#include "app/ui/view_text.h"

namespace brindleaf {

FolderNameFilterField::FolderNameFilterField(FolderComparisonSession& session, QWidget* parent)
    : QLineEdit(parent), m_session(&session), m_seenFocusRequest(session.nameFilterFocusRequest()) {
    ViewText::name(this, "folderNameFilter", QStringLiteral("Filter by name"));
    setPlaceholderText(QStringLiteral("Filter by name"));
    setWindowTitle(QStringLiteral("Filter by Name"));
    setToolTip(toolTip(ActionTable::shortcut("find")));
    setClearButtonEnabled(false);
    setFixedWidth(kWidth);

    // textEdited fires for the user's edits but not for setText(), so refresh() cannot send the
    // query back to the session in a loop.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_session) m_session->setNameQuery(text.toStdString());
    });
    connect(&session, &FolderComparisonSession::nameQueryChanged, this, &FolderNameFilterField::refresh);
    connect(&session, &FolderComparisonSession::resultChanged, this, &FolderNameFilterField::refresh);
    // Only a change after the field exists asks for the focus, not the value it starts with.
    connect(&session, &FolderComparisonSession::nameFilterFocusRequestChanged, this, [this] {
        // The number is compared with the last one handled, so a signal that brings no new number
        // does not take the focus again.
        if (!m_session || m_session->nameFilterFocusRequest() == m_seenFocusRequest) return;
        m_seenFocusRequest = m_session->nameFilterFocusRequest();
        // A widget receives keys only in the active window, so the window is activated before the
        // focus is set.
        if (QWidget* top = window()) top->activateWindow();
        setFocus(Qt::ShortcutFocusReason);
        selectAll();
    });
    refresh();
}

// With Ctrl+F the first sentence ends in "this text (Ctrl+F)."; without a shortcut the brackets
// are left out as well.
QString FolderNameFilterField::toolTip(const QKeySequence& findKeys) {
    QString keys = findKeys.toString(QKeySequence::NativeText);
    QString named = keys.isEmpty() ? QString() : QStringLiteral(" (") + keys + QStringLiteral(")");
    return QStringLiteral("Show only items whose name contains this text") + named +
           QStringLiteral(". Press Escape to clear it.");
}

void FolderNameFilterField::refresh() {
    if (!m_session) return;
    const QString query = ViewText::q(m_session->nameQuery());
    // The user's own typing can come back here with the same text. Setting it again would move the
    // cursor to the end in the middle of an edit.
    if (text() != query) setText(query);
    setEnabled(m_session->result().has_value());
}

void FolderNameFilterField::keyPressEvent(QKeyEvent* event) {
    // Escape with a modifier goes on to QLineEdit. Accepting the plain key keeps it from reaching
    // the parent widgets.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_session) m_session->setNameQuery({});
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace brindleaf
