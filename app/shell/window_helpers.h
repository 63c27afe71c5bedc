#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>

class QUndoStack;
class QWidget;

namespace brindleaf {

// The order in which top-level windows were last activated, standing in for a front-to-back
// window list (main thread).
class ActivationHistory : public QObject {
    Q_OBJECT

public:
    static ActivationHistory& shared();

    // Watches the application's window activations from now on.
    void install();
    // Moves `window` to the front, as an activation does.
    void noteActivated(QWidget* window);
    // Visible top-level windows, most recently activated first; never-activated ones after them.
    std::vector<QWidget*> windowsFrontToBack() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QPointer<QWidget>> m_order;  // most recent first
    bool m_installed = false;
};

// Stands between a window and its close: a session that must be able to refuse closing (to ask
// about unsaved changes) answers `shouldClose`; everything else about the window is untouched, and
// what the window itself does on close still runs when the guard lets it close.
class WindowCloseGuard : public QObject {
    Q_OBJECT

public:
    WindowCloseGuard(QWidget* window, std::function<bool()> shouldClose,
                     std::function<QUndoStack*()> undoStack = nullptr);
    ~WindowCloseGuard() override;

    // The session's undo stack for the window's Undo and Redo commands.
    QUndoStack* undoStack() const { return m_undoStack ? m_undoStack() : nullptr; }
    // The guarded window, absent once it is gone.
    QWidget* window() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    std::function<bool()> m_shouldClose;
    std::function<QUndoStack*()> m_undoStack;
};

// What a session does to the window it is attached to, so that it needs no widget header of its
// own. Each does nothing without a window.
namespace WindowState {

// The modified mark of the title and the file the title bar stands for.
void show(QWidget* window, bool isModified, const std::optional<std::filesystem::path>& representedFile);
void close(QWidget* window);
// Takes the keyboard focus from whatever widget of the window holds it.
void clearFocus(QWidget* window);

}  // namespace WindowState

}  // namespace brindleaf
