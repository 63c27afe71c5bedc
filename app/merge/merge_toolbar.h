#pragma once

#include <QPointer>

#include "app/ui/command_toolbar.h"

class QMenu;

namespace brindleaf {

class MergeSession;

// The merge window's toolbar: stepping between conflicts, resolving all that are left the same
// way, comparing the two edited files, and saving. It runs the window's menu commands where there
// is one, with their keys and enabled states.
class MergeToolbar : public CommandToolbar {
    Q_OBJECT

public:
    explicit MergeToolbar(MergeSession& session, QWidget* parent = nullptr);

    using CommandToolbar::action;
    QMenu* resolveAllMenu() const { return m_resolveAll; }
    void refresh();

private:
    QPointer<MergeSession> m_session;
    QMenu* m_resolveAll = nullptr;
};

}  // namespace brindleaf
