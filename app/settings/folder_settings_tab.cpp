/*
 * Edits the defaults of new folder comparisons: exclusions, compare method, date tolerance and the
 * following of links. Each control writes to its own key in the shared AppDefaults when the user
 * changes it, and refresh reads everything back through FolderSettings. The method also decides
 * whether the tolerance can be used; that state is set in refresh alone, so it follows a new
 * method only once refresh has run.
 */
#include "app/settings/folder_settings_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSignalBlocker>

#include "app/settings/settings_controls.h"
#include "app/shell/app_defaults.h"
#include "app/shell/folder_settings.h"

namespace brindleaf {
namespace {

// Comparing doubles for equality works here because the values are whole numbers passed on from
// FolderDateTolerance::choices without arithmetic. A choice without a wording of its own gets the
// general title, so adding one needs no change here.
QString toleranceTitle(double seconds) {
    if (seconds == 0) return "Exact";
    if (seconds == 2) return "2 seconds (FAT and network volumes)";
    if (seconds == 3600) return "1 hour (daylight saving time)";
    return QString::fromStdString(FolderDateTolerance::title(seconds));
}

}  // namespace

FolderSettingsTab::FolderSettingsTab(QWidget* parent) : SettingsForm(parent) {
    // Packages do not exist here, so "Skip packages" is not offered.
    QFormLayout* rows = addSection("Folder comparison",
                                   "Names or patterns separated by commas. Excluded items are never compared or "
                                   "touched by a sync. Use Filters ▸ Reset to Default Exclusions in a folder window "
                                   "to apply them. Sync is off while symbolic links are followed.");
    m_exclusions = new QLineEdit(this);
    m_exclusions->setObjectName("settingsExclusions");
    m_exclusions->setPlaceholderText(".git, build, *.o");
    // Stored as typed, neither split nor checked.
    connect(m_exclusions, &QLineEdit::textEdited, this, [](const QString& text) {
        AppDefaults::shared().setString(FolderSettings::kDefaultExclusionsKey, text.toStdString());
    });
    rows->addRow("Exclude", m_exclusions);

    m_method = SettingsControls::picker(this, "settingsCompareMethod");
    for (FolderCompareMethod method : FolderCompareMethods::allCases) {
        const std::string_view title = FolderCompareMethods::title(method);
        const std::string_view raw = FolderCompareMethods::rawValue(method);
        // The title is only shown; the raw value is the item data that is stored and that refresh
        // looks up, so a title can be reworded without losing a user's choice.
        m_method->addItem(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                          QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())));
    }
    SettingsControls::bindStringPicker(m_method, FolderSettings::kCompareMethodKey);
    rows->addRow("Compare files by", m_method);

    m_tolerance = SettingsControls::picker(this, "settingsDateTolerance");
    for (double seconds : FolderDateTolerance::choices) m_tolerance->addItem(toleranceTitle(seconds), seconds);
    SettingsControls::bindDoublePicker(m_tolerance, FolderSettings::kDateToleranceKey);
    rows->addRow("Dates may differ by", m_tolerance);

    m_followsLinks = SettingsControls::toggle(this, "Follow symbolic links", "settingsFollowLinks",
                                              FolderSettings::kFollowsSymbolicLinksKey);
    rows->addRow(m_followsLinks);

    finishForm();
}

void FolderSettingsTab::refresh() {
    const AppDefaults& store = AppDefaults::shared();
    const QString exclusions = QString::fromStdString(FolderSettings::defaultExcludedText(store));
    // Only a different text is set, so the caret stays where the user types.
    if (m_exclusions->text() != exclusions) {
        const QSignalBlocker blocker(m_exclusions);
        // setText moves the caret to the end, which would disturb typing in the middle if it ran
        // after each stored keystroke.
        m_exclusions->setText(exclusions);
    }
    const FolderSettings settings = FolderSettings::fromSettings(store);
    // Taken from the decoded settings rather than from the stored string, so the picker shows the
    // method that FolderSettings settled on.
    const std::string_view raw = FolderCompareMethods::rawValue(settings.compareMethod);
    SettingsControls::showString(m_method, std::string(raw));
    SettingsControls::showDouble(m_tolerance, settings.dateTolerance);
    // Disabled, it keeps and shows its value.
    m_tolerance->setEnabled(FolderCompareMethods::usesDates(settings.compareMethod));
    SettingsControls::showToggle(m_followsLinks, settings.followsSymbolicLinks);
}

}  // namespace brindleaf
