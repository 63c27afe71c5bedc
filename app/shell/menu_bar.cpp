/*
 * Builds menu bars for ordinary top-level windows from a table of menu items and keeps the rows in
 * step with the window's state. An application-wide event filter passes shown widgets to attach,
 * which creates a MenuBar where one is wanted and missing. The constructor creates the table's
 * actions, and refresh sets their titles, mnemonics, visibility, enabled and checked states, again
 * whenever focus changes, sessions are invalidated or a menu opens or closes. A chosen table row
 * goes through run, which tests its state once more before calling the item's function.
 */
#include "app/shell/menu_bar.h"

#include <algorithm>
#include <map>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QUndoStack>

#include "app/shell/alerts.h"
#include "app/shell/app_defaults.h"
#include "app/shell/app_delegate.h"
#include "app/shell/command_line_tool_installer.h"
#include "app/shell/file_panels.h"
#include "app/shell/menu_mnemonics.h"
#include "app/shell/report_exporter.h"
#include "app/shell/symbol_images.h"
#include "app/shell/text_finder.h"
#include "app/shell/updater.h"
#include "app/shell/window_helpers.h"
#include "app/shell/window_intents.h"
#include "app/shell/window_manager.h"

namespace brindleaf {

namespace {

using Path = std::filesystem::path;

// For example "R&D.txt" becomes "R&&D.txt". Visible table rows get their text from
// MenuMnemonics::text instead.
QString menuTitle(const std::string& title) {
    // "&" would make a mnemonic; file names in titles are shown as they are.
    return QString::fromStdString(title).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

// A window's title as its title bar shows it: a lone "[*]" is the modified mark ("*") or nothing,
// "[*][*]" a literal "[*]" (Qt's placeholder rules).
QString MenuBar::shownTitle(const QWidget& window) {
    const QString placeholder = QStringLiteral("[*]");
    QString title = window.windowTitle();
    qsizetype index = title.indexOf(placeholder);
    // Each pass takes one unbroken run of placeholders and leaves index just past it. For
    // "a[*][*][*]" count is 3 and index is 10; the last placeholder, at 7, becomes "*" or is
    // removed. The pair left over turns into one "[*]" at the end, so a modified window shows
    // "a[*]*".
    while (index != -1) {
        index += placeholder.size();
        int count = 1;
        while (title.indexOf(placeholder, index) == index) {
            ++count;
            index += placeholder.size();
        }
        if (count % 2 == 1) {
            // An odd run: its last placeholder is the mark. The search goes on where Qt's does.
            qsizetype last = title.lastIndexOf(placeholder, index - 1);
            if (window.isWindowModified())
                title.replace(last, placeholder.size(), QStringLiteral("*"));
            else
                title.remove(last, placeholder.size());
        }
        index = title.indexOf(placeholder, index);
    }
    // Has to follow the loop, since collapsing pairs earlier would change the run lengths counted
    // there.
    return title.replace(QStringLiteral("[*][*]"), placeholder);
}

namespace {

// Modal: the command ends when the panel has closed.
std::optional<Path> runOpenPanel(QWidget* window, const OpenPanelRequest& request) {
    // waitFor runs an event loop until the panel's task completes, so other events are handled
    // meanwhile. An empty list gives absent, and of several paths only the first is used.
    std::vector<Path> chosen = QCoro::waitFor(FilePanels::shared().chooseToOpen(window, request));
    return chosen.empty() ? std::nullopt : std::optional<Path>(chosen.front());
}

std::optional<Path> runPatchPanel(QWidget* window) {
    return runOpenPanel(window,
                        {.message = "Choose a patch (.diff or .patch file) to see what it changes and apply it.",
                         .prompt = "Open Patch",
                         .mimeTypes = {"text/x-patch", "text/x-diff", "text/plain"}});
}

std::optional<Path> runGitFolderPanel(QWidget* window, std::optional<Path> startIn) {
    return runOpenPanel(window, {.chooseFolders = true,
                                 .message = "Choose a folder inside a Git repository.",
                                 .prompt = "Show Changes",
                                 .folder = std::move(startIn)});
}

// Tries the window's undo stack, then a method of the focused widget named like the command, and
// beeps when neither applies. The first guard with a stack takes undo or redo even if the stack
// has nothing to do, so the focused widget is not tried after it.
void editCommand(std::string_view command, QWidget* window) {
    QWidget* focus = window ? window->focusWidget() : QApplication::focusWidget();
    QByteArray name(command.data(), static_cast<qsizetype>(command.size()));
    // A text field undoes its own typing. Anything else in a window with an undo stack (a pane's
    // editor among them) goes through the stack, as the keys do, so the window's steps stay in order.
    if (window && (command == "undo" || command == "redo") && !qobject_cast<QLineEdit*>(focus)) {
        for (WindowCloseGuard* guard : window->findChildren<WindowCloseGuard*>(Qt::FindDirectChildrenOnly)) {
            if (QUndoStack* stack = guard->undoStack()) {
                if (command == "undo")
                    stack->undo();
                else
                    stack->redo();
                return;
            }
        }
    }
    // The lookup needs a signature, such as "copy()", while invokeMethod takes the bare name
    // "copy". Only methods without parameters that Qt's meta-object system knows are found.
    if (focus && focus->metaObject()->indexOfMethod(name + "()") >= 0) {
        QMetaObject::invokeMethod(focus, name.constData());
        return;
    }
    QApplication::beep();
}

// Whether the edit command has something to act on in the window's focused widget. Widgets the
// menu knows nothing of are left to try.
bool canEditCommand(std::string_view command, QWidget* focus) {
    QWidget* window = focus ? focus->window() : nullptr;
    const bool undo = command == "undo", redo = command == "redo";
    auto* line = qobject_cast<QLineEdit*>(focus);
    // Keeps the order of editCommand: a line edit speaks for itself, then the first guard with a
    // stack decides, then the widget. If the two functions drift apart, a row is enabled for one
    // target while the command acts on another.
    if (undo || redo) {
        if (line) return undo ? line->isUndoAvailable() : line->isRedoAvailable();
        if (window) {
            for (WindowCloseGuard* guard : window->findChildren<WindowCloseGuard*>(Qt::FindDirectChildrenOnly)) {
                if (QUndoStack* stack = guard->undoStack()) return undo ? stack->canUndo() : stack->canRedo();
            }
        }
    }
    if (!focus) return false;
    QByteArray name(command.data(), static_cast<qsizetype>(command.size()));
    if (focus->metaObject()->indexOfMethod(name + "()") < 0) return false;
    const bool cut = command == "cut", copy = command == "copy", paste = command == "paste";
    if (line) {
        // Copy needs only a selection; cut also needs text that may be changed. In a read-only
        // field with selected text, copy is enabled and cut is not.
        if (cut || copy) return line->hasSelectedText() && (copy || !line->isReadOnly());
        if (paste) return !line->isReadOnly();
        return true;
    }
    QTextDocument* document = nullptr;
    bool readOnly = false, selection = false;
    if (auto* rich = qobject_cast<QTextEdit*>(focus)) {
        document = rich->document();
        readOnly = rich->isReadOnly();
        selection = rich->textCursor().hasSelection();
    }
    // A valid "hasSelectedText" property marks a widget that answers this way. Any of the other
    // properties it lacks reads as false.
    if (!document && focus->property("hasSelectedText").isValid()) {
        // A text view of the editor's own says what it has through its properties.
        readOnly = focus->property("readOnly").toBool();
        selection = focus->property("hasSelectedText").toBool();
        if (undo || redo) return focus->property(undo ? "undoAvailable" : "redoAvailable").toBool();
        if (cut || copy) return selection && (copy || !readOnly);
        if (paste) return !readOnly;
        return true;
    }
    if (!document) return true;
    if (undo || redo) return !readOnly && (undo ? document->isUndoAvailable() : document->isRedoAvailable());
    if (cut || copy) return selection && (copy || !readOnly);
    if (paste) return !readOnly;
    return true;
}

// Windows that get a menu bar: top-level, not dialogs, popups or tool windows.
bool wantsMenuBar(QWidget* widget) {
    if (!widget || !widget->isWindow() || qobject_cast<QDialog*>(widget)) return false;
    // Compares the whole window type. Popup and tool types contain the Qt::Window bit as well, so
    // testing that bit alone would let them in.
    return widget->windowType() == Qt::Window;
}

class MenuBarInstaller : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A window gets this event each time it is shown again, so attach must cope with repeated
        // calls. The isWidgetType test is what makes the cast valid.
        if (event->type() == QEvent::Show && watched->isWidgetType()) MenuBar::attach(static_cast<QWidget*>(watched));
        // False lets the event go on to its receiver. The filter sits on the application, so
        // returning true would swallow events for all its objects.
        return false;
    }
};

}  // namespace

// The shared objects are looked up inside the functions, when a command runs, so making an
// environment does not touch them.
MenuEnvironment MenuEnvironment::standard() {
    return MenuEnvironment{
        .openWindow = [](std::string_view scene,
                         SceneValue value) { WindowManager::shared().open(scene, std::move(value)); },
        .beep = [] { QApplication::beep(); },
        .choosePatch = runPatchPanel,
        .chooseGitFolder = runGitFolderPanel,
        .installCommandLineTool = [] { CommandLineToolInstaller::install(); },
        .checkForUpdates =
            [] {
                Updater::Notice notice = Updater::shared().checkForUpdates();
                Alerts::shared().showMessage(std::string(notice.message), std::string(notice.information), nullptr);
            },
        .showAbout =
            [] {
                std::string version = QCoreApplication::applicationVersion().toStdString();
                Alerts::shared().showMessage("Brindleaf", version.empty() ? "" : "Version " + version,
                                             QApplication::activeWindow());
            },
        .showSettings = [] { WindowManager::shared().open(Scenes::settings); },
        .print = [](std::string html, std::string title,
                    QWidget* window) { ReportExporter::print(std::move(html), std::move(title), window); },
        .sendToTextFinder = TextFinder::send,
        .selectedText = TextFinder::selectedText,
        .jumpToSelection = TextFinder::jumpToSelection,
        .recentItems = [] { return RecentItems::load(AppDefaults::shared()); },
        .clearRecentItems = [] { AppDefaults::shared().remove(RecentItems::kSettingKey); },
        .openRecent =
            [](const RecentItem& item) {
                WindowIntents::shared().openRecent(WindowManager::shared().openWindowAction(), item);
            },
        .edit = editCommand,
        .canEdit = canEditCommand,
        .closeWindow = [](QWidget* window) { window->close(); },
        .minimize = [](QWidget* window) { window->showMinimized(); },
        .zoom = [](QWidget* window) { window->isMaximized() ? window->showNormal() : window->showMaximized(); },
        .quit = [] { (void)AppDelegate::shared().requestQuit(); },
    };
}

MenuBar::MenuBar(QMenuBar* bar, QWidget* window, std::shared_ptr<const MenuEnvironment> environment)
    : QObject(bar), m_bar(bar), m_window(window), m_environment(std::move(environment)) {
    // These items must stay in place as long as the bar lives. m_entries holds pointers to them
    // and the triggered handlers hold references, so replacing or growing m_menus or a list of
    // children later would leave both dangling.
    m_menus = ActionTable::menus(m_environment);
    std::vector<QString> titles;
    for (const Menu& menu : m_menus) titles.push_back(QString::fromStdString(menu.title));
    const std::vector<int> mnemonics = MenuMnemonics::place(titles);
    for (std::size_t i = 0; i < m_menus.size(); ++i) {
        QMenu* qmenu = m_bar->addMenu(MenuMnemonics::text(titles[i], mnemonics[i]));
        qmenu->setObjectName(QString::fromStdString(m_menus[i].id));
        addItems(qmenu, m_menus[i].items);
    }
    // F10 opens the first menu, as on the desktops' own windows.
    if (m_window) {
        // The bar owns the action, but the shortcut works only through a widget the action has
        // been added to, hence the addAction on the window below.
        auto* openMenus = new QAction(m_bar);
        openMenus->setObjectName("openMenuBar");
        openMenus->setShortcut(QKeySequence(Qt::Key_F10));
        openMenus->setShortcutContext(Qt::WindowShortcut);
        connect(openMenus, &QAction::triggered, this, [this] {
            if (!m_bar->actions().isEmpty()) m_bar->setActiveAction(m_bar->actions().first());
        });
        m_window->addAction(openMenus);
    }
    connect(&FocusedSessions::shared(), &FocusedSessions::invalidated, this, &MenuBar::refresh);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // The menu bar takes the keys while its menus are driven from the keyboard; the Edit
        // items still speak of the widget that had them.
        if (now && m_window && now->window() == m_window && !qobject_cast<QMenuBar*>(now) && !qobject_cast<QMenu*>(now))
            m_lastFocus = now;
    });
    // Connected after the handler above, and Qt calls slots in the order of connection, so refresh
    // already sees the new m_lastFocus.
    connect(qApp, &QApplication::focusChanged, this, &MenuBar::refresh);
    // Table rows are created with blank titles, apart from the recent items submenu; this first
    // call fills them in.
    refresh();
}

// Creates the rows of one menu and calls itself for submenus. Rows with a title or state are
// entered in m_entries together with the menu that shows them. Separators, slots and the window
// list marker are not, so refresh passes them by.
void MenuBar::addItems(QMenu* menu, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        switch (item.kind) {
            case MenuItem::Kind::separator: menu->addSeparator(); break;
            case MenuItem::Kind::submenu: {
                QMenu* submenu = menu->addMenu(QString());
                submenu->setObjectName(QString::fromStdString(item.id));
                submenu->menuAction()->setObjectName(QString::fromStdString(item.id));
                // The entry names the parent menu, because that is where the submenu's own row is
                // shown, shares out mnemonics and is tested for being open.
                m_entries.push_back({&item, submenu->menuAction(), menu});
                addItems(submenu, item.children);
                // A submenu of switches only is a picker: one row on at a time, shown as such.
                bool picker = !item.children.empty() &&
                              std::all_of(item.children.begin(), item.children.end(),
                                          [](const MenuItem& child) { return child.kind == MenuItem::Kind::toggle; });
                if (picker) {
                    auto* group = new QActionGroup(submenu);
                    group->setExclusive(true);
                    // The rows exist only after the recursive call, so the grouping has to come
                    // after it.
                    for (QAction* row : submenu->actions()) group->addAction(row);
                }
                break;
            }
            case MenuItem::Kind::recentItems: {
                QMenu* submenu = menu->addMenu(menuTitle(item.title(context())));
                submenu->setObjectName(QString::fromStdString(item.id));
                submenu->menuAction()->setObjectName(QString::fromStdString(item.id));
                m_entries.push_back({&item, submenu->menuAction(), menu});
                connect(submenu, &QMenu::aboutToShow, this, [this, submenu] { fillRecent(submenu); });
                // Filled now too, so the rows exist before the first opening.
                fillRecent(submenu);
                break;
            }
            case MenuItem::Kind::slot: break;  // filled by the table
            case MenuItem::Kind::windowList:
                m_windowListMenu = menu;
                connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillWindowList(menu); });
                break;
            case MenuItem::Kind::action:
            case MenuItem::Kind::toggle: {
                QAction* action = menu->addAction(QString());
                action->setObjectName(QString::fromStdString(item.id));
                if (item.alternateShortcut.isEmpty())
                    action->setShortcut(item.shortcut);
                else
                    action->setShortcuts({item.shortcut, item.alternateShortcut});
                action->setShortcutContext(Qt::WindowShortcut);
                action->setCheckable(item.kind == MenuItem::Kind::toggle);
                connect(action, &QAction::triggered, this, [this, &item](bool checked) { run(item, checked); });
                m_entries.push_back({&item, action, menu});
                break;
            }
        }
    }
    // Submenus built by the recursion get these handlers too. aboutToShow comes before the menu is
    // visible, so m_openMenu has to name it for refresh to apply the stricter in-menu test in
    // time.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        m_openMenu = menu;
        refresh();
    });
    // Once the menu is gone its items take their keys' state again, so that a shortcut whose
    // target could not act a moment ago still reaches its command.
    connect(menu, &QMenu::aboutToHide, this, [this, menu] {
        // Another menu may already have taken over m_openMenu, so it is cleared only while it
        // still names this one.
        if (m_openMenu == menu) m_openMenu = nullptr;
        m_hidingMenu = menu;  // still visible while it hides
        refresh();
        m_hidingMenu = nullptr;
    });
}

void MenuBar::fillRecent(QMenu* menu) {
    // Clearing comes first because it deletes the old actions, whose handlers refer to elements of
    // m_recent, before those elements are replaced.
    menu->clear();
    std::vector<RecentItem> recent = m_environment->recentItems();
    m_recent = ActionTable::recentEntries(recent, m_environment);
    MenuContext current = context();
    for (std::size_t i = 0; i < m_recent.size(); ++i) {
        const MenuItem& item = m_recent[i];
        if (item.kind == MenuItem::Kind::separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(menuTitle(item.title(current)));
        action->setObjectName(QString::fromStdString(item.id));
        // The entries come first, one per recent item, each with its kind's symbol as the home window shows it.
        if (i < recent.size())
            action->setIcon(SymbolImages::icon(RecentItem::symbol(recent[i].kind), SymbolImages::Tone::secondary));
        // Set only when the menu is filled: these rows are not in m_entries, so refresh does not
        // update them.
        action->setEnabled(item.isEnabled(current));
        connect(action, &QAction::triggered, this, [this, &item](bool checked) { run(item, checked); });
    }
}

void MenuBar::fillWindowList(QMenu* menu) {
    // Deletes just the rows added last time; clear() would also take the menu's other items. A
    // QPointer whose action is already gone gives null, and deleting null does nothing.
    for (const QPointer<QAction>& action : m_windowListActions) delete action.data();
    m_windowListActions.clear();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Every window with the menu bar, also one given it by hand (the settings window).
        if (!window->isVisible() || !(wantsMenuBar(window) || window->findChild<MenuBar*>())) continue;
        // shownTitle settles the modified mark first, since a menu row does not know the "[*]"
        // placeholder and would show it as text.
        QAction* action = menu->addAction(menuTitle(shownTitle(*window).toStdString()));
        action->setCheckable(true);
        action->setChecked(window == m_window);
        // The window may be destroyed while its row still exists; the pointer then reads null and
        // the handler does nothing.
        QPointer<QWidget> target(window);
        connect(action, &QAction::triggered, this, [target] {
            if (!target) return;
            // Raising alone does not bring back a minimized window, so it is restored first.
            if (target->isMinimized()) target->showNormal();
            target->raise();
            target->activateWindow();
        });
        m_windowListActions.push_back(action);
    }
}

// Takes the window's session context and fills in the widget that commands act on. That is the
// window's focus widget, unless there is none or it is a menu or menu bar; then the widget
// remembered by the focusChanged handler stands in.
MenuContext MenuBar::context() const {
    MenuContext context = FocusedSessions::shared().context(m_window);
    QWidget* focus = m_window ? m_window->focusWidget() : nullptr;
    if (!focus || qobject_cast<QMenuBar*>(focus) || qobject_cast<QMenu*>(focus)) focus = m_lastFocus.data();
    context.focus = focus;
    return context;
}

// For a toggle, checked is the state after the click, so the item's function receives the value to
// switch to.
void MenuBar::run(const MenuItem& item, bool checked) {
    MenuContext current = context();
    // A shortcut can arrive before a pending refresh; a disabled command does nothing.
    if (!item.isVisible(current) || !item.isEnabled(current) || !item.run) return;
    item.run(current, checked);
    // The command may have changed what other rows show or allow, and each MenuBar is connected to
    // the invalidated signal.
    FocusedSessions::shared().invalidate();
}

// Works in two stages, because mnemonics depend on which rows are visible: first visibility,
// enabled and checked states for all rows, then the texts, menu by menu.
void MenuBar::refresh() {
    MenuContext current = context();
    // The shown items of each menu, in order, share out its mnemonics.
    std::map<QMenu*, std::vector<const Entry*>> shown;
    for (const Entry& entry : m_entries) {
        const MenuItem& item = *entry.item;
        entry.action->setVisible(item.isVisible(current));
        bool enabled = item.isEnabled(current);
        // availableInMenu can only narrow the state, and only while the menu is opening or open;
        // otherwise the shortcut keeps the wider one. m_openMenu covers the moment before the menu
        // is visible, and isVisible covers a parent menu whose submenu has taken over m_openMenu.
        if (enabled && item.availableInMenu &&
            (entry.menu == m_openMenu || (entry.menu->isVisible() && entry.menu != m_hidingMenu)))
            enabled = item.availableInMenu(current);
        entry.action->setEnabled(enabled);
        // setChecked does not emit triggered, so updating the mark here does not run the command.
        if (item.checked) entry.action->setChecked(item.checked(current));
        if (entry.action->isVisible()) shown[entry.menu].push_back(&entry);
    }
    // Hidden rows get a plain title and take no part in the placement below, so they use up no
    // letter that a visible row could have.
    for (const Entry& entry : m_entries) {
        if (!entry.action->isVisible() && entry.item->title)
            entry.action->setText(menuTitle(entry.item->title(current)));
    }
    for (const auto& [menu, entries] : shown) {
        std::vector<QString> titles;
        std::vector<bool> hasKeys;
        for (const Entry* entry : entries) {
            // A row without a title function counts as empty instead of being skipped, which keeps
            // titles, hasKeys and entries on the same indexes.
            titles.push_back(QString::fromStdString(entry->item->title ? entry->item->title(current) : std::string()));
            hasKeys.push_back(!entry->item->shortcut.isEmpty());
        }
        const std::vector<int> mnemonics = MenuMnemonics::place(titles, hasKeys);
        for (std::size_t i = 0; i < entries.size(); ++i)
            entries[i]->action->setText(MenuMnemonics::text(titles[i], mnemonics[i]));
    }
}

// Gives the first row with this table id, or null. Recent entries and window rows are not found
// here, as they do not enter m_entries.
QAction* MenuBar::action(const std::string& id) const {
    for (const Entry& entry : m_entries) {
        if (entry.item->id == id) return entry.action;
    }
    return nullptr;
}

// Returns the window's MenuBar, whether found or newly made, or null when it gets none. Repeated
// calls for one window must not add a second bar or Quit action, hence the searches before each
// creation.
MenuBar* MenuBar::attach(QWidget* window) {
    if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isWindow()) {
        // One with a menu bar of its own (the settings window) has Quit there; a second Ctrl+Q
        // would make the key ambiguous, and it would do nothing.
        if (auto* own = dialog->findChild<MenuBar*>()) return own;
        // A dialog has no menu bar, yet blocks its window's: the Quit key stays, as on a sheet.
        if (!dialog->findChild<QAction*>(QStringLiteral("quitShortcut"), Qt::FindDirectChildrenOnly)) {
            auto* quit = new QAction(dialog);
            quit->setObjectName(QStringLiteral("quitShortcut"));
            quit->setShortcut(ActionTable::shortcut("quit"));
            quit->setShortcutContext(Qt::WindowShortcut);
            connect(quit, &QAction::triggered, dialog, [] { MenuEnvironment::standard().quit(); });
            dialog->addAction(quit);
        }
        return nullptr;
    }
    if (!wantsMenuBar(window)) return nullptr;
    if (auto* existing = window->findChild<MenuBar*>()) return existing;
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        // menuBar() would create a QMenuBar and put it in place of the widget already there, so
        // such a window is left alone.
        if (main->menuWidget() && !qobject_cast<QMenuBar*>(main->menuWidget())) return nullptr;
        QMenuBar* bar = main->menuBar();
        return new MenuBar(bar, window, std::make_shared<MenuEnvironment>(MenuEnvironment::standard()));
    }
    QLayout* layout = window->layout();
    // Without a layout there is nothing to hold the bar above the contents, and a layout that
    // already has a menu widget keeps it.
    if (!layout || layout->menuBar()) return nullptr;
    auto* bar = new QMenuBar(window);
    layout->setMenuBar(bar);
    // The MenuBar is a child of the QMenuBar and is deleted with it, so callers need not keep the
    // pointer.
    return new MenuBar(bar, window, std::make_shared<MenuEnvironment>(MenuEnvironment::standard()));
}

void MenuBar::installForAllWindows() {
    // Made at the first call, which therefore needs the application object to exist. Installing
    // the same filter again only moves it in Qt's list, so further calls do not handle events
    // twice.
    static MenuBarInstaller* installer = new MenuBarInstaller(qApp);
    qApp->installEventFilter(installer);
}

}  // namespace brindleaf
