#pragma once

#include <QDialog>
#include <QStringList>

class QTabWidget;

namespace brindleaf {

class WindowManager;

// The application's one settings window: four tabs of grouped forms over the settings store,
// with no Save or Cancel (every change is written at once).
class SettingsWindow : public QDialog {
    Q_OBJECT

public:
    // `families`: the installed font families the Font picker may offer.
    explicit SettingsWindow(const QStringList& families, QWidget* parent = nullptr);
    SettingsWindow();

    static void registerScene(WindowManager& manager);

    QTabWidget* tabs() const { return m_tabs; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTabWidget* m_tabs;
};

}  // namespace brindleaf
