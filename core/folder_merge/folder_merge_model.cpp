/*
 * Holds the fixed texts and rules behind a folder merge plan: the names of the resolutions, which
 * of them suit each conflict, filters over the items of a plan, and the errors for an unusable
 * result folder. Names go through one table in both directions, and the default resolution is
 * taken from the list of choices, so neither is stated twice.
 */
#include "core/folder_merge/folder_merge_model.h"

#include "core/base/enum_table.h"
#include "core/base/paths.h"

namespace brindleaf {

using Resolution = FolderMergeResolution;
using Conflict = FolderMergeItem::Conflict;

namespace {

// Each row pairs a raw value, which is parsed back, with a title for display. A title can be
// reworded freely, but a changed raw value no longer matches strings made with the old one.
constexpr auto kResolutions = makeEnumTable<Resolution>({
    {Resolution::mergeText, "mergeText", "Merge text"},
    {Resolution::useLeft, "useLeft", "Use left"},
    {Resolution::useRight, "useRight", "Use right"},
    {Resolution::keepBoth, "keepBoth", "Keep both"},
    {Resolution::omit, "omit", "Leave out"},
});

}  // namespace

std::string_view FolderMergeResolutions::rawValue(Resolution resolution) noexcept {
    return kResolutions.raw(resolution);
}

// An unknown string gives an empty optional, so callers must handle that case.
std::optional<Resolution> FolderMergeResolutions::fromRawValue(std::string_view raw) noexcept {
    return kResolutions.fromRaw(raw);
}

std::string_view FolderMergeResolutions::title(Resolution resolution) noexcept {
    return kResolutions.title(resolution);
}

// The order matters, as the first entry is the default. After a deletion only one changed file is
// left, so the choice is to use that side or leave the path out; merging or keeping both would
// have nothing to work with.
std::vector<Resolution> FolderMergeResolutions::choices(Conflict conflict) {
    switch (conflict) {
        case Conflict::text:
            return {Resolution::mergeText, Resolution::useLeft, Resolution::useRight, Resolution::keepBoth};
        case Conflict::binary: return {Resolution::keepBoth, Resolution::useLeft, Resolution::useRight};
        case Conflict::deletedOnLeft: return {Resolution::useRight, Resolution::omit};
        case Conflict::deletedOnRight: return {Resolution::useLeft, Resolution::omit};
        case Conflict::kindMismatch: return {Resolution::keepBoth, Resolution::omit};
    }
    return {};
}

// Relies on a list that is not empty, which holds for each named conflict. A new conflict needs
// its own case above before it is passed here.
Resolution FolderMergeResolutions::defaultFor(Conflict conflict) noexcept {
    return choices(conflict).front();
}

// Returns copies in plan order, so changing them does not alter the plan.
std::vector<FolderMergeItem> FolderMergePlan::conflicts() const {
    std::vector<FolderMergeItem> result;
    for (const FolderMergeItem& item : items) {
        if (item.isConflict()) result.push_back(item);
    }
    return result;
}

std::vector<FolderMergeItem> FolderMergePlan::changes() const {
    std::vector<FolderMergeItem> result;
    for (const FolderMergeItem& item : items) {
        using Kind = FolderMergeItem::Outcome::Kind;
        // A change made alike on both sides counts here, although there is no side to choose.
        if (item.outcome.kind != Kind::unchanged && item.outcome.kind != Kind::conflict) result.push_back(item);
    }
    return result;
}

FolderMergeError FolderMergeError::outputNotEmpty(std::string path) {
    // The message has to be built before the path is moved into the error below.
    std::string suggestion = "\u201C" + paths::lastPathComponent(path) +
                             "\u201D already contains items. Choose an empty folder so nothing is overwritten.";
    return FolderMergeError(Kind::outputNotEmpty, std::move(path), "The result folder must be new or empty.",
                            std::move(suggestion));
}

FolderMergeError FolderMergeError::outputInsideInput(std::string path) {
    return FolderMergeError(Kind::outputInsideInput, std::move(path),
                            "The result folder can't be inside one of the folders being merged.",
                            "Choose a folder somewhere else.");
}

}  // namespace brindleaf
