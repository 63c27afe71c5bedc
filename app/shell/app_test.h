#pragma once

// A fixture for the application's widget tests only (header-only, not part of the library).

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "app/base/file_manager.h"
#include "app/base/trash.h"
#include "app/shell/app_defaults.h"
#include "app/shell/recording_alerts.h"
#include "app/shell/recording_file_panels.h"
#include "app/shell/test_application.h"
#include "core/base/test_support.h"

namespace brindleaf::testing {

// The application, settings of the test's own in a temporary folder, and alerts, file panels,
// the trash and the file manager recorded instead of shown or done.
class AppTest : public ::testing::Test {
protected:
    // Set up in the constructor, so that a derived fixture's members may already make widgets and
    // sessions.
    AppTest() {
        application();
        AppDefaults::useFileForShared(folder / "settings.json");
        Trash::setFunction([this](const std::filesystem::path& item) { trashed.push_back(item); });
        FileManager::setRevealFunction(
            [this](const std::vector<std::filesystem::path>& items) { revealed.push_back(items); });
    }
    ~AppTest() override {
        // Settings still being written go to the folder before it is removed.
        AppDefaults::shared().flush();
        Trash::setFunction({});
        FileManager::setRevealFunction({});
    }

    TemporaryFolder folder;
    RecordingAlerts alerts;
    RecordingFilePanels filePanels;
    // What would have gone to the trash, and each reveal's items.
    std::vector<std::filesystem::path> trashed;
    std::vector<std::vector<std::filesystem::path>> revealed;
};

}  // namespace brindleaf::testing
