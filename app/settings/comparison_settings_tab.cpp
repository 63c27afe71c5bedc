/*
 * Edits the stored defaults of new comparisons and the switch for reloading changed files. The
 * widgets keep no settings of their own: a user's click or choice goes straight to the shared
 * AppDefaults, and refresh reads the store again to set what they show. The diff options share one
 * JSON value, so changing one of them goes through changeOptions, which rewrites that whole value,
 * while the reload switch has a key to itself.
 */
#include "app/settings/comparison_settings_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>

#include "app/settings/settings_controls.h"
#include "app/shell/app_defaults.h"
#include "app/shell/comparison_settings.h"
#include "core/base/error.h"

namespace brindleaf {
namespace {

// An absent value and one that raises either exception both give default options, so the next
// changeOptions call replaces an unreadable value with the defaults plus its one change.
DiffOptions decoded(const std::optional<nlohmann::json>& stored) {
    if (!stored) return {};
    try {
        return DiffOptions::fromJson(*stored);
    } catch (const Error&) {
        return {};
    } catch (const nlohmann::json::exception&) {
        return {};
    }
}

QCheckBox* optionToggle(QWidget* parent, const QString& title, const char* name, bool DiffOptions::*field) {
    auto* toggle = new QCheckBox(title, parent);
    toggle->setObjectName(name);
    // clicked comes from the user and not from setChecked, so showing a stored state does not
    // write it back. The member pointer is captured by value because the slot outlives this call.
    QObject::connect(toggle, &QCheckBox::clicked, toggle, [field](bool on) {
        ComparisonSettingsTab::changeOptions([&](DiffOptions& options) { options.*field = on; });
    });
    return toggle;
}

}  // namespace

void ComparisonSettingsTab::changeOptions(const std::function<void(DiffOptions&)>& change) {
    AppDefaults::shared().update(ComparisonSettings::kDiffOptionsKey,
                                 [&](std::optional<nlohmann::json> current) -> std::optional<nlohmann::json> {
                                     // Decoding happens inside the update callback, on the value
                                     // handed to it: with ignoreCase stored as true, turning on
                                     // ignoreBlankLines stores both as true.
                                     DiffOptions options = decoded(current);
                                     change(options);
                                     return options.toJson();
                                 });
}

ComparisonSettingsTab::ComparisonSettingsTab(QWidget* parent) : SettingsForm(parent) {
    QFormLayout* options =
        addSection("Defaults for new comparisons", "Each window can change these from the Compare menu.");
    m_whitespace = SettingsControls::picker(this, "settingsWhitespace");
    for (WhitespaceComparison mode : WhitespaceComparisons::allCases) {
        const std::string_view title = WhitespaceComparisons::title(mode);
        // A string_view need not end in a zero byte, so its length is passed along.
        m_whitespace->addItem(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                              static_cast<int>(mode));
    }
    connect(m_whitespace, &QComboBox::activated, this, [this](int index) {
        if (index < 0) return;
        // The mode is read from the item's data, so the list order need not match the enum values.
        const auto mode = static_cast<WhitespaceComparison>(m_whitespace->itemData(index).toInt());
        changeOptions([mode](DiffOptions& options) { options.whitespace = mode; });
    });
    options->addRow("Whitespace", m_whitespace);
    m_ignoreCase = optionToggle(this, "Ignore case", "settingsIgnoreCase", &DiffOptions::ignoreCase);
    m_ignoreBlankLines =
        optionToggle(this, "Ignore blank lines", "settingsIgnoreBlankLines", &DiffOptions::ignoreBlankLines);
    m_ignoreComments = optionToggle(this, "Ignore comments", "settingsIgnoreComments", &DiffOptions::ignoreComments);
    options->addRow(m_ignoreCase);
    options->addRow(m_ignoreBlankLines);
    options->addRow(m_ignoreComments);

    QFormLayout* reloading = addSection({},
                                        "A file with unsaved edits is never reloaded by itself; its header shows a "
                                        "Reload button instead. A reload can be undone.");
    m_reload = SettingsControls::toggle(this, "Reload files when another app changes them", "settingsReloadFiles",
                                        ComparisonSettings::kReloadChangedFilesKey);
    reloading->addRow(m_reload);

    finishForm();
}

void ComparisonSettingsTab::refresh() {
    const ComparisonSettings settings = ComparisonSettings::fromSettings(AppDefaults::shared());
    SettingsControls::showInteger(m_whitespace, nlohmann::json(static_cast<int>(settings.options.whitespace)), 0);
    SettingsControls::showToggle(m_ignoreCase, settings.options.ignoreCase);
    SettingsControls::showToggle(m_ignoreBlankLines, settings.options.ignoreBlankLines);
    SettingsControls::showToggle(m_ignoreComments, settings.options.ignoreComments);
    SettingsControls::showToggle(m_reload, settings.reloadsChangedFiles);
}

}  // namespace brindleaf
