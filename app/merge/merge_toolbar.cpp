#include "app/merge/merge_toolbar.h"

#include <QMenu>
#include <QToolButton>

#include "app/base/session_observer.h"
#include "app/merge/merge_commands.h"
#include "app/merge/merge_session.h"
#include "app/ui/symbol_icons.h"
#include "app/ui/view_text.h"

namespace brindleaf {

MergeToolbar::MergeToolbar(MergeSession& session, QWidget* parent)
    : QToolBar(QStringLiteral("Merge"), parent), m_session(&session) {
    auto environment = std::make_shared<MenuEnvironment>(MenuEnvironment::standard());
    m_commands = ActionTable::menus(environment, {MergeCommands::make(environment)});
    setObjectName("mergeToolbar");
    setAccessibleName("Merge toolbar");
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    addCommand("mergePreviousConflict", "Previous Conflict", "chevron.up", QString(), "previousDifference");
    addCommand("mergeNextConflict", "Next Conflict", "chevron.down", QString(), "nextDifference");
    addSeparator();

    QAction* resolveAll =
        addItem("mergeResolveAll", "Resolve All", "checklist", "Resolve every remaining conflict the same way");
    m_resolveAll = new QMenu(this);
    m_resolveAll->setObjectName("mergeResolveAllMenu");
    for (auto [objectName, title, command] :
         {std::tuple{"mergeUseLeftForAll", "Use Left for All Conflicts", "useLeftForAll"},
          std::tuple{"mergeUseRightForAll", "Use Right for All Conflicts", "useRightForAll"}}) {
        QAction* item = m_resolveAll->addAction(title);
        item->setObjectName(objectName);
        const std::string_view id = command;
        connect(item, &QAction::triggered, this, [this, id] { run(id); });
        m_commandItems.push_back({item, ActionTable::find(m_commands, id)});
    }
    QAction* base = m_resolveAll->addAction("Use Base for All Conflicts");
    base->setObjectName("mergeUseBaseForAll");
    connect(base, &QAction::triggered, this, [this] {
        if (m_session) m_session->resolveAll(ConflictResolution::base);
    });
    resolveAll->setMenu(m_resolveAll);
    if (auto* button = qobject_cast<QToolButton*>(widgetForAction(resolveAll)))
        button->setPopupMode(QToolButton::InstantPopup);
    connect(addItem("mergeCompareSides", "Compare Left and Right", "rectangle.split.2x1",
                    "Open the left and right versions in a file comparison"),
            &QAction::triggered, this, [this] {
                if (m_session) m_session->compareLeftAndRight();
            });
    addCommand("mergeSave", "Save", "square.and.arrow.down", "Save the merge result", "save");

    new SessionObserver(&session, this, [this] { refresh(); });
    refresh();
}

QAction* MergeToolbar::addItem(const char* objectName, const QString& title, std::string_view symbol,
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

QString MergeToolbar::keysOf(std::string_view id) const {
    const MenuItem* item = ActionTable::find(m_commands, id);
    if (!item || item->shortcut.isEmpty()) return QString();
    return QStringLiteral(" (") + item->shortcut.toString(QKeySequence::NativeText) + QStringLiteral(")");
}

QAction* MergeToolbar::addCommand(const char* objectName, const QString& title, std::string_view symbol,
                                  const QString& help, std::string_view command) {
    QAction* item = addItem(objectName, title, symbol, help.isEmpty() ? QString() : help + keysOf(command));
    connect(item, &QAction::triggered, this, [this, command] { run(command); });
    m_commandItems.push_back({item, ActionTable::find(m_commands, command)});
    return item;
}

MenuContext MergeToolbar::context() const {
    return MenuContext{.window = window(), .sessionObject = m_session.data()};
}

void MergeToolbar::run(std::string_view command) {
    const MenuItem* item = ActionTable::find(m_commands, command);
    const MenuContext current = context();
    if (!m_session || !item || !item->run || !item->isEnabled(current)) return;
    item->run(current, false);
}

QAction* MergeToolbar::action(const char* objectName) const {
    return findChild<QAction*>(QString::fromLatin1(objectName));
}

void MergeToolbar::refresh() {
    if (!m_session) return;
    const MenuContext current = context();
    for (const auto& [item, command] : m_commandItems) item->setEnabled(command && command->isEnabled(current));
    const MergeSession& session = *m_session;
    action("mergeResolveAll")->setEnabled(session.conflictCount() != 0);
    // "Use Base" would empty a block without a base section.
    action("mergeUseBaseForAll")->setEnabled(session.canResolveAllWithBase());
    action("mergeCompareSides")->setEnabled(session.canCompareSides());
    // The toolbar's Save is never off.
    action("mergeSave")->setEnabled(true);
}

}  // namespace brindleaf
