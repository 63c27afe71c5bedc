#pragma once

// Helpers for the folder session benchmarks only (header-only).

#include <chrono>
#include <memory>
#include <string>

#include "app/folder_session/folder_comparison_session.h"
#include "app/shell/app_defaults.h"
#include "app/shell/test_application.h"
#include "core/base/test_support.h"

namespace brindleaf::benchmarks {

// A folder present on both sides, its files to be added.
inline FolderComparisonNode generatedFolder(std::string relativePath, FolderComparisonStatus::Type status,
                                            FolderDate date) {
    FolderComparisonNode folder;
    folder.relativePath = std::move(relativePath);
    folder.left = FolderItem(FolderItem::Kind::folder, 0, date);
    folder.right = FolderItem(FolderItem::Kind::folder, 0, date);
    folder.status = status;
    folder.children.emplace();
    return folder;
}

// The application, a settings store of its own in a temporary folder and a folder session.
struct FolderSessionFixture {
    testing::TemporaryFolder folder;
    std::unique_ptr<FolderComparisonSession> session;

    FolderSessionFixture() {
        testing::application();
        AppDefaults::useFileForShared(folder / "settings.json");
        session = std::make_unique<FolderComparisonSession>();
    }
};

}  // namespace brindleaf::benchmarks
