/*
 * Turns clicks and keys on the rows of a folder comparison into work for the session. A position
 * in the table becomes a set of relative paths, which is either opened at once or given to a
 * context menu. Menu entries call the session directly or start a coroutine that asks the user
 * something first and then calls it. Between those steps items are held by path, not by node
 * pointer, and looked up again, since the rows can change while a menu or dialog is open. The
 * session is checked again after each wait.
 */
#include "app/folder_window/folder_row_actions.h"

#include <algorithm>
#include <chrono>

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeView>

#include "app/base/display_text.h"
#include "app/folder_session/folder_comparison_session.h"
#include "app/folder_window/edited_name.h"
#include "app/folder_window/folder_result_model.h"
#include "app/shell/action_table.h"
#include "core/folders/folder_comparison_node.h"

namespace brindleaf {

namespace {

using Path = std::filesystem::path;

std::string sideWord(PaneSide side) {
    return side == PaneSide::left ? "left" : "right";
}

// One side is enough: a file that exists only on the left counts, a folder on both sides does not.
bool hasFile(const FolderComparisonNode& node) {
    return (node.left && node.left->isFile()) || (node.right && node.right->isFile());
}

// The shown nodes of the chosen set's members; members not shown count for nothing.
std::vector<const FolderComparisonNode*> chosenNodes(const FolderComparisonSession& session,
                                                     const FolderRowActions::Paths& chosen) {
    std::vector<const FolderComparisonNode*> nodes;
    for (const std::string& id : chosen) {
        if (const FolderComparisonNode* node = session.node(id)) nodes.push_back(node);
    }
    return nodes;
}

// A path ending in a slash has an empty filename. For "/a/b/" the parent path is "/a/b", which
// gives "b"; the root directory still gives an empty string.
std::string lastComponent(const Path& path) {
    Path name = path.filename();
    if (name.empty()) name = path.parent_path().filename();
    return name.string();
}

// The menu is the connection's context as well as the action's owner, so `run` and all it captured
// go away with the menu. A disabled action doesn't trigger, so `enabled` also decides whether
// `run` can be reached.
QAction* addEntry(QMenu& menu, const char* objectName, const QString& title, bool enabled, std::function<void()> run) {
    QAction* action = menu.addAction(title);
    action->setObjectName(QString::fromLatin1(objectName));
    action->setEnabled(enabled);
    QObject::connect(action, &QAction::triggered, &menu, [run = std::move(run)] { run(); });
    return action;
}

}  // namespace

// The view is the parent object, so this object is deleted along with it. Coroutines and menu
// entries can outlast both, which is why they hold guarded pointers.
FolderRowActions::FolderRowActions(FolderComparisonSession& session, QWidget* view)
    : QObject(view), m_session(&session), m_view(view) {
    m_renameDialog = [](Alerts::NamePrompt prompt) { return Alerts::shared().askForName(nullptr, std::move(prompt)); };
    m_newFolderDialog = m_renameDialog;
    // The window is looked up when the dialog is asked for, not now. If the view is gone by then,
    // the dialog gets no parent window.
    m_dateDialog = [view = QPointer<QWidget>(view)](FolderDateRequest request) {
        return FolderDatesDialog::ask(view ? view->window() : nullptr, std::move(request));
    };
    m_destinationDialog = [](OpenPanelRequest request) {
        return FilePanels::shared().chooseToOpenWithCheckbox(nullptr, std::move(request));
    };
}

void FolderRowActions::attach(QTreeView& table) {
    table.setContextMenuPolicy(Qt::CustomContextMenu);
    // Folders open with their disclosure control; a double-click opens files only.
    table.setExpandsOnDoubleClick(false);
    // The handlers hold a guarded pointer, which becomes null if the table is destroyed before
    // this object.
    QPointer<QTreeView> shownOn(&table);
    connect(&table, &QWidget::customContextMenuRequested, this, [this, shownOn](const QPoint& point) {
        if (!shownOn) return;
        std::unique_ptr<QMenu> menu = makeMenu(chosenAt(*shownOn, point), shownOn);
        if (!menu) return;
        // `popup` returns at once, so a menu still owned by the `unique_ptr` would be destroyed
        // before the user saw it. From here it deletes itself on hiding, and the table, as its
        // parent, deletes it if it goes first.
        QMenu* shown = menu.release();
        // Deleted once its chosen entry has run.
        connect(shown, &QMenu::aboutToHide, shown, &QObject::deleteLater);
        // For a scroll area such as this table the signal's point is in viewport coordinates.
        // `indexAt` in `chosenAt` expects the same, so only the position on screen needs
        // converting.
        shown->popup(shownOn->viewport()->mapToGlobal(point));
    });
    // The index is turned back into a point so that a double-click picks its rows by the same rule
    // as the context menu.
    connect(&table, &QAbstractItemView::doubleClicked, this, [this, shownOn](const QModelIndex& index) {
        if (shownOn) open(chosenAt(*shownOn, shownOn->visualRect(index).center()));
    });
    table.installEventFilter(this);
}

bool FolderRowActions::eventFilter(QObject* watched, QEvent* event) {
    auto* table = qobject_cast<QTreeView*>(watched);
    if (!table || event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter on the number pad carries `KeypadModifier`, so that one is masked out. Any other
    // modifier, as in Shift+Return, leaves the key to the table.
    const bool plainReturn =
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & ~Qt::KeypadModifier);
    if (!plainReturn || !table->currentIndex().isValid()) return false;
    // Without it a file pair could be opened from the keyboard only through the context menu.
    open(chosenAt(*table, table->visualRect(table->currentIndex()).center()));
    // Returning true consumes the key press; the earlier returns of false pass the event on to the
    // table.
    return true;
}

// A point below the last row has no index and gives an empty set, for which `makeMenu` returns no
// menu and `open` does nothing.
FolderRowActions::Paths FolderRowActions::chosenAt(const QTreeView& table, const QPoint& point) {
    const QModelIndex index = table.indexAt(point);
    if (!index.isValid()) return {};
    Paths selection;
    for (const QModelIndex& row : table.selectionModel()->selectedRows(0))
        selection.insert(FolderResultModel::path(row));
    return chosenSet(selection, FolderResultModel::path(index));
}

// A click inside the selection acts on all of it, a click outside only on the clicked row. With
// "a" and "b" selected, clicking "b" gives both, while clicking "c" gives just "c". The table's
// own selection is not changed here.
FolderRowActions::Paths FolderRowActions::chosenSet(const Paths& selection, const std::optional<std::string>& clicked) {
    if (!clicked) return {};
    if (selection.contains(*clicked)) return selection;
    return {*clicked};
}

std::unique_ptr<QMenu> FolderRowActions::makeMenu(const Paths& chosen, QWidget* parent) {
    if (!m_session || chosen.empty()) return nullptr;
    FolderComparisonSession& s = *m_session;
    // The first path of the set, not necessarily the clicked one, stands for the set in the
    // entries that act on one item. If it has no row there is no menu, even when other members are
    // shown.
    const FolderComparisonNode* reference = s.node(*chosen.begin());
    if (!reference) return nullptr;
    const std::vector<const FolderComparisonNode*> nodes = chosenNodes(s, chosen);
    // One suitable row among the shown ones is enough to enable an entry for the whole set. The
    // answers are taken when the menu is built and not refreshed while it is open.
    const auto any = [&](auto test) { return std::any_of(nodes.begin(), nodes.end(), test); };
    const bool someLeft = any([](const FolderComparisonNode* node) { return node->left.has_value(); });
    const bool someRight = any([](const FolderComparisonNode* node) { return node->right.has_value(); });
    const bool somePair = any([](const FolderComparisonNode* node) { return node->isFilePair(); });
    const bool canSync = s.sync().canPrepare();
    // Entries capture this path and a guarded session pointer instead of `reference`, which may
    // dangle if the rows are recomputed while the menu is open.
    const std::string referenceID = reference->relativePath;
    QPointer<FolderComparisonSession> session = m_session;

    auto menu = std::make_unique<QMenu>(parent);
    menu->setObjectName("folderRowMenu");
    addEntry(*menu, "folderRowOpen",
             reference->isFilePair() ? QStringLiteral("Compare Files") : QStringLiteral("Open File"),
             hasFile(*reference), [session, referenceID] {
                 const FolderComparisonNode* node = session ? session->node(referenceID) : nullptr;
                 if (node) session->openFiles(*node);
             });
    menu->addSeparator();
    // The outer lambda fixes the direction, the inner one runs when the entry is chosen. It passes
    // on the whole set, including members not shown at the moment. The task is detached because a
    // menu entry cannot await it.
    const auto sync = [session, chosen](TransferDirection direction) {
        return [session, chosen, direction] {
            if (session) ActionTable::detach(session->sync().prepare(SyncMode::copySelected(direction, chosen)));
        };
    };
    addEntry(*menu, "folderRowCopyToRight", QStringLiteral("Copy to Right…"), canSync && someLeft,
             sync(TransferDirection::leftToRight));
    addEntry(*menu, "folderRowCopyToLeft", QStringLiteral("Copy to Left…"), canSync && someRight,
             sync(TransferDirection::rightToLeft));
    const auto copyAcross = [session, chosen](TransferDirection direction, bool tags) {
        return [session, chosen, direction, tags] {
            if (!session) return;
            if (tags) {
                session->copyTags(chosen, direction);
            } else {
                session->copyModificationDates(chosen, direction);
            }
        };
    };
    // The side being written to must allow changes, and at least one shown row must be a file
    // pair, because the date or tags are taken from the opposite side.
    const bool rightChanges = s.canChangeItems(PaneSide::right) && somePair;
    const bool leftChanges = s.canChangeItems(PaneSide::left) && somePair;
    addEntry(*menu, "folderRowDateToRight", QStringLiteral("Copy Modified Date to Right"), rightChanges,
             copyAcross(TransferDirection::leftToRight, false));
    addEntry(*menu, "folderRowDateToLeft", QStringLiteral("Copy Modified Date to Left"), leftChanges,
             copyAcross(TransferDirection::rightToLeft, false));
    addEntry(*menu, "folderRowTagsToRight", QStringLiteral("Copy Tags to Right"), rightChanges,
             copyAcross(TransferDirection::leftToRight, true));
    addEntry(*menu, "folderRowTagsToLeft", QStringLiteral("Copy Tags to Left"), leftChanges,
             copyAcross(TransferDirection::rightToLeft, true));
    menu->addSeparator();
    addSideMenu(*menu, chosen, *reference, PaneSide::left);
    addSideMenu(*menu, chosen, *reference, PaneSide::right);
    menu->addSeparator();
    const auto reveal = [session, referenceID](PaneSide side) {
        return [session, referenceID, side] {
            const FolderComparisonNode* node = session ? session->node(referenceID) : nullptr;
            if (node) session->reveal(*node, side);
        };
    };
    addEntry(*menu, "folderRowShowLeft", QStringLiteral("Show Left in File Manager"), reference->left.has_value(),
             reveal(PaneSide::left));
    addEntry(*menu, "folderRowShowRight", QStringLiteral("Show Right in File Manager"), reference->right.has_value(),
             reveal(PaneSide::right));
    return menu;
}

void FolderRowActions::addSideMenu(QMenu& menu, const Paths& chosen, const FolderComparisonNode& reference,
                                   PaneSide side) {
    const FolderComparisonSession& s = *m_session;
    // True if at least one chosen path has a row and an item on this side. Paths without a row are
    // skipped.
    const bool present = std::any_of(chosen.begin(), chosen.end(), [&](const std::string& id) {
        const FolderComparisonNode* node = s.node(id);
        return node && s.fileURL(*node, side);
    });
    const bool changes = s.canChangeItems(side);
    const std::string referenceID = reference.relativePath;
    // These entries call coroutines on this object rather than on the session, so the object
    // itself is guarded. Moving to the trash needs no dialog from here and goes straight to the
    // session.
    QPointer<FolderRowActions> self(this);

    QMenu* sub = menu.addMenu(side == PaneSide::left ? QStringLiteral("Left Side") : QStringLiteral("Right Side"));
    sub->setObjectName(side == PaneSide::left ? "folderRowLeftSide" : "folderRowRightSide");
    // A new name fits one item only. With exactly one path chosen, `reference` is that item.
    addEntry(*sub, "folderRowRename", QStringLiteral("Rename…"),
             chosen.size() == 1 && s.fileURL(reference, side) && changes, [self, referenceID, side] {
                 if (self) ActionTable::detach(self->renameItem(referenceID, side));
             });
    // Nothing chosen has to exist on this side: the reference path only tells the session where
    // the folder belongs.
    addEntry(*sub, "folderRowNewFolder", QStringLiteral("New Folder…"), changes, [self, referenceID, side] {
        if (self) ActionTable::detach(self->newFolder(referenceID, side));
    });
    addEntry(*sub, "folderRowSetDate", QStringLiteral("Set Modification Date…"), present && changes,
             [self, chosen, side] {
                 if (self) ActionTable::detach(self->setDate(chosen, side));
             });
    sub->addSeparator();
    // Copying leaves this side as it is, so it asks `canTransfer`, whereas moving takes items away
    // and needs the side to be changeable.
    addEntry(*sub, "folderRowCopyToFolder", QStringLiteral("Copy to Folder…"), present && s.canTransfer(side, false),
             [self, chosen, side] {
                 if (self) ActionTable::detach(self->transfer(chosen, side, false));
             });
    addEntry(*sub, "folderRowMoveToFolder", QStringLiteral("Move to Folder…"), present && changes,
             [self, chosen, side] {
                 if (self) ActionTable::detach(self->transfer(chosen, side, true));
             });
    sub->addSeparator();
    QPointer<FolderComparisonSession> session = m_session;
    addEntry(*sub, "folderRowMoveToTrash", QStringLiteral("Move to Trash…"), present && changes,
             [session, chosen, side] {
                 if (session) ActionTable::detach(session->moveToTrash(chosen, side));
             });
}

void FolderRowActions::open(const Paths& chosen) {
    for (const std::string& id : chosen) {
        // Looked up each time: opening a window may run events that change the rows.
        const FolderComparisonNode* node = m_session ? m_session->node(id) : nullptr;
        // Folders and paths without a row are skipped. A missing session gives a null node, so
        // `m_session` is not dereferenced then.
        if (node && hasFile(*node)) m_session->openFiles(*node);
    }
}

// The dialogs copy what they need before waiting for the user: this object and its window may be
// gone by the time the answer comes.

QCoro::Task<> FolderRowActions::renameItem(std::string id, PaneSide side) {
    // This local copy lives in the coroutine's frame. After the wait only locals and parameters
    // are used, because reading `m_session` would go through an object that may be gone.
    QPointer<FolderComparisonSession> session = m_session;
    const FolderComparisonNode* node = session ? session->node(id) : nullptr;
    if (!node) co_return;
    Alerts::NamePrompt prompt{
        .message = "Rename “" + DisplayText::visible(std::string(node->ownName(side))) + "” on the " + sideWord(side) +
                   " side",
        .information = "Only the " + sideWord(side) + " side is renamed.",
        .name = EditedName::fieldText(node->ownName(side)),
        .acceptButton = "Rename",
    };
    // Copied before the wait, as the node may no longer exist once the user has answered.
    const std::string current(node->ownName(side));
    // The callable is copied too: the member is destroyed with this object, possibly while the
    // dialog is still open.
    NameDialog dialog = m_renameDialog;
    QCoro::Task<std::optional<std::string>> asked = dialog(std::move(prompt));
    const std::optional<std::string> typed = co_await std::move(asked);
    // No value means the user gave no name, and a null session means the comparison was closed
    // meanwhile. Either way nothing is renamed.
    if (!typed || !session) co_return;
    // The field was filled through `EditedName::fieldText`, so the answer goes back through
    // `EditedName` with the old name. The check below compares that result, not the raw text.
    const std::string name = EditedName::name(current, *typed);
    // Accepted as it was: nothing to rename, nothing to compare again.
    if (name == current) co_return;
    session->rename(id, side, name);
}

QCoro::Task<> FolderRowActions::newFolder(std::string near, PaneSide side) {
    QPointer<FolderComparisonSession> session = m_session;
    if (!session) co_return;
    // Asked before the dialog, so that no prompt appears when there is nowhere to create a folder.
    // The result is used only in the prompt's text; `createFolder` is given `near` again.
    const std::optional<Path> folder = session->folderForNewItem(near, side);
    if (!folder) co_return;
    Alerts::NamePrompt prompt{
        .message = "New folder on the " + sideWord(side) + " side",
        .information = "The folder is created in “" + DisplayText::visible(lastComponent(*folder)) + "”.",
        .name = "untitled folder",
        .acceptButton = "Create",
    };
    NameDialog dialog = m_newFolderDialog;
    QCoro::Task<std::optional<std::string>> asked = dialog(std::move(prompt));
    const std::optional<std::string> name = co_await std::move(asked);
    if (name && session) session->createFolder(*name, near, side);
}

QCoro::Task<> FolderRowActions::setDate(Paths chosen, PaneSide side) {
    QPointer<FolderComparisonSession> session = m_session;
    if (!session || chosen.empty()) co_return;
    // The dialog starts at the date of the first chosen item on this side, or at the present time
    // if that item has no row, is missing here or has no date. With three items chosen the text
    // begins "3 items." and the other two dates have no influence on the start.
    FolderDate start = std::chrono::system_clock::now();
    if (const FolderComparisonNode* first = session->node(*chosen.begin())) {
        const std::optional<FolderItem>& item = first->item(side);
        if (item && item->modificationDate) start = *item->modificationDate;
    }
    FolderDateRequest request{
        .message = "Set the modification date on the " + sideWord(side) + " side",
        .information = chosen.size() == 1 ? std::string("Only the date changes; the contents are left alone.")
                                          : std::to_string(chosen.size()) +
                                                " items. Only the dates change; the contents are left alone.",
        .start = start,
    };
    DateDialog dialog = m_dateDialog;
    QCoro::Task<std::optional<FolderDateChoice>> asked = dialog(std::move(request));
    const std::optional<FolderDateChoice> choice = co_await std::move(asked);
    if (!choice || !session) co_return;
    QCoro::Task<> work = session->setModificationDate(choice->date, chosen, side, choice->includingContents);
    co_await std::move(work);
}

// `moving` picks the wording of the panel and is passed on to the session; the steps are otherwise
// the same for copying and moving.
QCoro::Task<> FolderRowActions::transfer(Paths chosen, PaneSide side, bool moving) {
    QPointer<FolderComparisonSession> session = m_session;
    if (!session) co_return;
    OpenPanelRequest request{
        .chooseFolders = true,
        .message = std::string("Choose where to ") + (moving ? "move" : "copy") + " the " + sideWord(side) +
                   " items. Nothing there is replaced.",
        .prompt = moving ? "Move Here" : "Copy Here",
        .checkboxTitle = kKeepFoldersTitle,
        .checkboxOn = true,
    };
    DestinationDialog dialog = m_destinationDialog;
    QCoro::Task<OpenPanelChoice> asked = dialog(std::move(request));
    const OpenPanelChoice choice = co_await std::move(asked);
    // An empty list means no folder was chosen. This check must stay ahead of `front()`, which is
    // undefined on an empty container.
    if (choice.items.empty() || !session) co_return;
    auto work = session->transfer(chosen, side, choice.items.front(), choice.checkboxOn, moving);
    // Awaiting the work keeps this frame, and with it `chosen` and `choice`, alive until the
    // transfer has finished.
    co_await std::move(work);
}

}  // namespace brindleaf
