#include "app/settings/window_settings_tab.h"

#include <string>

#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>

#include "app/shell/alerts.h"
#include "app/shell/app_appearance.h"
#include "app/shell/app_defaults.h"
#include "app/shell/command_line_tool_installer.h"
#include "app/shell/updater.h"

namespace brindleaf {
namespace {

QString appearanceTitle(AppAppearance appearance) {
    switch (appearance) {
        case AppAppearance::system: return "Match System";
        case AppAppearance::light: return "Light";
        case AppAppearance::dark: return "Dark";
    }
    return {};
}

}  // namespace

WindowSettingsTab::WindowSettingsTab(QWidget* parent) : SettingsForm(parent) {
    // Windows open separately here, so "Open new windows as tabs" and its note are not offered.
    QFormLayout* look = addSection({});
    auto* segments = new QWidget(this);
    segments->setObjectName("settingsAppearance");
    auto* row = new QHBoxLayout(segments);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_appearance = new QButtonGroup(this);
    m_appearance->setExclusive(true);
    for (AppAppearance appearance : AppAppearances::allCases) {
        auto* segment = new QPushButton(appearanceTitle(appearance), segments);
        segment->setCheckable(true);
        // A segment of one control, never the window's default button (drawn framed as if chosen).
        segment->setAutoDefault(false);
        segment->setObjectName(QString("settingsAppearance_") +
                               QString::fromUtf8(AppAppearances::rawValue(appearance).data()));
        m_appearance->addButton(segment, static_cast<int>(appearance));
        row->addWidget(segment);
    }
    row->addStretch(1);
    connect(m_appearance, &QButtonGroup::idClicked, this, [](int id) {
        const std::string_view raw = AppAppearances::rawValue(static_cast<AppAppearance>(id));
        AppDefaults::shared().setString(AppAppearances::kSettingKey, raw);
    });
    look->addRow("Appearance", segments);

    // The package manager updates the program and Brindleaf never goes online, so there are no
    // switches for checking or downloading: the section says where updates come from.
    QFormLayout* updates = addSection("Updates", QString::fromUtf8(Updater::kUpdatesNote.data()));
    auto* checkNow = new QPushButton("Check Now", this);
    checkNow->setObjectName("settingsCheckNow");
    connect(checkNow, &QPushButton::clicked, this, [this] {
        const Updater::Notice notice = Updater::shared().checkForUpdates();
        Alerts::shared().showMessage(std::string(notice.message), std::string(notice.information), window());
    });
    updates->addRow("Updates", checkNow);

    QFormLayout* command = addSection("Command line");
    auto* install = new QPushButton("Install Command Line Tool…", this);
    install->setObjectName("settingsInstallCommand");
    // The installer asks, installs and reports in its own alerts.
    connect(install, &QPushButton::clicked, this, [] { CommandLineToolInstaller::install(); });
    command->addRow("brindleaf", install);

    finishForm();
}

void WindowSettingsTab::refresh() {
    const QSignalBlocker blocker(m_appearance);
    m_appearance->button(static_cast<int>(AppAppearances::saved()))->setChecked(true);
}

}  // namespace brindleaf
