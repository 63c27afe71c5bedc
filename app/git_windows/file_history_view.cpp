/*
 * Shows a file's commits as a list of row widgets and sends the chosen ones back to the session
 * for comparison, from buttons, a context menu or activation. New revisions lead to `rebuild()`,
 * which recreates the rows, while `describe()` picks the visible page, the hint and the enabled
 * buttons from the session and the selection. The selection is kept as ids in `m_selection` and
 * turned into revisions through the session whenever it is needed, so it can outlive the rows.
 * During a rebuild `m_restoringSelection` keeps it from being overwritten.
 */
#include "app/git_windows/file_history_view.h"

#include <filesystem>

#include <QClipboard>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelection>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "app/base/display_text.h"
#include "app/base/session_observer.h"
#include "app/git_windows/file_history_session.h"
#include "app/git_windows/git_list_view.h"
#include "app/ui/capsule_label.h"
#include "app/ui/empty_state_view.h"
#include "app/ui/shortened_text_label.h"
#include "app/ui/view_text.h"
#include "core/base/locale_format.h"

namespace brindleaf {

namespace {

using ViewText::q;

// Scales the size in points, 10 to 8.5 for instance, so the base font must be one sized in points;
// Qt reports -1 for a font sized in pixels.
QFont captionFont(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.85);
    return font;
}

// QLabel guesses the format by default, so a commit subject such as `<b>x</b>` would show as bold
// text instead of as written.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Name of the dynamic property in which `showSelected` keeps a label's original colour role.
constexpr const char* kRestingRole = "historyRestingRole";

// Reads the palette at the time of the call. A colour taken from here doesn't follow a later
// palette change, unlike a foreground role.
QColor secondary(const QWidget& widget) {
    return widget.palette().color(QPalette::PlaceholderText);
}

// The badge: its text colour, and the capsule in that colour at a low opacity.
void colorBadge(CapsuleLabel* badge, QColor text) {
    QColor fill = text;
    fill.setAlphaF(0.15);
    badge->setColors(text, fill);
}

// A row's texts in the highlighted text colour while it is selected, in their own otherwise.
void showSelected(QWidget* row, bool selected) {
    for (QLabel* label : row->findChildren<QLabel*>()) {
        // Must come before the role handling below: a badge is a QLabel too, but it is painted in
        // explicit colours.
        if (auto* badge = qobject_cast<CapsuleLabel*>(label)) {
            // The secondary grey is unreadable on the selection's colour.
            colorBadge(badge, selected ? row->palette().color(QPalette::HighlightedText) : secondary(*row));
            continue;
        }
        // The first visit stores the role before changing it; otherwise the highlighted role would
        // be taken for the label's own. The hash label, for example, stores PlaceholderText, turns
        // to HighlightedText when selected and gets PlaceholderText back afterwards. New rows have
        // no such property and start afresh.
        QVariant resting = label->property(kRestingRole);
        if (!resting.isValid()) {
            resting = static_cast<int>(label->foregroundRole());
            label->setProperty(kRestingRole, resting);
        }
        label->setForegroundRole(selected ? QPalette::HighlightedText
                                          : static_cast<QPalette::ColorRole>(resting.toInt()));
    }
}

// One commit: its short hash, the subject over the author, date and old name, and a badge for
// anything but a change of the file's content.
QWidget* revisionRow(const GitFileRevision& revision, const DateFormatter& dates, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName("historyRow");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(10);

    auto* hash = plainLabel(q(DisplayText::visible(revision.commit.shortHash)), row);
    hash->setObjectName("historyShortHash");
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font brings its own size, so it is set to that of the captions beside it.
    mono.setPointSizeF(captionFont(row->font()).pointSizeF());
    hash->setFont(mono);
    hash->setForegroundRole(QPalette::PlaceholderText);
    // Each row has a layout of its own, so a fixed width is what lines the subjects up from row to
    // row.
    hash->setFixedWidth(64);
    hash->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(hash, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    const std::string& subject = revision.commit.subject;
    auto* title = plainLabel(subject.empty() ? QStringLiteral("(no message)") : q(DisplayText::visible(subject)), row);
    title->setObjectName("historySubject");
    texts->addWidget(title);
    // Joined twice below: with wide gaps for the label and with commas for the accessible name.
    // The date is left out when the commit has none.
    QStringList details{q(DisplayText::visible(revision.commit.author))};
    if (revision.commit.date) details << q(dates.format(*revision.commit.date));
    if (revision.change == GitFileRevision::Change::renamed) {
        // Shows the file name without its folder: a previous path of `docs/old.txt` gives "renamed
        // from old.txt".
        details << QStringLiteral("renamed from ") +
                       q(DisplayText::visible(std::filesystem::path(revision.previousPath).filename().string()));
    }
    auto* detail = plainLabel(details.join(QStringLiteral("   ")), row);
    detail->setObjectName("historyDetails");
    detail->setFont(captionFont(row->font()));
    detail->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(detail);
    // The stretch gives the texts the spare width and pushes a badge to the right edge.
    layout->addLayout(texts, 1);

    if (revision.change != GitFileRevision::Change::modified) {
        auto* badge = new CapsuleLabel(row);
        badge->setObjectName("historyBadge");
        badge->setTextFormat(Qt::PlainText);
        badge->setText(q(GitFileRevision::title(revision.change)));
        QFont font = captionFont(row->font());
        font.setWeight(QFont::Medium);
        badge->setFont(font);
        // Rows start in their unselected colours; `rebuild()` selects after the rows are in place,
        // which recolours those concerned.
        colorBadge(badge, secondary(*row));
        layout->addWidget(badge, 0, Qt::AlignVCenter);
    }
    // Uses the title as shown, so a commit without a subject is read out as "(no message)".
    // `rebuild()` copies this name to the list item.
    row->setAccessibleName(title->text() + QStringLiteral(", ") + details.join(QStringLiteral(", ")));
    return row;
}

QPushButton* statusButton(const char* objectName, const QString& title, const QString& help, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    ViewText::name(button, objectName, title);
    button->setToolTip(help);
    return button;
}

}  // namespace

// Keeps a reference to the session, which therefore has to outlive the view.
FileHistoryView::FileHistoryView(FileHistorySession& session, QWidget* parent) : QWidget(parent), m_session(session) {
    setObjectName("historyView");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_states = new QStackedWidget(this);
    m_errorState = new EmptyStateView("historyErrorState", "exclamationmark.triangle", "Can't Read the History", this);
    m_loadingState = new QWidget(this);
    m_loadingState->setObjectName("historyLoadingState");
    {
        auto* loading = new QVBoxLayout(m_loadingState);
        loading->addStretch(1);
        auto* bar = new QProgressBar(m_loadingState);
        // An empty range makes Qt show a busy indicator instead of a percentage.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedWidth(160);
        loading->addWidget(bar, 0, Qt::AlignHCenter);
        auto* label = plainLabel(QStringLiteral("Reading history…"), m_loadingState);
        label->setAlignment(Qt::AlignCenter);
        label->setForegroundRole(QPalette::PlaceholderText);
        loading->addWidget(label);
        loading->addStretch(1);
    }
    m_noCommits = new EmptyStateView("historyNoCommitsState", "clock", "No Commits", this);
    m_noCommits->setDescription("This file hasn't been committed yet.");
    m_model = new QStandardItemModel(this);
    m_list = new GitListView("historyList", this);
    // Has to come before the connections to `selectionModel()` below, because setting a model
    // gives the view a new selection model.
    m_list->setModel(m_model);
    // Lets the size hint that `rebuild()` sets on each item count for its own row.
    m_list->setUniformRowHeights(false);
    // The casts give the list a single element type. `addWidget` hands each page over to the
    // stack, whose current page `describe()` chooses.
    for (QWidget* state : {static_cast<QWidget*>(m_errorState), m_loadingState, static_cast<QWidget*>(m_list),
                           static_cast<QWidget*>(m_noCommits)}) {
        m_states->addWidget(state);
    }
    layout->addWidget(m_states, 1);
    layout->addWidget(ViewText::divider(this));

    auto* bar = new QWidget(this);
    bar->setObjectName("historyStatusBar");
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::Window);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(12, 8, 12, 8);
    barLayout->setSpacing(10);
    // Takes the spare width of the bar and shortens its text at the right when the window is
    // narrow; the buttons keep their size.
    m_hint = new ShortenedTextLabel(Qt::ElideRight, bar);
    m_hint->setObjectName("historyHint");
    m_hint->setForegroundRole(QPalette::PlaceholderText);
    barLayout->addWidget(m_hint, 1);
    m_previous = statusButton("historyCompareWithPrevious", "Compare with Previous",
                              "Show what this commit changed in the file", bar);
    m_working = statusButton("historyCompareWithWorkingCopy", "Compare with Working Copy",
                             "Compare this version with the file as it is now", bar);
    m_selected = statusButton("historyCompareSelected", "Compare Selected",
                              "Compare two versions: select two commits with Ctrl+click", bar);
    for (QPushButton* button : {m_previous, m_working, m_selected}) {
        // Small controls, as a status bar holds.
        QFont font = button->font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        button->setFont(font);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        barLayout->addWidget(button);
    }
    layout->addWidget(bar);

    // The three handlers resolve the selection again at the click and repeat the condition under
    // which `describe()` enabled the button, as the session may have changed in between.
    connect(m_previous, &QPushButton::clicked, this, [this] {
        std::vector<GitFileRevision> chosen = selected();
        if (chosen.size() == 1) m_session.compareWithPrevious(chosen[0]);
    });
    connect(m_working, &QPushButton::clicked, this, [this] {
        std::vector<GitFileRevision> chosen = selected();
        if (chosen.size() == 1 && m_session.workingFileExists()) m_session.compareWithWorkingCopy(chosen[0]);
    });
    connect(m_selected, &QPushButton::clicked, this, [this] {
        std::vector<GitFileRevision> chosen = selected();
        if (chosen.size() == 2) m_session.compare(chosen);
    });

    m_list->onContextMenu = [this](const Ids& ids, const QPoint& at) {
        if (std::unique_ptr<QMenu> menu = contextMenu(ids)) {
            // `popup` returns at once, so a menu still held by the unique_ptr would be deleted
            // while it is opening. After the release it belongs to its parent, this view, and
            // deletes itself when closed.
            QMenu* shown = menu.release();
            shown->setAttribute(Qt::WA_DeleteOnClose);
            shown->popup(at);
        }
    };
    m_list->onActivate = [this](const Ids& ids) { activate(ids); };
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // The selection set by `rebuild()` comes from `m_selection` and must not be written back
        // to it.
        if (m_restoringSelection) return;
        m_selection = m_list->selectedIds();
        describe();
    });
    // Separate from the handler above because it must also run during a rebuild: it is what
    // colours the new rows whose selection is restored.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                // The null check passes over an index that has no row widget.
                for (const QModelIndex& index : deselected.indexes()) {
                    if (QWidget* row = m_list->indexWidget(index)) showSelected(row, false);
                }
                for (const QModelIndex& index : selected.indexes()) {
                    if (QWidget* row = m_list->indexWidget(index)) showSelected(row, true);
                }
            });

    connect(&m_session, &FileHistorySession::revisionsChanged, this, &FileHistoryView::rebuild);
    new SessionObserver(&m_session, this, [this] { describe(); });
    // The session may hold revisions already, for which no signal will come, so both steps run
    // once by hand.
    rebuild();
    describe();
}

FileHistoryView::~FileHistoryView() = default;

void FileHistoryView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The badges' colours come from the palette of the look.
    if (event->type() == QEvent::PaletteChange) rebuild();
}

// Ids that are not in the current list drop out, and the rest come in list order. Callers count
// this result rather than `m_selection`, which may still hold the ids of an earlier list.
std::vector<GitFileRevision> FileHistoryView::selected() const {
    return m_session.revisions(m_selection);
}

void FileHistoryView::rebuild() {
    // Without the flag, a selection change while the rows are being replaced would overwrite
    // `m_selection`, and the ids to restore at the end would be lost.
    m_restoringSelection = true;
    m_model->clear();
    // `clear()` drops the columns along with the rows.
    m_model->setColumnCount(1);
    // One formatter serves all rows. The `j` in the skeleton stands for the hour in the form the
    // locale prefers.
    DateFormatter dates = DateFormatter::withSkeleton("yMMMdjmm");
    for (const GitFileRevision& revision : m_session.revisions()) {
        auto* item = new QStandardItem();
        // The id by which the list reports and restores its selection.
        item->setData(q(revision.id()), GitListView::kIdRole);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // The item needs its place in the model first, since `item->index()` is not valid before
        // that.
        m_model->appendRow(item);
        QWidget* row = revisionRow(revision, dates, m_list->viewport());
        // The item has no text of its own to measure, so its height must come from the widget laid
        // over it.
        item->setSizeHint(row->sizeHint());
        item->setAccessibleText(row->accessibleName());
        // The list takes ownership of the row and deletes it when the model is reset.
        m_list->setIndexWidget(item->index(), row);
    }
    // Comes after the loop, when the items can be found by id and their widgets are there to be
    // coloured.
    m_list->selectIds(m_selection);
    m_restoringSelection = false;
}

// Gives null for a row outside the list, since the model then returns an invalid index.
QWidget* FileHistoryView::rowWidget(int row) const {
    return m_list->indexWidget(m_model->index(row, 0));
}

// Returns null when none of the ids is in the list, and the caller then shows no menu. Exactly two
// commits get the single action of comparing them; with any other number the actions apply to the
// first in list order.
std::unique_ptr<QMenu> FileHistoryView::contextMenu(const Ids& ids) {
    std::vector<GitFileRevision> chosen = m_session.revisions(ids);
    if (chosen.empty()) return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName("historyRowMenu");
    if (chosen.size() == 2) {
        QAction* both = menu->addAction("Compare These Two Versions");
        // The revisions are captured by value, because the menu stays open after this function
        // returns and the list may be reloaded meanwhile.
        connect(both, &QAction::triggered, this, [this, chosen] { m_session.compare(chosen); });
        return menu;
    }
    const GitFileRevision first = chosen.front();
    QAction* previous = menu->addAction("Compare with Previous Version");
    connect(previous, &QAction::triggered, this, [this, first] { m_session.compareWithPrevious(first); });
    QAction* working = menu->addAction("Compare with Working Copy");
    // Decided when the menu is built; it is not updated while the menu is open.
    working->setEnabled(m_session.workingFileExists());
    connect(working, &QAction::triggered, this, [this, first] { m_session.compareWithWorkingCopy(first); });
    menu->addSeparator();
    QAction* copy = menu->addAction("Copy Commit Hash");
    connect(copy, &QAction::triggered, this,
            [hash = first.commit.hash] { QGuiApplication::clipboard()->setText(q(hash)); });
    return menu;
}

// Follows the same choice as the context menu: two commits are compared with each other, otherwise
// the first in list order is compared with its previous version.
void FileHistoryView::activate(const Ids& ids) {
    std::vector<GitFileRevision> chosen = m_session.revisions(ids);
    if (chosen.empty()) return;
    if (chosen.size() == 2) {
        m_session.compare(chosen);
    } else {
        m_session.compareWithPrevious(chosen.front());
    }
}

void FileHistoryView::describe() {
    const auto& revisions = m_session.revisions();
    // Set on every pass, so the text of an earlier error is cleared once the session has none.
    m_errorState->setDescription(q(m_session.errorMessage().value_or("")));
    switch (state(m_session.errorMessage(), m_session.isLoading(), !revisions.empty())) {
        case State::error: m_states->setCurrentWidget(m_errorState); break;
        case State::loading: m_states->setCurrentWidget(m_loadingState); break;
        case State::list: m_states->setCurrentWidget(m_list); break;
        case State::noCommits: m_states->setCurrentWidget(m_noCommits); break;
    }

    std::vector<GitFileRevision> chosen = selected();
    QString hint;
    // With no revisions another page covers the list, so the hint stays blank. Otherwise it
    // follows the number of selected commits: with three listed and none selected it begins "3
    // commits", with a single one listed "1 commit".
    if (revisions.empty()) {
        hint.clear();
    } else if (chosen.empty()) {
        hint = QString::number(revisions.size()) +
               (revisions.size() == 1 ? QStringLiteral(" commit") : QStringLiteral(" commits")) +
               QStringLiteral(" · double-click one to see what it changed");
    } else if (chosen.size() == 1) {
        // The path is the one the file had in that commit, so a commit before a rename shows the
        // old name.
        hint = q(DisplayText::visible(chosen[0].commit.shortHash)) + QStringLiteral(" · ") +
               q(DisplayText::visible(chosen[0].path));
    } else if (chosen.size() == 2) {
        hint = QStringLiteral("Two versions selected");
    } else {
        hint = QStringLiteral("Select one or two commits");
    }
    m_hint->setText(hint);
    m_previous->setEnabled(chosen.size() == 1);
    // The one button that also needs the file on disk; the other two compare committed versions.
    m_working->setEnabled(chosen.size() == 1 && m_session.workingFileExists());
    m_selected->setEnabled(chosen.size() == 2);
}

// The order of the tests is the rule. An error wins even over existing rows. Loading has its page
// just while there is nothing to show: reloading a list of two commits keeps the list visible
// instead of flashing the progress bar. An empty list counts as "no commits" once loading has
// ended.
FileHistoryView::State FileHistoryView::state(const std::optional<std::string>& errorMessage, bool isLoading,
                                              bool hasRevisions) {
    if (errorMessage) return State::error;
    if (isLoading && !hasRevisions) return State::loading;
    return hasRevisions ? State::list : State::noCommits;
}

QWidget* FileHistoryView::currentState() const {
    return m_states->currentWidget();
}

}  // namespace brindleaf
