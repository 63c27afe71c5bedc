/*
 * Builds the merge window's toolbar and keeps its items in step with the session. Items tied to a
 * menu command run it by id, while using the base for all conflicts and comparing the sides call
 * the session directly. A SessionObserver calls refresh(), which takes over the command states and
 * then sets those the toolbar decides itself. The session is held weakly, so refresh() and the
 * direct calls do nothing once it has gone.
 */
#include "app/merge/merge_toolbar.h"

#include <QMenu>
#include <QToolButton>

#include "app/base/session_observer.h"
#include "app/merge/merge_commands.h"
#include "app/merge/merge_session.h"
#include "app/ui/view_text.h"

namespace brindleaf {

namespace {

std::vector<Menu> mergeCommands() {
    auto environment = std::make_shared<MenuEnvironment>(MenuEnvironment::standard());
    return ActionTable::menus(environment, {MergeCommands::make(environment)});
}

}  // namespace

MergeToolbar::MergeToolbar(MergeSession& session, QWidget* parent)
    : CommandToolbar(QStringLiteral("Merge"), &session, mergeCommands(), parent), m_session(&session) {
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
        // The view points at a string literal, which lives as long as the program, so the lambda
        // can keep it.
        const std::string_view id = command;
        connect(item, &QAction::triggered, this, [this, id] { run(id); });
        followCommand(item, id);
    }
    QAction* base = m_resolveAll->addAction("Use Base for All Conflicts");
    base->setObjectName("mergeUseBaseForAll");
    connect(base, &QAction::triggered, this, [this] {
        if (m_session) m_session->resolveAll(ConflictResolution::base);
    });
    resolveAll->setMenu(m_resolveAll);
    // InstantPopup opens the menu on a plain click; the button itself has no handler connected
    // here, only its menu's items have.
    if (auto* button = qobject_cast<QToolButton*>(widgetForAction(resolveAll)))
        button->setPopupMode(QToolButton::InstantPopup);
    connect(addItem("mergeCompareSides", "Compare Left and Right", "rectangle.split.2x1",
                    "Open the left and right versions in a file comparison"),
            &QAction::triggered, this, [this] {
                if (m_session) m_session->compareLeftAndRight();
            });
    addCommand("mergeSave", "Save", "square.and.arrow.down", "Save the merge result", "save");

    new SessionObserver(&session, this, [this] { refresh(); });
    // Sets the states once before the session has reported any change.
    refresh();
}

void MergeToolbar::refresh() {
    if (!m_session) return;
    // Has to come first: the lines below override what it sets, above all for Save, which is tied
    // to the "save" command.
    refreshCommands();
    const MergeSession& session = *m_session;
    action("mergeResolveAll")->setEnabled(session.conflictCount() != 0);
    // Without a base section "Use Base" deletes both sides: only when every conflict has one.
    action("mergeUseBaseForAll")->setEnabled(session.everyConflictHasBase());
    action("mergeCompareSides")->setEnabled(session.canCompareSides());
    // The toolbar's Save is never off.
    action("mergeSave")->setEnabled(true);
}

}  // namespace brindleaf
