#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/patches/patch.h"
#include "core/patches/patch_applier.h"
#include "core/text/file_snapshot.h"
#include "core/text/line_ending.h"
#include "core/text/text_encoding.h"

namespace brindleaf {

// What applying one file part of a patch to a folder would do, as found at planning time.
struct PatchFilePlan {
    struct Status {
        enum class Kind {
            partial,
            unreadable,
            ready,
            readyWithOffsets,
            alreadyApplied,
            create,
            createExists,
            deleteFile,  // "delete" in the plan rows' terms
            missing,
            binary,
        };
        Kind kind = Kind::missing;
        std::int64_t failed = 0;  // partial only
        std::int64_t total = 0;   // partial only
        std::string message;      // unreadable only
        bool operator==(const Status&) const = default;

        static Status partial(std::int64_t failed, std::int64_t total) { return {Kind::partial, failed, total, {}}; }
        static Status unreadable(std::string message) { return {Kind::unreadable, 0, 0, std::move(message)}; }
        static Status of(Kind kind) { return {kind, 0, 0, {}}; }

        // The text of the plan row.
        std::string title() const;
        bool canApply() const;
    };

    FilePatch file;
    std::optional<std::filesystem::path> source;       // the existing file that is read or removed
    std::optional<std::filesystem::path> destination;  // the file that is written or created
    Status status;
    std::optional<std::u16string> original;  // LF line ends
    std::optional<std::u16string> patched;   // LF line ends; empty for a deletion
    TextEncoding encoding = TextEncoding::utf8();
    LineEnding lineEnding = LineEnding::lf;
    std::optional<FileSnapshot> snapshot;
    std::vector<PatchApplier::HunkOutcome> outcomes;
    // The folder the plan was made for; the executor checks again that what it writes lies inside.
    std::filesystem::path base;
    // The id of the plan of an earlier section for the same file whose result this one was planned
    // on (patches one after the other); the executor carries that one out first.
    std::optional<int> follows;
    bool operator==(const PatchFilePlan&) const = default;

    int id() const { return file.id; }
    const std::optional<std::filesystem::path>& url() const { return destination ? destination : source; }
};

// Maps the paths of a patch onto a folder and works out, file by file, what applying it would do.
// Planning reads files but writes nothing, and never fails: problems become statuses.
namespace PatchPlanner {

inline constexpr const char* kOutsideFolder = "The path is outside the chosen folder";
inline constexpr const char* kNamesNoFile = "The patch names no file";
inline constexpr const char* kLinkAndFile = "A change between a link and a file can't be applied";

// The strip level (0 to 3) under which most files of the patch are found in `base`.
int detectStripLevel(const Patch& patch, const std::filesystem::path& base);

// The number of files of the patch with an item at one of their paths in `base` at `strip`: the
// evidence that the patch's paths start there. Files the patch would create don't count.
std::int64_t foundFileCount(const Patch& patch, const std::filesystem::path& base, std::int64_t strip);

// The folder the patch's paths most likely start from: the folder the patch is kept in, or the top
// of the Git work tree holding it, whichever holds more of the patch's existing files (the top on
// equal counts). Absent when neither holds any.
std::optional<std::filesystem::path> likelyBase(const Patch& patch, const std::filesystem::path& folder,
                                                const std::optional<std::filesystem::path>& workTreeTop);

std::vector<PatchFilePlan> plan(const Patch& patch, const std::filesystem::path& base, std::int64_t strip,
                                bool reverse);
PatchFilePlan plan(const FilePatch& file, const std::filesystem::path& base, std::int64_t strip);

// The stripped relative path, refused (absent) when it climbs out with "..", is absolute at level
// 0, or has nothing left. Any other byte, tabs and line feeds included, may be part of a name.
std::optional<std::string> safePath(std::string_view path, std::int64_t strip);

// The location of a patch path in `base`, or absent when the path is refused or when the file, or
// its nearest existing folder, really lies outside `base` (through a symbolic link).
std::optional<std::filesystem::path> location(std::string_view path, const std::filesystem::path& base,
                                              std::int64_t strip);

struct LoadedText {
    std::u16string text;  // LF line ends
    // The text with the file's own line ends, for patches whose lines carry theirs.
    std::u16string rawText;
    TextEncoding encoding;
    LineEnding lineEnding = LineEnding::lf;
    FileSnapshot snapshot;

    // Loads a text file of at most 64 MiB; a binary file is refused with "It isn't a text file.".
    static LoadedText load(const std::filesystem::path& file);
};

}  // namespace PatchPlanner

// Carries out the plans that can be applied, one file at a time; a failure is recorded and the
// next file is tried. The current work's stop token is checked between files, so a stop ends the
// run after the file under way.
namespace PatchExecutor {

struct Report {
    struct Failure {
        std::string path;
        std::string message;
        bool operator==(const Failure&) const = default;
    };
    std::vector<std::string> applied;  // report paths of the files written, in plan order
    std::vector<Failure> failed;
    // The report paths among `applied` that were saved as UTF-8 because their own encoding cannot
    // hold the patched text; they are shown as `kSavedAsUTF8`.
    std::vector<std::string> savedAsUTF8;
    // The report paths of the applicable files never started because the work was asked to stop.
    std::vector<std::string> notStarted;
    bool operator==(const Report&) const = default;
};

inline constexpr const char* kSavedAsUTF8 = "Applied (saved as UTF-8)";
inline constexpr const char* kEarlierFailed = "The change before it to the same file wasn't applied";

// Moves an item out of the way (to the trash); throws on failure.
using Trash = std::function<void(const std::filesystem::path&)>;

Report apply(const std::vector<PatchFilePlan>& plans, const Trash& trash);

}  // namespace PatchExecutor

}  // namespace brindleaf
