/*
 * Shows a GitChangesSession as a set of stacked pages and turns clicks, keys and menus into calls
 * on it. Data flows one way: the controls write to the session, the session's signals rebuild the
 * two list models, and describe() then picks the visible page and brings the revision fields in
 * line. Both lists share one selection, kept as row ids so that it survives a rebuild. While the
 * code itself changes a list, m_restoringSelection keeps that from being stored as the user's
 * choice.
 */
#include "app/git_windows/git_changes_view.h"

#include <filesystem>
#include <map>

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/base/display_text.h"
#include "app/base/session_observer.h"
#include "app/git_windows/git_changes_session.h"
#include "app/git_windows/git_list_view.h"
#include "app/shell/symbol_images.h"
#include "app/ui/empty_state_view.h"
#include "app/ui/view_text.h"

namespace brindleaf {

namespace {

using ViewText::q;
using Row = GitChangesSession::Row;

constexpr int kPathRole = GitListView::kPathRole;
// Keeps the revision menu short when the session holds more commits than this.
constexpr int kRecentCommitItems = 25;

// The views point to string literals, which live as long as the program, so KindIcons can use them
// as keys without a copy. An empty result means that a value fits none of the cases.
std::string_view symbolOf(const GitChange::Kind& kind) {
    switch (kind.kind()) {
        case GitChange::Kind::Case::modified: return "pencil.circle";
        case GitChange::Kind::Case::added: return "plus.circle";
        case GitChange::Kind::Case::deleted: return "minus.circle";
        case GitChange::Kind::Case::untracked: return "questionmark.circle";
        case GitChange::Kind::Case::conflicted: return "exclamationmark.triangle.fill";
        case GitChange::Kind::Case::renamed: return "arrow.right.circle";
    }
    return {};
}

// Scales to 85 percent, so 10 points become 8.5. The base font has to be sized in points, because
// pointSizeF() is -1 for a font sized in pixels.
QFont captionFont(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.85);
    return font;
}

// Draws a row's file name and, below it, its whole path in the caption font, cut in the middle.
class ChangeRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QString path = index.data(kPathRole).toString();
        // Only the first cell of a file row carries a path. Section titles have none, and the kind
        // label is in column 1, so both are drawn in the standard way.
        if (index.column() != 0 || path.isNull()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        QString name = item.text;
        // With the text removed, the style draws the background, the selection and the icon but no
        // name. The name was copied just before, because it is drawn by hand below.
        item.text.clear();
        QStyle* style = item.widget ? item.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);

        // The style decides where text may go, which keeps both lines clear of the icon.
        QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget);
        const bool selected = item.state & QStyle::State_Selected;
        QFontMetrics nameMetrics(item.font);
        QFont caption = captionFont(item.font);
        QFontMetrics captionMetrics(caption);
        // The two lines and one pixel between them are centred as a block. With heights of 17 and
        // 14 the block is 32 high, and in a text area of 40 it starts 4 pixels from the top.
        const int total = nameMetrics.height() + 1 + captionMetrics.height();
        int top = text.top() + (text.height() - total) / 2;
        // The list draws its other cells with the same painter, so the font and pen set here have
        // to be undone at the end.
        painter->save();
        painter->setFont(item.font);
        painter->setPen(item.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        // A long name loses its end, while the path below is cut in the middle, so that both its
        // first folders and its file name stay readable.
        painter->drawText(QRect(text.left(), top, text.width(), nameMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                          nameMetrics.elidedText(name, Qt::ElideRight, text.width()));
        painter->setFont(caption);
        painter->setPen(selected ? item.palette.color(QPalette::HighlightedText)
                                 : item.palette.color(QPalette::PlaceholderText));
        // Unclipped: an underscore lies below the small font's height and would be cut off.
        painter->drawText(QRect(text.left(), top + nameMetrics.height() + 1, text.width(), captionMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                          captionMetrics.elidedText(path, Qt::ElideMiddle, text.width()));
        painter->restore();
    }

    // Every row, section titles included, is as tall as a two-line row, so the list can take
    // uniform row heights: a working copy may hold tens of thousands of files.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        QFontMetrics nameMetrics(option.font);
        QFontMetrics captionMetrics(captionFont(option.font));
        // The 8 pixels are room around the two lines: with heights of 17 and 14 a row is 40 high.
        // The style's own size wins when it is larger. Measuring the list's font, not the item's,
        // gives title, file and kind cells the same minimum.
        size.setHeight(std::max(size.height(), nameMetrics.height() + 1 + captionMetrics.height() + 8));
        return size;
    }
};

QStandardItem* sectionItem(const QString& title) {
    auto* item = new QStandardItem(title);
    // Enabled but not selectable, so a title can't become part of the selection, which is meant to
    // hold ids of files.
    item->setFlags(Qt::ItemIsEnabled);
    QFont font = item->font();
    font.setBold(true);
    item->setFont(font);
    return item;
}

// The kind symbols of one rebuild, made once each.
class KindIcons {
public:
    // The reference stays valid while more icons are added, since a std::map doesn't move its
    // entries, but it ends with this object. Conflicts are orange to stand out; the other kinds
    // share the secondary tone.
    const QIcon& operator()(const GitChange::Kind& kind) {
        std::string_view symbol = symbolOf(kind);
        auto found = m_icons.find(symbol);
        if (found != m_icons.end()) return found->second;
        const bool conflict = kind.is(GitChange::Kind::Case::conflicted);
        QIcon icon = conflict ? SymbolImages::icon(symbol, ViewText::orange())
                              : SymbolImages::icon(symbol, SymbolImages::Tone::secondary);
        return m_icons.emplace(symbol, std::move(icon)).first->second;
    }

private:
    std::map<std::string_view, QIcon> m_icons;
};

// Makes the two cells of a file row, the name with its data and the kind label. Nobody owns them
// until the caller passes them to appendRow(), which takes them over.
QList<QStandardItem*> rowItems(const Row& row, const QPalette& palette, const QFont& font, KindIcons& icons) {
    const GitChange& change = row.change;
    auto* file = new QStandardItem(q(DisplayText::visible(std::filesystem::path(change.path).filename().string())));
    file->setData(q(DisplayText::visible(change.path)), kPathRole);
    // The id is stored as it is, without the conversion for display that the texts around it get,
    // because it is later compared with row.id() to find the row again.
    file->setData(q(row.id()), GitListView::kIdRole);
    file->setToolTip(ViewText::plainToolTip(q(DisplayText::visible(row.help()))));
    file->setData(q(symbolOf(change.kind)), GitListView::kSymbolRole);
    file->setIcon(icons(change.kind));
    file->setAccessibleText(file->text());
    file->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);

    auto* kind = new QStandardItem(q(DisplayText::visible(GitChangesSession::kindTitle(change.kind))));
    // A new item has no font of its own, so the widget's font is passed in as the base for the
    // small label.
    kind->setFont(captionFont(font));
    kind->setForeground(palette.color(QPalette::PlaceholderText));
    kind->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The same tip on both cells, so it appears wherever the pointer rests on the row.
    kind->setToolTip(file->toolTip());
    kind->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return {file, kind};
}

// Builds a page with a busy bar centred between two stretches. An empty label leaves the bar
// alone, as on the page shown while revisions are compared.
QWidget* progressState(const char* objectName, const QString& label, QWidget* parent) {
    auto* state = new QWidget(parent);
    state->setObjectName(QString::fromLatin1(objectName));
    auto* layout = new QVBoxLayout(state);
    layout->addStretch(1);
    auto* bar = new QProgressBar(state);
    // An empty range makes the bar show activity without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(160);
    layout->addWidget(bar, 0, Qt::AlignHCenter);
    if (!label.isEmpty()) {
        auto* text = new QLabel(label, state);
        text->setTextFormat(Qt::PlainText);
        text->setAlignment(Qt::AlignCenter);
        text->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(text);
    }
    layout->addStretch(1);
    state->setAccessibleName(label);
    return state;
}

// The name and path take the width the kind's label leaves. Set again whenever the model's
// columns were cleared, which forgets it.
void fitColumns(GitListView* list) {
    // Otherwise the header would give the spare width to the last column, the kind label, instead
    // of the name.
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
}

void setUpList(GitListView* list, QStandardItemModel* model) {
    // The columns have to exist before fitColumns() sets the resize modes by column number.
    model->setColumnCount(2);
    list->setModel(model);
    // A view doesn't own its delegate, so the list is made its parent and deletes it.
    list->setItemDelegate(new ChangeRowDelegate(list));
    list->setUniformRowHeights(true);
    fitColumns(list);
}

}  // namespace

// Builds all pages first, then connects the signals, then fills everything once. The session is
// held by reference and has to outlive the view.
GitChangesView::GitChangesView(GitChangesSession& session, QWidget* parent) : QWidget(parent), m_session(session) {
    setObjectName("gitChangesView");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_states = new QStackedWidget(this);
    layout->addWidget(m_states);

    m_errorState = new EmptyStateView("gitErrorState", "exclamationmark.triangle", "Can't Read the Repository", this);
    m_readingState = progressState("gitReadingState", QStringLiteral("Reading repository…"), this);

    // The working copy: "No Changes" or the groups.
    m_workingStates = new QStackedWidget(this);
    m_workingStates->setObjectName("gitWorkingCopyArea");
    m_noChanges = new EmptyStateView("gitNoChangesState", "checkmark.circle", "No Changes", this);
    m_noChanges->setDescription("The working copy matches the last commit.");
    m_workingModel = new QStandardItemModel(this);
    m_workingList = new GitListView("gitWorkingCopyList", this);
    setUpList(m_workingList, m_workingModel);
    m_workingStates->addWidget(m_noChanges);
    m_workingStates->addWidget(m_workingList);

    // The revisions: the bar, a divider and the result.
    m_revisionArea = new QWidget(this);
    m_revisionArea->setObjectName("gitRevisionArea");
    auto* revisionLayout = new QVBoxLayout(m_revisionArea);
    revisionLayout->setContentsMargins(0, 0, 0, 0);
    revisionLayout->setSpacing(0);
    auto* bar = new QWidget(m_revisionArea);
    bar->setObjectName("gitRevisionBar");
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(10, 10, 10, 10);
    barLayout->setSpacing(8);
    // The field is created with the view as its parent; adding it to this layout moves it into the
    // bar.
    barLayout->addWidget(makeRevisionField(true), 1);
    m_swapButton = new QToolButton(bar);
    ViewText::name(m_swapButton, "gitSwapRevisions", "Swap Revisions");
    m_swapButton->setIcon(SymbolImages::icon("arrow.left.arrow.right"));
    m_swapButton->setAutoRaise(true);
    m_swapButton->setToolTip("Swap the two revisions");
    // From is copied first because the next line overwrites it. "HEAD~1" and "HEAD" become "HEAD"
    // and "HEAD~1", and the comparison runs at once. The edit fields aren't touched here;
    // describe() updates them from the session.
    connect(m_swapButton, &QToolButton::clicked, this, [this] {
        std::string from = m_session.fromRevision();
        m_session.setFromRevision(m_session.toRevision());
        m_session.setToRevision(from);
        startComparison();
    });
    barLayout->addWidget(m_swapButton);
    barLayout->addWidget(makeRevisionField(false), 1);
    m_compareButton = new QPushButton("Compare", bar);
    ViewText::name(m_compareButton, "gitCompareRevisions", "Compare");
    m_compareButton->setDefault(true);
    connect(m_compareButton, &QPushButton::clicked, this, [this] { startComparison(); });
    barLayout->addWidget(m_compareButton);
    revisionLayout->addWidget(bar);
    revisionLayout->addWidget(ViewText::divider(m_revisionArea));
    m_revisionStates = new QStackedWidget(m_revisionArea);
    m_revisionErrorState =
        new EmptyStateView("gitRevisionErrorState", "exclamationmark.triangle", "Can't Compare These Revisions", this);
    m_revisionProgress = progressState("gitRevisionProgressState", QString(), this);
    m_noDifferences = new EmptyStateView("gitNoDifferencesState", "checkmark.circle", "No Differences", this);
    m_noDifferences->setDescription("The two revisions have the same files.");
    m_revisionModel = new QStandardItemModel(this);
    m_revisionList = new GitListView("gitRevisionList", this);
    setUpList(m_revisionList, m_revisionModel);
    // The casts give the list a single element type, which the braces need. The first page added
    // is the one shown until describe() chooses.
    for (QWidget* state : {static_cast<QWidget*>(m_revisionErrorState), m_revisionProgress,
                           static_cast<QWidget*>(m_noDifferences), static_cast<QWidget*>(m_revisionList)}) {
        m_revisionStates->addWidget(state);
    }
    revisionLayout->addWidget(m_revisionStates, 1);

    for (QWidget* state : {static_cast<QWidget*>(m_errorState), m_readingState, m_revisionArea,
                           static_cast<QWidget*>(m_workingStates)}) {
        m_states->addWidget(state);
    }

    for (GitListView* list : {m_workingList, m_revisionList}) {
        list->onContextMenu = [this](const Ids& ids, const QPoint& at) {
            if (std::unique_ptr<QMenu> menu = contextMenu(ids)) {
                // popup() returns while the menu is still open, so the menu can't belong to this
                // handler. It is released here and deletes itself when it closes.
                QMenu* shown = menu.release();
                shown->setAttribute(Qt::WA_DeleteOnClose);
                shown->popup(at);
            }
        };
        list->onActivate = [this](const Ids& ids) { activate(ids); };
        // setModel() gives a list a new selection model, so this connection has to come after
        // setUpList().
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, list] {
            // Only the user's own selection is stored. Changes made while a list is rebuilt or
            // restored are ignored.
            if (!m_restoringSelection) m_selection = list->selectedIds();
        });
    }

    connect(&m_session, &GitChangesSession::changesChanged, this, &GitChangesView::rebuildWorkingCopy);
    connect(&m_session, &GitChangesSession::comparedRevisionsChanged, this, &GitChangesView::rebuildRevisions);
    // Restoring may select fewer rows than m_selection holds, since the two lists have different
    // ids. Without the flag, that smaller set would replace the shared selection on each switch.
    connect(&m_session, &GitChangesSession::modeChanged, this, [this] {
        // Each list shows the shared selection when it comes into view.
        m_restoringSelection = true;
        (m_session.mode() == GitChangesSession::Mode::revisions ? m_revisionList : m_workingList)
            ->selectIds(m_selection);
        m_restoringSelection = false;
    });
    new SessionObserver(&m_session, this, [this] { describe(); });
    // The signals report later changes only, so the state the session already has is shown by
    // these calls.
    rebuildWorkingCopy();
    rebuildRevisions();
    describe();
}

GitChangesView::~GitChangesView() = default;

// Builds the caption, text field and menu button for one side; the flag decides which revision
// they read and write. Both sides have to be built before describe() runs, because it uses the
// stored fields.
QWidget* GitChangesView::makeRevisionField(bool from) {
    const QString title = from ? QStringLiteral("From") : QStringLiteral("To");
    auto* field = new QWidget(this);
    auto* layout = new QHBoxLayout(field);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* caption = new QLabel(title, field);
    caption->setTextFormat(Qt::PlainText);
    caption->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(caption);

    auto* edit = new QLineEdit(field);
    ViewText::name(edit, from ? "gitFromRevision" : "gitToRevision", title + QStringLiteral(" revision"));
    edit->setPlaceholderText("Branch, tag or commit");
    edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    edit->setText(q(from ? m_session.fromRevision() : m_session.toRevision()));
    caption->setBuddy(edit);
    // textEdited reports only what the user types. When describe() sets the text it isn't sent, so
    // the view doesn't write the session's own value back to it.
    connect(edit, &QLineEdit::textEdited, this, [this, from](const QString& text) {
        if (from) {
            m_session.setFromRevision(text.toStdString());
        } else {
            m_session.setToRevision(text.toStdString());
        }
    });
    // Return isn't held back while a comparison runs, unlike the Compare button. The session lets
    // the newest run decide.
    connect(edit, &QLineEdit::returnPressed, this, [this] { startComparison(); });
    layout->addWidget(edit, 1);

    auto* menuButton = new QToolButton(field);
    ViewText::name(menuButton, from ? "gitFromRevisionMenu" : "gitToRevisionMenu",
                   QStringLiteral("Choose a branch, tag or recent commit"));
    menuButton->setIcon(SymbolImages::icon("chevron.down"));
    menuButton->setAutoRaise(true);
    menuButton->setToolTip("Choose a branch, tag or recent commit");
    menuButton->setPopupMode(QToolButton::InstantPopup);
    // The chevron already marks the button as a menu, so Qt's own arrow is hidden.
    menuButton->setStyleSheet("QToolButton::menu-indicator { image: none; width: 0; }");
    auto* menu = new QMenu(menuButton);
    // Filled each time it opens, so it offers the branches and commits loaded since the last time.
    connect(menu, &QMenu::aboutToShow, this, [this, menu, from] { fillRevisionMenu(*menu, from); });
    menuButton->setMenu(menu);
    layout->addWidget(menuButton);

    (from ? m_fromField : m_toField) = edit;
    (from ? m_fromMenuButton : m_toMenuButton) = menuButton;
    return field;
}

void GitChangesView::fillRevisionMenu(QMenu& menu, bool from) {
    // Also deletes the old actions, which the menu owns, together with their connections.
    menu.clear();
    // Each action keeps its own copy of the revision, so a choice still works if the session
    // replaces its lists while the menu is open.
    auto add = [&](const QString& title, std::string revision) {
        QAction* action = menu.addAction(title);
        connect(action, &QAction::triggered, this, [this, from, revision] { choose(from, revision); });
    };
    add("HEAD (latest commit)", "HEAD");
    add("HEAD~1 (the commit before)", "HEAD~1");
    if (!m_session.references().empty()) {
        menu.addSection("Branches and Tags");
        for (const std::string& reference : m_session.references()) {
            // The title is adapted for display, but the unchanged reference is what goes to the
            // session.
            add(ViewText::actionTitle(DisplayText::visible(reference)), reference);
        }
    }
    if (!m_session.commits().empty()) {
        menu.addSection("Recent Commits");
        int count = 0;
        for (const GitCommit& commit : m_session.commits()) {
            // The counter is compared before it is raised, so 25 commits are added and the 26th
            // ends the loop.
            if (count++ == kRecentCommitItems) break;
            // The entry shows the short hash and the subject, while choosing it enters the full
            // hash.
            add(ViewText::actionTitle(DisplayText::visible(commit.shortHash + "  " + commit.subject)), commit.hash);
        }
    }
}

// Choosing an entry compares at once, without a click on Compare. The text field follows when
// describe() next runs.
void GitChangesView::choose(bool from, const std::string& revision) {
    if (from) {
        m_session.setFromRevision(revision);
    } else {
        m_session.setToRevision(revision);
    }
    startComparison();
}

void GitChangesView::startComparison() {
    // The result isn't awaited. The comparison goes on by itself, and the view learns of its
    // outcome through the session's signals.
    m_session.compareRevisions();
}

// Gives no menu when nothing is selected or when the ids belong to no current row. With several
// rows selected the menu acts on the first in list order: for "staged:a.txt" and "conflict:m.txt"
// that is the conflict, as its group stands on top.
std::unique_ptr<QMenu> GitChangesView::contextMenu(const Ids& ids) {
    if (ids.empty()) return nullptr;
    std::optional<Row> target;
    for (const Row& row : m_session.allRows()) {
        if (ids.contains(row.id())) {
            // Copied, as are the values in the actions below: the menu stays open while events
            // run, and a refresh may replace the session's rows meanwhile.
            target = row;
            break;
        }
    }
    if (!target) return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName("gitRowMenu");
    const bool conflict = target->target.kind == GitChangesSession::Target::Case::conflict;
    QAction* open = menu->addAction(conflict ? "Resolve Conflict" : "Compare");
    connect(open, &QAction::triggered, this, [this, row = *target] { m_session.open(row, window()); });
    QAction* history = menu->addAction("Show File History");
    // An untracked file is in no commit, so it has no history to show.
    history->setEnabled(!target->change.kind.is(GitChange::Kind::Case::untracked));
    connect(history, &QAction::triggered, this, [this, change = target->change] { m_session.showHistory(change); });
    QAction* reveal = menu->addAction("Show in File Manager");
    // A deleted file has nothing on the disk to point at.
    reveal->setEnabled(!target->change.kind.is(GitChange::Kind::Case::deleted));
    connect(reveal, &QAction::triggered, this, [this, change = target->change] { m_session.revealInFinder(change); });
    return menu;
}

void GitChangesView::activate(const Ids& ids) {
    if (ids.empty()) return;
    // Goes through the rows of the current mode, so windows open in list order and not in the
    // order of selection. Ids that only the other list knows are skipped.
    for (const Row& row : m_session.allRows()) {
        if (ids.contains(row.id())) m_session.open(row, window());
    }
}

void GitChangesView::rebuildWorkingCopy() {
    // Set before the model is emptied and cleared after the selection is back, so that nothing the
    // list does in between counts as the user's choice.
    m_restoringSelection = true;
    m_workingModel->clear();
    // clear() removed the columns too, and with them the widths that fitColumns() sets again
    // below.
    m_workingModel->setColumnCount(2);
    const QPalette palette = this->palette();
    KindIcons icons;
    for (const GitChangesSession::Group& group : m_session.groups()) {
        // The title carries the number of its files, for example "Staged (2)".
        QStandardItem* section = sectionItem(q(group.title) + QStringLiteral(" (") +
                                             QString::number(group.rows.size()) + QStringLiteral(")"));
        for (const Row& row : group.rows) section->appendRow(rowItems(row, palette, font(), icons));
        m_workingModel->appendRow({section, sectionItem(QString())});
    }
    fitColumns(m_workingList);
    m_workingList->expandAll();
    // Spanning belongs to rows that exist, so it is set after filling and again on each rebuild.
    // It lets a title use the full width instead of being cut at the kind column.
    for (int i = 0; i < m_workingModel->rowCount(); ++i) m_workingList->setFirstColumnSpanned(i, QModelIndex(), true);
    // Ids whose rows are gone select nothing but stay in m_selection, so a file that comes back in
    // a later refresh is selected again.
    m_workingList->selectIds(m_selection);
    m_restoringSelection = false;
}

// Works like rebuildWorkingCopy(), with a single section. Without rows the model stays empty, and
// describe() shows another page instead of the list.
void GitChangesView::rebuildRevisions() {
    m_restoringSelection = true;
    m_revisionModel->clear();
    m_revisionModel->setColumnCount(2);
    fitColumns(m_revisionList);
    const auto& rows = m_session.revisionRows();
    if (!rows.empty()) {
        const QString count = QString::number(rows.size());
        QStandardItem* section = sectionItem(
            count + (rows.size() == 1 ? QStringLiteral(" changed file") : QStringLiteral(" changed files")));
        const QPalette palette = this->palette();
        KindIcons icons;
        for (const Row& row : rows) section->appendRow(rowItems(row, palette, font(), icons));
        m_revisionModel->appendRow({section, sectionItem(QString())});
        m_revisionList->expandAll();
        m_revisionList->setFirstColumnSpanned(0, QModelIndex(), true);
    }
    m_revisionList->selectIds(m_selection);
    m_restoringSelection = false;
}

// Derives everything visible from the session's present state, whatever changed, so it can run any
// number of times and in any order with other updates. The inner pages are chosen even while their
// area is hidden, so they are right when the mode changes.
void GitChangesView::describe() {
    m_errorState->setDescription(q(m_session.errorMessage().value_or("")));
    switch (state(m_session.errorMessage(), m_session.repositoryRoot().has_value(), m_session.mode())) {
        case State::error: m_states->setCurrentWidget(m_errorState); break;
        case State::reading: m_states->setCurrentWidget(m_readingState); break;
        case State::revisions: m_states->setCurrentWidget(m_revisionArea); break;
        case State::workingCopy: m_states->setCurrentWidget(m_workingStates); break;
    }
    m_workingStates->setCurrentWidget(m_session.changes().empty() ? static_cast<QWidget*>(m_noChanges) : m_workingList);
    // The error is tested first because a refused comparison also leaves no compared pair; in the
    // other order it would look like one still running.
    if (m_session.revisionError()) {
        m_revisionErrorState->setDescription(q(*m_session.revisionError()));
        m_revisionStates->setCurrentWidget(m_revisionErrorState);
    } else if (!m_session.comparedRevisions()) {
        // No error and no pair means that no result has arrived yet.
        m_revisionStates->setCurrentWidget(m_revisionProgress);
    } else if (m_session.revisionRows().empty()) {
        m_revisionStates->setCurrentWidget(m_noDifferences);
    } else {
        m_revisionStates->setCurrentWidget(m_revisionList);
    }
    for (auto [edit, text] :
         {std::pair{m_fromField, &m_session.fromRevision()}, {m_toField, &m_session.toRevision()}}) {
        QString wanted = q(*text);
        // Setting an equal text would still move the cursor while the user types. The texts differ
        // after a swap, a menu choice or a finished comparison, which turns " topic " into
        // "topic".
        if (edit->text() != wanted) {
            edit->setText(wanted);
            // From the start: a full hash longer than the field shows its recognisable head.
            edit->setCursorPosition(0);
        }
    }
    m_compareButton->setEnabled(!m_session.isLoading());
}

// Decides from its arguments alone. An error wins even when an earlier refresh found a repository,
// and without a repository both modes show the reading page.
GitChangesView::State GitChangesView::state(const std::optional<std::string>& errorMessage, bool hasRepository,
                                            GitChangesSession::Mode mode) {
    if (errorMessage) return State::error;
    if (!hasRepository) return State::reading;
    return mode == GitChangesSession::Mode::revisions ? State::revisions : State::workingCopy;
}

QWidget* GitChangesView::currentState() const {
    return m_states->currentWidget();
}

// Answers even while the revision area itself is hidden; currentState() tells which area is in
// view.
QWidget* GitChangesView::revisionState() const {
    return m_revisionStates->currentWidget();
}

QWidget* GitChangesView::workingCopyState() const {
    return m_workingStates->currentWidget();
}

}  // namespace brindleaf
