/*
 * Turns the session's merge plan into a tree of conflicts, automatic changes and unchanged files.
 * rebuild() makes the rows and ends with refreshPicks(), which copies the session's resolutions
 * and disclosure state into them and is enough by itself when the plan is the same. In the other
 * direction, a choice in a picker or a click on the unchanged group goes to the session.
 * m_rebuilding is set while the list itself opens or closes rows, so that the handlers don't
 * report this to the session as the user's wish.
 */
#include "app/folder_merge_window/folder_merge_plan_list.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include "app/base/display_text.h"
#include "app/shell/symbol_images.h"
#include "app/ui/shortened_text_label.h"
#include "app/ui/view_text.h"

namespace brindleaf {

namespace {

using Conflict = FolderMergeItem::Conflict;
using Kind = FolderMergeItem::Outcome::Kind;

constexpr int kPathRole = Qt::UserRole + 1;

QString shown(const std::string& text) {
    return ViewText::q(DisplayText::visible(text));
}

// A conflict's row: symbol, path above its explanation, and the picker at the right.
QWidget* conflictRow(FolderMergeSession& session, const FolderMergeItem& item, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName("folderMergeConflictRow");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 3, 8, 3);
    auto* symbol = new QLabel(row);
    symbol->setPixmap(SymbolImages::icon("exclamationmark.triangle.fill", ViewText::orange()).pixmap(16, 16));
    layout->addWidget(symbol);

    auto* lines = new QVBoxLayout();
    lines->setSpacing(1);
    auto* path = new ShortenedTextLabel(Qt::ElideMiddle, row);
    // Without this, a path with HTML tags in its name could be drawn as markup.
    path->setTextFormat(Qt::PlainText);
    path->setText(shown(item.relativePath));
    path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lines->addWidget(path);
    auto* explanation = new QLabel(FolderMergePlanList::explanation(item.outcome.conflict), row);
    explanation->setObjectName("folderMergeConflictExplanation");
    explanation->setTextFormat(Qt::PlainText);
    explanation->setForegroundRole(QPalette::PlaceholderText);
    QFont caption = explanation->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    explanation->setFont(caption);
    explanation->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lines->addWidget(explanation);
    layout->addLayout(lines, 1);

    auto* picker = new QComboBox(row);
    // rebuild() finds the picker by this object name; with another name here m_pickers would hold
    // nulls and refreshPicks() would skip the conflict.
    ViewText::name(picker, "folderMergeResolution", "Resolution for " + shown(item.relativePath));
    picker->setFixedWidth(150);
    // The choices depend on the conflict, so an index means nothing by itself; the enum value in
    // the item data ties it to a resolution, here and in refreshPicks().
    for (FolderMergeResolution choice : FolderMergeResolutions::choices(item.outcome.conflict))
        picker->addItem(ViewText::q(FolderMergeResolutions::title(choice)), static_cast<int>(choice));
    picker->setProperty("relativePath", QString::fromStdString(item.relativePath));
    // Copied because item belongs to a local vector of rebuild() and is gone by the time the user
    // picks.
    const std::string relativePath = item.relativePath;
    // Qt sends activated for a user's choice but not for setCurrentIndex(), so refreshPicks()
    // doesn't write back to the session. The session is held by reference and must outlive the
    // row.
    QObject::connect(picker, &QComboBox::activated, row, [&session, picker, relativePath](int index) {
        session.setResolution(relativePath, static_cast<FolderMergeResolution>(picker->itemData(index).toInt()));
    });
    layout->addWidget(picker);
    return row;
}

}  // namespace

FolderMergePlanList::FolderMergePlanList(FolderMergeSession& session, QWidget* parent)
    : QTreeWidget(parent), m_session(session) {
    setObjectName("folderMergePlanList");
    setAccessibleName("Merge plan");
    setColumnCount(2);
    setHeaderHidden(true);
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setTextElideMode(Qt::ElideMiddle);
    setIndentation(14);
    // Sections stay open; only the unchanged files' group discloses, with a chevron of its own.
    setRootIsDecorated(false);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Without Qt's own arrow, a click on the group's row opens and closes it; the two handlers
    // below then update the chevron and the session.
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (item == m_unchanged) m_unchanged->setExpanded(!m_unchanged->isExpanded());
    });
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (item != m_unchanged) return;
        showDisclosure();
        if (!m_rebuilding) m_session.setShowsUnchanged(true);
    });
    // A section can still be closed by a key or a double click, so that is undone at once.
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (item == m_unchanged) {
            showDisclosure();
            if (!m_rebuilding) m_session.setShowsUnchanged(false);
        } else if (!m_rebuilding) {
            item->setExpanded(true);  // the sections stay open
        }
    });
}

QString FolderMergePlanList::explanation(Conflict conflict) {
    switch (conflict) {
        case Conflict::text: return "Text changed on both sides. Merging keeps both changes and marks any overlap.";
        case Conflict::binary:
            return "Binary file changed on both sides. Keep both saves the right one as “… (right)”.";
        case Conflict::deletedOnLeft: return "Deleted on the left, changed on the right.";
        case Conflict::deletedOnRight: return "Changed on the left, deleted on the right.";
        case Conflict::kindMismatch:
            return "A file on one side and a folder on the other. Keep both saves the file beside the folder.";
    }
    return {};
}

// A reason of "Changed" with takeRight gives "Changed on the right". The rows of conflicts and
// unchanged files don't use this text.
QString FolderMergePlanList::describe(const FolderMergeItem::Outcome& outcome) {
    switch (outcome.kind) {
        case Kind::takeLeft: return ViewText::q(outcome.reason) + " on the left";
        case Kind::takeRight: return ViewText::q(outcome.reason) + " on the right";
        case Kind::sameChange: return "Same change on both sides";
        case Kind::conflict:
        case Kind::unchanged: return {};
    }
    return {};
}

QTreeWidgetItem* FolderMergePlanList::section(const QString& title) {
    auto* item = new QTreeWidgetItem(this, {title});
    item->setFlags(Qt::ItemIsEnabled);
    item->setFirstColumnSpanned(true);
    QFont bold = font();
    bold.setBold(true);
    item->setFont(0, bold);
    return item;
}

void FolderMergePlanList::rebuild() {
    // The setExpanded() calls below run the constructor's handlers at once, and those must not
    // take them for the user's doing. The early return has to reset the flag too, or later clicks
    // would no longer reach the session.
    m_rebuilding = true;
    // clear() deletes the rows, so the pointers to the group and the pickers are dropped with
    // them.
    clear();
    m_unchanged = nullptr;
    m_pickers.clear();
    const std::optional<FolderMergePlan>& plan = m_session.plan();
    if (!plan) {
        m_rebuilding = false;
        return;
    }
    const QColor secondary = ViewText::secondaryColor(*this);
    std::vector<FolderMergeItem> conflicts = plan->conflicts();
    // Without conflicts there is no such section, while the automatic one stays and says "None"
    // when it is empty.
    if (!conflicts.empty()) {
        QTreeWidgetItem* conflictSection = section("Conflicts — both sides changed these");
        // Rows are filled before they join the tree and join it in one go: a change to a row the
        // view already shows costs a search through all shown rows.
        QList<QTreeWidgetItem*> rows;
        // widgets[i] belongs to rows[i]. The widget is built before its row joins the tree because
        // the row has no text and takes its height from the widget.
        std::vector<QWidget*> widgets;
        for (const FolderMergeItem& item : conflicts) {
            auto* row = new QTreeWidgetItem();
            row->setFlags(Qt::ItemIsEnabled);
            row->setData(0, kPathRole, QString::fromStdString(item.relativePath));
            QWidget* widget = conflictRow(m_session, item, this);
            row->setSizeHint(0, widget->sizeHint());
            rows.append(row);
            widgets.push_back(widget);
            m_pickers[item.relativePath] = widget->findChild<QComboBox*>("folderMergeResolution");
        }
        conflictSection->addChildren(rows);
        // Spanning and setItemWidget() have no effect on a row outside the tree, hence a second
        // pass after addChildren().
        for (qsizetype i = 0; i < rows.size(); ++i) {
            rows[i]->setFirstColumnSpanned(true);
            setItemWidget(rows[i], 0, widgets[static_cast<std::size_t>(i)]);
        }
        conflictSection->setExpanded(true);
    }

    QTreeWidgetItem* automatic = section("Automatic — only one side changed these");
    std::vector<FolderMergeItem> changes = plan->changes();
    if (changes.empty()) {
        auto* none = new QTreeWidgetItem(automatic, {"None"});
        none->setFlags(Qt::ItemIsEnabled);
        none->setForeground(0, secondary);
    }
    const QIcon check = SymbolImages::icon("checkmark.circle", ViewText::green());
    QList<QTreeWidgetItem*> changeRows;
    changeRows.reserve(static_cast<qsizetype>(changes.size()));
    for (const FolderMergeItem& item : changes) {
        auto* row = new QTreeWidgetItem(QStringList{shown(item.relativePath), describe(item.outcome)});
        row->setFlags(Qt::ItemIsEnabled);
        row->setIcon(0, check);
        row->setForeground(1, secondary);
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        row->setToolTip(0, ViewText::plainToolTip(shown(item.relativePath)));
        changeRows.append(row);
    }
    automatic->addChildren(changeRows);
    automatic->setExpanded(true);

    int unchangedCount = 0;
    // Made even when nothing is unchanged, and then reads "0 unchanged files"; its text waits for
    // the count from the loop.
    m_unchanged = new QTreeWidgetItem(this);
    m_unchanged->setFlags(Qt::ItemIsEnabled);
    m_unchanged->setFirstColumnSpanned(true);
    QList<QTreeWidgetItem*> unchangedRows;
    for (const FolderMergeItem& item : plan->items) {
        if (item.outcome.kind != Kind::unchanged) continue;
        ++unchangedCount;
        auto* row = new QTreeWidgetItem(QStringList{shown(item.relativePath)});
        row->setFlags(Qt::ItemIsEnabled);
        row->setForeground(0, secondary);
        unchangedRows.append(row);
    }
    m_unchanged->addChildren(unchangedRows);
    m_unchanged->setText(0, QString::number(unchangedCount) + " unchanged files");
    m_unchanged->setExpanded(m_session.showsUnchanged());
    // Called outright because a new item starts closed: setting it closed again sends no signal,
    // and the chevron would be missing.
    showDisclosure();
    m_rebuilding = false;
    refreshPicks();
}

void FolderMergePlanList::refreshPicks() {
    const std::optional<FolderMergePlan>& plan = m_session.plan();
    if (!plan) return;
    for (const FolderMergeItem& item : plan->conflicts()) {
        QComboBox* combo = picker(item.relativePath);
        // The session's plan can be newer than the rows, and its conflicts have no pickers until
        // rebuild() runs.
        if (!combo) continue;
        // A resolution that isn't among the choices gives index -1, which leaves the combo box
        // blank.
        combo->setCurrentIndex(combo->findData(static_cast<int>(m_session.resolution(item))));
    }
    // The session already holds this state, so the flag keeps the handlers from sending it back.
    if (m_unchanged && m_unchanged->isExpanded() != m_session.showsUnchanged()) {
        m_rebuilding = true;
        m_unchanged->setExpanded(m_session.showsUnchanged());
        m_rebuilding = false;
    }
}

void FolderMergePlanList::showDisclosure() {
    if (m_unchanged)
        m_unchanged->setIcon(0, SymbolImages::icon(m_unchanged->isExpanded() ? "chevron.down" : "chevron.right",
                                                   SymbolImages::Tone::secondary));
}

// Null for a path without a picker, and also once Qt has deleted the picker, since the QPointer
// then turns null.
QComboBox* FolderMergePlanList::picker(const std::string& relativePath) const {
    const auto found = m_pickers.find(relativePath);
    return found == m_pickers.end() ? nullptr : found->second.data();
}

}  // namespace brindleaf
