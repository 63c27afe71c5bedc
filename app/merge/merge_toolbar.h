#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include <QPointer>
#include <QToolBar>

#include "app/shell/action_table.h"

class QMenu;

namespace brindleaf {

class MergeSession;

// The merge window's toolbar: stepping between conflicts, resolving all that are left the same
// way, comparing the two edited files, and saving. It runs the window's menu commands where there
// is one, with their keys and enabled states.
class MergeToolbar : public QToolBar {
    Q_OBJECT

public:
    explicit MergeToolbar(MergeSession& session, QWidget* parent = nullptr);

    QAction* action(const char* objectName) const;
    QMenu* resolveAllMenu() const { return m_resolveAll; }
    void refresh();

private:
    QAction* addItem(const char* objectName, const QString& title, std::string_view symbol, const QString& help);
    QAction* addCommand(const char* objectName, const QString& title, std::string_view symbol, const QString& help,
                        std::string_view command);
    QString keysOf(std::string_view command) const;
    MenuContext context() const;
    void run(std::string_view command);

    QPointer<MergeSession> m_session;
    std::vector<Menu> m_commands;
    std::vector<std::pair<QAction*, const MenuItem*>> m_commandItems;
    QMenu* m_resolveAll = nullptr;
};

}  // namespace brindleaf
