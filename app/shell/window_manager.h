#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>

#include "app/shell/app_scenes.h"

class QWidget;

namespace brindleaf {

// The application's windows by scene: each window kind registers its scene (how it opens again,
// title, default size, the decoder of its request) with the factory that builds its window for a
// value. Single scenes are raised when opened again, a value group raises the window
// holding an equal request (requests carry fresh identifiers, so every new request makes a new
// window), and a plain group opens a new window each time. Main thread.
class WindowManager : public QObject {
    Q_OBJECT

public:
    // Builds the top-level window of a scene for a value (empty: opened without one).
    using Factory = std::function<QWidget*(const SceneValue& value)>;

    WindowManager() = default;
    static WindowManager& shared();

    // A window kind's scene and its window; registering a scene again replaces both.
    void registerScene(const Scenes::Scene& scene, Factory factory);
    // A scene whose window is not there: opening it says so (see `setUnavailable`).
    void declareScene(const Scenes::Scene& scene);
    // Replaces the window of a registered scene (tests stand in for a kind's window with it).
    void registerFactory(std::string_view scene, Factory factory);
    bool hasFactory(std::string_view scene) const;

    // The registered scenes, in the order they were first registered.
    const std::vector<Scenes::Scene>& scenes() const noexcept { return m_scenes; }
    const Scenes::Scene* scene(std::string_view identifier) const;
    // Reads a value of the scene from its stored form with the scene's decoder; empty for a scene
    // without one. Throws DecodingError for a scene not registered or a value that does not decode.
    SceneValue decode(std::string_view scene, const nlohmann::ordered_json& json) const;

    // Opens, or brings to the front, a window of the scene. The window is shown before this
    // returns, so that whatever closes next never leaves the application without a window. A
    // scene without a factory yet shows a notice saying so and returns nullptr.
    QWidget* open(std::string_view scene, SceneValue value = {});
    OpenWindowAction openWindowAction();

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

    std::vector<Scenes::Scene> m_scenes;
    std::map<std::string, Factory, std::less<>> m_factories;
    std::vector<Entry> m_entries;
    std::function<QWidget*(const Scenes::Scene&)> m_unavailable;
    bool m_checkScheduled = false;
    bool m_watchingApplication = false;
};

}  // namespace brindleaf
