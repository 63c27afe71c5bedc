#pragma once

#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>

#include "app/shell/action_table.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace brindleaf {

// A window's menu bar built from the action table. Titles, enabled and checked states follow the
// window's published session: they are brought up to date when a menu opens, when the focus moves
// and when a session reports a change (`FocusedSessions::invalidate`), so that shortcuts of
// disabled commands stay off. Main thread.
class MenuBar : public QObject {
    Q_OBJECT

public:
    // Builds the menu bar into `bar` for `window`; owned by `bar`.
    MenuBar(QMenuBar* bar, QWidget* window, std::shared_ptr<const MenuEnvironment> environment);

    // Gives every top-level window of the application the menu bar when it is first shown (main
    // windows through setMenuBar, other windows through their layout). Dialogs get none, only the
    // Quit key.
    static void installForAllWindows();
    // The menu bar of a window, building it if the window has none yet; nullptr for dialogs, which
    // get the Quit key instead, unless they built a menu bar of their own.
    static MenuBar* attach(QWidget* window);

    void refresh();
    QMenuBar* bar() const { return m_bar; }
    QWidget* window() const { return m_window; }
    // A window's title as its title bar shows it, for the window list.
    static QString shownTitle(const QWidget& window);
    // The action of a table item by id (tests and the window list).
    QAction* action(const std::string& id) const;

private:
    struct Entry {
        const MenuItem* item;
        QAction* action;
        QMenu* menu;  // the menu it is shown in
    };
    void addItems(QMenu* menu, const std::vector<MenuItem>& items);
    void fillRecent(QMenu* menu);
    void fillWindowList(QMenu* menu);
    MenuContext context() const;
    void run(const MenuItem& item, bool checked);

    QMenuBar* m_bar;
    QPointer<QWidget> m_window;
    std::shared_ptr<const MenuEnvironment> m_environment;
    std::vector<Menu> m_menus;
    std::vector<Entry> m_entries;
    std::vector<MenuItem> m_recent;  // the entries of the "Open Recent" submenu as last built
    QPointer<QMenu> m_windowListMenu;
    QPointer<QWidget> m_lastFocus;  // the window's last focused widget outside its menus
    QPointer<QMenu> m_openMenu;
    QMenu* m_hidingMenu = nullptr;  // the menu whose aboutToHide is being handled     // the menu being shown, whose
                                    // items' availability counts
    std::vector<QPointer<QAction>> m_windowListActions;
};

}  // namespace brindleaf
