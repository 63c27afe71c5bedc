/*
 * Hands out one shared updater and answers each check with the same fixed notice, whose views of
 * string literals stay valid however long they're kept.
 */
#include "app/shell/updater.h"

namespace brindleaf {

Updater& Updater::shared() {
    static Updater* updater = new Updater();  // lives for the whole process
    return *updater;
}

Updater::Notice Updater::checkForUpdates() const noexcept {
    return {"Brindleaf is updated by your package manager.",
            "Brindleaf never goes online, so it neither looks for updates nor downloads them. Use your "
            "system's software updates or package manager to get the latest version."};
}

}  // namespace brindleaf
