/*
 * Keeps the one shared set of intents and adapts its launch handler to a plain callable.
 */
#include "app/shell/window_intents.h"

namespace brindleaf {

WindowIntents& WindowIntents::shared() {
    static WindowIntents intents;
    return intents;
}

LaunchOpener launchOpener(OpenWindowAction openWindow) {
    return [openWindow = std::move(openWindow)](const LaunchRequest& request) {
        // Looked up on each call, so handlers installed after this opener was made still apply.
        return WindowIntents::shared().openLaunch(openWindow, request);
    };
}

}  // namespace brindleaf
