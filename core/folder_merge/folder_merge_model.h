#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"

namespace brindleaf {

// One relative path of a non-folder entry in any of the three trees of a folder merge.
struct FolderMergeItem {
    enum class Conflict { text, binary, deletedOnLeft, deletedOnRight, kindMismatch };

    struct Outcome {
        enum class Kind { takeLeft, takeRight, conflict, unchanged, sameChange };
        Kind kind = Kind::unchanged;
        // "Added", "Changed" or "Deleted" for takeLeft and takeRight.
        std::string reason;
        // For conflict only.
        Conflict conflict = Conflict::text;

        static Outcome takeLeft(std::string reason) { return {Kind::takeLeft, std::move(reason), Conflict::text}; }
        static Outcome takeRight(std::string reason) { return {Kind::takeRight, std::move(reason), Conflict::text}; }
        static Outcome conflicting(Conflict conflict) { return {Kind::conflict, {}, conflict}; }
        static Outcome unchanged() { return {Kind::unchanged, {}, Conflict::text}; }
        static Outcome sameChange() { return {Kind::sameChange, {}, Conflict::text}; }

        bool operator==(const Outcome& other) const {
            return kind == other.kind && reason == other.reason &&
                   (kind != Kind::conflict || conflict == other.conflict);
        }
    };

    std::string relativePath;
    std::optional<std::filesystem::path> base;
    std::optional<std::filesystem::path> left;
    std::optional<std::filesystem::path> right;
    Outcome outcome;

    const std::string& id() const { return relativePath; }
    bool isConflict() const { return outcome.kind == Outcome::Kind::conflict; }
    bool operator==(const FolderMergeItem&) const = default;
};

// What the user chose for a conflict.
enum class FolderMergeResolution { mergeText, useLeft, useRight, keepBoth, omit };

namespace FolderMergeResolutions {
inline constexpr std::array<FolderMergeResolution, 5> allCases = {
    FolderMergeResolution::mergeText, FolderMergeResolution::useLeft, FolderMergeResolution::useRight,
    FolderMergeResolution::keepBoth, FolderMergeResolution::omit};

std::string_view rawValue(FolderMergeResolution resolution) noexcept;
std::optional<FolderMergeResolution> fromRawValue(std::string_view raw) noexcept;
// "Merge text", "Use left", "Use right", "Keep both", "Leave out".
std::string_view title(FolderMergeResolution resolution) noexcept;
// The choices offered for a conflict, the default first.
std::vector<FolderMergeResolution> choices(FolderMergeItem::Conflict conflict);
FolderMergeResolution defaultFor(FolderMergeItem::Conflict conflict) noexcept;
}  // namespace FolderMergeResolutions

// The analysis of three folders: one item per path, and the folders the result must contain.
struct FolderMergePlan {
    std::filesystem::path base;
    std::filesystem::path left;
    std::filesystem::path right;
    std::vector<FolderMergeItem> items;
    std::vector<std::string> folders;

    std::vector<FolderMergeItem> conflicts() const;
    // Items taken from one side or changed alike on both: neither unchanged nor in conflict.
    std::vector<FolderMergeItem> changes() const;

    bool operator==(const FolderMergePlan&) const = default;
};

// What writing a merge did.
struct FolderMergeReport {
    struct Failure {
        std::string path;
        std::string message;
        bool operator==(const Failure&) const = default;
    };

    std::vector<std::string> written;
    std::vector<std::string> withConflictMarkers;
    std::vector<std::string> keptBoth;
    // Text merges written as UTF-8 because the left file's encoding cannot hold the merged text.
    std::vector<std::string> savedAsUTF8;
    std::vector<Failure> failed;
    bool wasStopped = false;

    bool operator==(const FolderMergeReport&) const = default;
};

// The result folder cannot be used, so nothing was written.
class FolderMergeError : public Error {
public:
    enum class Kind { outputNotEmpty, outputInsideInput };

    static FolderMergeError outputNotEmpty(std::string path);
    static FolderMergeError outputInsideInput(std::string path);

    Kind kind() const noexcept { return m_kind; }
    const std::string& path() const noexcept { return m_path; }
    bool operator==(const FolderMergeError& other) const { return m_kind == other.m_kind && m_path == other.m_path; }

private:
    FolderMergeError(Kind kind, std::string path, std::string description, std::string suggestion)
        : Error(std::move(description), std::move(suggestion)), m_kind(kind), m_path(std::move(path)) {}

    Kind m_kind;
    std::string m_path;
};

}  // namespace brindleaf
