/*
 * Builds toolbar items that look up menu commands by id and run them. Each item that follows a
 * command is kept with a pointer to its table entry, and `refreshCommands` sets the enabled states
 * from those entries, so it has to be called when they may have changed. A click looks the command
 * up again and checks it before running.
 */
#include "app/ui/command_toolbar.h"

#include <QAction>
#include <QKeySequence>

#include "app/ui/symbol_icons.h"

namespace brindleaf {

CommandToolbar::CommandToolbar(const QString& title, QObject* session, std::vector<Menu> commands, QWidget* parent)
    : QToolBar(title, parent), m_session(session), m_commands(std::move(commands)) {}

QAction* CommandToolbar::addItem(const char* objectName, const QString& title, std::string_view symbol,
                                 const QString& help) {
    QAction* item = addAction(symbolIcon(symbol), title);
    item->setObjectName(QString::fromLatin1(objectName));
    item->setToolTip(help.isEmpty() ? title : help);
    if (QWidget* button = widgetForAction(item)) {
        button->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("Button"));
        button->setAccessibleName(title);
    }
    return item;
}

QString CommandToolbar::keysOf(std::string_view id) const {
    const MenuItem* item = ActionTable::find(m_commands, id);
    if (!item || item->shortcut.isEmpty()) return QString();
    return QStringLiteral(" (") + item->shortcut.toString(QKeySequence::NativeText) + QStringLiteral(")");
}

QAction* CommandToolbar::addCommand(const char* objectName, const QString& title, std::string_view symbol,
                                    const QString& help, std::string_view command) {
    // Empty help is passed on empty, without the keys, so that `addItem` falls back to the title.
    QAction* item = addItem(objectName, title, symbol, help.isEmpty() ? QString() : help + keysOf(command));
    // The lambda keeps a view of the id, not a copy, so its characters must outlive the item, as a
    // string literal does.
    connect(item, &QAction::triggered, this, [this, command](bool checked) { run(command, checked); });
    m_commandItems.push_back({item, ActionTable::find(m_commands, command)});
    return item;
}

void CommandToolbar::followCommand(QAction* item, std::string_view command) {
    m_commandItems.push_back({item, ActionTable::find(m_commands, command)});
}

MenuContext CommandToolbar::context() const {
    return MenuContext{.window = window(), .sessionObject = m_session.data()};
}

void CommandToolbar::run(std::string_view command, bool checked) {
    const MenuItem* item = ActionTable::find(m_commands, command);
    const MenuContext current = context();
    // Checked at the click, since the session may be gone or the command disabled since the last
    // refresh.
    if (!m_session || !item || !item->run || !item->isEnabled(current)) return;
    item->run(current, checked);
}

void CommandToolbar::refreshCommands() {
    const MenuContext current = context();
    // An id that was not found is stored as null, which leaves its item disabled.
    for (const auto& [item, command] : m_commandItems) item->setEnabled(command && command->isEnabled(current));
}

QAction* CommandToolbar::action(const char* objectName) const {
    return findChild<QAction*>(QString::fromLatin1(objectName));
}

}  // namespace brindleaf
