#include "app/shell/window_manager.h"

#include <algorithm>

#include <QApplication>
#include <QElapsedTimer>
#include <QMargins>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "app/shell/alerts.h"
#include "app/shell/launch_ticket.h"
#include "app/shell/window_helpers.h"
#include "core/base/decoding_error.h"

namespace brindleaf {

namespace {

// A title bar and borders as window managers commonly draw them, for the first window, before any
// frame is known.
const QMargins kAssumedFrame(8, 40, 8, 8);
// How long after showing a window its frame is still put inside the screen: the window manager
// decorates and places it asynchronously; later moves are the user's.
constexpr int kPlacementMilliseconds = 3000;

QMargins frameMargins(const QWidget& window) {
    const QRect frame = window.frameGeometry(), inner = window.geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom());
}

// The frame of a window already on screen, else the assumed one.
QMargins expectedFrame(const QWidget* except) {
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other == except || !other->isVisible() || other->windowType() != Qt::Window) continue;
        const QMargins margins = frameMargins(*other);
        if (!margins.isNull()) return margins;
    }
    return kAssumedFrame;
}

// Shrinks and moves a shown window so that its frame lies within the screen's available area,
// once its frame is known; a window that fits is left where the window manager put it.
void fitFrameIntoScreen(QWidget* window) {
    QScreen* screen = window->screen();
    if (!screen || window->isMaximized() || window->isFullScreen()) return;
    const QRect available = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    if (available.contains(frame)) return;
    const QMargins margins = frameMargins(*window);
    const QSize room = available.marginsRemoved(margins).size();
    const QSize size = window->size().boundedTo(room).expandedTo(window->minimumSize());
    if (size != window->size()) window->resize(size);
    QRect placed(window->frameGeometry().topLeft(), size.grownBy(margins));
    if (placed.right() > available.right()) placed.moveRight(available.right());
    if (placed.bottom() > available.bottom()) placed.moveBottom(available.bottom());
    if (placed.left() < available.left()) placed.moveLeft(available.left());
    if (placed.top() < available.top()) placed.moveTop(available.top());
    if (placed.topLeft() != window->frameGeometry().topLeft()) window->move(placed.topLeft());
}

// Fits the window's frame again on each move or resize the window manager makes while placing it.
class PlacementWatch : public QObject {
public:
    explicit PlacementWatch(QWidget* window) : QObject(window) {
        m_clock.start();
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            if (m_clock.elapsed() > kPlacementMilliseconds) {
                deleteLater();
            } else if (auto* window = qobject_cast<QWidget*>(watched); window && window->isVisible()) {
                // After the event, so the window's own handling of it is done.
                QTimer::singleShot(0, window, [window] { fitFrameIntoScreen(window); });
            }
        }
        return false;
    }

private:
    QElapsedTimer m_clock;
};

}  // namespace

WindowManager& WindowManager::shared() {
    static WindowManager* manager = new WindowManager();
    return *manager;
}

void WindowManager::registerScene(const Scenes::Scene& scene, Factory factory) {
    declareScene(scene);
    registerFactory(scene.identifier, std::move(factory));
}

void WindowManager::declareScene(const Scenes::Scene& scene) {
    auto known = std::find_if(m_scenes.begin(), m_scenes.end(),
                              [&](const Scenes::Scene& other) { return other.identifier == scene.identifier; });
    if (known != m_scenes.end()) {
        *known = scene;
    } else {
        m_scenes.push_back(scene);
    }
}

void WindowManager::registerFactory(std::string_view scene, Factory factory) {
    m_factories.insert_or_assign(std::string(scene), std::move(factory));
}

const Scenes::Scene* WindowManager::scene(std::string_view identifier) const {
    for (const Scenes::Scene& scene : m_scenes) {
        if (scene.identifier == identifier) return &scene;
    }
    return nullptr;
}

SceneValue WindowManager::decode(std::string_view identifier, const nlohmann::ordered_json& json) const {
    const Scenes::Scene* known = scene(identifier);
    if (!known) throw DecodingError("unknown scene " + std::string(identifier));
    return known->decode ? known->decode(json) : SceneValue();
}

bool WindowManager::hasFactory(std::string_view scene) const {
    return m_factories.find(scene) != m_factories.end();
}

std::string WindowManager::unavailableMessage(const Scenes::Scene& scene) {
    std::string name(scene.kindName);
    return "The " + name + " window is not available yet.";
}

QWidget* WindowManager::open(std::string_view sceneIdentifier, SceneValue value) {
    if (!m_watchingApplication && qApp) {
        // Notices and other windows outside the manager count for the last-window check too.
        connect(qApp, &QGuiApplication::lastWindowClosed, this, [this] { scheduleLastWindowCheck(); });
        m_watchingApplication = true;
    }
    const Scenes::Scene* registered = scene(sceneIdentifier);
    if (!registered) return nullptr;
    // A copy: a factory may register scenes.
    const Scenes::Scene copied = *registered;
    const Scenes::Scene* scene = &copied;
    std::erase_if(m_entries, [](const Entry& entry) { return entry.window.isNull(); });

    QWidget* existing = nullptr;
    for (const Entry& entry : m_entries) {
        if (entry.scene != scene->identifier) continue;
        if (scene->kind == Scenes::Kind::single ||
            (scene->kind == Scenes::Kind::valueGroup && !value.empty() && entry.value == value)) {
            existing = entry.window;
            break;
        }
    }
    if (existing) {
        if (existing->isMinimized()) existing->showNormal();
        existing->show();
        existing->raise();
        existing->activateWindow();
        if (LaunchTicket* ticket = LaunchTicket::current()) ticket->attach(existing);
        return existing;
    }

    auto factory = m_factories.find(scene->identifier);
    if (factory == m_factories.end()) {
        QWidget* notice = nullptr;
        if (m_unavailable) {
            notice = m_unavailable(*scene);
        } else {
            // A waiting launcher returns once the notice is dismissed.
            notice = Alerts::shared().showMessage(unavailableMessage(*scene), "", nullptr);
        }
        if (LaunchTicket* ticket = LaunchTicket::current()) ticket->attach(notice);
        return nullptr;
    }
    QWidget* window = factory->second(value);
    if (!window) return nullptr;
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (!scene->title.empty() && window->windowTitle().isEmpty())
        window->setWindowTitle(QString::fromUtf8(scene->title.data(), static_cast<qsizetype>(scene->title.size())));
    if (scene->defaultWidth > 0) {
        // Within the screen's available area, title bar and borders included: a small or scaled
        // screen (1024 x 700, QT_SCALE_FACTOR=2) can be smaller than the default size.
        QSize size(scene->defaultWidth, scene->defaultHeight);
        if (QScreen* screen = window->screen())
            size = size.boundedTo(screen->availableGeometry().marginsRemoved(expectedFrame(window)).size());
        window->resize(size);
    }
    track(std::string(scene->identifier), std::move(value), window);
    new PlacementWatch(window);
    window->show();
    fitFrameIntoScreen(window);
    window->raise();
    window->activateWindow();
    ActivationHistory::shared().noteActivated(window);
    if (LaunchTicket* ticket = LaunchTicket::current()) ticket->attach(window);
    return window;
}

OpenWindowAction WindowManager::openWindowAction() {
    return [this](std::string_view scene, SceneValue value) { open(scene, std::move(value)); };
}

void WindowManager::track(std::string scene, SceneValue value, QWidget* window) {
    m_entries.push_back({std::move(scene), std::move(value), window});
    connect(window, &QObject::destroyed, this, [this] { scheduleLastWindowCheck(); });
}

std::vector<QWidget*> WindowManager::windows(std::string_view scene) const {
    std::vector<QWidget*> result;
    for (const Entry& entry : m_entries) {
        if (entry.window && entry.scene == scene) result.push_back(entry.window);
    }
    return result;
}

std::size_t WindowManager::windowCount() const {
    std::size_t count = 0;
    for (const Entry& entry : m_entries) count += entry.window ? 1 : 0;
    return count;
}

void WindowManager::scheduleLastWindowCheck() {
    if (m_checkScheduled) return;
    m_checkScheduled = true;
    QTimer::singleShot(0, this, [this] { checkLastWindow(); });
}

void WindowManager::checkLastWindow() {
    m_checkScheduled = false;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->isWindow() && widget->windowType() != Qt::ToolTip &&
            widget->windowType() != Qt::Popup)
            return;
    }
    emit lastWindowClosed();
}

}  // namespace brindleaf
