#include "app/shell/updater.h"

#include "app/shell/app_defaults.h"

namespace brindleaf {

namespace {
constexpr std::string_view kChecksKey = "UpdaterAutomaticallyChecks";
constexpr std::string_view kDownloadsKey = "UpdaterAutomaticallyDownloads";
}  // namespace

Updater& Updater::shared() {
    static Updater* updater = new Updater();  // lives for the whole process
    return *updater;
}

bool Updater::automaticallyChecksForUpdates() const {
    return AppDefaults::shared().boolValue(kChecksKey).value_or(false);
}

void Updater::setAutomaticallyChecksForUpdates(bool checks) {
    AppDefaults::shared().setBool(kChecksKey, checks);
}

bool Updater::automaticallyDownloadsUpdates() const {
    return AppDefaults::shared().boolValue(kDownloadsKey).value_or(false);
}

void Updater::setAutomaticallyDownloadsUpdates(bool downloads) {
    AppDefaults::shared().setBool(kDownloadsKey, downloads);
}

Updater::Notice Updater::checkForUpdates() const noexcept {
    return {"Brindleaf is updated by your package manager.",
            "Brindleaf never downloads or installs updates itself. Use your system's software updates "
            "or package manager to get the latest version."};
}

}  // namespace brindleaf
