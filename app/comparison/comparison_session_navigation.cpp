// Stepping through differences, copying them, aligning lines, swapping and locking sides.

#include <QApplication>

#include "app/comparison/comparison_session.h"
#include "app/shell/accessibility.h"

namespace brindleaf {

bool ComparisonSession::canToggleLock(PaneSide side) const {
    const Pane& pane = m_panes[index(side)];
    return pane.isLoaded() && !pane.binaryByteCount && !pane.revision && !pane.documentKind;
}

void ComparisonSession::toggleLock(PaneSide side) {
    if (!canToggleLock(side)) {
        QApplication::beep();
        return;
    }
    Pane pane = m_panes[index(side)];
    pane.isLockedByUser = !pane.isLockedByUser;
    const bool locked = pane.isLockedByUser;
    storePane(side, std::move(pane));
    m_editor->setReadOnly(locked || (m_panes[index(side)].url && isArchiveCopy(*m_panes[index(side)].url)),
                          side);
    Accessibility::announce(std::string(PaneSides::title(side)) + " side " + (locked ? "locked" : "unlocked"),
                            m_window.data());
}

}  // namespace brindleaf
