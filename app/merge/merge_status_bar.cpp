/*
 * Shows the state of a merge in one line: a symbol and text for its conflicts on the left, the
 * state of saving on the right. The constructor builds the labels once, and refresh() rewrites
 * their contents from the session, at once and whenever its observer calls. The bar keeps no state
 * of its own beyond the session pointer.
 */
#include "app/merge/merge_status_bar.h"

#include <QHBoxLayout>
#include <QLabel>

#include "app/base/session_observer.h"
#include "app/merge/merge_session.h"
#include "app/shell/symbol_images.h"
#include "app/ui/shortened_text_label.h"
#include "app/ui/view_text.h"

namespace brindleaf {

using namespace ViewText;

namespace {

const QColor kGreen(0x34, 0xC7, 0x59);

// Plain text keeps a status that looks like markup from being rendered as such. The parent owns
// the label.
QLabel* smallLabel(QWidget* parent, const char* objectName) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(11);
    label->setFont(font);
    return label;
}

}  // namespace

MergeStatusBar::MergeStatusBar(MergeSession& session, QWidget* parent) : QWidget(parent), m_session(&session) {
    setObjectName("mergeStatusBar");
    setFixedHeight(kHeight);
    // The bar's material is the window colour.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(12);
    m_symbol = new QLabel(this);
    m_symbol->setObjectName("mergeStatusSymbol");
    layout->addWidget(m_symbol);
    m_status = smallLabel(this, "mergeConflictStatus");
    // Starts from the label's own font, so the 11 points set by smallLabel() are kept.
    QFont medium = m_status->font();
    medium.setWeight(QFont::Medium);
    m_status->setFont(medium);
    layout->addWidget(m_status);
    // Takes the free width and so holds the two groups at opposite ends.
    layout->addStretch(1);
    m_saveSymbol = new QLabel(this);
    SymbolImages::showInLabel(m_saveSymbol, "checkmark.circle", 12, SymbolImages::Tone::secondary);
    layout->addWidget(m_saveSymbol);
    // The message names the result file, of any length: shortened in the middle, never cut off.
    m_save = new ShortenedTextLabel(Qt::ElideMiddle, this);
    m_save->setObjectName("mergeSaveState");
    QFont small = m_save->font();
    small.setPointSizeF(11);
    m_save->setFont(small);
    QPalette secondary = m_save->palette();
    secondary.setColor(QPalette::WindowText, secondaryColor(*m_save));
    m_save->setPalette(secondary);
    layout->addWidget(m_save);
    // Comes after the last label is made, because refresh() uses them without null tests.
    new SessionObserver(&session, this, [this] { refresh(); });
    refresh();
}

void MergeStatusBar::refresh() {
    if (!m_session) return;
    const MergeSession& session = *m_session;
    // A marker line left over from a block resolved by hand is still a conflict in the file.
    const bool conflicts = session.hasUnresolvedMarkers();
    // A pixmap doesn't tell which symbol it shows, so the name is kept beside it as a property.
    // Both lines have to choose by the same condition.
    m_symbol->setProperty("symbol", conflicts ? "exclamationmark.triangle" : "checkmark.circle");
    // Drawn at the widget's pixel ratio to stay sharp on a dense screen.
    m_symbol->setPixmap(SymbolImages::pixmap(conflicts ? "exclamationmark.triangle" : "checkmark.circle", 14,
                                             conflicts ? orange() : kGreen, devicePixelRatioF()));
    m_status->setText(q(session.conflictStatus()));
    const std::optional<std::string>& saved = session.lastSaveMessage();
    // The check mark goes with a save message and isn't shown for "Not saved".
    m_saveSymbol->setVisible(saved.has_value());
    // There are three cases: a save message is shown whether or not the session is dirty; without
    // one, unsaved changes show "Not saved"; with neither, the label is hidden and its text
    // doesn't matter.
    m_save->setVisible(saved || session.isDirty());
    m_save->setText(saved ? q(*saved) : QStringLiteral("Not saved"));
}

}  // namespace brindleaf
