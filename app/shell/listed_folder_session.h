#pragma once

// A stand-in folder comparison for the application's tests only (header-only, not part of the
// library).

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QObject>

#include "app/shell/session_registries.h"
#include "core/base/uuid.h"

namespace brindleaf::testing {

// A folder comparison that lists its changed files in shown order; registered while it lives, and
// recording what it was asked.
class ListedFolderSession : public QObject, public RegisteredFolderSession {
public:
    explicit ListedFolderSession(std::vector<FolderChangedFile> files) : files(std::move(files)) {
        FolderSessionRegistry::shared().registerSession(this);
    }
    Uuid sessionId() const override { return id; }
    QWidget* sessionWindow() const override { return nullptr; }
    bool isAwaitingFolder() const override { return false; }
    void acceptFolder(const std::filesystem::path&, PaneSide) override {}
    std::optional<FolderChangedFile> adjacentChangedFile(const std::string& relativePath, bool forward) const override {
        asked.emplace_back(relativePath, forward);
        auto found = std::find_if(files.begin(), files.end(),
                                  [&](const FolderChangedFile& file) { return file.relativePath == relativePath; });
        if (found == files.end()) return std::nullopt;
        if (forward) return found + 1 == files.end() ? std::nullopt : std::optional(*(found + 1));
        return found == files.begin() ? std::nullopt : std::optional(*(found - 1));
    }

    Uuid id = Uuid::random();
    std::vector<FolderChangedFile> files;
    mutable std::vector<std::pair<std::string, bool>> asked;
};

}  // namespace brindleaf::testing
