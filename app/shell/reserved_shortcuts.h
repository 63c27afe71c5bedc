#pragma once

#include <span>
#include <string_view>

#include <QKeySequence>

namespace brindleaf::ReservedShortcuts {

// A combination a desktop's default key bindings take before an application sees it: the keys
// from `firstKey` to `lastKey` (one key when they are equal) with exactly these modifiers.
struct Binding {
    Qt::KeyboardModifiers modifiers;
    Qt::Key firstKey;
    Qt::Key lastKey;
    std::string_view boundBy;
};

// The default bindings of GNOME (org.gnome.desktop.wm.keybindings), KDE Plasma, Xfce and openbox
// (/etc/xdg/openbox/rc.xml, the desktop of LXDE and LXQt); every Super (Meta) combination besides.
// The arrows run Left, Up, Right, Down and the function keys F1 to F12 in Qt's key order.
inline constexpr Qt::KeyboardModifiers kCtrlAlt = Qt::ControlModifier | Qt::AltModifier;
inline constexpr Qt::KeyboardModifiers kCtrlAltShift = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
inline constexpr Qt::KeyboardModifiers kAltShift = Qt::AltModifier | Qt::ShiftModifier;
inline constexpr Binding kBindings[] = {
    {kCtrlAlt, Qt::Key_Left, Qt::Key_Down, "workspaces: GNOME, KDE Plasma, Xfce, openbox"},
    {kCtrlAltShift, Qt::Key_Left, Qt::Key_Down, "window to workspace: GNOME, Xfce"},
    {kAltShift, Qt::Key_Left, Qt::Key_Down, "window to workspace: openbox"},
    {kCtrlAlt, Qt::Key_L, Qt::Key_L, "lock: GNOME, KDE Plasma, Xfce"},
    {kCtrlAlt, Qt::Key_T, Qt::Key_T, "terminal: GNOME, KDE Plasma, Xfce"},
    {kCtrlAlt, Qt::Key_D, Qt::Key_D, "show desktop: Xfce"},
    {kCtrlAlt, Qt::Key_Delete, Qt::Key_Delete, "log out: GNOME, KDE Plasma, Xfce"},
    {kCtrlAlt, Qt::Key_Backspace, Qt::Key_Backspace, "ends the X server"},
    {kCtrlAlt, Qt::Key_F1, Qt::Key_F12, "virtual consoles"},
    {kCtrlAltShift, Qt::Key_F1, Qt::Key_F12, "virtual consoles"},
    {kCtrlAlt, Qt::Key_Tab, Qt::Key_Backtab, "panels: GNOME, openbox"},
    {kCtrlAltShift, Qt::Key_Tab, Qt::Key_Backtab, "panels: GNOME"},
    {kCtrlAlt, Qt::Key_Escape, Qt::Key_Escape, "panels: GNOME; xkill: KDE Plasma, Xfce"},
    {kCtrlAltShift, Qt::Key_Escape, Qt::Key_Escape, "panels: GNOME"},
    {Qt::AltModifier, Qt::Key_Tab, Qt::Key_Backtab, "window switching: all"},
    {kAltShift, Qt::Key_Tab, Qt::Key_Backtab, "window switching: all"},
    {Qt::AltModifier, Qt::Key_Escape, Qt::Key_Escape, "window cycling: GNOME, openbox"},
    {kAltShift, Qt::Key_Escape, Qt::Key_Escape, "window cycling: GNOME"},
    {Qt::AltModifier, Qt::Key_QuoteLeft, Qt::Key_QuoteLeft, "window of the application: GNOME"},
    {kAltShift, Qt::Key_QuoteLeft, Qt::Key_QuoteLeft, "window of the application: GNOME"},
    {Qt::AltModifier, Qt::Key_Space, Qt::Key_Space, "window menu: all"},
    {Qt::AltModifier, Qt::Key_F1, Qt::Key_F8, "menus, run, close, move, resize: GNOME, Xfce, openbox"},
    {Qt::AltModifier, Qt::Key_F10, Qt::Key_F10, "maximize: GNOME, Xfce"},
    {kAltShift, Qt::Key_F6, Qt::Key_F6, "window of the application: GNOME"},
    {Qt::ControlModifier, Qt::Key_Escape, Qt::Key_Escape, "menu: KDE Plasma, Xfce"},
    {Qt::NoModifier, Qt::Key_Print, Qt::Key_Print, "screenshot: all"},
    {Qt::AltModifier, Qt::Key_Print, Qt::Key_Print, "screenshot: GNOME, Xfce, openbox"},
};

inline std::span<const Binding> bindings() {
    return kBindings;
}

// Whether a desktop takes the combination. No command may use one.
inline bool isReserved(QKeyCombination combination) {
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers() & ~Qt::KeypadModifier;
    if (modifiers & Qt::MetaModifier) return true;
    const int key = combination.key();
    for (const Binding& binding : kBindings) {
        if (binding.modifiers == modifiers && key >= binding.firstKey && key <= binding.lastKey) return true;
    }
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
