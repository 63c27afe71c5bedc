#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/shell/app_scenes.h"
#include "core/base/uuid.h"
#include "core/diff/diff_options.h"
#include "core/text/file_snapshot.h"

// What opens a window. Every request gets a fresh `id` when it is built and keeps it through
// storage; equality and hashing include the id, so each open of a newly built request makes a new
// window. Build them with designated initializers, e.g. `ComparisonRequest{.left = a, .right = b}`;
// unnamed fields keep their defaults.
//
// Stored form: one JSON object keyed by the field names; absent optionals leave their key out,
// paths are file URLs, identifiers UUID text. Decoding throws DecodingError when a required key is
// missing or null or any known key holds the wrong type; unknown keys are ignored.
namespace brindleaf {

using Path = std::filesystem::path;

// A file shown beside the text a patch makes of it; travels inside a ComparisonRequest.
struct PatchPreview {
    std::optional<Path> file{};                   // loaded on the left; absent: an empty untitled text
    std::optional<std::u16string> patchedText{};  // the file's text once the patch is applied
    // The file as it was when the patch was applied to it; a preview of a changed file is refused.
    std::optional<FileSnapshot> baseSnapshot{};

    nlohmann::ordered_json toJson() const;
    static PatchPreview fromJson(const nlohmann::ordered_json& json);
    bool operator==(const PatchPreview&) const = default;
};

// The text comparison window's request; the folder, Git, patch and history windows open it too.
struct ComparisonRequest {
    static constexpr std::string_view kScene = Scenes::comparison;

    Uuid id = Uuid::random();
    std::optional<Path> left{};
    std::optional<Path> right{};
    bool isTextComparison = false;                 // two empty untitled texts; the file fields are ignored
    std::optional<Path> gitFile{};                 // a working-copy file compared with revisions of itself
    std::optional<std::string> gitRevisionPath{};  // the file's repository path at gitRevision, when renamed
    std::string gitRevision = "HEAD";
    std::optional<std::string> gitRightRevision{};  // shown on the right instead of the working file
    std::optional<std::string> gitRightRevisionPath{};
    std::optional<PatchPreview> patchPreview{};
    std::optional<DiffOptions> options{};     // taken instead of the window's own defaults
    std::optional<Uuid> folderSession{};      // the folder comparison the pair came from
    std::optional<std::string> folderPath{};  // the pair's relative path in that comparison

    // A window that compares `file` with its version in HEAD.
    static ComparisonRequest gitHead(const Path& file);

    nlohmann::ordered_json toJson() const;
    static ComparisonRequest fromJson(const nlohmann::ordered_json& json);
    bool operator==(const ComparisonRequest&) const = default;
};

}  // namespace brindleaf

template <>
struct std::hash<brindleaf::PatchPreview> {
    std::size_t operator()(const brindleaf::PatchPreview& preview) const noexcept;
};
template <>
struct std::hash<brindleaf::ComparisonRequest> {
    std::size_t operator()(const brindleaf::ComparisonRequest& request) const noexcept;
};
