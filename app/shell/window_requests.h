#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/shell/folder_filter_preset.h"
#include "core/base/hash_combine.h"
#include "core/base/uuid.h"
#include "core/diff/diff_options.h"
#include "core/text/file_snapshot.h"

// What opens each kind of window. Every request gets a fresh `id` when it is built and keeps it
// through storage; equality and hashing include the id, so each open of a newly built request
// makes a new window. Build them with designated initializers, e.g.
// `ComparisonRequest{.left = a, .right = b}`; unnamed fields keep their defaults.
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

struct ComparisonRequest {
    static constexpr std::string_view kScene = "comparison";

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

struct FolderRequest {
    static constexpr std::string_view kScene = "folders";

    Uuid id = Uuid::random();
    std::optional<Path> left{};  // folders or archives
    std::optional<Path> right{};
    std::optional<FolderFilterPreset> filter{};  // applied before the window compares

    nlohmann::ordered_json toJson() const;
    static FolderRequest fromJson(const nlohmann::ordered_json& json);
    bool operator==(const FolderRequest&) const = default;
};

struct MergeRequest {
    static constexpr std::string_view kScene = "merge";

    Uuid id = Uuid::random();
    std::optional<Path> base{};
    std::optional<Path> left{};
    std::optional<Path> right{};
    std::optional<Path> output{};
    std::optional<Path> conflictedFile{};  // a file with conflict markers; the other fields stay absent

    nlohmann::ordered_json toJson() const;
    static MergeRequest fromJson(const nlohmann::ordered_json& json);
    bool operator==(const MergeRequest&) const = default;
};

// The two-file requests of the image, table and byte windows share one form.
template <const char* Scene>
struct PairRequest {
    static constexpr std::string_view kScene = Scene;

    Uuid id = Uuid::random();
    std::optional<Path> left{};
    std::optional<Path> right{};

    nlohmann::ordered_json toJson() const;
    static PairRequest fromJson(const nlohmann::ordered_json& json);
    bool operator==(const PairRequest&) const = default;
};

inline constexpr char kImagesScene[] = "images";
inline constexpr char kTablesScene[] = "tables";
inline constexpr char kHexScene[] = "hex";
using ImageRequest = PairRequest<kImagesScene>;
using TableRequest = PairRequest<kTablesScene>;
using HexRequest = PairRequest<kHexScene>;

struct GitRequest {
    static constexpr std::string_view kScene = "git";

    Uuid id = Uuid::random();
    std::optional<Path> folder{};  // inside a Git working copy

    nlohmann::ordered_json toJson() const;
    static GitRequest fromJson(const nlohmann::ordered_json& json);
    bool operator==(const GitRequest&) const = default;
};

struct FileHistoryRequest {
    static constexpr std::string_view kScene = "history";

    Uuid id = Uuid::random();
    std::optional<Path> file{};

    nlohmann::ordered_json toJson() const;
    static FileHistoryRequest fromJson(const nlohmann::ordered_json& json);
    bool operator==(const FileHistoryRequest&) const = default;
};

struct PatchRequest {
    static constexpr std::string_view kScene = "patch";

    Uuid id = Uuid::random();
    std::optional<Path> patch{};
    std::optional<Path> base{};  // the folder the patch's paths start from

    nlohmann::ordered_json toJson() const;
    static PatchRequest fromJson(const nlohmann::ordered_json& json);
    bool operator==(const PatchRequest&) const = default;
};

extern template struct PairRequest<kImagesScene>;
extern template struct PairRequest<kTablesScene>;
extern template struct PairRequest<kHexScene>;

}  // namespace brindleaf

template <>
struct std::hash<brindleaf::PatchPreview> {
    std::size_t operator()(const brindleaf::PatchPreview& preview) const noexcept;
};
template <>
struct std::hash<brindleaf::ComparisonRequest> {
    std::size_t operator()(const brindleaf::ComparisonRequest& request) const noexcept;
};
template <>
struct std::hash<brindleaf::FolderRequest> {
    std::size_t operator()(const brindleaf::FolderRequest& request) const noexcept;
};
template <>
struct std::hash<brindleaf::MergeRequest> {
    std::size_t operator()(const brindleaf::MergeRequest& request) const noexcept;
};
template <const char* Scene>
struct std::hash<brindleaf::PairRequest<Scene>> {
    std::size_t operator()(const brindleaf::PairRequest<Scene>& request) const noexcept {
        std::size_t seed = 0;
        brindleaf::hashCombine(seed, request.id);
        brindleaf::hashCombine(seed, request.left);
        brindleaf::hashCombine(seed, request.right);
        return seed;
    }
};
template <>
struct std::hash<brindleaf::GitRequest> {
    std::size_t operator()(const brindleaf::GitRequest& request) const noexcept;
};
template <>
struct std::hash<brindleaf::FileHistoryRequest> {
    std::size_t operator()(const brindleaf::FileHistoryRequest& request) const noexcept;
};
template <>
struct std::hash<brindleaf::PatchRequest> {
    std::size_t operator()(const brindleaf::PatchRequest& request) const noexcept;
};
