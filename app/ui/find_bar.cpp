/*
 * Shows a session's search state in a row of controls and turns what the user does into calls on
 * that session. The query and the options belong to the session: a control changes them there, and
 * the session's change signal brings refresh() to copy the new state back into the widgets. As the
 * two directions form a circle, refresh() updates the widgets in ways that do not trigger the
 * calls again. Every handler asks session() first, which gives null once the session object is
 * destroyed.
 */
#include "app/ui/find_bar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/base/session_observer.h"
#include "app/shell/symbol_images.h"
#include "app/ui/symbol_icons.h"
#include "app/ui/view_text.h"

namespace brindleaf {

using namespace ViewText;

FindBar::FindBar(QObject& object, SearchableSession& session, QWidget* parent, const QString& prompt)
    : QWidget(parent), m_object(&object), m_session(&session) {
    setObjectName("findBar");
    setAccessibleName(prompt);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(12, 6, 12, 6);
    rows->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    rows->addLayout(row);

    auto* glass = new QLabel(this);
    SymbolImages::showInLabel(glass, "magnifyingglass", 14, SymbolImages::Tone::secondary);
    row->addWidget(glass);

    m_field = new QLineEdit(this);
    name(m_field, "findField", prompt);
    m_field->setPlaceholderText(prompt);
    m_field->setMaximumWidth(320);
    m_field->setText(q(session.searchQuery()));
    m_field->installEventFilter(this);
    // textEdited fires for the user's edits and not for setText(), so a query that refresh()
    // writes into the field is not sent back to the session.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (SearchableSession* session = this->session()) session->setSearchQuery(text.toStdString());
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        if (SearchableSession* session = this->session()) session->findNext();
    });
    row->addWidget(m_field, 1);

    m_status = new QLabel(this);
    m_status->setObjectName("findStatus");
    m_status->setTextFormat(Qt::PlainText);
    m_status->setMinimumWidth(80);
    row->addWidget(m_status);

    m_previous = new QToolButton(this);
    name(m_previous, "previousMatchButton", "Previous Match");
    m_previous->setIcon(symbolIcon("chevron.up"));
    m_previous->setToolTip("Previous match (" +
                           QKeySequence(Qt::SHIFT | Qt::Key_Return).toString(QKeySequence::NativeText) + ")");
    connect(m_previous, &QToolButton::clicked, this, [this] {
        if (SearchableSession* session = this->session()) session->findPrevious();
    });
    row->addWidget(m_previous);
    m_next = new QToolButton(this);
    name(m_next, "nextMatchButton", "Next Match");
    m_next->setIcon(symbolIcon("chevron.down"));
    m_next->setToolTip("Next match (" + QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText) + ")");
    connect(m_next, &QToolButton::clicked, this, [this] {
        if (SearchableSession* session = this->session()) session->findNext();
    });
    row->addWidget(m_next);

    // The session searches again at once when an option changes.
    auto option = [&](const char* objectName, const QString& title, bool TextSearch::Options::*field) {
        auto* box = new QCheckBox(title, this);
        name(box, objectName, title);
        // The options are read afresh and written back whole, so switching one keeps the other:
        // with Match Case on, ticking Whole Words sends both as true. `field` is captured by value
        // because the box outlives the call that makes it.
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
            SearchableSession* session = this->session();
            if (!session) return;
            TextSearch::Options options = session->searchOptions();
            options.*field = on;
            session->setSearchOptions(options);
        });
        row->addWidget(box);
        return box;
    };
    m_matchCase = option("matchCaseCheckBox", "Match Case", &TextSearch::Options::caseSensitive);
    m_wholeWords = option("wholeWordsCheckBox", "Whole Words", &TextSearch::Options::wholeWords);
    row->addStretch(1);

    auto* done = new QPushButton("Done", this);
    name(done, "findDoneButton", "Done");
    done->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(done, &QPushButton::clicked, this, [this] {
        if (SearchableSession* session = this->session()) session->hideSearch();
    });
    row->addWidget(done);

    // The replace row, its field under the query's.
    m_replaceRow = new QWidget(this);
    auto* replaceRow = new QHBoxLayout(m_replaceRow);
    replaceRow->setContentsMargins(0, 0, 0, 0);
    replaceRow->setSpacing(8);
    auto* indent = new QWidget(m_replaceRow);
    // As wide as the magnifying glass above; with the same spacing of 8 in both rows, the two
    // fields start at the same left edge.
    indent->setFixedWidth(glass->sizeHint().width());
    replaceRow->addWidget(indent);
    m_replaceField = new QLineEdit(m_replaceRow);
    name(m_replaceField, "replaceField", "Replace with");
    m_replaceField->setPlaceholderText("Replace");
    m_replaceField->setMaximumWidth(320);
    replaceRow->addWidget(m_replaceField, 1);
    // Makes the handler for either replace method. The replacement is read when the handler runs,
    // not when it is made, and the member pointer is copied because the handler outlives this
    // constructor.
    auto replacing = [this](void (SearchableSession::*replace)(std::string)) {
        return [this, replace] {
            if (SearchableSession* session = this->session()) (session->*replace)(m_replaceField->text().toStdString());
        };
    };
    connect(m_replaceField, &QLineEdit::returnPressed, this, replacing(&SearchableSession::replaceMatch));
    m_replace = new QPushButton("Replace", m_replaceRow);
    name(m_replace, "replaceButton", "Replace");
    // Keeps this button from becoming the one that Return presses when the bar sits in a dialog.
    m_replace->setAutoDefault(false);
    connect(m_replace, &QPushButton::clicked, this, replacing(&SearchableSession::replaceMatch));
    replaceRow->addWidget(m_replace);
    m_replaceAll = new QPushButton("Replace All", m_replaceRow);
    name(m_replaceAll, "replaceAllButton", "Replace All");
    m_replaceAll->setAutoDefault(false);
    connect(m_replaceAll, &QPushButton::clicked, this, replacing(&SearchableSession::replaceAllMatches));
    replaceRow->addWidget(m_replaceAll);
    replaceRow->addStretch(1);
    rows->addWidget(m_replaceRow);
    m_replaceRow->hide();
    // Tab goes from the query to its replacement and the replace buttons before the rest.
    setTabOrder(m_field, m_replaceField);
    // Each call puts its second widget directly after its first, so the calls run along the chain
    // from the query field on.
    setTabOrder(m_replaceField, m_replace);
    setTabOrder(m_replace, m_replaceAll);
    setTabOrder(m_replaceAll, m_previous);

    // Comes last, as refresh() uses the widgets made above. The observer brings later changes; the
    // direct call takes over the state the session already has.
    new SessionObserver(&object, this, [this] { refresh(); });
    refresh();
}

// Catches Shift with Return or the keypad's Enter before the line edit does, which would emit
// returnPressed for them as well and so step forward. Consuming the key leaves just the step back.
bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ShiftModifier)) {
            if (SearchableSession* session = this->session()) session->findPrevious();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FindBar::refresh() {
    SearchableSession* session = this->session();
    if (!session) return;
    QString query = q(session->searchQuery());
    // setText() moves the cursor to the end, so it is called only when the text differs; otherwise
    // typing in the middle of a query would throw the cursor out of place.
    if (m_field->text() != query) m_field->setText(query);
    // Showing the bar again (or Use Selection for Find) asks for the field's focus.
    if (int request = session->searchFocusRequest(); request != m_focusRequest) {
        // Noted even while the bar is hidden, so a request is acted on at most once. The
        // constructor's call records the current number this way without taking the focus.
        m_focusRequest = request;
        if (isVisible()) {
            m_field->setFocus(Qt::ShortcutFocusReason);
            m_field->selectAll();
        }
    }
    const TextSearch::Options& options = session->searchOptions();
    for (auto [box, on] :
         {std::pair{m_matchCase, options.caseSensitive}, std::pair{m_wholeWords, options.wholeWords}}) {
        // Blocks `toggled`, whose handler would write the options back to the session in the
        // middle of a refresh.
        QSignalBlocker block(box);
        box->setChecked(on);
    }
    bool hasMatches = session->hasSearchMatches();
    // A button turned off under the focus would pass it down the chain (to an option box that the
    // next Space flips); it goes back to the field the button works for.
    auto enable = [](QWidget* button, bool on, QLineEdit* field) {
        if (!on && button->hasFocus() && field->isVisible()) field->setFocus(Qt::OtherFocusReason);
        button->setEnabled(on);
    };
    enable(m_previous, hasMatches, m_field);
    enable(m_next, hasMatches, m_field);
    // Set before the replace buttons, because `enable` hands their focus to the replace field only
    // if that field is visible.
    m_replaceRow->setVisible(session->isReplaceVisible());
    // Replacing needs a match as well as the session's consent, so without matches both buttons
    // are off whatever canReplace() says.
    const bool canReplace = hasMatches && session->canReplace();
    enable(m_replace, canReplace, m_replaceField);
    enable(m_replaceAll, canReplace, m_replaceField);
    m_status->setText(q(session->searchStatus()));
    QPalette palette = m_status->palette();
    // Red marks a query that found nothing. An empty query has no matches either but keeps the
    // muted colour, as nothing was asked for.
    palette.setColor(QPalette::WindowText,
                     !hasMatches && !query.isEmpty() ? QColor(0xE0, 0x30, 0x30) : secondaryColor(*this));
    m_status->setPalette(palette);
}

}  // namespace brindleaf
