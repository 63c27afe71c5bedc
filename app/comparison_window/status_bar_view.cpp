/*
 * Shows the state of a comparison session in one row: summary, difference counts, position, save
 * message, options, caret, and the wrap and language controls. The constructor builds the widgets
 * once, and refresh() then rewrites their text and visibility from the session, so no result is
 * kept here. Controls write to the session and leave it to the next refresh to show the outcome.
 * The language menu is the exception to refresh(): it is filled when it opens. Texts from the
 * session are cut to one line before they reach a label.
 */
#include "app/comparison_window/status_bar_view.h"

#include <algorithm>

#include <QActionGroup>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include "app/base/session_observer.h"
#include "app/comparison_window/comparison_commands.h"
#include "app/shell/action_table.h"
#include "app/shell/symbol_images.h"
#include "app/ui/capsule_label.h"
#include "app/ui/diff_palette.h"
#include "app/ui/symbol_icons.h"
#include "app/ui/view_text.h"

namespace brindleaf {

using namespace ViewText;

namespace {

// The fixed-pitch font gives digits equal widths. Colours are missing here, since they depend on
// the look and come from recolor().
CapsuleLabel* chip(const char* objectName, QWidget* parent) {
    auto* label = new CapsuleLabel(parent);
    label->setObjectName(QString::fromLatin1(objectName));
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(10);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

// A count of 3 with "+" reads "+3", and a count of 0 hides the chip. The help text doubles as the
// accessible name, because a sign and a number say little when read aloud.
void setChip(CapsuleLabel* label, std::int64_t count, const QString& prefix, const QString& help) {
    label->setVisible(count > 0);
    label->setText(prefix + QString::number(count));
    label->setToolTip(help);
    label->setAccessibleName(help);
}

QLabel* plainLabel(const char* objectName, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(objectName));
    // A file name may contain something like "<b>", which must appear as written and not as
    // markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The bar holds one line per text: a file name may hold a line break, and what follows it goes.
QString oneLine(const std::string& text) {
    QString line = q(text);
    const auto breaks = [](QChar c) {
        const char16_t u = c.unicode();
        // The range from line feed to carriage return also takes in vertical tab and form feed.
        // The other three are the Unicode next line, line separator and paragraph separator.
        return (u >= u'\n' && u <= u'\r') || u == 0x85 || u == 0x2028 || u == 0x2029;
    };
    const auto end = std::find_if(line.cbegin(), line.cend(), breaks);
    // "a.txt\nnew" becomes "a.txt…". The ellipsis shows that something was cut, and is added even
    // when the break is the last character.
    if (end != line.cend()) line = line.left(end - line.cbegin()) + QStringLiteral("…");
    return line;
}

void setSecondary(QWidget* widget) {
    QPalette palette = widget->palette();
    // WindowText is the role a QLabel draws its text with.
    palette.setColor(QPalette::WindowText, secondaryColor(*widget));
    widget->setPalette(palette);
}

}  // namespace

DiffStatChips::DiffStatChips(QWidget* parent) : QWidget(parent) {
    setObjectName("comparisonDiffStatChips");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_inserted = chip("insertedChip", this);
    m_deleted = chip("deletedChip", this);
    m_changed = chip("changedChip", this);
    m_moved = chip("movedChip", this);
    for (CapsuleLabel* label : {m_inserted, m_deleted, m_changed, m_moved}) row->addWidget(label);
    // Has to come after the four chips are made, as it colours each of them.
    recolor();
}

// Lines found on the right alone count as inserted, those on the left alone as deleted. Each chip
// is set on every call, so nothing of an earlier comparison remains.
void DiffStatChips::show(const DiffStatistics& statistics, std::int64_t moved) {
    setChip(m_inserted, statistics.insertedLines, QStringLiteral("+"),
            QString::number(statistics.insertedLines) + " lines only on the right");
    setChip(m_deleted, statistics.deletedLines, QStringLiteral("−"),
            QString::number(statistics.deletedLines) + " lines only on the left");
    setChip(m_changed, statistics.changedBlocks, QStringLiteral("~"),
            QString::number(statistics.changedBlocks) + " modified blocks");
    // Moved blocks are not part of the statistics, so their number comes in separately: 1 gives "1
    // block of lines moved", 3 gives "3 blocks of lines moved".
    setChip(m_moved, moved, QStringLiteral("⇅"),
            QString::number(moved) + (moved == 1 ? " block" : " blocks") + " of lines moved (shown in purple)");
}

void DiffStatChips::changeEvent(QEvent* event) {
    // The chips store finished colours, which would stay those of the old look after a switch
    // between light and dark.
    if (event->type() == QEvent::PaletteChange) recolor();
    QWidget::changeEvent(event);
}

void DiffStatChips::recolor() {
    auto paint = [this](CapsuleLabel* label, DiffPalette::Colour colour) {
        // One accent serves twice, in full and as a copy at 14 % opacity, so both stay matched in
        // either look.
        QColor accent = DiffPalette::color(colour, *this);
        label->setColors(accent, DiffPalette::withAlpha(accent, 0.14));
    };
    paint(m_inserted, DiffPalette::Colour::insertedAccent);
    paint(m_deleted, DiffPalette::Colour::deletedAccent);
    paint(m_changed, DiffPalette::Colour::changedAccent);
    paint(m_moved, DiffPalette::Colour::movedAccent);
}

// Widgets are added from left to right, and the order of the addWidget() calls is the order on
// screen. The session must be alive here, but the bar may outlive it, hence the tests in the
// callbacks.
StatusBarView::StatusBarView(ComparisonSession& session, QWidget* parent) : QWidget(parent), m_session(&session) {
    setObjectName("comparisonStatusBar");
    setAccessibleName("Status");
    setFixedHeight(kHeight);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    QFont barFont = font();
    barFont.setPointSizeF(11);
    // Child widgets inherit this font unless given their own, as the summary and the chips are.
    setFont(barFont);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(12);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName("comparisonComparingIndicator");
    m_progress->setAccessibleName("Comparing");
    // An empty range makes the bar a busy indicator; how far a comparison has got is not shown.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(40, 6);
    row->addWidget(m_progress);

    m_summary = plainLabel("summaryLabel", this);
    QFont medium = barFont;
    medium.setWeight(QFont::Medium);
    m_summary->setFont(medium);
    row->addWidget(m_summary);

    m_chips = new DiffStatChips(this);
    row->addWidget(m_chips);

    m_position = plainLabel("positionLabel", this);
    setSecondary(m_position);
    row->addWidget(m_position);

    m_compareBytes = new QPushButton("Compare Bytes…", this);
    name(m_compareBytes, "comparisonCompareBytesButton", "Compare Bytes…");
    // The shortcut is looked up in the command table, so the tooltip cannot drift from the menu.
    // The table is made for this lookup alone, with a blank environment.
    m_compareBytes->setToolTip(
        "Show both files byte by byte in hex (" +
        ActionTable::shortcut("compareBytes", {ComparisonCommands::make(std::make_shared<MenuEnvironment>())})
            .toString(QKeySequence::NativeText) +
        ")");
    connect(m_compareBytes, &QPushButton::clicked, this, [this] {
        if (m_session) m_session->relations().compareBytes();
    });
    row->addWidget(m_compareBytes);

    // The stretch pushes what follows to the right edge. The fixed 12 pixels after it keep the two
    // groups apart when the window is so narrow that the stretch shrinks to nothing.
    row->addStretch(1);
    row->addSpacing(12);

    // Wraps icon and text in one widget, so that refresh() hides or shows them together.
    m_saveMessage = new QWidget(this);
    m_saveMessage->setObjectName("comparisonSaveMessage");
    {
        auto* saveRow = new QHBoxLayout(m_saveMessage);
        saveRow->setContentsMargins(0, 0, 0, 0);
        saveRow->setSpacing(4);
        auto* icon = new QLabel(m_saveMessage);
        SymbolImages::showInLabel(icon, "checkmark.circle", 12, SymbolImages::Tone::secondary);
        saveRow->addWidget(icon);
        m_saveText = plainLabel("saveMessageLabel", m_saveMessage);
        setSecondary(m_saveText);
        saveRow->addWidget(m_saveText);
    }
    row->addWidget(m_saveMessage);

    m_options = plainLabel("optionsLabel", this);
    {
        QPalette palette = m_options->palette();
        palette.setColor(QPalette::WindowText, orange());
        m_options->setPalette(palette);
    }
    row->addWidget(m_options);

    m_caret = plainLabel("caretLabel", this);
    setSecondary(m_caret);
    row->addWidget(m_caret);

    m_wrap = new QToolButton(this);
    name(m_wrap, "comparisonWrapToggle", "Wrap lines");
    m_wrap->setCheckable(true);
    m_wrap->setAutoRaise(true);
    m_wrap->setText("Wrap");
    m_wrap->setIcon(symbolIcon("text.word.spacing"));
    m_wrap->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // toggled also fires when code changes the state, not just on a click; refresh() has to block
    // it for that reason.
    connect(m_wrap, &QToolButton::toggled, this, [this](bool on) {
        if (m_session) m_session->setWrapsLines(on);
    });
    row->addWidget(m_wrap);

    m_language = new QToolButton(this);
    m_language->setObjectName("comparisonSyntaxLanguageMenu");
    m_language->setAutoRaise(true);
    m_language->setPopupMode(QToolButton::InstantPopup);
    m_language->setToolTip("Syntax coloring language");
    m_languageMenu = new QMenu(m_language);
    m_language->setMenu(m_languageMenu);
    // Filling the menu just before it appears means its ticks match the session at that moment.
    connect(m_languageMenu, &QMenu::aboutToShow, this, [this] {
        if (m_session) rebuildLanguageMenu();
    });
    row->addWidget(m_language);

    auto* observer = new SessionObserver(
        &session, this, [this] { refresh(); }, SessionObserver::Timing::endOfTurn);
    // The summary and the view mode come from the structure object, so its changes have to be
    // watched as well as the session's own.
    observer->observe(&session.structure());
    refresh();
}

// The wrap toggle's label colour is worked out from the look: a change of look works it out again.
void StatusBarView::changeEvent(QEvent* event) {
    // A palette change can arrive while the constructor is still running, before the controls
    // exist, hence the test of m_wrap. No loop arises: refresh() sets palettes on child widgets,
    // not on the bar itself.
    if (event->type() == QEvent::PaletteChange && m_wrap) refresh();
    QWidget::changeEvent(event);
}

// Reads everything afresh, so it may run at any time and as often as needed. Optional texts share
// one pattern: the label is visible if there is a value, and without one it keeps its old text
// unseen.
void StatusBarView::refresh() {
    if (!m_session) return;
    ComparisonSession& session = *m_session;
    m_progress->setVisible(session.isComparing());
    // Filled in structure mode alone. It chooses the summary below and, by being present, also
    // hides the line counts.
    std::optional<std::string> structure;
    if (session.structure().viewMode() == ComparisonSession::ViewMode::structure)
        structure = session.structure().summaryText();
    m_summary->setText(oneLine(structure ? *structure : session.summaryText()));

    // The line counts are the hidden text's while the structure view shows its own counts.
    const std::optional<LineDiffResult>& diff = session.diff();
    m_chips->setVisible(diff && !diff->isIdentical() && !structure);
    // The chips are updated even while the structure view hides them; they are left alone when
    // there is no diff or the sides are identical.
    if (diff && !diff->isIdentical())
        m_chips->show(diff->statistics(), static_cast<std::int64_t>(session.movedBlocks().size()));

    std::optional<std::string> position = session.differencePositionText();
    m_position->setVisible(position.has_value());
    if (position) m_position->setText("Current: " + oneLine(*position));

    // Offered when the comparison found two differing binaries and the session can open the byte
    // view for them.
    m_compareBytes->setVisible(session.binaryComparison() == ComparisonSession::BinaryComparison::different &&
                               session.relations().canCompareBytes());

    const std::optional<std::string>& saved = session.lastSaveMessage();
    m_saveMessage->setVisible(saved.has_value());
    if (saved) m_saveText->setText(oneLine(*saved));
    std::optional<std::string> options = session.optionsSummary();
    m_options->setVisible(options.has_value());
    if (options) m_options->setText(oneLine(*options));
    std::optional<std::string> caret = session.cursorText();
    m_caret->setVisible(caret.has_value());
    if (caret) m_caret->setText(oneLine(*caret));

    // A binary file counts as loaded but has no lines to wrap or colour, so it needs the second
    // test.
    auto holdsText = [](const ComparisonSession::Pane& pane) { return pane.isLoaded() && !pane.binaryByteCount; };
    // One side with text is enough to make both controls useful.
    bool textControls = holdsText(session.left()) || holdsText(session.right());
    m_wrap->setVisible(textControls);
    m_language->setVisible(textControls);
    // Both controls are hidden at this point, so their state can wait for the refresh that shows
    // them again.
    if (!textControls) return;

    bool wraps = session.wrapsLines();
    {
        // Without the blocker, setChecked() would emit toggled and send the session's own value
        // back to it as if the user had clicked. The braces end the block right after the change,
        // so real clicks get through.
        QSignalBlocker block(m_wrap);
        m_wrap->setChecked(wraps);
    }
    // The dark look tints a pressed-in button with the selection colour, on which an accent label
    // would vanish: there the label takes the text colour made for that tint.
    const bool tintedWhenOn = palette().color(QPalette::Button).lightness() < 128;
    // Lightness runs from 0 to 255: a button colour of 50 counts as dark and gives
    // HighlightedText, one of 240 gives Highlight.
    const QColor onColor = palette().color(tintedWhenOn ? QPalette::HighlightedText : QPalette::Highlight);
    // Starts from the bar's palette and not the button's, so the label colour of an earlier
    // refresh is not carried over.
    QPalette wrapPalette = palette();
    wrapPalette.setColor(QPalette::ButtonText, wraps ? onColor : secondaryColor(*this));
    m_wrap->setPalette(wrapPalette);
    m_wrap->setToolTip(wraps ? "Long lines wrap at the pane width. Click to scroll them sideways instead."
                             : "Wrap long lines at the pane width");

    QString languageName = q(session.syntaxLanguageName());
    m_language->setText(actionTitle(session.syntaxLanguageName()));
    // Takes the name as it is, while the visible text goes through actionTitle() like the menu
    // entries.
    m_language->setAccessibleName("Syntax language: " + languageName);
}

// Built each time the menu opens, replacing what the last opening made: a refresh on every session
// change would pile up items and groups.
void StatusBarView::rebuildLanguageMenu() {
    // Uses the session without a test; the aboutToShow handler that calls this has already made
    // one.
    ComparisonSession& session = *m_session;
    m_languageMenu->clear();
    // clear() removes the actions but not their group, which is a child of the menu and would
    // otherwise remain after each opening.
    delete m_languageGroup;
    QAction* highlighting = m_languageMenu->addAction("Syntax Highlighting");
    highlighting->setObjectName("comparisonSyntaxHighlightingToggle");
    highlighting->setCheckable(true);
    highlighting->setChecked(session.isSyntaxHighlightingEnabled());
    // Connected after setChecked(), so that setting the first tick does not call the session.
    connect(highlighting, &QAction::toggled, this, [this](bool on) {
        if (m_session) m_session->setSyntaxHighlightingEnabled(on);
    });
    m_languageMenu->addSeparator();
    m_languageMenu->addSection("Language");

    bool enabled = session.isSyntaxHighlightingEnabled();
    auto* group = new QActionGroup(m_languageMenu);
    // Remembered so that the next opening can delete it.
    m_languageGroup = group;
    // Adds one entry to the exclusive group, where ticking one choice unticks the others. The
    // entries are greyed while highlighting is off but keep their tick, so the chosen language
    // stays visible.
    auto addChoice = [&](const QString& title, SyntaxLanguageChoice choice) {
        QAction* item = m_languageMenu->addAction(title);
        item->setCheckable(true);
        item->setChecked(session.syntaxLanguageOverride() == choice);
        item->setEnabled(enabled);
        group->addAction(item);
        // triggered comes from the user's choice and not from setChecked(). The choice is captured
        // by value, because the handler runs long after this function has returned.
        connect(item, &QAction::triggered, this, [this, choice] {
            if (m_session) m_session->setSyntaxLanguageOverride(choice);
        });
    };
    // "Automatic" and "Plain Text" stand apart from the named languages, which follow the
    // separator in the order of SyntaxLanguage::all().
    addChoice("Automatic", SyntaxLanguageChoice::automatic());
    addChoice("Plain Text", SyntaxLanguageChoice::plainText());
    m_languageMenu->addSeparator();
    for (const SyntaxLanguage& language : SyntaxLanguage::all())
        addChoice(actionTitle(language.name), SyntaxLanguageChoice::language(language));
}

}  // namespace brindleaf
