/*
 * Builds the table comparison window and keeps it in step with its TableSession. The constructor
 * makes the session first, then the views that refer to it, then connects the signals, and opens
 * the requested files last. Menu and toolbar actions call setters of the session and leave the
 * widgets alone; refresh() then reads the session and rewrites title, page, status bar and check
 * marks. The grid's rows follow two signals of their own. The destructor takes the views down
 * before the session they read.
 */
#include "app/media_windows/table_window.h"

#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/base/display_text.h"
#include "app/base/session_observer.h"
#include "app/media_windows/media_window_parts.h"
#include "app/media_windows/table_grid.h"
#include "app/media_windows/table_views.h"
#include "app/requests/pair_requests.h"
#include "app/shell/symbol_images.h"
#include "app/shell/window_manager.h"
#include "app/ui/empty_state_view.h"
#include "app/ui/shortened_text_label.h"
#include "app/ui/view_text.h"

namespace brindleaf {

namespace {

using ViewText::q;

// The session holds column names and key values as UTF-16, while the titles and DisplayText work
// on std::string, so the text is converted on the way.
std::string utf8(const std::u16string& text) {
    return QString::fromStdU16String(text).toStdString();
}

// The separator goes before each name but the first, and names past the count are dropped without
// a mark: seven keys with a count of 5 and "; " give "1; 2; 3; 4; 5". An empty list gives an empty
// text.
std::string joined(const std::vector<std::u16string>& names, std::size_t count, const char* separator) {
    std::string text;
    for (std::size_t i = 0; i < std::min(count, names.size()); ++i) text += (i ? separator : "") + utf8(names[i]);
    return text;
}

QToolButton* menuButton(const char* objectName, std::string_view symbol, QMenu* menu, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setIcon(SymbolImages::icon(symbol));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(menu);
    return button;
}

}  // namespace

std::string TableWindow::matchTitle(const std::vector<std::u16string>& keyColumns) {
    if (keyColumns.empty()) return "Match: Order";
    return "Key: " + joined(keyColumns, keyColumns.size(), " + ");
}

std::string TableWindow::repeatedKeysNote(const std::vector<std::u16string>& keys) {
    if (keys.empty()) return {};
    return "Repeated keys: " + joined(keys, kRepeatedKeysShown, "; ");
}

TableWindow::TableWindow(std::optional<TableRequest> request, QWidget* parent) : QMainWindow(parent) {
    setObjectName("tableWindow");
    m_session = std::make_unique<TableSession>();
    // The lambdas below capture this plain pointer. That holds because m_session is set once,
    // here, and reset only in the destructor.
    TableSession* session = m_session.get();

    auto* content = new QWidget(this);
    content->setMinimumSize(kMinimumWidth, kMinimumHeight);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_leftHeader = new TableSideHeader(*session, PaneSide::left, content);
    m_rightHeader = new TableSideHeader(*session, PaneSide::right, content);
    MediaWindowParts::addSideHeaders(*column, m_leftHeader, m_rightHeader, content);

    m_area = new QStackedWidget(content);
    m_area->setObjectName("tableArea");
    m_error = new EmptyStateView("tableErrorPlaceholder", "exclamationmark.triangle",
                                 QStringLiteral("Can't Read the Table"), m_area);
    m_empty = new EmptyStateView("tableEmptyPlaceholder", "tablecells", QStringLiteral("Compare Two Tables"), m_area);
    m_empty->setDescription(QStringLiteral("Drop, choose, or paste an Excel, CSV or TSV table on each side."));
    m_grid = new TableGrid(*session, m_area);
    // The casts give the list one element type. A stacked widget shows the first page added to it,
    // here the error page, until refresh() at the end of the constructor picks the right one.
    for (QWidget* page :
         {static_cast<QWidget*>(m_error), static_cast<QWidget*>(m_empty), static_cast<QWidget*>(m_grid)})
        m_area->addWidget(page);
    column->addWidget(m_area, 1);
    column->addWidget(ViewText::divider(content));

    auto [status, statusRow] = MediaWindowParts::statusBar("tableStatusBar", content);
    m_progress = MediaWindowParts::busyIndicator(status);
    QFont statusFont = status->font();
    statusFont.setPointSizeF(11);
    // Column names and key values come from the files and can be long: both texts give way with an
    // ellipsis (plain text, never rich) rather than being cut off at the window's edge.
    m_summary = new ShortenedTextLabel(Qt::ElideRight, status);
    m_summary->setObjectName("tableStatusSummary");
    QFont summaryFont = statusFont;
    summaryFont.setWeight(QFont::Medium);
    m_summary->setFont(summaryFont);
    m_repeatedKeys = new ShortenedTextLabel(Qt::ElideRight, status);
    m_repeatedKeys->setObjectName("tableRepeatedKeys");
    m_repeatedKeys->setFont(statusFont);
    m_repeatedKeys->setToolTip(
        QStringLiteral("These key values appear more than once; such rows are matched in order."));
    QPalette orange = m_repeatedKeys->palette();
    orange.setColor(QPalette::WindowText, ViewText::orange());
    m_repeatedKeys->setPalette(orange);
    statusRow->addWidget(m_progress);
    statusRow->addWidget(m_summary);
    statusRow->addStretch(1);
    statusRow->addWidget(m_repeatedKeys);
    column->addWidget(status);
    setCentralWidget(content);

    m_toolbar = new QToolBar(QStringLiteral("Table"), this);
    m_toolbar->setObjectName("tableToolbar");
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);

    m_matchMenu = new QMenu(this);
    m_matchMenu->setObjectName("tableMatchMenu");
    m_byOrder = m_matchMenu->addAction(QStringLiteral("Match Rows by Order"));
    m_byOrder->setObjectName("tableMatchByOrder");
    // An empty list of key columns is what stands for matching by order; matchTitle() and the
    // check mark in refreshMatchMenu() read it the same way.
    connect(m_byOrder, &QAction::triggered, this, [session] { session->setKeyColumns({}); });
    m_matchButton = menuButton("tableMatchButton", "key", m_matchMenu, m_toolbar);
    m_matchButton->setToolTip(QStringLiteral("Match rows by position, or by one or more key columns such as an ID"));
    m_toolbar->addWidget(m_matchButton);

    auto* options = new QMenu(this);
    options->setObjectName("tableOptionsMenu");
    auto option = [&](const char* objectName, const QString& title, void (TableSession::*set)(bool)) {
        QAction* item = options->addAction(title);
        item->setObjectName(QString::fromLatin1(objectName));
        item->setCheckable(true);
        // The connection is to triggered and not to toggled: refresh() calls setChecked() on these
        // items, which emits toggled but not triggered, so showing the session's state doesn't set
        // it again.
        connect(item, &QAction::triggered, this, [session, set](bool on) { (session->*set)(on); });
        return item;
    };
    m_hasHeader = option("tableHasHeader", QStringLiteral("First Row Is the Header"), &TableSession::setHasHeader);
    m_ignoreCase = option("tableIgnoreCase", QStringLiteral("Ignore Case"), &TableSession::setIgnoreCase);
    m_trimWhitespace =
        option("tableTrimWhitespace", QStringLiteral("Ignore Spaces Around Values"), &TableSession::setTrimWhitespace);
    m_optionsButton = menuButton("tableOptionsButton", "slider.horizontal.3", options, m_toolbar);
    m_optionsButton->setText(QStringLiteral("Table Options"));
    m_toolbar->addWidget(m_optionsButton);

    m_toolbar->addSeparator();
    m_toolbar->addWidget(new QLabel(QStringLiteral("Show"), m_toolbar));
    m_show = new QActionGroup(this);
    // Being exclusive, the group unchecks one action when the other is checked, so refresh() has
    // to check just the one that applies.
    m_show->setExclusive(true);
    // Each tuple carries the address of a member, and the loop stores the new action through it,
    // so m_showAll and m_showDifferences are set here and can be used by refresh() further down.
    for (auto [item, title, only] :
         {std::tuple{&m_showAll, "All", false}, std::tuple{&m_showDifferences, "Differences", true}}) {
        *item = m_toolbar->addAction(QString::fromLatin1(title));
        (*item)->setObjectName(only ? QStringLiteral("tableShowDifferences") : QStringLiteral("tableShowAll"));
        (*item)->setCheckable(true);
        m_show->addAction(*item);
        connect(*item, &QAction::triggered, this, [session, only] { session->setShowsOnlyDifferences(only); });
    }
    addToolBar(Qt::TopToolBarArea, m_toolbar);

    session->attach(this);
    // refresh() doesn't call TableGrid::refresh itself, so the grid's rows depend on these two
    // connections: a new comparison, or another choice of which rows to show.
    connect(session, &TableSession::comparisonChanged, m_grid, &TableGrid::refresh);
    connect(session, &TableSession::showsOnlyDifferencesChanged, m_grid, &TableGrid::refresh);
    new SessionObserver(session, this, [this] { refresh(); });
    // This fills in the texts, check marks and placeholder of the still empty session, so the
    // window is complete before a requested file has been read.
    refresh();

    if (request) {
        // Opening starts after the observer and the grid are connected, so that they are in place
        // for whatever the loading changes.
        MediaWindowParts::openRequestedSides(session, request->left, request->right);
    }
}

// Members are destroyed before the QWidget base deletes its children. Left to that order, the
// headers and the grid would outlive the session they refer to, so the central widget goes first;
// takeCentralWidget() hands over its ownership, hence the delete.
TableWindow::~TableWindow() {
    // The views read the session to the end.
    delete takeCentralWidget();
    m_session.reset();
}

QWidget* TableWindow::content() const {
    return m_area->currentWidget();
}

QString TableWindow::statusText() const {
    return m_summary->text();
}

QString TableWindow::repeatedKeysText() const {
    // isHidden() tells whether the label itself was hidden. isVisible() would also be false for a
    // label in a window that isn't on screen yet, and the note would read as empty there.
    return m_repeatedKeys->isHidden() ? QString() : m_repeatedKeys->text();
}

bool TableWindow::showsProgress() const {
    return !m_progress->isHidden();
}

void TableWindow::refresh() {
    const TableSession& session = *m_session;
    const std::optional<TableComparer::TableComparison>& comparison = session.comparison();
    // The title gets the summary only when there is a comparison. Without one the summary is a
    // prompt to the user, which belongs in the status bar alone.
    setWindowTitle(DisplayText::windowTitle(DisplayText::visible(session.title()),
                                            comparison ? DisplayText::visible(session.summary()) : std::string()));
    m_leftHeader->refresh();
    m_rightHeader->refresh();
    // The error is asked for first because a comparison can still be stored when a later open
    // fails. The error page then covers the grid, while title and status bar go on describing the
    // stored comparison.
    if (session.errorMessage()) {
        m_error->setDescription(q(*session.errorMessage()));
        m_area->setCurrentWidget(m_error);
    } else if (comparison) {
        MediaWindowParts::showComparison(*m_area, *m_grid, *m_grid);
    } else {
        m_area->setCurrentWidget(m_empty);
    }
    m_progress->setVisible(session.isComparing());
    m_summary->setText(q(DisplayText::visible(session.summary())));
    const std::string repeated = comparison ? repeatedKeysNote(comparison->duplicateKeys) : std::string();
    m_repeatedKeys->setText(q(DisplayText::visible(repeated)));
    m_repeatedKeys->setVisible(!repeated.empty());

    // actionTitle() keeps a "&" of a column name from being taken as a shortcut mark: the key
    // "R&D" becomes "Key: R&&D" here and is drawn with one "&".
    m_matchButton->setText(ViewText::actionTitle(DisplayText::visible(matchTitle(session.keyColumns()))));
    refreshMatchMenu();
    m_hasHeader->setChecked(session.hasHeader());
    m_ignoreCase->setChecked(session.ignoreCase());
    m_trimWhitespace->setChecked(session.trimWhitespace());
    (session.showsOnlyDifferences() ? m_showDifferences : m_showAll)->setChecked(true);
}

// While there are candidates, m_candidateItems holds the section heading at 0, the listed columns
// from 1 on, and last, if some were left out, the disabled line that counts them. The check marks
// at the end rely on that order.
void TableWindow::refreshMatchMenu() {
    TableSession* session = m_session.get();
    const std::vector<std::u16string> candidates = session->keyCandidates();
    // Made again only when the candidates change, which happens when a comparison ends, never
    // while one of these items is being chosen.
    if (candidates != m_listedCandidates) {
        for (QAction* item : m_candidateItems) {
            m_matchMenu->removeAction(item);
            delete item;
        }
        m_candidateItems.clear();
        m_listedCandidates = candidates;
        if (!candidates.empty()) {
            m_candidateItems.push_back(m_matchMenu->addSection(QStringLiteral("Match Rows by Key Column")));
        }
        // A menu of thousands of items is neither readable nor quick to build (each added item
        // is checked against all before it), so a very wide table lists its first columns.
        const std::size_t listed = std::min(candidates.size(), kListedCandidates);
        for (std::size_t index = 0; index < listed; ++index) {
            const std::u16string& name = candidates[index];
            QAction* item = m_matchMenu->addAction(ViewText::actionTitle(DisplayText::visible(utf8(name))));
            item->setCheckable(true);
            // The name is captured as a copy, since the reference it comes from points into a
            // local list that is gone when the item is chosen. The keys are read from the session
            // at that moment too, so several choices add up: "id" and then "date" gives "id +
            // date".
            connect(item, &QAction::triggered, this, [session, name](bool on) {
                std::vector<std::u16string> keys = session->keyColumns();
                if (on) {
                    keys.push_back(name);
                } else {
                    // This takes out just the unchecked column and leaves the others in the order
                    // in which they were chosen.
                    std::erase(keys, name);
                }
                session->setKeyColumns(std::move(keys));
            });
            m_candidateItems.push_back(item);
        }
        // With 5000 candidates and 100 listed, the line counts the other 4900. It is disabled
        // because it is there to be read, not chosen.
        if (listed < candidates.size()) {
            QAction* more = m_matchMenu->addAction(
                QStringLiteral("%1 more columns aren't listed")
                    .arg(QLocale().toString(static_cast<qulonglong>(candidates.size() - listed))));
            more->setEnabled(false);
            m_candidateItems.push_back(more);
        }
    }
    const std::vector<std::u16string>& keys = session->keyColumns();
    // The +1 skips the section heading. Without candidates there is no heading either, and the
    // loop doesn't run. A key column that isn't among the listed ones has no item to check and
    // shows only on the button.
    for (std::size_t i = 0; i < std::min(candidates.size(), kListedCandidates); ++i) {
        m_candidateItems[i + 1]->setChecked(std::find(keys.begin(), keys.end(), candidates[i]) != keys.end());
    }
    // The order item isn't checkable, so its mark is an icon, set exactly when no key column is
    // chosen.
    m_byOrder->setIcon(keys.empty() ? SymbolImages::icon("checkmark") : QIcon());
}

void TableWindow::registerScene(WindowManager& manager) {
    const Scenes::Scene scene{.identifier = TableRequest::kScene,
                              .kind = Scenes::Kind::valueGroup,
                              .title = "Table Comparison",
                              .defaultWidth = 1100,
                              .defaultHeight = 720,
                              .kindName = "table comparison",
                              .decode = &SceneValue::decode<TableRequest>};
    manager.registerScene(scene, [](const SceneValue& value) -> QWidget* {
        std::optional<TableRequest> request;
        // A value that holds no TableRequest leaves the request empty, and the window opens
        // without any table.
        if (const auto* given = value.get<TableRequest>()) request = *given;
        return new TableWindow(std::move(request));
    });
}

}  // namespace brindleaf
