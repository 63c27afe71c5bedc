/*
 * Builds the folder window's content: side headers on top, a stack of pages in the middle and a
 * status bar below, and keeps them in step with the session. refresh picks the page and opens or
 * closes the sheets; reloadRows refills the table when the rows or the layout change. Expanded,
 * selected and current rows are remembered as paths, because model indexes do not survive a reset.
 * While the view itself changes the table, m_restoring keeps the signal handlers from taking this
 * for the user's doing.
 */
#include "app/folder_window/folder_compare_view.h"

#include <algorithm>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/base/display_text.h"
#include "app/base/session_observer.h"
#include "app/folder_session/folder_comparison_session.h"
#include "app/folder_window/folder_drop_zone.h"
#include "app/folder_window/folder_result_model.h"
#include "app/folder_window/folder_row_actions.h"
#include "app/folder_window/folder_rules_sheet.h"
#include "app/folder_window/folder_side_header.h"
#include "app/folder_window/folder_status_bar.h"
#include "app/folder_window/folder_sync_sheet.h"
#include "app/shell/symbol_images.h"
#include "app/ui/view_text.h"

namespace brindleaf {

using namespace ViewText;

// A large symbol above a title, a description under it and an optional button.
class FolderPlaceholder : public QWidget {
public:
    // Symbol, title and description sit between two stretches, which centre them vertically. The
    // texts are set later by show, as they can change with each refresh. Both are plain text, so a
    // name or query with markup in it is shown as it is.
    FolderPlaceholder(const char* objectName, QWidget* parent) : QWidget(parent) {
        setObjectName(QString::fromLatin1(objectName));
        setBackgroundRole(QPalette::Base);
        setAutoFillBackground(true);
        auto* column = new QVBoxLayout(this);
        column->setSpacing(8);
        column->addStretch(1);
        symbol = new QLabel(this);
        symbol->setAlignment(Qt::AlignCenter);
        column->addWidget(symbol, 0, Qt::AlignHCenter);
        title = new QLabel(this);
        title->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("Title"));
        title->setTextFormat(Qt::PlainText);
        title->setAlignment(Qt::AlignCenter);
        QFont font = title->font();
        font.setPixelSize(18);
        font.setWeight(QFont::DemiBold);
        title->setFont(font);
        column->addWidget(title);
        description = new QLabel(this);
        description->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("Description"));
        description->setTextFormat(Qt::PlainText);
        description->setAlignment(Qt::AlignCenter);
        description->setWordWrap(true);
        description->setForegroundRole(QPalette::PlaceholderText);
        column->addWidget(description);
        column->addStretch(1);
    }

    QPushButton* addButton(const QString& text, const char* objectName) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(objectName));
        auto* column = static_cast<QVBoxLayout*>(layout());
        // Goes before the last layout item, the closing stretch: with five items it lands at index
        // 4, right under the description. Appended at the end it would stick to the bottom of the
        // page.
        column->insertWidget(column->count() - 1, button, 0, Qt::AlignHCenter);
        return button;
    }

    // Fills the page but does not make it visible, which is up to the stack. It hides
    // QWidget::show, so a call without arguments on a FolderPlaceholder does not compile.
    void show(std::string_view symbolName, const QString& titleText, const QString& descriptionText) {
        symbol->setProperty("symbol", QString::fromUtf8(symbolName.data(), static_cast<qsizetype>(symbolName.size())));
        SymbolImages::showInLabel(symbol, symbolName, 44, SymbolImages::Tone::tertiary);
        title->setText(titleText);
        description->setText(descriptionText);
    }

    QLabel* symbol = nullptr;
    QLabel* title = nullptr;
    QLabel* description = nullptr;
};

namespace {

// Texts of selected rows in the highlighted text colour, readable on the selection in both looks;
// the status colours stay in the symbols.
class SelectionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base class fills the option from the model first, its text colour included, so the
    // highlighted colour has to be set afterwards. Unselected rows keep the colour the model gave
    // them.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->state & QStyle::State_Selected)
            option->palette.setBrush(QPalette::Text, option->palette.brush(QPalette::HighlightedText));
    }
};

// The values are the indexes of the pages in m_content, so they must follow the order in which the
// constructor adds them. A page added in between needs its entry at the same place.
enum Page { kDropZonesPage, kErrorPage, kComparingPage, kNoSearchResultsPage, kResultsPage, kEmptyPage };

// A cell's margins on both sides, with room to spare.
constexpr int kDateColumnPadding = 16;

// An empty text counts as blank too: nothing but spaces and tabs is found in it, which gives npos.
bool isBlank(const std::string& text) {
    return text.find_first_not_of(" \t") == std::string::npos;
}

struct EmptyTexts {
    const char* title;
    const char* symbol;
    const char* description;
};

// The reason for an empty table depends on the filter: with differences only, no rows is good
// news, hence the check mark. The last return is for values outside the enum.
EmptyTexts emptyTexts(FolderShowFilter filter) {
    switch (filter) {
        case FolderShowFilter::all: return {"Empty Folders", "folder", "Neither folder contains any items."};
        case FolderShowFilter::differences: return {"No Differences", "checkmark.circle", "Every item matches."};
        case FolderShowFilter::matches: return {"No Matches", "folder", "No file is the same on both sides."};
        case FolderShowFilter::orphans:
            return {"Nothing on One Side Only", "folder", "Every item exists on both sides."};
        case FolderShowFilter::noOrphans: return {"Nothing on Both Sides", "folder", "No item exists on both sides."};
    }
    return {"Empty Folders", "folder", "Neither folder contains any items."};
}

}  // namespace

// Builds the pages in the order of Page, then connects the session, and loads the first rows last,
// when all the widgets they touch exist.
FolderCompareView::FolderCompareView(FolderComparisonSession& session, QWidget* parent)
    : QWidget(parent), m_session(&session) {
    setObjectName("folderCompareView");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* headers = new QWidget(this);
    headers->setObjectName("folderSideHeaders");
    headers->setFixedHeight(FolderSideHeader::kHeight);
    auto* headerRow = new QHBoxLayout(headers);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(0);
    headerRow->addWidget(new FolderSideHeader(session, PaneSide::left, headers), 1);
    headerRow->addWidget(verticalDivider(headers));
    headerRow->addWidget(new FolderSideHeader(session, PaneSide::right, headers), 1);
    column->addWidget(headers);
    column->addWidget(divider(this));

    m_content = new QStackedWidget(this);
    m_content->setObjectName("folderContent");
    auto* zones = new QWidget(m_content);
    zones->setObjectName("folderDropZones");
    auto* zoneRow = new QHBoxLayout(zones);
    zoneRow->setContentsMargins(0, 0, 0, 0);
    zoneRow->setSpacing(0);
    zoneRow->addWidget(new FolderDropZone(session, PaneSide::left, zones), 1);
    zoneRow->addWidget(verticalDivider(zones));
    zoneRow->addWidget(new FolderDropZone(session, PaneSide::right, zones), 1);
    m_content->addWidget(zones);

    m_error = new FolderPlaceholder("folderErrorState", m_content);
    QPushButton* tryAgain = m_error->addButton(QStringLiteral("Try Again"), "folderTryAgain");
    connect(tryAgain, &QPushButton::clicked, this, [this] {
        if (m_session) m_session->compare();
    });
    m_content->addWidget(m_error);

    auto* comparing = new QWidget(m_content);
    comparing->setObjectName("folderComparingState");
    auto* comparingColumn = new QVBoxLayout(comparing);
    comparingColumn->addStretch(1);
    auto* spinner = new QProgressBar(comparing);
    // A range from 0 to 0 makes Qt show a busy bar, since the number of items to come is not
    // known.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    comparingColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    m_progress = new QLabel(comparing);
    m_progress->setObjectName("folderComparingLabel");
    m_progress->setTextFormat(Qt::PlainText);
    m_progress->setAlignment(Qt::AlignCenter);
    comparingColumn->addWidget(m_progress);
    comparingColumn->addStretch(1);
    m_content->addWidget(comparing);

    m_noSearchResults = new FolderPlaceholder("folderNoSearchResults", m_content);
    m_content->addWidget(m_noSearchResults);

    m_table = new QTreeView(m_content);
    m_table->setObjectName("folderResultTable");
    m_model = new FolderResultModel(m_table);
    // Asked by the model for each node it describes. Without a session there is no move to tell.
    m_model->setMoveDescription([this](const FolderComparisonNode& node) -> std::optional<std::string> {
        return m_session ? m_session->moveDescription(node) : std::nullopt;
    });
    m_table->setModel(m_model);
    m_table->setItemDelegate(new SelectionDelegate(m_table));
    // Qt then measures one row and uses its height for all, which keeps large trees quick. It
    // holds only as long as no cell needs a taller row.
    m_table->setUniformRowHeights(true);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Cuts long names in the middle, so that both their start and their extension stay readable.
    m_table->setTextElideMode(Qt::ElideMiddle);
    m_table->setIconSize(QSize(16, 16));
    m_table->setSortingEnabled(false);
    m_table->setAllColumnsShowFocus(true);
    m_table->header()->setSectionsMovable(false);
    m_table->header()->setStretchLastSection(false);
    m_table->header()->setMinimumSectionSize(28);
    // One minimum for every section is all Qt has: each column's own is held here.
    connect(m_table->header(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        const auto& columns = FolderResultModel::columns(m_model->layout());
        if (section >= static_cast<int>(columns.size())) return;
        const int least = columns[static_cast<std::size_t>(section)].minimumWidth;
        // This emits sectionResized once more, but then with size equal to least, so the handler
        // does not go round again.
        if (size < least) m_table->header()->resizeSection(section, least);
    });
    // Remembers the path and not the index, so that reloadRows can open the same folder again
    // among new rows. Collapsing takes the path out again.
    connect(m_table, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (!m_restoring) m_expanded.insert(FolderResultModel::path(index));
    });
    connect(m_table, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (!m_restoring) m_expanded.erase(FolderResultModel::path(index));
    });
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                if (m_restoring) return;
                // Whole rows are selected, so each row comes with one index per column; the first
                // column stands for the row. Taking out and putting in only what changed leaves
                // the paths of rows that are not in the table at the moment.
                for (const QModelIndex& index : deselected.indexes())
                    if (index.column() == 0) m_selection.erase(FolderResultModel::path(index));
                for (const QModelIndex& index : selected.indexes())
                    if (index.column() == 0) m_selection.insert(FolderResultModel::path(index));
            });
    connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (m_restoring) return;
        // An invalid index means that no row is current any more, so there is nothing to bring
        // back after a reload.
        m_current = current.isValid() ? std::optional(FolderResultModel::path(current)) : std::nullopt;
    });
    m_rowActions = new FolderRowActions(session, this);
    m_rowActions->attach(*m_table);
    m_content->addWidget(m_table);

    m_empty = new FolderPlaceholder("folderEmptyState", m_content);
    m_content->addWidget(m_empty);
    column->addWidget(m_content, 1);

    column->addWidget(divider(this));
    m_statusBar = new FolderStatusBar(session, this);
    column->addWidget(m_statusBar);

    connect(&session, &FolderComparisonSession::rowsChanged, this, &FolderCompareView::reloadRows);
    // Of the settings only the layout changes how the rows are laid out.
    connect(&session, &FolderComparisonSession::settingsChanged, this, [this] {
        if (m_session && m_model->layout() != m_session->settings().layout) reloadRows();
    });
    new SessionObserver(&session, this, [this] { refresh(); });
    // A new phase may need the sync sheet; its progress changes nothing here.
    connect(&session.sync(), &FolderSync::phaseChanged, this, &FolderCompareView::refresh);
    // The signals tell only of later changes, so the state the session already has is taken over
    // here.
    reloadRows();
    refresh();
}

// The first match wins, so the order matters. A missing side comes before an error left from
// earlier, and an error before a missing result, which otherwise counts as a comparison under way.
// With no rows, a name query decides between the last pages: "abc" gives noSearchResults, but " "
// is blank and gives empty, whose texts go by the filter.
FolderCompareView::State FolderCompareView::stateOf(const FolderComparisonSession& s) {
    if (!s.leftURL() || !s.rightURL()) return State::dropZones;
    if (s.errorMessage()) return State::error;
    if (!s.result()) return State::comparing;
    if (s.rows().empty() && !isBlank(s.nameQuery())) return State::noSearchResults;
    if (!s.rows().empty()) return State::results;
    return State::empty;
}

FolderRulesSheet* FolderCompareView::rulesSheet() const {
    return m_rulesSheet.data();
}

// Only the sync sheet is deleted here. The rules sheet may stay until the window goes: it works on
// a copy of the rules and reaches the session through a guarded pointer.
FolderCompareView::~FolderCompareView() {
    // The sheet is the window's child but reads the session, which goes right after this view.
    delete m_syncSheet.data();
}

FolderSyncSheet* FolderCompareView::syncSheet() const {
    return m_syncSheet.data();
}

// Needs a session, which refresh has checked. Can be called as often as wanted: a sheet is opened
// only when none is there, and closed only while one is.
void FolderCompareView::presentSheets() {
    // The sheet follows the session's flag both ways: closing it in any way lowers the flag.
    if (m_session->isEditingRules() && !m_rulesSheet) {
        // The sheet belongs to the window and can outlive this view and its session. The QPointer
        // becomes null when the session is destroyed, so a late answer is dropped.
        QPointer<FolderComparisonSession> session = m_session;
        m_rulesSheet = new FolderRulesSheet(
            m_session->settings().exclusionRules,
            [session](FolderRuleSet rules) {
                if (session) session->setExclusionRules(std::move(rules));
            },
            window());
        m_rulesSheet->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_rulesSheet, &QDialog::finished, this, [this, session] {
            // Emptied before the flag is lowered, so a refresh that follows finds no sheet to
            // close a second time. The closed dialog is deleted a little later, and until then the
            // pointer would stand in the way of a new sheet.
            m_rulesSheet = nullptr;
            if (session) session->setEditingRules(false);
        });
        m_rulesSheet->open();
    } else if (!m_session->isEditingRules() && m_rulesSheet) {
        // Ends in finished as well, so the handler above clears the pointer on this way too.
        m_rulesSheet->close();
    }
    // The sync sheet closes itself when the phase ends; dismissed some other way, it ends it.
    if (m_session->sync().phase() && !m_syncSheet) {
        QPointer<FolderComparisonSession> session = m_session;
        m_syncSheet = new FolderSyncSheet(m_session->sync(), window());
        m_syncSheet->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_syncSheet, &QDialog::finished, this, [this, session] {
            // Emptied first here too: ending the sync can bring refresh back at once, and a later
            // phase must find room for a new sheet.
            m_syncSheet = nullptr;
            if (session) session->sync().close();
        });
        m_syncSheet->open();
    }
}

// Derives everything from the session's present state and not from what changed, so any signal may
// lead here and repeated calls do no harm. The rows themselves are left to reloadRows.
void FolderCompareView::refresh() {
    if (!m_session) return;
    presentSheets();
    const FolderComparisonSession& s = *m_session;
    m_state = stateOf(s);
    switch (m_state) {
        case State::dropZones: m_content->setCurrentIndex(kDropZonesPage); break;
        case State::error:
            // Reading the message without a check is fine in this case, as stateOf returns error
            // only when there is one.
            m_error->show("exclamationmark.triangle", QStringLiteral("Can't Compare These Folders"),
                          q(DisplayText::visible(*s.errorMessage())));
            m_content->setCurrentIndex(kErrorPage);
            break;
        case State::comparing:
            m_progress->setText(q(FolderStatusBar::progressText(s.itemsCompared())));
            m_content->setCurrentIndex(kComparingPage);
            break;
        case State::noSearchResults:
            // Quotes the query as typed, with its special characters made visible.
            m_noSearchResults->show(
                "magnifyingglass",
                QStringLiteral("No Results for “") + q(DisplayText::visible(s.nameQuery())) + QStringLiteral("”"),
                QStringLiteral("Check the spelling or try a new search."));
            m_content->setCurrentIndex(kNoSearchResultsPage);
            break;
        case State::results: m_content->setCurrentIndex(kResultsPage); break;
        case State::empty: {
            EmptyTexts texts = emptyTexts(s.settings().showFilter);
            m_empty->show(texts.symbol, QString::fromUtf8(texts.title), QString::fromUtf8(texts.description));
            m_content->setCurrentIndex(kEmptyPage);
            break;
        }
    }
}

// With ideal false only the resize modes are set, and the caller puts the earlier widths back. The
// modes are set each time, since another layout can have other columns.
void FolderCompareView::applyColumnWidths(bool ideal) {
    const auto& columns = FolderResultModel::columns(m_model->layout());
    QHeaderView* header = m_table->header();
    // The ideal widths suit a narrow system font; a date column grows until its dates fit whole.
    int dateWidth = 0;
    if (ideal) {
        const QFontMetrics metrics(m_table->font());
        // The widest sample decides. With samples 130 wide and an ideal width of 120, the column
        // becomes 130 + 16 = 146; narrower dates leave it at 120.
        for (const QString& date : m_model->sampleDates())
            dateWidth = std::max(dateWidth, metrics.horizontalAdvance(date));
        dateWidth += kDateColumnPadding;
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int section = static_cast<int>(i);
        // Equal minimum and ideal widths mark a column the user cannot resize.
        const bool fixed = columns[i].minimumWidth == columns[i].idealWidth;
        header->setSectionResizeMode(section, fixed ? QHeaderView::Fixed : QHeaderView::Interactive);
        if (!ideal) continue;
        int width = columns[i].idealWidth;
        if (FolderResultModel::isDateColumn(columns[i])) width = std::max(width, dateWidth);
        header->resizeSection(section, width);
    }
}

// Resets the model and puts back what the user had: widths, open folders, selection and current
// row. These go in after the reset, since it makes the old indexes invalid.
void FolderCompareView::reloadRows() {
    if (!m_session) return;
    m_restoring = true;
    // Must be worked out before the reset, which gives the model the new layout. A table without
    // rows counts as new, so the first rows, or the first after an empty table, get the ideal
    // widths.
    const bool sameLayout = m_model->layout() == m_session->settings().layout && m_model->rowCount() > 0;
    QHeaderView* header = m_table->header();
    std::vector<int> widths;
    if (sameLayout) {
        // The widths the user may have dragged. The list stays empty for a new layout, whose
        // sections can mean other columns, and the loop that puts them back then does nothing.
        for (int section = 0; section < header->count(); ++section) widths.push_back(header->sectionSize(section));
    }
    m_model->reset(&m_session->rows(), m_session->settings().layout);
    applyColumnWidths(!sameLayout);
    for (std::size_t i = 0; i < widths.size() && static_cast<int>(i) < header->count(); ++i)
        header->resizeSection(static_cast<int>(i), widths[i]);

    // Paths that are not among the new rows give no index here but stay in m_expanded. A folder
    // hidden by a filter is therefore open again when it returns; the same goes for m_selection
    // below.
    for (const QModelIndex& index : m_model->indexes(m_expanded)) m_table->setExpanded(index, true);
    QItemSelection restored;
    const int last = m_model->columnCount() - 1;
    // One range from the first to the last column covers the whole row, as a click would select
    // it.
    for (const QModelIndex& index : m_model->indexes(m_selection)) restored.select(index, index.siblingAtColumn(last));
    m_table->selectionModel()->select(restored, QItemSelectionModel::ClearAndSelect);
    if (m_current) {
        const std::vector<QModelIndex> current = m_model->indexes({*m_current});
        if (!current.empty())
            m_table->selectionModel()->setCurrentIndex(current.front(), QItemSelectionModel::NoUpdate);
    }
    m_restoring = false;
}

// Stores the paths directly, because the selection handler stays silent while m_restoring is set.
// Paths without a row at present are kept and get selected by a later reloadRows. The current row
// and the open folders stay as they are.
void FolderCompareView::select(Paths paths) {
    m_selection = std::move(paths);
    m_restoring = true;
    QItemSelection restored;
    const int last = m_model->columnCount() - 1;
    for (const QModelIndex& index : m_model->indexes(m_selection)) restored.select(index, index.siblingAtColumn(last));
    m_table->selectionModel()->select(restored, QItemSelectionModel::ClearAndSelect);
    m_restoring = false;
}

}  // namespace brindleaf
