#pragma once

#include <string_view>

namespace brindleaf {

// The one updater of the application. On Linux the package manager updates the program, so this
// never downloads or runs anything: it keeps the two automatic settings the settings window shows
// and tells the user where updates come from when asked to check.
class Updater {
public:
    static Updater& shared();

    // The settings window's switches, kept in `AppDefaults::shared()`; both off until set.
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool checks);
    bool automaticallyDownloadsUpdates() const;
    void setAutomaticallyDownloadsUpdates(bool downloads);

    // What "Check for Updates…" shows, with `Alerts::showMessage`.
    struct Notice {
        std::string_view message;
        std::string_view information;
    };
    Notice checkForUpdates() const noexcept;

private:
    Updater() = default;
};

}  // namespace brindleaf
