#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include <QPointer>
#include <QToolBar>

#include "app/shell/action_table.h"

class QAction;

namespace brindleaf {

// A window's toolbar that runs the window's menu commands, so that each is written once: their
// `run`, their enabled state and their keys (named at the end of an item's help text). `session`
// is the object the window publishes for its commands.
class CommandToolbar : public QToolBar {
    Q_OBJECT

public:
    // A toolbar item or menu entry by its object name.
    QAction* action(const char* objectName) const;

protected:
    CommandToolbar(const QString& title, QObject* session, std::vector<Menu> commands, QWidget* parent);

    QAction* addItem(const char* objectName, const QString& title, std::string_view symbol, const QString& help);
    // An item that runs a menu command and is enabled with it; a help text ends with its keys, and
    // without one the title is the tooltip.
    QAction* addCommand(const char* objectName, const QString& title, std::string_view symbol, const QString& help,
                        std::string_view command);
    // Makes `item` (a menu entry, say) enabled with `command`, as `addCommand`'s items are.
    void followCommand(QAction* item, std::string_view command);
    QString keysOf(std::string_view command) const;
    MenuContext context() const;
    void run(std::string_view command, bool checked = false);
    // Enables every item that follows a command as its command is now.
    void refreshCommands();
    const std::vector<Menu>& commands() const noexcept { return m_commands; }

private:
    QPointer<QObject> m_session;
    std::vector<Menu> m_commands;  // the menu bar's table with this window's commands
    std::vector<std::pair<QAction*, const MenuItem*>> m_commandItems;
};

}  // namespace brindleaf
