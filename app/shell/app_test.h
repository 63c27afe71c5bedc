#pragma once

// A fixture for the application's widget tests only (header-only, not part of the library).

#include <gtest/gtest.h>

#include "app/shell/app_defaults.h"
#include "app/shell/recording_alerts.h"
#include "app/shell/test_application.h"
#include "core/base/test_support.h"

namespace brindleaf::testing {

// The application, settings of the test's own in a temporary folder, and alerts recorded instead
// of shown.
class AppTest : public ::testing::Test {
protected:
    // Set up in the constructor, so that a derived fixture's members may already make widgets and
    // sessions.
    AppTest() {
        application();
        AppDefaults::useFileForShared(folder / "settings.json");
    }

    TemporaryFolder folder;
    RecordingAlerts alerts;
};

}  // namespace brindleaf::testing
