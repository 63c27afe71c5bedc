#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>

#include "app/folder_window/folder_dates_dialog.h"
#include "app/shell/alerts.h"
#include "app/shell/file_panels.h"
#include "core/base/pane_side.h"

class QMenu;
class QPoint;
class QTreeView;
class QWidget;

namespace brindleaf {

class FolderComparisonSession;
struct FolderComparisonNode;

// The result table's context menu and double-click. Both are handed the rows concerned, by
// relative path (the chosen set), and hand them to the session, which does every file operation,
// asks every confirmation and reports every failure. The menu is built afresh from the session each
// time, and every entry looks its rows up again when chosen: the rows may have changed meanwhile.
class FolderRowActions : public QObject {
    Q_OBJECT

public:
    using Paths = std::set<std::string>;
    // Rename and New Folder ask for a name; the typed text, none when cancelled.
    using NameDialog = std::function<QCoro::Task<std::optional<std::string>>(Alerts::NamePrompt prompt)>;
    using DateDialog = std::function<QCoro::Task<std::optional<FolderDateChoice>>(FolderDateRequest request)>;
    // Copy and Move to Folder ask for one folder and whether the items keep the folders they're in.
    using DestinationDialog = std::function<QCoro::Task<OpenPanelChoice>(OpenPanelRequest request)>;

    // The dialogs start as the real ones, application-modal: the shared name prompt, the dates
    // dialog over the window of `view`, the shared open panel.
    FolderRowActions(FolderComparisonSession& session, QWidget* view);

    void setRenameDialog(NameDialog dialog) { m_renameDialog = std::move(dialog); }
    void setNewFolderDialog(NameDialog dialog) { m_newFolderDialog = std::move(dialog); }
    void setDateDialog(DateDialog dialog) { m_dateDialog = std::move(dialog); }
    void setDestinationDialog(DestinationDialog dialog) { m_destinationDialog = std::move(dialog); }

    // Gives the result table its context menu and double-click, and Return as the keyboard's
    // double-click on the current row.
    void attach(QTreeView& table);

    // The rows a right-click or double-click concerns: the whole selection when the clicked row is
    // in it, else that row alone; nothing off the rows.
    static Paths chosenSet(const Paths& selection, const std::optional<std::string>& clicked);
    // The same for a point of the table's viewport.
    static Paths chosenAt(const QTreeView& table, const QPoint& point);

    // The context menu for the chosen set, not yet shown; none when the set is empty or its first
    // member is not shown.
    std::unique_ptr<QMenu> makeMenu(const Paths& chosen, QWidget* parent = nullptr);
    // Opens every chosen row with a file on a side, each in a window of its own; other rows do
    // nothing, without a beep.
    void open(const Paths& chosen);

    // The dialogs behind the menu's entries, each followed by the session's operation; they end
    // once the dialog has been answered.
    QCoro::Task<> renameItem(std::string id, PaneSide side);
    QCoro::Task<> newFolder(std::string near, PaneSide side);
    QCoro::Task<> setDate(Paths chosen, PaneSide side);
    QCoro::Task<> transfer(Paths chosen, PaneSide side, bool moving);

    // The checkbox of the destination panel.
    static constexpr const char* kKeepFoldersTitle = "Keep the folders they're in (for example src/app/main.swift)";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addSideMenu(QMenu& menu, const Paths& chosen, const FolderComparisonNode& reference, PaneSide side);

    QPointer<FolderComparisonSession> m_session;
    QPointer<QWidget> m_view;
    NameDialog m_renameDialog;
    NameDialog m_newFolderDialog;
    DateDialog m_dateDialog;
    DestinationDialog m_destinationDialog;
};

}  // namespace brindleaf
