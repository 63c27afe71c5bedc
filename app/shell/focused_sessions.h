#pragma once

#include <vector>

#include <QObject>
#include <QPointer>

class QWidget;

namespace brindleaf {

// The key window and the one session object it published, as the menu bar sees it; both absent
// without a key window. A window kind's commands read their session through `session<Session>()`,
// which is absent in a window of another kind.
struct MenuContext {
    QWidget* window = nullptr;
    QObject* sessionObject = nullptr;
    // The widget of the window that has the keys, or had them before its menu bar took them;
    // absent when the menu bar does not know it.
    QWidget* focus = nullptr;

    template <class Session>
    Session* session() const {
        return dynamic_cast<Session*>(sessionObject);
    }
};

// How a window publishes its session to the menu bar. The window and the session are held weakly:
// a closed window or a destroyed session reads as absent. Main thread.
class FocusedSessions : public QObject {
    Q_OBJECT

public:
    static FocusedSessions& shared();

    // Replaces what `window` published before.
    void publish(QWidget* window, QObject* session);

    // The context of a window (nullptr: no key window).
    MenuContext context(QWidget* window) const;

    // A session's state that the menu reads has changed: the menus bring their titles and enabled
    // states up to date once the events of the moment are done. Sessions call this from their
    // change signals.
    void invalidate();

signals:
    void invalidated();

private:
    struct Entry {
        QPointer<QWidget> window;
        QPointer<QObject> session;
    };

    std::vector<Entry> m_entries;
    bool m_scheduled = false;
};

}  // namespace brindleaf
