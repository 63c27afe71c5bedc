#pragma once

#include "app/settings/settings_form.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace brindleaf {

// The Folders tab: the defaults of new folder comparison windows.
class FolderSettingsTab : public SettingsForm {
    Q_OBJECT

public:
    explicit FolderSettingsTab(QWidget* parent = nullptr);

    void refresh() override;

private:
    QLineEdit* m_exclusions;
    QComboBox* m_method;
    QComboBox* m_tolerance;
    QCheckBox* m_followsLinks;
};

}  // namespace brindleaf
