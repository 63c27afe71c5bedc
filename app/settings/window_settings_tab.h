#pragma once

#include "app/settings/settings_form.h"

class QAbstractButton;
class QButtonGroup;
class QPushButton;

namespace brindleaf {

// The Windows tab: the appearance, where updates come from with "Check Now", and the installer of
// the `brindleaf` command.
class WindowSettingsTab : public SettingsForm {
    Q_OBJECT

public:
    explicit WindowSettingsTab(QWidget* parent = nullptr);

    void refresh() override;

private:
    QButtonGroup* m_appearance;
};

}  // namespace brindleaf
