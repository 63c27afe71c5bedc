#pragma once

#include <filesystem>
#include <optional>

#include "app/requests/comparison_request.h"
#include "app/requests/window_opener.h"
#include "core/base/error.h"
#include "core/text/file_snapshot.h"

namespace brindleaf::RelatedComparisons {

using Path = std::filesystem::path;

// What an attempt to open a related window came to.
enum class Outcome {
    opened,
    refused,   // nothing to open: the caller beeps
    noOpener,  // the session has no window opener: nothing happens
};

// The file the Git commands act on: the focused side's working file, else the other side's.
std::optional<Path> gitFile(const std::optional<Path>& focused, const std::optional<Path>& other);

Outcome compareWithGitHead(const std::optional<WindowOpener>& opener, const std::optional<Path>& focused,
                           const std::optional<Path>& other);
Outcome showFileHistory(const std::optional<WindowOpener>& opener, const std::optional<Path>& focused,
                        const std::optional<Path>& other);

// One side as the byte comparison sees it.
struct FileSide {
    std::optional<Path> url{};
    bool isRevision = false;
};

// Both sides are files on disk and neither shows a revision.
bool canCompareBytes(const FileSide& left, const FileSide& right);
Outcome compareBytes(const std::optional<WindowOpener>& opener, const FileSide& left, const FileSide& right);

// A patch preview of a file that changed after the patch was applied to it.
class StalePatchError : public Error {
public:
    explicit StalePatchError(const Path& file);
};

// Throws `StalePatchError` when the preview records the file it was made from and `current` (the
// file as loaded now; absent when it could not be read) is another version.
void checkPatchBase(const PatchPreview& preview, const std::optional<FileSnapshot>& current);

}  // namespace brindleaf::RelatedComparisons
