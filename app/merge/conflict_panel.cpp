/*
 * Shows the current merge conflict beside the result, lets the user step between conflicts and
 * pick a resolution, and says what is left to do when none remain. The constructor builds the
 * widgets once; refresh() reads the session, picks which area is visible and rebuilds the side
 * blocks when their content differs. Clicks go only to the session, and the panel's own state
 * follows when the session observer calls refresh(). fitSides() caps the height of the scroll
 * area, so it has to run after the blocks change and after the viewport is resized.
 */
#include "app/merge/conflict_panel.h"

#include <algorithm>
#include <vector>

#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/base/session_observer.h"
#include "app/merge/merge_palette.h"
#include "app/merge/merge_session.h"
#include "app/shell/action_table.h"
#include "app/shell/symbol_images.h"
#include "app/ui/shortened_text_label.h"
#include "app/ui/symbol_icons.h"
#include "app/ui/view_text.h"
#include "core/base/unicode.h"

namespace brindleaf {

using namespace ViewText;

namespace {

const QColor kGreen(0x34, 0xC7, 0x59);

// Gives the shortcut as a suffix with its own leading space, so callers append it straight to a
// sentence: "Review the result, then save it" becomes "... save it (Ctrl+S)" where that is the
// key. A command without a shortcut adds nothing, not even empty brackets.
QString keysOf(std::string_view command) {
    const QKeySequence keys = ActionTable::shortcut(command);
    return keys.isEmpty() ? QString() : QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) + ")";
}

// How much of a side the panel shows.
constexpr std::size_t kShownSideUnits = 4000;

// The side's text without the line breaks around it; "(nothing)" for an empty side.
QLabel* sideText(const std::u16string& text, MergePalette::Colour colour, QWidget* parent) {
    // The label is built for one text and one look: its colours are worked out here from the
    // parent's palette and written into a style sheet, so refresh() makes new labels instead of
    // updating old ones.
    auto* label = new QLabel(parent);
    label->setObjectName("mergeSideText");
    // Plain text keeps markup in the merged file from being rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A long line wraps at the panel's width; a word longer than the width scrolls sideways.
    label->setWordWrap(true);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(11);
    label->setFont(font);
    label->setMargin(8);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const QColor fill = MergePalette::color(colour, DiffPalette::appearance(parent->palette()));
    QPalette palette = label->palette();
    if (text.empty()) {
        label->setText("(nothing)");
        palette.setColor(QPalette::WindowText, secondaryColor(*parent));
    } else {
        // [from, to) shrinks from both ends past line breaks only, so indentation and blank lines
        // inside stay. "\r\n  a\n\n" has 7 units and ends with from = 2 and to = 5, leaving "  a".
        std::size_t from = 0;
        std::size_t to = text.size();
        auto isBreak = [](char16_t c) { return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029; };
        while (from < to && isBreak(text[from])) ++from;
        while (to > from && isBreak(text[to - 1])) --to;
        // A wrapped label lays out all it holds at once, on the main thread: a section of long
        // lines is shown up to a few screens of it (the result editor shows it whole).
        QString shown = QString::fromStdU16String(text.substr(from, std::min(to - from, kShownSideUnits)));
        // The limit counts UTF-16 units, so the cut can fall inside a surrogate pair. If unit 4000
        // is a high surrogate, it is dropped and 3999 units are shown before the ellipsis. The
        // shown text can't be empty here, which back() needs.
        if (to - from > kShownSideUnits) {
            if (shown.back().isHighSurrogate()) shown.chop(1);
            shown += QStringLiteral(" …");
        }
        label->setText(shown);
    }
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 6px; color: %2; }")
                             .arg(fill.name(), text.empty() ? secondaryColor(*parent).name()
                                                            : parent->palette().color(QPalette::Text).name()));
    label->setPalette(palette);
    return label;
}

// Stacks a small heading over the text label and takes that label over as a child. Deleting the
// returned widget therefore deletes heading and text too, which refresh() relies on when it clears
// the old blocks.
QWidget* block(const QString& title, QLabel* text, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // A side's label is a file name of any length: shortened, so the sides never scroll sideways.
    auto* heading = new ShortenedTextLabel(Qt::ElideMiddle, widget);
    heading->setText(title);
    heading->setObjectName("mergeSideTitle");
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    QPalette palette = heading->palette();
    palette.setColor(QPalette::WindowText, secondaryColor(*heading));
    heading->setPalette(palette);
    column->addWidget(heading);
    text->setParent(widget);
    column->addWidget(text);
    return widget;
}

}  // namespace

// Builds three areas under one header: the current conflict, the hint that none is selected, and
// the final message. All exist from the start, and refresh() only switches their visibility.
ConflictPanel::ConflictPanel(MergeSession& session, QWidget* parent) : QWidget(parent), m_session(&session) {
    setObjectName("mergeConflictPanel");
    setMinimumWidth(kMinimumWidth);
    setMaximumWidth(kMaximumWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    auto* header = new QHBoxLayout();
    m_title = new QLabel(this);
    m_title->setObjectName("mergeConflictTitle");
    m_title->setTextFormat(Qt::PlainText);
    QFont headline = m_title->font();
    headline.setWeight(QFont::Bold);
    m_title->setFont(headline);
    header->addWidget(m_title);
    header->addStretch(1);
    auto step = [this](const char* objectName, std::string_view symbol, const QString& help, const QString& label) {
        auto* button = new QToolButton(this);
        name(button, objectName, label);
        button->setIcon(symbolIcon(symbol));
        button->setToolTip(help);
        button->setAutoRaise(false);
        return button;
    };
    m_previous = step("mergePanelPrevious", "chevron.up", "Previous conflict" + keysOf("previousDifference"),
                      "Previous Conflict");
    m_next = step("mergePanelNext", "chevron.down", "Next conflict" + keysOf("nextDifference"), "Next Conflict");
    // The handlers don't touch the panel. The session moves, and the title and sides are read back
    // from it in refresh().
    connect(m_previous, &QToolButton::clicked, this, [this] { m_session->goToPreviousConflict(); });
    connect(m_next, &QToolButton::clicked, this, [this] { m_session->goToNextConflict(); });
    auto* group = new QHBoxLayout();
    group->setSpacing(0);
    group->addWidget(m_previous);
    group->addWidget(m_next);
    header->addLayout(group);
    column->addLayout(header);

    m_current = new QWidget(this);
    auto* current = new QVBoxLayout(m_current);
    current->setContentsMargins(0, 0, 0, 0);
    current->setSpacing(12);
    auto* scroll = new QScrollArea(m_current);
    scroll->setObjectName("mergeSidesScroll");
    // The content follows the viewport's width, which is what makes the side labels wrap there
    // instead of keeping their preferred width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* blocks = new QWidget(scroll);
    m_blocks = new QVBoxLayout(blocks);
    m_blocks->setContentsMargins(0, 0, 0, 0);
    m_blocks->setSpacing(10);
    scroll->setWidget(blocks);
    m_scroll = scroll;
    // Must come after m_scroll and m_blocks are set: eventFilter() reads the first, and the
    // fitSides() it calls reads both.
    scroll->viewport()->installEventFilter(this);
    current->addWidget(scroll, 1);

    auto* buttons = new QGridLayout();
    buttons->setSpacing(6);
    auto resolution = [this, buttons](const char* objectName, const QString& title, ConflictResolution how, int row,
                                      int columnAt) {
        auto* button = new QPushButton(title, m_current);
        name(button, objectName, title);
        // Inside a dialog a push button is auto-default unless told otherwise, and Return could
        // then resolve a conflict unintentionally.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, how] { m_session->resolveCurrent(how); });
        buttons->addWidget(button, row, columnAt, 1, columnAt < 0 ? 2 : 1);
        return button;
    };
    resolution("mergeUseLeft", "Use Left", ConflictResolution::left, 0, 0);
    resolution("mergeUseRight", "Use Right", ConflictResolution::right, 0, 1);
    resolution("mergeLeftThenRight", "Left, then Right", ConflictResolution::leftThenRight, 1, 0);
    resolution("mergeRightThenLeft", "Right, then Left", ConflictResolution::rightThenLeft, 1, 1);
    // Kept in a member, unlike the four buttons above, because refresh() enables it only for a
    // conflict that has a base section. It spans both columns of the third row.
    m_useBase = new QPushButton("Use Base", m_current);
    name(m_useBase, "mergeUseBase", "Use Base");
    m_useBase->setAutoDefault(false);
    connect(m_useBase, &QPushButton::clicked, this, [this] { m_session->resolveCurrent(ConflictResolution::base); });
    buttons->addWidget(m_useBase, 2, 0, 1, 2);
    current->addLayout(buttons);
    auto* note = new QLabel(
        "You can also edit the result directly. Delete the marker lines once a conflict is resolved by hand.",
        m_current);
    note->setWordWrap(true);
    QFont caption = note->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    note->setFont(caption);
    QPalette secondary = note->palette();
    secondary.setColor(QPalette::WindowText, secondaryColor(*note));
    note->setPalette(secondary);
    current->addWidget(note);
    // Room below the note only once the sides are shown whole: the sides take what is left first.
    current->addStretch(0);
    column->addWidget(m_current, 1);

    // Conflicts without a current one (after undoing Resolve All): nothing to show but the way to one.
    m_noCurrent = new QLabel(
        "No conflict is selected. Use Next Conflict" + keysOf("nextDifference") + " to go to the first one.", this);
    m_noCurrent->setObjectName("mergeNoCurrentText");
    m_noCurrent->setWordWrap(true);
    m_noCurrent->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_noCurrent->setPalette(secondary);
    column->addWidget(m_noCurrent);

    m_done = new QWidget(this);
    auto* done = new QVBoxLayout(m_done);
    done->setSpacing(8);
    // This stretch and its twin at the end hold the symbol and the two texts in the vertical
    // middle.
    done->addStretch(1);
    m_doneSymbol = new QLabel(m_done);
    m_doneSymbol->setObjectName("mergeDoneSymbol");
    m_doneSymbol->setAlignment(Qt::AlignCenter);
    done->addWidget(m_doneSymbol);
    m_doneText = new QLabel(m_done);
    m_doneText->setObjectName("mergeDoneText");
    m_doneText->setAlignment(Qt::AlignCenter);
    m_doneText->setWordWrap(true);
    done->addWidget(m_doneText);
    m_reviewText = new QLabel(m_done);
    m_reviewText->setObjectName("mergeReviewText");
    m_reviewText->setAlignment(Qt::AlignCenter);
    m_reviewText->setWordWrap(true);
    m_reviewText->setPalette(secondary);
    done->addWidget(m_reviewText);
    done->addStretch(1);
    column->addWidget(m_done, 1);
    column->addStretch(0);

    // Comes last because refresh() uses the widgets made above without checking them. The direct
    // call fills the panel for the session's present state, without waiting for a first
    // notification.
    new SessionObserver(&session, this, [this] { refresh(); });
    refresh();
}

void ConflictPanel::refresh() {
    if (!m_session) return;
    const MergeSession& session = *m_session;
    // The session counts conflicts from zero and the title from one: index 2 of 5 reads "Conflict
    // 3 of 5". At zero conflicts the title is the session's status text instead.
    const int count = session.conflictCount();
    m_title->setText(count > 0
                         ? QStringLiteral("Conflict %1 of %2").arg(session.currentConflict().value_or(0) + 1).arg(count)
                         : q(session.conflictStatus()));
    m_previous->setEnabled(count > 0);
    m_next->setEnabled(count > 0);

    const std::optional<ConflictSections> sections = session.currentSections();
    // The conflict area depends on the sections alone and the final message on the count alone.
    // They take turns as long as the session gives no sections when its count is zero; the hint
    // covers conflicts that exist with none selected.
    m_current->setVisible(sections.has_value());
    m_noCurrent->setVisible(count > 0 && !sections);
    m_done->setVisible(count == 0);
    // No block is left, but a marker line of one is: say where, and that the file is not resolved.
    const int leftovers = count == 0 ? session.markerLineCount() : 0;
    const QString line = QString::number(session.firstMarkerLine().value_or(0) + 1);
    m_doneText->setText(leftovers == 1 ? "A conflict marker is left on line " + line + "."
                        : leftovers > 1
                            ? QString::number(leftovers) + " conflict markers are left, the first on line " + line + "."
                        : session.initialConflictCount() == 0 ? "The versions merged without conflicts."
                                                              : "Every conflict is resolved.");
    m_reviewText->setText(leftovers > 0 ? QStringLiteral("Delete the marker lines, or save the result with them.")
                                        : "Review the result, then save it" + keysOf("save") + ".");
    // The pixmap is drawn the first time and then only when the state flips between leftover
    // markers and none, not on each session change.
    if (!m_hasDoneSymbol || m_showsLeftovers != (leftovers > 0)) {
        m_hasDoneSymbol = true;
        m_showsLeftovers = leftovers > 0;
        const char* symbol = m_showsLeftovers ? "exclamationmark.triangle.fill" : "checkmark.circle.fill";
        m_doneSymbol->setProperty("symbol", symbol);
        m_doneSymbol->setPixmap(
            SymbolImages::pixmap(symbol, 34, m_showsLeftovers ? orange() : kGreen, devicePixelRatioF()));
    }
    // Unchanged sections keep their widgets, and with them the user's text selection and scroll
    // position. Clearing m_hasShown, as changeEvent() does, forces a rebuild with equal content.
    if (m_hasShown && m_shown == sections) return;
    m_hasShown = true;
    m_shown = sections;
    // takeAt() only detaches the layout item, and deleting an item doesn't delete its widget, so
    // both are deleted, the widget first while the item can still name it.
    while (QLayoutItem* item = m_blocks->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (sections) {
        QWidget* parent = m_blocks->parentWidget();
        std::vector<QWidget*> shown;
        shown.push_back(block(q("Left — " + sections->leftLabel),
                              sideText(sections->left, MergePalette::Colour::left, parent), parent));
        if (sections->base)
            shown.push_back(block("Base", sideText(*sections->base, MergePalette::Colour::base, parent), parent));
        shown.push_back(block(q("Right — " + sections->rightLabel),
                              sideText(sections->right, MergePalette::Colour::right, parent), parent));
        for (QWidget* widget : shown) {
            m_blocks->addWidget(widget);
            // A child created under a visible parent starts hidden, and layouts leave hidden
            // widgets out. Showing the blocks now lets fitSides() see their real minimum width.
            widget->show();
        }
        // New text can need another height at the same width, when no resize event would come to
        // trigger this.
        fitSides();
        m_useBase->setEnabled(sections->base.has_value());
    }
}

// Only watches: the event is passed on, so the scroll area still handles its own resize.
bool ConflictPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) fitSides();
    return QWidget::eventFilter(watched, event);
}

void ConflictPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The sides are painted in the colours of the look they were built in: a new look builds them
    // again, once every widget below has taken it.
    if (event->type() != QEvent::PaletteChange) return;
    // The call is queued to run after the present event is done. With the panel as its context, it
    // is dropped if the panel is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_hasShown = false;
            refresh();
        },
        Qt::QueuedConnection);
}

void ConflictPanel::fitSides() {
    // The sides take the room they need at the width they wrap to, up to what the panel has; the
    // buttons follow them.
    const int width = m_scroll->viewport()->width();
    const int count = m_blocks->count();
    // Spacing lies between blocks only: three blocks with a spacing of 10 add 20, and an empty
    // layout adds 0 rather than a negative amount. Blocks of 120, 60 and 80 then give 280.
    int height = m_blocks->spacing() * std::max(0, count - 1);
    for (int i = 0; i < count; ++i) {
        const QWidget* widget = m_blocks->itemAt(i)->widget();
        height += widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    }
    // A word too long to wrap brings up the horizontal scroll bar, which takes its height from the
    // viewport. Without this allowance the last lines would need vertical scrolling.
    if (m_blocks->parentWidget()->minimumSizeHint().width() > width)
        height += m_scroll->horizontalScrollBar()->sizeHint().height();
    // This is an upper limit, not a fixed height: in a short panel the layout gives less and the
    // sides scroll.
    m_scroll->setMaximumHeight(height + 2 * m_scroll->frameWidth());
}

}  // namespace brindleaf
