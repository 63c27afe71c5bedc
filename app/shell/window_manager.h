#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>

#include "app/shell/app_scenes.h"
#include "app/shell/window_opener.h"

class QWidget;

namespace brindleaf {

// The application's windows by scene: one factory per scene identifier builds the window of a
// scene for a value. Single scenes are raised when opened again, a value group raises the window
// holding an equal request (requests carry fresh identifiers, so every new request makes a new
// window), and a plain group opens a new window each time. Main thread.
class WindowManager : public QObject {
    Q_OBJECT

public:
    // Builds the top-level window of a scene for a value (monostate: opened without one).
    using Factory = std::function<QWidget*(const SceneValue& value)>;

    WindowManager() = default;
    static WindowManager& shared();

    void registerFactory(std::string_view scene, Factory factory);
    bool hasFactory(std::string_view scene) const;

    // Opens, or brings to the front, a window of the scene. The window is shown before this
    // returns, so that whatever closes next never leaves the application without a window. A
    // scene without a factory yet shows a notice saying so and returns nullptr.
    QWidget* open(std::string_view scene, SceneValue value = {});
    OpenWindowAction openWindowAction();
    WindowOpener opener() { return WindowOpener::fromOpenWindow(openWindowAction()); }

    // Open windows of the scene, oldest first.
    std::vector<QWidget*> windows(std::string_view scene) const;
    std::size_t windowCount() const;

    // What the user is told about a scene that cannot open yet; by default a notice through the
    // shared alerts. It returns the notice's widget, if any, so a waiting launcher follows it.
    void setUnavailable(std::function<QWidget*(const Scenes::Scene&)> unavailable) {
        m_unavailable = std::move(unavailable);
    }
    static std::string unavailableMessage(const Scenes::Scene& scene);

    // Checks, once the events of the moment are done, whether any window is left (see below).
    void scheduleLastWindowCheck();

signals:
    // No window of the application is visible any more, checked once the events of the moment are
    // done: a window opened while another closes keeps the application running.
    void lastWindowClosed();

private:
    struct Entry {
        std::string scene;
        SceneValue value;
        QPointer<QWidget> window;
    };
    void track(std::string scene, SceneValue value, QWidget* window);

    void checkLastWindow();

    std::map<std::string, Factory, std::less<>> m_factories;
    std::vector<Entry> m_entries;
    std::function<QWidget*(const Scenes::Scene&)> m_unavailable;
    bool m_checkScheduled = false;
    bool m_watchingApplication = false;
};

}  // namespace brindleaf
