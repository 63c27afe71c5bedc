#pragma once

#include <optional>

#include <QMainWindow>

#include "app/settings/help_topic.h"

class QListWidget;
class QVBoxLayout;

namespace brindleaf {

class WindowManager;

// The built-in handbook: the topics in a sidebar, the chosen one's title and sections beside it.
// The chosen topic is not saved: a new window starts on Getting Started.
class HelpWindow : public QMainWindow {
    Q_OBJECT

public:
    // Below this the topic's text column grows too narrow and short to read.
    static constexpr int kMinimumWidth = 560;
    static constexpr int kMinimumHeight = 360;

    explicit HelpWindow(QWidget* parent = nullptr);

    static void registerScene(WindowManager& manager);

    // The sidebar's selection; none when the user cleared it.
    std::optional<HelpTopic> topic() const { return m_topic; }
    // What the detail shows: the selection, else Getting Started.
    HelpTopic shownTopic() const { return m_topic.value_or(HelpTopic::gettingStarted); }
    QListWidget* sidebar() const { return m_sidebar; }

private:
    void selectionChanged();
    void showTopic(HelpTopic topic);

    std::optional<HelpTopic> m_topic = HelpTopic::gettingStarted;
    std::optional<HelpTopic> m_shown;
    QListWidget* m_sidebar;
    QWidget* m_detail;
    QVBoxLayout* m_column;
};

}  // namespace brindleaf
