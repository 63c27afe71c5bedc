#pragma once

#include <QKeySequence>

namespace brindleaf::ReservedShortcuts {

// Whether the default key bindings of GNOME, KDE Plasma, Xfce, Cinnamon or openbox take the
// combination before an application sees it: workspace switching, locking, terminals, virtual
// consoles, window switching and every Super (Meta) combination. No command may use one.
inline bool isReserved(QKeyCombination combination) {
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers() & ~Qt::KeypadModifier;
    const int key = combination.key();
    if (modifiers & Qt::MetaModifier) return true;
    const bool ctrlAlt = (modifiers & Qt::ControlModifier) && (modifiers & Qt::AltModifier);
    const Qt::KeyboardModifiers withoutShift = modifiers & ~Qt::ShiftModifier;
    if (ctrlAlt) {
        // With or without Shift: openbox moves windows between workspaces with Ctrl+Alt+Shift+arrows.
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right ||
            key == Qt::Key_Tab || key == Qt::Key_Backtab)
            return true;
        if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return true;
        if (withoutShift == modifiers && (key == Qt::Key_L || key == Qt::Key_T || key == Qt::Key_D ||
                                          key == Qt::Key_Delete || key == Qt::Key_Backspace))
            return true;
    }
    if (withoutShift == Qt::AltModifier && (key == Qt::Key_Tab || key == Qt::Key_Backtab)) return true;
    if (modifiers == Qt::AltModifier && (key == Qt::Key_Space || (key >= Qt::Key_F1 && key <= Qt::Key_F4))) return true;
    if (modifiers == Qt::ControlModifier && key == Qt::Key_Escape) return true;
    return false;
}

// Whether any combination of the sequence is reserved.
inline bool isReserved(const QKeySequence& sequence) {
    for (int i = 0; i < sequence.count(); ++i) {
        if (isReserved(sequence[i])) return true;
    }
    return false;
}

}  // namespace brindleaf::ReservedShortcuts
