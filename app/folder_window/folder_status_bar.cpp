/*
 * Shows the state of one folder comparison as a single row of widgets, which are built once and
 * then only hidden, shown or given new text. The constructor ties the row to the session, and
 * refresh() reads everything from the session again each time instead of tracking what changed.
 * The words for kind mismatches are the exception: finding them takes a walk through the whole
 * result tree, so they are kept in m_conflictWords and read again when the session reports a new
 * result. The static functions build their texts from plain values and need no widget.
 */
#include "app/folder_window/folder_status_bar.h"

#include <array>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

#include "app/base/session_observer.h"
#include "app/folder_session/folder_comparison_session.h"
#include "app/shell/symbol_images.h"
#include "app/ui/capsule_label.h"
#include "app/ui/diff_palette.h"
#include "app/ui/view_text.h"

namespace brindleaf {

using namespace ViewText;

namespace {

// The weight is replaced as well as the size: a call without a weight turns a bold font back to
// normal.
QFont sized(QFont font, int pixels, QFont::Weight weight = QFont::Normal) {
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// Plain text keeps Qt from guessing at markup, so a "<" in a text is shown as it is.
QLabel* plainLabel(const char* objectName, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setTextFormat(Qt::PlainText);
    label->setFont(sized(label->font(), 11));
    return label;
}

CapsuleLabel* chip(const char* objectName, QWidget* parent) {
    auto* label = new CapsuleLabel(parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setFont(sized(label->font(), 10, QFont::DemiBold));
    label->setContentsMargins(1, 0, 1, 0);
    return label;
}

// A count badge: the count, a space and the title; none below 1.
void setChip(CapsuleLabel* label, long count, const char* title, DiffPalette::Colour colour) {
    // At zero the badge is hidden and left with its former text and colours, which are written
    // again before it next appears.
    label->setVisible(count > 0);
    if (count < 1) return;
    QColor text = DiffPalette::color(colour, *label);
    label->setText(QString::number(count) + QLatin1Char(' ') + QString::fromUtf8(title));
    // The fill is the text colour at 14 percent opacity, so one palette entry gives the whole
    // badge its look.
    label->setColors(text, DiffPalette::withAlpha(text, 0.14));
}

}  // namespace

// The session is held through a QPointer and may go before the bar does; refresh() and the
// conflict reader both check for that.
FolderStatusBar::FolderStatusBar(FolderComparisonSession& session, QWidget* parent)
    : QWidget(parent), m_session(&session) {
    setObjectName("folderStatusBar");
    setFixedHeight(kHeight);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(12);
    m_spinner = new QProgressBar(this);
    m_spinner->setObjectName("folderStatusSpinner");
    // An empty range from 0 to 0 is how QProgressBar is told to show a busy indicator without a
    // value.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(48, 8);
    row->addWidget(m_spinner);
    m_leading = plainLabel("folderStatusLeading", this);
    m_leading->setFont(sized(m_leading->font(), 11, QFont::Medium));
    row->addWidget(m_leading);
    m_different = chip("folderDifferentChip", this);
    m_leftOnly = chip("folderLeftOnlyChip", this);
    m_rightOnly = chip("folderRightOnlyChip", this);
    m_moved = chip("folderMovedChip", this);
    for (QWidget* badge : {m_different, m_leftOnly, m_rightOnly, m_moved}) row->addWidget(badge);
    m_mismatched = plainLabel("folderMismatchedCount", this);
    m_unreadable = plainLabel("folderUnreadableCount", this);
    row->addWidget(m_mismatched);
    row->addWidget(m_unreadable);
    // The stretch takes the spare width, so what is added before it stays at the left and what
    // follows sits at the right.
    row->addStretch(1);
    m_syncOff = new CapsuleLabel(this);
    m_syncOff->setObjectName("folderSyncOff");
    m_syncOff->setFont(sized(m_syncOff->font(), 11));
    m_syncOff->setSymbol("link");
    // The setting outlives the window it was chosen in: the chip says why, not only that.
    m_syncOff->setText(QStringLiteral("Sync off: links are followed"));
    row->addWidget(m_syncOff);
    m_description = plainLabel("folderComparisonDescription", this);
    m_description->setForegroundRole(QPalette::PlaceholderText);
    m_description->setToolTip(
        QStringLiteral("Text files that differ only in ignored ways show as Same, and Sync leaves them alone."));
    row->addWidget(m_description);

    // Walked once per result, not at every refresh.
    const auto readConflicts = [this] {
        // Without a result the former words stay, which does no harm: refresh() then works from an
        // empty summary.
        if (m_session && m_session->result()) m_conflictWords = conflictWords(*m_session->result());
    };
    connect(&session, &FolderComparisonSession::resultChanged, this, readConflicts);
    // Run once by hand for a session that already has a result, and before the refresh() below,
    // which puts the words into a label.
    readConflicts();
    new SessionObserver(&session, this, [this] { refresh(); });
    refresh();
}

// The identical case counts summary.identical, not total(), so with no identical file it reads
// "Folders are identical (0 files)".
std::string FolderStatusBar::headline(const FolderComparisonSummary& summary) {
    const long differing = summary.differences();
    if (differing > 0) return std::to_string(differing) + " of " + std::to_string(summary.total()) + " files differ";
    return "Folders are identical (" + std::to_string(summary.identical) +
           (summary.identical == 1 ? " file)" : " files)");
}

// Unlike headline(), agreement is reported here without a file count.
std::string FolderStatusBar::subtitle(const std::optional<FolderComparisonResult>& result) {
    if (!result) return {};
    const long differing = result->summary.differences();
    if (differing == 0) return "Identical";
    return std::to_string(differing) + " of " + std::to_string(result->summary.total()) + " files differ";
}

// Collects which kinds take part in any mismatch, then joins their words with slashes. A file
// against a link and a folder against a file give " file/folder/link conflicts". The leading space
// belongs to the text, because refresh() appends it directly to the number.
std::string FolderStatusBar::conflictWords(const FolderComparisonResult& result) {
    // file, folder, link, other: in this order in the text.
    std::array<bool, 4> kinds{};
    // A lambda has no name for itself inside its own body, so it gets itself as the first argument
    // in order to recurse.
    const auto walk = [&](const auto& self, const std::vector<FolderComparisonNode>& nodes) -> void {
        for (const FolderComparisonNode& node : nodes) {
            if (node.status.type == FolderComparisonStatus::kindMismatch) {
                // The rank indexes kinds and, through it, kWords, so it has to stay within 0 to 3
                // and follow the order of the words.
                kinds[FolderComparisonNode::kindRank(node.left)] = true;
                kinds[FolderComparisonNode::kindRank(node.right)] = true;
            }
            // Children are visited whatever the status of their parent, so mismatches deep in the
            // tree count too.
            if (node.children) self(self, *node.children);
        }
    };
    walk(walk, result.nodes);
    static constexpr std::string_view kWords[] = {"file", "folder", "link", "other"};
    std::string words;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (!kinds[i]) continue;
        if (!words.empty()) words += "/";
        words += kWords[i];
    }
    // Nothing or one kind only (a result made elsewhere): the usual words.
    if (words.find('/') == std::string::npos) return " file/folder conflicts";
    return " " + words + " conflicts";
}

std::string FolderStatusBar::progressText(std::int64_t itemsCompared) {
    return "Comparing… " + std::to_string(itemsCompared) + " items";
}

// Safe to repeat at any time, since each widget is set from the session's present state. Once the
// session is gone, the bar keeps what it showed last.
void FolderStatusBar::refresh() {
    if (!m_session) return;
    const FolderComparisonSession& s = *m_session;
    const bool comparing = s.isComparing();
    // A running comparison outranks a result the session may still hold: the counts disappear
    // until the run is over.
    const bool summarised = !comparing && s.result().has_value();
    m_spinner->setVisible(comparing);
    // Starting from the label's own font changes the weight and keeps the 11 pixel size.
    QFont leading = m_leading->font();
    leading.setWeight(summarised ? QFont::Medium : QFont::Normal);
    m_leading->setFont(leading);
    if (comparing) {
        m_leading->setText(q(progressText(s.itemsCompared())));
    } else if (summarised) {
        m_leading->setText(q(headline(s.result()->summary)));
    } else if (s.errorMessage()) {
        // Both folders are chosen; the content says why there is no result.
        m_leading->setText({});
    } else {
        m_leading->setText(QStringLiteral("Choose or drop two folders to compare"));
    }
    // Outside the summarised state an empty summary goes through the same calls below, which is
    // what hides the badges and counts.
    const FolderComparisonSummary summary = summarised ? s.result()->summary : FolderComparisonSummary{};
    setChip(m_different, summary.different, "different", DiffPalette::Colour::changedAccent);
    setChip(m_leftOnly, summary.leftOnly, "left only", DiffPalette::Colour::deletedAccent);
    setChip(m_rightOnly, summary.rightOnly, "right only", DiffPalette::Colour::insertedAccent);
    setChip(m_moved, summary.moved, "moved", DiffPalette::Colour::movedAccent);
    // Joins number and suffix without a space, so each suffix brings its own: 4 and " file/link
    // conflicts" become "4 file/link conflicts".
    auto count = [](QLabel* label, long value, const char* suffix, QColor color) {
        label->setVisible(value >= 1);
        label->setText(QString::number(value) + QString::fromUtf8(suffix));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
        // On the bar's button background a label would draw in the button text colour.
        label->setForegroundRole(QPalette::WindowText);
    };
    count(m_mismatched, summary.mismatched, m_conflictWords.c_str(),
          DiffPalette::color(DiffPalette::Colour::movedAccent, *this));
    count(m_unreadable, summary.unreadable, " unreadable", ViewText::orange());

    // Asks for a result alone, not for summarised: the parts at the right stay up during a new
    // comparison as long as the session holds a result.
    const bool hasResult = s.result().has_value();
    m_syncOff->setVisible(hasResult && s.settings().followsSymbolicLinks);
    m_syncOff->setColors(secondaryColor(*this), Qt::transparent);
    // Without a reason the text handed to the tooltip is empty; with one, the way to turn sync on
    // again follows it.
    const std::optional<std::string> reason = s.changesUnavailableReason();
    m_syncOff->setToolTip(plainToolTip(
        q(reason ? *reason + " Turn off Follow Symbolic Links in Comparison Options to sync again." : std::string())));
    m_description->setVisible(hasResult);
    m_description->setText(hasResult ? q(s.comparisonDescription()) : QString());
}

}  // namespace brindleaf
