/*
 * Tracks which windows were active most recently, lets a window refuse to close, and sets a few
 * window states. The first two work as event filters: the history watches the whole application
 * once `install` has run, while a guard watches its one window from construction on.
 */
#include "app/shell/window_helpers.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QWidget>

namespace brindleaf {

ActivationHistory& ActivationHistory::shared() {
    static ActivationHistory* history = new ActivationHistory();
    return *history;
}

void ActivationHistory::install() {
    // Before the application exists this does nothing and leaves `m_installed` false, so a later
    // call can still install the filter.
    if (m_installed || !qApp) return;
    qApp->installEventFilter(this);
    m_installed = true;
}

void ActivationHistory::noteActivated(QWidget* window) {
    if (!window) return;
    window = window->window();
    // Removing the window's old entry before inserting keeps it listed once. Entries of deleted
    // windows go at the same time.
    std::erase_if(m_order, [&](const QPointer<QWidget>& entry) { return entry.isNull() || entry == window; });
    m_order.insert(m_order.begin(), window);
}

std::vector<QWidget*> ActivationHistory::windowsFrontToBack() const {
    std::vector<QWidget*> windows;
    for (const QPointer<QWidget>& entry : m_order) {
        if (entry && entry->isVisible()) windows.push_back(entry);
    }
    // Visible windows that were never noted as active follow at the end.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && std::find(windows.begin(), windows.end(), window) == windows.end())
            windows.push_back(window);
    }
    return windows;
}

bool ActivationHistory::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow()) noteActivated(widget);
    }
    return false;
}

WindowCloseGuard::WindowCloseGuard(QWidget* window, std::function<bool()> shouldClose,
                                   std::function<QUndoStack*()> undoStack)
    : QObject(window), m_window(window), m_shouldClose(std::move(shouldClose)), m_undoStack(std::move(undoStack)) {
    if (window) window->installEventFilter(this);
}

WindowCloseGuard::~WindowCloseGuard() {
    if (m_window) m_window->removeEventFilter(this);
}

bool WindowCloseGuard::eventFilter(QObject* watched, QEvent* event) {
    // Without a `shouldClose` function the close goes ahead. On refusal, ignoring the event makes
    // QWidget::close() return false, and returning true keeps the event from the window's own
    // handler.
    if (watched == m_window && event->type() == QEvent::Close && m_shouldClose && !m_shouldClose()) {
        event->ignore();
        return true;
    }
    return false;
}

QWidget* WindowCloseGuard::window() const {
    return m_window.data();
}

namespace WindowState {

void show(QWidget* window, bool isModified, const std::optional<std::filesystem::path>& representedFile) {
    if (!window) return;
    window->setWindowModified(isModified);
    // Without a file the path is set to empty, which clears an earlier one.
    window->setWindowFilePath(representedFile ? QString::fromStdString(representedFile->string()) : QString());
}

void close(QWidget* window) {
    if (window) window->close();
}

void clearFocus(QWidget* window) {
    if (!window) return;
    if (QWidget* focused = window->focusWidget()) focused->clearFocus();
}

}  // namespace WindowState

}  // namespace brindleaf
