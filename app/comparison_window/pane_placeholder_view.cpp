/*
 * Builds three stacked pages for one side of a comparison (loading, binary, empty) and raises the
 * one that fits the session's pane. The constructor makes the pages once; after that refresh()
 * reads the pane and switches between them, called by an observer of the session. User actions go
 * the other way: drops, buttons and clicks on the background call the session with this view's
 * side, and the page changes when the session reports back. The session is held by a QPointer, so
 * each callback tests it before use.
 */
#include "app/comparison_window/pane_placeholder_view.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/base/session_observer.h"
#include "app/shell/symbol_images.h"
#include "app/ui/file_drop_target.h"
#include "app/ui/view_text.h"
#include "core/base/byte_count.h"

namespace brindleaf {

using namespace ViewText;

namespace {

// The parent passed in owns the label, as in the two helpers below; callers just place it in a
// layout.
QLabel* iconLabel(std::string_view symbol, int size, SymbolImages::Tone tone, QWidget* parent) {
    auto* label = new QLabel(parent);
    SymbolImages::showInLabel(label, symbol, size, tone);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel* titleLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Plain text keeps Qt from guessing at rich text, so characters such as "<" appear as they
    // are.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    // Scales the inherited size instead of fixing one, so a 12 point font gives a 15 point title.
    font.setPointSizeF(font.pointSizeF() * 1.25);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

// Makes a muted, wrapping explanation whose size is settled here, once, from the text and the font
// the label has at this moment.
QLabel* calloutLabel(const QString& text, int maxWidth, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // A wrapped label in a centred column gets no height for its width unless it has a fixed
    // width: the text is as wide as the widest line may be and as tall as its lines need.
    int width = std::min(maxWidth, label->fontMetrics().horizontalAdvance(text) + 8);
    // With a limit of 280, a text 500 pixels wide wraps at 280, while one of 100 pixels gets 108,
    // the 8 being slack against a needless wrap.
    label->setFixedWidth(width);
    // Must follow the choice of width: the height is asked for exactly that width.
    label->setMinimumHeight(label->heightForWidth(width));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondaryColor(*label));
    label->setPalette(palette);
    return label;
}

// A column centred both ways in its page.
QVBoxLayout* centredColumn(QWidget* page, int spacing) {
    // Equal stretches above and below share the spare height, which keeps the column in the
    // middle. The caller fills the inner layout that is returned; the outer one belongs to the
    // page.
    auto* outer = new QVBoxLayout(page);
    outer->addStretch(1);
    auto* column = new QVBoxLayout();
    column->setSpacing(spacing);
    column->setAlignment(Qt::AlignHCenter);
    outer->addLayout(column);
    outer->addStretch(1);
    return column;
}

}  // namespace

// The session has to outlive the constructor, which reads it through refresh(), but may be
// destroyed before the view.
PanePlaceholderView::PanePlaceholderView(ComparisonSession& session, PaneSide side, QWidget* parent)
    : QWidget(parent), m_session(&session), m_side(side) {
    setObjectName(side == PaneSide::left ? "leftPanePlaceholder" : "rightPanePlaceholder");
    setAccessibleName(q(sideTitle(side)) + " File");
    // The callback's result tells the drop target whether the session took the files; once the
    // session is gone it is false.
    m_drop = new FileDropTarget(
        this, [this](const FileDrag& drag) { return m_session && m_session->handleDrop(drag.paths, m_side); });
    m_stack = new QStackedLayout(this);

    m_loading = new QWidget(this);
    {
        QVBoxLayout* column = centredColumn(m_loading, 8);
        auto* spinner = new QProgressBar(m_loading);
        spinner->setObjectName("comparisonLoadingIndicator");
        // An empty range turns a QProgressBar into a busy indicator without a percentage, since no
        // progress figure is at hand.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(80, 6);
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        auto* label = new QLabel("Loading…", m_loading);
        label->setObjectName("comparisonLoadingLabel");
        column->addWidget(label, 0, Qt::AlignHCenter);
    }
    m_stack->addWidget(m_loading);

    m_binary = new QWidget(this);
    {
        QVBoxLayout* column = centredColumn(m_binary, 8);
        column->addWidget(iconLabel("cpu", 36, SymbolImages::Tone::secondary, m_binary), 0, Qt::AlignHCenter);
        column->addWidget(titleLabel("Binary File", m_binary), 0, Qt::AlignHCenter);
        // Stays empty until refresh() finds a binary file and writes its size.
        m_byteCount = new QLabel(m_binary);
        m_byteCount->setTextFormat(Qt::PlainText);
        QPalette muted = m_byteCount->palette();
        muted.setColor(QPalette::WindowText, secondaryColor(*m_byteCount));
        m_byteCount->setPalette(muted);
        m_byteCount->setObjectName("comparisonBinaryByteCount");
        column->addWidget(m_byteCount, 0, Qt::AlignHCenter);
        column->addWidget(
            calloutLabel("Text comparison and editing are disabled for binary files to avoid corrupting them.", 280,
                         m_binary),
            0, Qt::AlignHCenter);
    }
    m_stack->addWidget(m_binary);

    // The page for a side with nothing to show yet. Its three buttons and a click beside them are
    // separate ways in; "Type Text" and the click do the same.
    m_empty = new QWidget(this);
    {
        QVBoxLayout* column = centredColumn(m_empty, 10);
        column->addWidget(iconLabel("doc.text.magnifyingglass", 40, SymbolImages::Tone::tertiary, m_empty), 0,
                          Qt::AlignHCenter);
        QLabel* title = titleLabel(q(sideTitle(side)) + " File", m_empty);
        title->setObjectName("comparisonPlaceholderTitle");
        column->addWidget(title, 0, Qt::AlignHCenter);
        column->addWidget(calloutLabel("Drop a file here (or two files, or folders), choose a file, or click here to "
                                       "type or paste text.",
                                       300, m_empty),
                          0, Qt::AlignHCenter);
        auto* buttons = new QHBoxLayout();
        buttons->setSpacing(8);
        buttons->setContentsMargins(0, 4, 0, 0);
        auto* choose = new QPushButton("Choose File…", m_empty);
        name(choose, "comparisonChooseFileButton", "Choose File…");
        connect(choose, &QPushButton::clicked, this, [this] {
            if (m_session) m_session->chooseFile(m_side);
        });
        auto* paste = new QPushButton("Paste Text", m_empty);
        name(paste, "comparisonPasteTextButton", "Paste Text");
        paste->setToolTip("Compare the text on the clipboard");
        connect(paste, &QPushButton::clicked, this, [this] {
            if (m_session) m_session->pasteText(m_side);
        });
        auto* type = new QPushButton("Type Text", m_empty);
        name(type, "comparisonTypeTextButton", "Type Text");
        type->setToolTip("Start with an empty pane you can type or paste into");
        connect(type, &QPushButton::clicked, this, [this] {
            if (m_session) m_session->startUntitledText(m_side);
        });
        buttons->addStretch(1);
        buttons->addWidget(choose);
        buttons->addWidget(paste);
        buttons->addWidget(type);
        buttons->addStretch(1);
        column->addLayout(buttons);
    }
    m_stack->addWidget(m_empty);

    new SessionObserver(
        &session, this, [this] { refresh(); }, SessionObserver::Timing::endOfTurn);
    // Picks the first page at once, so the view is right before the session reports a change.
    refresh();
}

// Loading is tested first, so a pane that is loading shows the spinner even if it still has the
// byte count of an earlier binary file. Neither case leaves the empty page, which is therefore
// also raised for a side that holds text; hiding the view is not done here.
void PanePlaceholderView::refresh() {
    if (!m_session) return;
    const ComparisonSession::Pane& pane = m_session->pane(m_side);
    if (pane.isLoading) {
        m_stack->setCurrentWidget(m_loading);
    } else if (pane.binaryByteCount) {
        // The test above asks whether a count is present, not whether it is above zero. The label
        // is filled before its page is raised.
        m_byteCount->setText(q(formatByteCount(static_cast<std::uint64_t>(*pane.binaryByteCount))));
        m_stack->setCurrentWidget(m_binary);
    } else {
        m_stack->setCurrentWidget(m_empty);
    }
}

void PanePlaceholderView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Fills the whole area with the text background, so that nothing beneath the view shows
    // through.
    painter.fillRect(rect(), palette().color(QPalette::Base));
    if (!isTargeted()) return;
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(QPalette::Highlight), 2);
    pen.setDashPattern({3, 2});  // 6 and 4 points at this width
    painter.setPen(pen);
    // The pen is 2 wide and centred on this line, so the stroke lies 12 to 14 pixels from the
    // edge. A 400 by 300 view gets a 374 by 274 frame.
    QRectF border = QRectF(rect()).adjusted(13, 13, -13, -13);
    painter.drawRoundedRect(border, 10, 10);
}

void PanePlaceholderView::mouseReleaseEvent(QMouseEvent* event) {
    // A click ends where it began: a press dragged off the placeholder is no click.
    if (event->button() != Qt::LeftButton || !m_session || !rect().contains(event->position().toPoint())) return;
    const ComparisonSession::Pane& pane = m_session->pane(m_side);
    // The loading and binary pages have the same background but offer no typing, so a click on
    // them must not replace what the side is about to show.
    if (pane.isLoading || pane.binaryByteCount) return;
    m_session->startUntitledText(m_side);
}

bool PanePlaceholderView::isTargeted() const noexcept {
    return m_drop->isTargeted();
}

}  // namespace brindleaf
