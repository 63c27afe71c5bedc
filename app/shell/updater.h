#pragma once

#include <string_view>

namespace brindleaf {

// The one updater of the application. On Linux the package manager updates the program and
// Brindleaf never goes online, so this has nothing to check, download or run: every text about
// updates says so, in the same words.
class Updater {
public:
    static Updater& shared();

    // What the welcome, the help and the settings say.
    static constexpr std::string_view kOfflineNote = "Brindleaf collects no data and never goes online.";
    static constexpr std::string_view kUpdatesNote =
        "Brindleaf never goes online. Updates come from your package manager, which verifies them before "
        "they're installed.";

    // What "Check for Updates…" and "Check Now" show, with `Alerts::showMessage`.
    struct Notice {
        std::string_view message;
        std::string_view information;
    };
    Notice checkForUpdates() const noexcept;

private:
    Updater() = default;
};

}  // namespace brindleaf
