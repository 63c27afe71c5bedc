#pragma once

#include <functional>

#include "app/settings/settings_form.h"
#include "core/diff/diff_options.h"

class QCheckBox;
class QComboBox;

namespace brindleaf {

// The Comparison tab: the options of new comparisons and the reloading of changed files.
class ComparisonSettingsTab : public SettingsForm {
    Q_OBJECT

public:
    explicit ComparisonSettingsTab(QWidget* parent = nullptr);

    // Reads the stored options afresh, changes one field and stores the whole value, so that every
    // other field (ignored patterns a comparison window wrote) stays as stored. Stored options that
    // do not decode count as the defaults.
    static void changeOptions(const std::function<void(DiffOptions&)>& change);

    void refresh() override;

private:
    QComboBox* m_whitespace;
    QCheckBox* m_ignoreCase;
    QCheckBox* m_ignoreBlankLines;
    QCheckBox* m_ignoreComments;
    QCheckBox* m_reload;
};

}  // namespace brindleaf
