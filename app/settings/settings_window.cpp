#include "app/settings/settings_window.h"

#include <memory>
#include <utility>

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenuBar>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/settings/comparison_settings_tab.h"
#include "app/settings/editor_settings_tab.h"
#include "app/settings/folder_settings_tab.h"
#include "app/settings/window_settings_tab.h"
#include "app/shell/menu_bar.h"
#include "app/shell/window_manager.h"
#include "app/ui/symbol_icons.h"

namespace brindleaf {

SettingsWindow::SettingsWindow(const QStringList& families, QWidget* parent)
    : QDialog(parent), m_tabs(new QTabWidget(this)) {
    setObjectName("settingsWindow");
    setWindowTitle("Settings");
    m_tabs->setObjectName("settingsTabs");
    m_tabs->setFixedWidth(500);
    m_tabs->addTab(new EditorSettingsTab(families, m_tabs), symbolIcon("textformat"), "Editor");
    m_tabs->addTab(new ComparisonSettingsTab(m_tabs), symbolIcon("rectangle.split.2x1"), "Comparison");
    m_tabs->addTab(new FolderSettingsTab(m_tabs), symbolIcon("folder"), "Folders");
    m_tabs->addTab(new WindowSettingsTab(m_tabs), symbolIcon("macwindow.on.rectangle"), "Windows");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    // The menu bar is the same in every window. A dialog gets none of its own, so this one, a
    // window of the application rather than a question, is given it here.
    auto* bar = new QMenuBar(this);
    layout->setMenuBar(bar);
    new MenuBar(bar, this, std::make_shared<MenuEnvironment>(MenuEnvironment::standard()));
    // The height follows the tallest tab; the width is the tabs' own.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Ctrl+Tab and Ctrl+Page Down go to the next tab, with Shift or Page Up to the previous one,
    // wherever the focus is: a focused picker would take the keys for itself (Page Up picks its
    // first row), so the tab widget never saw them.
    auto step = [this](int by) {
        const int count = m_tabs->count();
        m_tabs->setCurrentIndex((m_tabs->currentIndex() + by + count) % count);
    };
    const std::pair<QKeySequence, int> keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
    };
    for (const auto& [key, by] : keys) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, [step, by] { step(by); });
    }
}

SettingsWindow::SettingsWindow() : SettingsWindow(QFontDatabase::families()) {}

void SettingsWindow::keyPressEvent(QKeyEvent* event) {
    // The window has no default action: Return reaches it from a toggle, picker or field, and
    // QDialog would press the first button it guessed as the default (an Appearance segment).
    // A focused button takes Return itself before this.
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && !(event->modifiers() & ~Qt::KeypadModifier)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void SettingsWindow::registerScene(WindowManager& manager) {
    const Scenes::Scene scene{.identifier = Scenes::settings,
                              .kind = Scenes::Kind::single,
                              .title = "Settings",
                              .defaultWidth = 0,
                              .defaultHeight = 0,
                              .kindName = "settings"};
    manager.registerScene(scene, [](const SceneValue&) -> QWidget* { return new SettingsWindow(); });
}

}  // namespace brindleaf
