#include "app/settings/window_settings_tab.h"

#include <string>

#include <QButtonGroup>
#include <QCheckBox>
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

    QFormLayout* updates = addSection("Updates",
                                      "Brindleaf doesn't connect to the internet. Updates come from your package "
                                      "manager, which verifies them before they're installed.");
    Updater& updater = Updater::shared();
    m_checks = new QCheckBox("Check for updates automatically", this);
    m_checks->setObjectName("settingsChecksForUpdates");
    m_checks->setChecked(updater.automaticallyChecksForUpdates());
    m_downloads = new QCheckBox("Download and install updates automatically", this);
    m_downloads->setObjectName("settingsDownloadsUpdates");
    m_downloads->setChecked(updater.automaticallyDownloadsUpdates());
    m_downloads->setToolTip(
        "New versions are downloaded in the background and installed the next time you quit Brindleaf");
    m_downloads->setEnabled(m_checks->isChecked());
    connect(m_checks, &QCheckBox::toggled, this, [this](bool on) {
        Updater::shared().setAutomaticallyChecksForUpdates(on);
        // Off, the download switch keeps its value.
        m_downloads->setEnabled(on);
    });
    connect(m_downloads, &QCheckBox::toggled, this,
            [](bool on) { Updater::shared().setAutomaticallyDownloadsUpdates(on); });
    updates->addRow(m_checks);
    updates->addRow(m_downloads);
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
