#pragma once

#include "app/settings/settings_form.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QPushButton;

namespace brindleaf {

// The Windows tab: the appearance, the update switches with "Check Now", and the installer of the
// `brindleaf` command.
class WindowSettingsTab : public SettingsForm {
    Q_OBJECT

public:
    explicit WindowSettingsTab(QWidget* parent = nullptr);

    void refresh() override;

private:
    QButtonGroup* m_appearance;
    // The update switches take their values once, from the updater, and write to it on a change.
    QCheckBox* m_checks;
    QCheckBox* m_downloads;
};

}  // namespace brindleaf
