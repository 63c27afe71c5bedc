/*
 * Takes the user through one sync in a dialog of three stacked pages: the plan, the run and the
 * report. The FolderSync holds the state. Ticks and the buttons that act on the sync call it, and
 * its phaseChanged signal leads to refresh(), which fills a page when its phase is entered and
 * brings it to the front. Progress signals go straight to the running page. Closing follows the
 * same path, since a missing phase is what closes the dialog. While a sync runs the sheet refuses
 * to close, unless the application is quitting.
 */
#include "app/folder_window/folder_sync_sheet.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/base/display_text.h"
#include "app/base/file_manager.h"
#include "app/shell/action_table.h"
#include "app/shell/app_delegate.h"
#include "app/shell/symbol_images.h"
#include "app/ui/diff_palette.h"
#include "app/ui/empty_state_view.h"
#include "app/ui/shortened_text_label.h"
#include "app/ui/view_text.h"
#include "core/base/byte_count.h"
#include "core/base/locale_format.h"

namespace brindleaf {

using namespace ViewText;
using Phase = FolderSync::Phase;

namespace {

constexpr int kPadding = 20;

// Works relative to the base font, so the sheet follows the user's font size. The base has to be
// sized in points, because pointSizeF() gives -1 for a font sized in pixels. As the weight is set
// too, it falls back to normal unless one is passed.
QFont scaled(QFont font, double factor, QFont::Weight weight = QFont::Normal) {
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}
QFont titleFont(const QFont& base) {
    return scaled(base, 1.4, QFont::DemiBold);
}
QFont calloutFont(const QFont& base) {
    return scaled(base, 0.95);
}
QFont captionFont(const QFont& base, QFont::Weight weight = QFont::Normal) {
    return scaled(base, 0.85, weight);
}

// The text format is fixed to plain because some of these labels show paths from disk, which Qt
// could otherwise take for markup. The secondary look comes from a palette role and not from a
// fixed colour, so it follows a change of theme.
QLabel* label(QWidget* parent, const char* objectName, const QFont& font, bool secondary = false) {
    auto* text = new QLabel(parent);
    text->setObjectName(QString::fromLatin1(objectName));
    text->setTextFormat(Qt::PlainText);
    text->setFont(font);
    if (secondary) text->setForegroundRole(QPalette::PlaceholderText);
    return text;
}

// Which button is the default is decided by FolderSyncSheet::refresh(), as the phase changes.
QPushButton* button(QWidget* parent, const char* objectName, const QString& title) {
    auto* push = new QPushButton(title, parent);
    push->setObjectName(QString::fromLatin1(objectName));
    // Return presses the page's default button only, never the one that has the focus.
    push->setAutoDefault(false);
    return push;
}

// Takes the plural for zero as well as for many: 0 gives "0 items" and 1 gives "1 item".
std::string counted(std::int64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// A step row: the action in its accent with its symbol, the side in small type, the path over the
// reason; half-transparent while the step is left out.
class SyncStepDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Makes room for the two lines of the path column, whichever column asks, since the view gives
    // rows one height. With line heights of 17 and 14 the lines need 17 + 14 + 1 = 32 pixels, and
    // with 8 more for air a row is at least 40 high.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const int lines = QFontMetrics(option.font).height() + QFontMetrics(captionFont(option.font)).height() + 1;
        return {size.width(), std::max(size.height(), lines + 8)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The opacity set below would otherwise carry over to the next cell, as the view paints
        // its cells with the same painter.
        painter->save();
        // The box itself stays clear, so a step left out is easy to tick again in either look.
        if (!index.data(SyncStepModel::includedRole).toBool() && index.column() != SyncStepModel::includeColumn)
            painter->setOpacity(0.5);
        // The two columns with their own layout are painted by hand; the rest go to the base
        // class, which picks up the changes made in initStyleOption().
        switch (index.column()) {
            case SyncStepModel::actionColumn: paintAction(painter, option, index); break;
            case SyncStepModel::pathColumn: paintPath(painter, option, index); break;
            default: QStyledItemDelegate::paint(painter, option, index); break;
        }
        painter->restore();
    }

protected:
    // Reached from the base class's paint() and sizeHint() and from background() here, so an
    // adjustment made in this place holds for the standard cells and the hand-painted ones.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Nothing is selected in this list, so no cell shows a focus frame either.
        option->state &= ~QStyle::State_HasFocus;
        if (index.column() == SyncStepModel::sideColumn || index.column() == SyncStepModel::sizeColumn) {
            option->font = captionFont(option->font,
                                       index.column() == SyncStepModel::sideColumn ? QFont::DemiBold : QFont::Normal);
            // The style takes a cell's text colour from the Text role, so the muted colour is put
            // there.
            option->palette.setColor(QPalette::Text, option->palette.color(QPalette::PlaceholderText));
        }
    }

private:
    // The cell's background as the style draws it, without text.
    QRect background(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
        // Works on a copy, since the caller still needs the option as it was. The option is filled
        // first and emptied afterwards, because initStyleOption() would bring text and icon back.
        QStyleOptionViewItem blank = option;
        initStyleOption(&blank, index);
        blank.text.clear();
        blank.icon = QIcon();
        const QWidget* widget = option.widget;
        // An option without a widget is drawn in the application's style.
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &blank, painter, widget);
        // What is returned is the area for the content, 4 pixels in from the left and right edges.
        return option.rect.adjusted(4, 0, -4, 0);
    }

    void paintAction(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
        const QRect area = background(painter, option, index);
        // The accent travels through the model as an integer, so the model has to store a valid
        // Colour value under this role.
        const auto colour = static_cast<DiffPalette::Colour>(index.data(SyncStepModel::accentRole).toInt());
        const QColor accent = DiffPalette::color(colour, DiffPalette::appearance(option.palette));
        const int icon = 16;
        // The symbol is asked for at the density of the device, so it stays sharp on a scaled
        // display.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap symbol =
            SymbolImages::pixmap(index.data(SyncStepModel::symbolRole).toString().toStdString(), icon, accent, ratio);
        // QRect::center() rounds down, and the added pixel makes up for it. In a row 40 high
        // starting at 0 the centre is 19, so the symbol starts at 19 - 8 + 1 = 12 and covers 12 to
        // 27, with 12 pixels free above and below.
        painter->drawPixmap(QPoint(area.left(), area.center().y() - icon / 2 + 1), symbol);
        // The title starts 22 pixels in: 16 for the symbol and 6 for the gap.
        const QRect text = area.adjusted(icon + 6, 0, 0, 0);
        painter->setFont(option.font);
        painter->setPen(accent);
        const QString title = index.data().toString();
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(option.font).elidedText(title, Qt::ElideRight, text.width()));
    }

    void paintPath(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
        const QRect area = background(painter, option, index);
        const QFont caption = captionFont(option.font);
        const QFontMetrics pathMetrics(option.font);
        const QFontMetrics reasonMetrics(caption);
        const int height = pathMetrics.height() + 1 + reasonMetrics.height();
        // Centres both lines as one block. With line heights of 17 and 14 the block is 17 + 1 + 14
        // = 32 high, so a row of 40 leaves 4 pixels above it.
        const int top = area.top() + (area.height() - height) / 2;
        painter->setFont(option.font);
        painter->setPen(option.palette.color(QPalette::Text));
        const QRect pathLine(area.left(), top, area.width(), pathMetrics.height());
        // Shortened in the middle, so the start of the path and the file name both stay readable;
        // the reason below loses its end instead.
        painter->drawText(pathLine, Qt::AlignLeft | Qt::AlignVCenter,
                          pathMetrics.elidedText(index.data().toString(), Qt::ElideMiddle, area.width()));
        painter->setFont(caption);
        painter->setPen(option.palette.color(QPalette::PlaceholderText));
        // QRect::bottom() is the last row inside the rectangle, so adding 2 leaves one row free. A
        // path line from 4 with height 17 ends at 20, and the reason starts at 22. This is the 1
        // counted in the block height above.
        const QRect reasonLine(area.left(), pathLine.bottom() + 2, area.width(), reasonMetrics.height());
        painter->drawText(
            reasonLine, Qt::AlignLeft | Qt::AlignVCenter,
            reasonMetrics.elidedText(index.data(SyncStepModel::reasonRole).toString(), Qt::ElideRight, area.width()));
    }
};

// A problem row: a little air above and below, and no focus frame in a list without selection.
class SyncProblemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(0, 8);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~QStyle::State_HasFocus;
    }
};

// The steps of a report that did not end done: the path and what happened.
class SyncProblemModel : public QAbstractTableModel {
public:
    // Keeps its own list of outcomes, independent of the report they came from. The list never
    // changes afterwards, so the model needs no change signals; showReport() makes a new model for
    // each report.
    SyncProblemModel(std::vector<SyncOutcome> problems, QFont font, QObject* parent)
        : QAbstractTableModel(parent), m_problems(std::move(problems)), m_font(std::move(font)) {}

    // A valid parent is a cell, and cells of a table have no children. Without the zero a tree
    // view would look for rows below each row.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_problems.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const SyncOutcome& outcome = m_problems[static_cast<std::size_t>(index.row())];
        const bool isPath = index.column() == 0;
        switch (role) {
            // The tooltip repeats the cell's text, which gives access to the full wording when the
            // cell is too narrow for it.
            case Qt::DisplayRole:
            case Qt::ToolTipRole:
                // The core's messages may quote names from disk.
                return q(DisplayText::visible(isPath ? outcome.operation.relativePath
                                                     : SyncFinished::describe(outcome.result)));
            case Qt::FontRole: {
                QFont font = m_font;
                if (isPath) font.setWeight(QFont::Medium);
                return font;
            }
            case Qt::ForegroundRole:
                // The palette is asked at each call and not stored, so the colour stays right
                // after a change of theme.
                if (!isPath) return QApplication::palette().brush(QPalette::PlaceholderText);
                break;
            default: break;
        }
        return {};
    }

private:
    std::vector<SyncOutcome> m_problems;
    QFont m_font;
};

// The layout is returned without a parent. The caller has to add it to another layout or set it on
// a widget, which then owns it.
QHBoxLayout* row(int spacing) {
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    return line;
}

}  // namespace

// --- The preview ---

std::string SyncPreview::summary(const SyncStepModel::Tally& tally, std::int64_t excludedInside) {
    using Action = SyncOperation::Action;
    // Each kind of step adds a part only when its count is above zero. With 3 copies, 2 items for
    // the Trash, 1 excluded item inside them and no bytes, the text is "3 to copy · 2 to move to
    // the Trash with 1 excluded item inside".
    std::vector<std::string> parts;
    if (int n = tally.count(Action::copy)) parts.push_back(std::to_string(n) + " to copy");
    if (int n = tally.count(Action::move)) parts.push_back(std::to_string(n) + " to rename");
    if (int n = tally.count(Action::replace)) parts.push_back(std::to_string(n) + " to replace");
    if (int n = tally.count(Action::createFolder)) parts.push_back(counted(n, "folder", "folders") + " to create");
    if (int n = tally.count(Action::moveToTrash)) {
        parts.push_back(std::to_string(n) + " to move to the Trash");
        // The excluded items are mentioned within the Trash part, so without a chosen Trash step
        // their count is not shown at all.
        if (excludedInside > 0)
            parts.back() += " with " + counted(excludedInside, "excluded item", "excluded items") + " inside";
    }
    if (tally.bytes > 0) parts.push_back(formatByteCount(tally.bytes));
    // Past this return there is at least one part, which front() below depends on.
    if (parts.empty()) return "Nothing selected";
    std::string text = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) text += " \u00B7 " + parts[i];
    return text;
}

// A choice of 1 gives "Sync 1 Item" and 5 gives "Sync 5 Items"; with none the bare verb stands on
// the disabled button.
std::string SyncPreview::syncButtonTitle(int chosen) {
    if (chosen == 0) return "Sync";
    return "Sync " + counted(chosen, "Item", "Items");
}

// A missing date means no earlier sync is known. The two texts describe different rules: first
// runs delete nothing, later ones carry deletions over.
std::string SyncPreview::historyExplanation(const std::optional<FolderDate>& lastSync) {
    if (!lastSync) {
        return "These folders haven't been synced with Brindleaf before, so where a file differs the newer one "
               "wins, and nothing is deleted. After this sync, Brindleaf remembers the folders' state, so later "
               "syncs can carry deletions over too.";
    }
    return "Last synced " + formatDate(*lastSync, icu::DateFormat::kMedium, icu::DateFormat::kShort) +
           ". Changes and deletions made since then are carried over to the other side; a file changed on both "
           "sides is left alone.";
}

// The verb changes along with the noun: "1 item is left alone", "2 items are left alone".
std::string SyncPreview::conflictsTitle(int count) {
    return std::to_string(count) + (count == 1 ? " item is" : " items are") + " left alone";
}

SyncPreview::SyncPreview(FolderSync& sync, QWidget* parent) : QWidget(parent), m_folderSync(&sync) {
    // Everything is built here once and without content; showPlan() fills it in, so the page can
    // exist before there is a plan.
    setObjectName("folderSyncPreview");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(12);

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    m_title = label(this, "folderSyncTitle", titleFont(font()));
    header->addWidget(m_title);
    m_explanation = label(this, "folderSyncExplanation", font(), /*secondary=*/true);
    m_explanation->setWordWrap(true);
    header->addWidget(m_explanation);
    m_history = label(this, "folderSyncHistory", font(), /*secondary=*/true);
    m_history->setWordWrap(true);
    header->addWidget(m_history);
    column->addLayout(header);

    m_nothing = new EmptyStateView("folderSyncNothing", "checkmark.circle", QStringLiteral("Nothing to Sync"), this);
    // Has the same stretch as the step area below. showPlan() shows one of the two at a time, so
    // either fills the middle of the page.
    column->addWidget(m_nothing, 1);

    m_stepArea = new QWidget(this);
    auto* steps = new QVBoxLayout(m_stepArea);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(8);
    auto* controls = row(8);
    m_summary = label(m_stepArea, "folderSyncSummary", calloutFont(font()));
    controls->addWidget(m_summary, 1);
    QPushButton* all = button(m_stepArea, "folderSyncSelectAll", QStringLiteral("Select All"));
    // Select All and Select None leave the model alone. They change the choice in the FolderSync,
    // and the new choice comes back through setSelected().
    connect(all, &QPushButton::clicked, this, [this] {
        if (m_folderSync) m_folderSync->setAllOperations(true);
    });
    controls->addWidget(all);
    QPushButton* none = button(m_stepArea, "folderSyncSelectNone", QStringLiteral("Select None"));
    connect(none, &QPushButton::clicked, this, [this] {
        if (m_folderSync) m_folderSync->setAllOperations(false);
    });
    controls->addWidget(none);
    steps->addLayout(controls);

    m_steps = new QTreeView(m_stepArea);
    name(m_steps, "folderSyncSteps", QStringLiteral("Steps"));
    m_model = new SyncStepModel(m_steps);
    // A tick takes the same way round: the model passes it on here, so the FolderSync stays the
    // one place that decides what is chosen.
    m_model->setToggle([this](const std::string& id, bool included) {
        if (m_folderSync) m_folderSync->setOperation(id, included);
    });
    // The header has no sections until the view has a model, so this has to come before the column
    // widths below.
    m_steps->setModel(m_model);
    // A click on a row, by its box or elsewhere, makes it the row Space ticks and the arrows go on from
    // (a click on the box alone leaves the current row where it was).
    connect(m_steps, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        m_steps->setCurrentIndex(m_model->index(index.row(), SyncStepModel::includeColumn));
    });
    m_steps->setItemDelegate(new SyncStepDelegate(m_steps));
    m_steps->setRootIsDecorated(false);
    m_steps->setItemsExpandable(false);
    // One height for every row: tens of thousands of steps open without measuring each.
    m_steps->setUniformRowHeights(true);
    m_steps->setAlternatingRowColors(true);
    m_steps->setSelectionMode(QAbstractItemView::NoSelection);
    m_steps->setHeaderHidden(true);
    m_steps->setTextElideMode(Qt::ElideMiddle);
    QHeaderView* columns = m_steps->header();
    columns->setStretchLastSection(false);
    // Lowered before the widths are set, because resizeSection() does not go below the minimum and
    // the tick column is just 28 wide.
    columns->setMinimumSectionSize(20);
    const std::pair<int, int> widths[] = {{SyncStepModel::includeColumn, 28},
                                          {SyncStepModel::actionColumn, 200},
                                          {SyncStepModel::sideColumn, 62},
                                          {SyncStepModel::sizeColumn, 84}};
    for (auto [section, width] : widths) {
        columns->setSectionResizeMode(section, QHeaderView::Fixed);
        columns->resizeSection(section, width);
    }
    // The path gets what the fixed columns leave. They take 28 + 200 + 62 + 84 = 374 pixels, so at
    // the sheet's first width of 820, less 40 for the page margins, about 406 remain before frame
    // and scroll bar.
    columns->setSectionResizeMode(SyncStepModel::pathColumn, QHeaderView::Stretch);
    steps->addWidget(m_steps, 1);
    column->addWidget(m_stepArea, 1);

    m_conflicts = new QWidget(this);
    auto* conflicts = new QVBoxLayout(m_conflicts);
    conflicts->setContentsMargins(0, 0, 0, 0);
    conflicts->setSpacing(4);
    m_conflictsToggle = new QToolButton(m_conflicts);
    m_conflictsToggle->setObjectName("folderSyncConflicts");
    m_conflictsToggle->setCheckable(true);
    m_conflictsToggle->setAutoRaise(true);
    m_conflictsToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_conflictsToggle->setArrowType(Qt::RightArrow);
    m_conflictsToggle->setFont(calloutFont(font()));
    conflicts->addWidget(m_conflictsToggle, 0, Qt::AlignLeft);
    m_conflictList = new QScrollArea(m_conflicts);
    m_conflictList->setObjectName("folderSyncConflictList");
    m_conflictList->setWidgetResizable(true);
    // A long list of conflicts scrolls within 120 pixels, so opening it cannot push the steps off
    // the page.
    m_conflictList->setMaximumHeight(120);
    m_conflictList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_conflictList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_conflictList->setFrameShape(QFrame::NoFrame);
    m_conflictList->hide();
    conflicts->addWidget(m_conflictList);
    // The list is filled before it is shown. This handler also runs when showPlan() unchecks an
    // open group, so arrow and list close together.
    connect(m_conflictsToggle, &QToolButton::toggled, this, [this](bool open) {
        m_conflictsToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        if (open) fillConflicts();
        m_conflictList->setVisible(open);
    });
    column->addWidget(m_conflicts);

    auto* footer = row(8);
    m_trashNote = new QWidget(this);
    m_trashNote->setObjectName("folderSyncTrashNote");
    auto* note = row(6);
    // As the layout of a widget of its own, the note can be hidden as a whole by refreshChoice().
    m_trashNote->setLayout(note);
    auto* trash = new QLabel(m_trashNote);
    SymbolImages::showInLabel(trash, "trash", 14, SymbolImages::Tone::secondary);
    note->addWidget(trash);
    QLabel* noteText = label(m_trashNote, "folderSyncTrashNoteText", calloutFont(font()), /*secondary=*/true);
    noteText->setText(QStringLiteral("Replaced and removed items go to the Trash."));
    note->addWidget(noteText);
    footer->addWidget(m_trashNote);
    footer->addStretch(1);
    QPushButton* cancel = button(this, "folderSyncCancel", QStringLiteral("Cancel"));
    // Does not close the dialog itself: the sheet goes when the phase is gone, just as it does for
    // Escape.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_folderSync) m_folderSync->close();
    });
    footer->addWidget(cancel);
    m_sync = button(this, "folderSyncStart", QStringLiteral("Sync"));
    connect(m_sync, &QPushButton::clicked, this, [this] {
        // The sheet changes only through the phase the sync then sets.
        if (m_folderSync) ActionTable::detach(m_folderSync->start());
    });
    footer->addWidget(m_sync);
    column->addLayout(footer);
}

// Replaces everything the page shows, including an open conflict group. For a changed choice
// within the same plan setSelected() is enough and keeps the list in place.
void SyncPreview::showPlan(const Phase& preview) {
    const SyncPlan& plan = preview.plan;
    m_title->setText(q(plan.mode.title()));
    m_explanation->setText(q(plan.mode.explanation()));
    // The history matters for the two-way mode alone, so the others hide it and leave its text
    // untouched.
    const bool both = plan.mode == SyncMode::updateBoth();
    m_history->setVisible(both);
    if (both) m_history->setText(q(historyExplanation(plan.lastSync)));

    m_nothing->setVisible(plan.isEmpty());
    m_stepArea->setVisible(!plan.isEmpty());
    // An empty plan may still have conflicts, so the text must not claim that the folders agree in
    // that case.
    m_nothing->setDescription(plan.conflicts.empty()
                                  ? QStringLiteral("The folders already agree for this kind of sync.")
                                  : QStringLiteral("Every difference needs your attention; see the items left alone "
                                                   "below."));
    // Has to come before refreshChoice() at the end, which reads the tally from the model.
    m_model->reset(plan.operations, preview.selected);

    // Kept because the rows are made later, when the user opens the group.
    m_conflictItems = plan.conflicts;
    m_conflicts->setVisible(!m_conflictItems.empty());
    m_conflictsToggle->setText(q(conflictsTitle(static_cast<int>(m_conflictItems.size()))));
    m_conflictsFilled = false;
    // takeWidget() hands the old rows over to the caller, who has to delete them. It goes together
    // with the cleared flag above: with the flag still set, the group would open empty for the new
    // plan.
    if (QWidget* old = m_conflictList->takeWidget()) old->deleteLater();
    // Comes after the flag and the old rows are cleared. If the group was open, this sends
    // toggled(false) and hides the list; if it was closed, nothing is sent.
    m_conflictsToggle->setChecked(false);
    refreshChoice();
}

// The model is updated first, because the summary, the note and the button are all worked out from
// its tally.
void SyncPreview::setSelected(const std::set<std::string>& selected) {
    m_model->setSelected(selected);
    refreshChoice();
}

// Brings everything that depends on the ticks into line. The counts come from the model and the
// number of excluded items from the phase, so both have to describe the same choice when this is
// called.
void SyncPreview::refreshChoice() {
    const SyncStepModel::Tally& tally = m_model->tally();
    const std::int64_t excluded =
        m_folderSync && m_folderSync->phase() ? m_folderSync->phase()->excludedInsideChosen() : 0;
    m_summary->setText(q(summary(tally, excluded)));
    m_trashNote->setVisible(tally.isDestructive());
    m_sync->setText(q(syncButtonTitle(tally.chosen)));
    // With nothing chosen the button is disabled, so neither a click nor Return can start an empty
    // sync.
    m_sync->setEnabled(tally.chosen > 0);
}

void SyncPreview::fillConflicts() {
    // Made when first opened: the group starts closed, and most reviews never open it.
    if (m_conflictsFilled) return;
    // Set before the rows are made and cleared in showPlan(), so the rows are built at most once
    // for each plan, however often the group is opened.
    m_conflictsFilled = true;
    // Has no parent until setWidget() below hands it to the scroll area, which then owns it and
    // with it the labels.
    auto* list = new QWidget;
    auto* lines = new QVBoxLayout(list);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    QFont medium = font();
    medium.setWeight(QFont::Medium);
    for (const SyncConflict& conflict : m_conflictItems) {
        auto* line = row(6);
        auto* warning = new QLabel(list);
        warning->setPixmap(SymbolImages::pixmap("exclamationmark.triangle", 14, orange(), devicePixelRatioF()));
        // Symbol, path and reason are aligned to the top, so they start level when a long reason
        // wraps over several lines.
        line->addWidget(warning, 0, Qt::AlignTop);
        QLabel* path = label(list, "folderSyncConflictPath", medium);
        path->setText(q(DisplayText::visible(conflict.relativePath)));
        line->addWidget(path, 0, Qt::AlignTop);
        QLabel* reason = label(list, "folderSyncConflictReason", font(), /*secondary=*/true);
        reason->setText(q(DisplayText::visible(conflict.reason)));
        reason->setWordWrap(true);
        line->addWidget(reason, 1, Qt::AlignTop);
        lines->addLayout(line);
    }
    // Takes up spare height at the end, so a few short rows stay together at the top.
    lines->addStretch(1);
    m_conflictList->setWidget(list);
}

// --- The running sync ---

SyncRunning::SyncRunning(FolderSync& sync, QWidget* parent) : QWidget(parent), m_folderSync(&sync) {
    setObjectName("folderSyncRunning");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(16);
    // Matches the stretch at the end of the constructor; between them they hold the content in the
    // middle of the page.
    column->addStretch(1);
    QLabel* title = label(this, "folderSyncRunningTitle", titleFont(font()));
    title->setText(QStringLiteral("Syncing…"));
    column->addWidget(title, 0, Qt::AlignHCenter);
    m_progress = new QProgressBar(this);
    name(m_progress, "folderSyncProgress", QStringLiteral("Sync progress"));
    m_progress->setTextVisible(false);
    // With the same minimum and maximum the bar has a fixed width, whatever the layout would
    // offer.
    m_progress->setMaximumWidth(420);
    m_progress->setMinimumWidth(420);
    column->addWidget(m_progress, 0, Qt::AlignHCenter);
    m_count = label(this, "folderSyncCount", font(), /*secondary=*/true);
    column->addWidget(m_count, 0, Qt::AlignHCenter);
    // Paths change with each item and may be long; this label shortens them in the middle, within
    // the maximum width set below.
    m_path = new ShortenedTextLabel(Qt::ElideMiddle, this);
    m_path->setObjectName("folderSyncCurrentPath");
    m_path->setTextFormat(Qt::PlainText);
    m_path->setFont(calloutFont(font()));
    m_path->setForegroundRole(QPalette::PlaceholderText);
    m_path->setAlignment(Qt::AlignCenter);
    m_path->setMaximumWidth(520);
    column->addWidget(m_path, 0, Qt::AlignHCenter);
    QPushButton* stop = button(this, "folderSyncStop", QStringLiteral("Stop"));
    stop->setToolTip(QStringLiteral("Stop after the current item. Items already done stay done."));
    // Asks the sync to stop and leaves the page as it is: the sheet moves on when the phase
    // changes.
    connect(stop, &QPushButton::clicked, this, [this] {
        if (m_folderSync) m_folderSync->stop();
    });
    column->addWidget(stop, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

// Called once on entering the running phase, before the counts are refreshed against the new
// total.
void SyncRunning::showTotal(int total) {
    m_total = total;
    // A total of 0 would make the range 0 to 0, which QProgressBar shows as a busy indicator. The
    // maximum is therefore at least 1, while the text still says "0 of 0".
    m_progress->setRange(0, std::max(total, 1));
    refreshProgress();
}

// Reads count and path together, so it can serve both progress signals and needs no arguments from
// them.
void SyncRunning::refreshProgress() {
    if (!m_folderSync) return;
    const int completed = m_folderSync->completed();
    // QProgressBar ignores a value outside its range and would stay where it was. The clamp makes
    // it show the nearest end instead: with a maximum of 5, a count of 6 fills the bar.
    m_progress->setValue(std::clamp(completed, 0, m_progress->maximum()));
    m_count->setText(QString::number(completed) + QStringLiteral(" of ") + QString::number(m_total));
    m_path->setText(q(DisplayText::visible(m_folderSync->currentPath())));
}

// --- The finished sync ---

std::string SyncFinished::summary(const SyncReport& report) {
    // The done count is given even when it is 0, the others only above 0. With 12 done, 1 failed
    // and 2 conflicts the text is "12 done, 1 failed, 2 left alone".
    std::string text = std::to_string(report.doneCount()) + " done";
    const std::pair<int, const char*> parts[] = {{report.skippedCount(), " skipped"},
                                                 {report.failedCount(), " failed"},
                                                 {report.notRunCount(), " not run"},
                                                 {static_cast<int>(report.conflicts.size()), " left alone"}};
    for (auto [count, word] : parts) {
        if (count > 0) text += ", " + std::to_string(count) + word;
    }
    return text;
}

std::string SyncFinished::describe(const SyncOutcome::Result& result) {
    using Kind = SyncOutcome::Result::Kind;
    // There is no default case, so compilers that check switches can point here when a new kind is
    // added. The return after it covers a value outside the enumeration.
    switch (result.kind) {
        case Kind::skipped: return "Skipped: " + result.text;
        case Kind::failed: return "Failed: " + result.text;
        case Kind::done: return "Done";
        case Kind::notRun: return "Not run (sync stopped)";
    }
    return {};
}

SyncFinished::SyncFinished(FolderSync& sync, QWidget* parent) : QWidget(parent), m_folderSync(&sync) {
    setObjectName("folderSyncFinished");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(12);

    auto* header = row(10);
    m_symbol = new QLabel(this);
    m_symbol->setObjectName("folderSyncFinishedSymbol");
    header->addWidget(m_symbol);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = label(this, "folderSyncFinishedTitle", titleFont(font()));
    texts->addWidget(m_title);
    m_summary = label(this, "folderSyncFinishedSummary", font(), /*secondary=*/true);
    texts->addWidget(m_summary);
    header->addLayout(texts, 1);
    column->addLayout(header);

    // The list is set up without a model; showReport() supplies one and sizes the columns, which
    // do not exist before that.
    m_problems = new QTreeView(this);
    name(m_problems, "folderSyncProblems", QStringLiteral("Items not done"));
    m_problems->setRootIsDecorated(false);
    m_problems->setItemsExpandable(false);
    m_problems->setUniformRowHeights(true);
    m_problems->setAlternatingRowColors(true);
    m_problems->setSelectionMode(QAbstractItemView::NoSelection);
    m_problems->setHeaderHidden(true);
    m_problems->setTextElideMode(Qt::ElideMiddle);
    m_problems->setItemDelegate(new SyncProblemDelegate(m_problems));
    column->addWidget(m_problems, 1);
    // Stands in for the list when there are no problems. It has the same stretch, so the header
    // stays at the top and the footer at the bottom.
    m_space = new QWidget(this);
    column->addWidget(m_space, 1);

    auto* footer = row(8);
    m_showLog = button(this, "folderSyncShowLog", QStringLiteral("Show Log in File Manager"));
    connect(m_showLog, &QPushButton::clicked, this, [this] {
        // The path is kept from showReport(), which also hides this button when there is no log.
        if (m_logURL) FileManager::reveal({*m_logURL});
    });
    footer->addWidget(m_showLog);
    footer->addStretch(1);
    m_done = button(this, "folderSyncDone", QStringLiteral("Done"));
    connect(m_done, &QPushButton::clicked, this, [this] {
        if (m_folderSync) m_folderSync->close();
    });
    footer->addWidget(m_done);
    column->addLayout(footer);
}

// Called on entering the finished phase. It replaces all that an earlier report may have left on
// the page.
void SyncFinished::showReport(const SyncReport& report, const std::optional<std::filesystem::path>& logURL) {
    m_logURL = logURL;
    std::vector<SyncOutcome> problems;
    for (const SyncOutcome& outcome : report.outcomes) {
        // Skipped, failed and not-run steps all count as problems, so a run stopped halfway gets
        // the warning symbol. Conflicts are not among the outcomes: they appear as "left alone" in
        // the summary and do not change the symbol.
        if (outcome.result.kind != SyncOutcome::Result::Kind::done) problems.push_back(outcome);
    }
    const bool clean = problems.empty();
    const char* symbol = clean ? "checkmark.circle.fill" : "exclamationmark.triangle.fill";
    m_symbol->setPixmap(SymbolImages::pixmap(symbol, 28, clean ? green() : orange(), devicePixelRatioF()));
    // A pixmap cannot tell which symbol it was made from, so the name is kept beside it as a
    // property.
    m_symbol->setProperty("symbol", QString::fromLatin1(symbol));
    m_title->setText(report.wasStopped ? QStringLiteral("Sync Stopped") : QStringLiteral("Sync Finished"));
    m_summary->setText(q(summary(report)));

    // A view does not own its model, and setModel() leaves the old one alive. It is deleted after
    // the switch, so the view never refers to a deleted model; the first time there is none, and
    // deleting null does nothing.
    QAbstractItemModel* old = m_problems->model();
    m_problems->setModel(new SyncProblemModel(std::move(problems), font(), m_problems));
    delete old;
    m_problems->header()->setStretchLastSection(true);
    // Half the page for the path, but never under 240 pixels: a width of 820 gives 410 and a width
    // of 400 gives 240. The reason takes the rest as the stretched last section.
    m_problems->header()->resizeSection(0, std::max(240, width() / 2));
    m_problems->setVisible(!clean);
    m_space->setVisible(clean);
    m_showLog->setVisible(logURL.has_value());
}

// --- The sheet ---

FolderSyncSheet::FolderSyncSheet(FolderSync& sync, QWidget* parent) : QDialog(parent), m_folderSync(&sync) {
    setObjectName("folderSyncSheet");
    setWindowTitle(QStringLiteral("Sync"));
    // Blocks the window the sheet belongs to, while other windows of the application stay usable.
    setWindowModality(Qt::WindowModal);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(820, 560);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    m_preview = new SyncPreview(sync, m_pages);
    m_running = new SyncRunning(sync, m_pages);
    m_finished = new SyncFinished(sync, m_pages);
    m_pages->addWidget(m_preview);
    m_pages->addWidget(m_running);
    m_pages->addWidget(m_finished);
    column->addWidget(m_pages);

    connect(&sync, &FolderSync::phaseChanged, this, &FolderSyncSheet::refresh);
    // Progress goes to the running page directly, without a pass through refresh() for each item.
    connect(&sync, &FolderSync::completedChanged, m_running, &SyncRunning::refreshProgress);
    connect(&sync, &FolderSync::currentPathChanged, m_running, &SyncRunning::refreshProgress);
    // Once closed, the sheet waits only to be deleted: a next sync is another sheet's.
    connect(this, &QDialog::finished, this, [this] {
        if (!m_folderSync) return;
        // Removes the connections that end at the sheet, so a later phase of the same FolderSync
        // cannot fill or close it.
        disconnect(m_folderSync, nullptr, this, nullptr);
        // The running page is a receiver of its own, which the line above does not cover.
        disconnect(m_folderSync, nullptr, m_running, nullptr);
    });
    // The quit closes every window and gives up when one refuses: the user already agreed to stop
    // the run.
    connect(&AppDelegate::shared(), &AppDelegate::willTerminate, this, [this] { m_quitting = true; });
    // The sheet may be made when the sync already has a phase, so the page for it is set up
    // without waiting for a signal.
    refresh();
}

QWidget* FolderSyncSheet::currentPage() const {
    return m_pages->currentWidget();
}

// Compares the new phase with m_shown, the one shown last. A page is filled when its phase is
// entered; a repeated signal within the phase changes the ticks at most.
void FolderSyncSheet::refresh() {
    if (!m_folderSync) return;
    const std::optional<Phase>& phase = m_folderSync->phase();
    if (!phase) {
        m_shown.reset();
        // The check for visibility covers a call from the constructor, before the sheet is shown.
        // Otherwise done() hides the dialog and sends finished, which cuts the connections to the
        // sync.
        if (isVisible()) done(QDialog::Accepted);
        return;
    }
    switch (phase->kind) {
        case Phase::Kind::preview:
            // A preview follows a preview only with another choice: a new plan needs the sheet
            // closed first.
            if (m_shown == Phase::Kind::preview)
                m_preview->setSelected(phase->selected);
            else
                m_preview->showPlan(*phase);
            setWindowTitle(q(phase->plan.mode.title()));
            m_pages->setCurrentWidget(m_preview);
            // The default button moves with the page, so Return starts the sync here and closes
            // the report on the last page.
            m_preview->syncButton()->setDefault(true);
            break;
        case Phase::Kind::running:
            // The total is taken over on entry alone; from then on the progress signals keep the
            // page up to date.
            if (m_shown != Phase::Kind::running) m_running->showTotal(phase->total);
            m_pages->setCurrentWidget(m_running);
            // Return starts nothing while a run is on.
            m_preview->syncButton()->setDefault(false);
            break;
        case Phase::Kind::finished:
            // The report is optional in the phase, so the page is filled only when there is one.
            if (m_shown != Phase::Kind::finished && phase->report)
                m_finished->showReport(*phase->report, phase->logURL);
            m_pages->setCurrentWidget(m_finished);
            m_finished->doneButton()->setDefault(true);
            break;
    }
    // Set last, because the cases above need the former value to tell entering a phase from
    // staying in it.
    m_shown = phase->kind;
}

// Qt brings Escape here, and the base class's closeEvent() does the same for the window's close
// button. While a sync runs the request is dropped, and the Stop button remains the way to end it.
void FolderSyncSheet::reject() {
    if (m_quitting) {
        // During a quit the dialog closes without the check for a running sync and without a call
        // to the FolderSync.
        QDialog::reject();
        return;
    }
    if (m_folderSync && m_folderSync->isRunning()) return;
    // Closing ends the preview or the report; the cleared phase then closes the sheet.
    if (m_folderSync && m_folderSync->phase()) m_folderSync->close();
    // Closing the sync may already have closed the dialog through refresh(). This covers what is
    // left, such as a FolderSync that is gone or has no phase, and avoids ending the dialog twice.
    if (isVisible()) QDialog::reject();
}

// Refuses the close event outright during a run, as reject() does for Escape. In the other cases
// the base class turns the event into a call of reject().
void FolderSyncSheet::closeEvent(QCloseEvent* event) {
    if (!m_quitting && m_folderSync && m_folderSync->isRunning()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace brindleaf
