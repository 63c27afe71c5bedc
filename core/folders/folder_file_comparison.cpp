// Judging a pair of entries that are not folders, by kind, tags and the options' method.

#include <set>

#include "core/base/cancellation.h"
#include "core/base/error.h"
#include "core/folders/file_content_comparer.h"
#include "core/folders/folder_comparer.h"

namespace brindleaf::FolderComparer {

namespace {

// Tags count as a set: order and repeats do not matter, so "red, blue" equals "blue, red, blue".
// Tags that were not read compare like an empty list.
std::set<std::string> tagSet(const FolderItem& item) {
    if (!item.tags) return {};
    return std::set<std::string>(item.tags->begin(), item.tags->end());
}

// There are no resource forks here: every fork is empty, so two forks never differ.
FolderComparisonStatus compareResourceForks(const std::filesystem::path&, const std::filesystem::path&) {
    return FolderComparisonStatus::identical;
}

using Locations = std::pair<std::filesystem::path, std::filesystem::path>;

// The second chance for a pair whose cheaper test failed: text rules may still call the two files
// identical. A gated call, from a size or date test, needs `textOptions` itself to be set; an
// ungated one takes whatever rules `textComparison()` gives. Without rules the pair is different
// and `locations` is not called, so no path is made.
FolderComparisonStatus fallback(const FileLocations& locations, const FolderComparisonOptions& options, bool gated) {
    if (gated && !options.textOptions) return FolderComparisonStatus::different;
    std::optional<DiffOptions> rules = options.textComparison();
    if (!rules) return FolderComparisonStatus::different;
    const Locations read = locations();
    return textsMatch(read.first, read.second, *rules, options.ignoreLineEndings) ? FolderComparisonStatus::identical
                                                                                  : FolderComparisonStatus::different;
}

}  // namespace

FolderComparisonStatus compareFiles(const FolderEntry& left, const FolderEntry& right,
                                    const FolderComparisonOptions& options) {
    // The paths are copied in a callback, so a pair settled by its items alone costs no path
    // copies.
    return compareFiles(
        left.item, right.item, [&] { return std::pair(left.location, right.location); }, options);
}

FolderComparisonStatus compareFiles(const FolderItem& leftItem, const FolderItem& rightItem,
                                    const FileLocations& locations, const FolderComparisonOptions& options) {
    using Kind = FolderItem::Kind;
    Kind::Type leftType = leftItem.kind.type;
    Kind::Type rightType = rightItem.kind.type;
    if (leftType != rightType) return FolderComparisonStatus::kindMismatch;
    // Links are compared by the text they store and are not followed.
    if (leftType == Kind::symlink) {
        return leftItem.kind.destination() == rightItem.kind.destination() ? FolderComparisonStatus::identical
                                                                           : FolderComparisonStatus::different;
    }
    // Two folders, or two entries of kind `other`, count as identical here; nothing inside them is
    // looked at.
    if (leftType != Kind::file) return FolderComparisonStatus::identical;

    // Tags are tested before the method, so differing tags make even a pair matched by name
    // different, and no text rule can undo that.
    if (options.comparesTags && tagSet(leftItem) != tagSet(rightItem)) return FolderComparisonStatus::different;

    bool sameSize = leftItem.size == rightItem.size;
    // Name, size and date are judged from the items' fields, so a match is settled without opening
    // a file.
    switch (options.method) {
        case FolderCompareMethod::name: return FolderComparisonStatus::identical;
        case FolderCompareMethod::size:
            return sameSize ? FolderComparisonStatus::identical : fallback(locations, options, /*gated=*/true);
        case FolderCompareMethod::date:
            return options.datesMatch(leftItem.modificationDate, rightItem.modificationDate)
                       ? FolderComparisonStatus::identical
                       : fallback(locations, options, /*gated=*/true);
        case FolderCompareMethod::sizeAndDate:
            return sameSize && options.datesMatch(leftItem.modificationDate, rightItem.modificationDate)
                       ? FolderComparisonStatus::identical
                       : fallback(locations, options, /*gated=*/true);
        case FolderCompareMethod::contents: break;
    }
    // Files of unequal size cannot have equal bytes, so the byte comparison is skipped. Text rules
    // may still match them: "a\r\n" is 3 bytes and "a\n" is 2, equal once line endings are
    // ignored.
    if (!sameSize) return fallback(locations, options, false);
    // Asked for once and kept: the fallbacks below hand out this same pair.
    const Locations read = locations();
    const auto& [leftLocation, rightLocation] = read;
    bool equal = false;
    try {
        equal = FileContentComparer::contentsEqual(leftLocation, rightLocation, FileContentComparer::kChunkSize);
    } catch (const CancellationError&) {
        // Cancellation must leave as an exception; as a status it would pass for an unreadable
        // file.
        throw CancellationError();
    } catch (const Error& error) {
        return FolderComparisonStatus::makeUnreadable(error.description());
    }
    if (!equal) return fallback([&] { return read; }, options, false);
    if (!options.comparesResourceForks) return FolderComparisonStatus::identical;
    FolderComparisonStatus forks = compareResourceForks(leftLocation, rightLocation);
    if (forks.type == FolderComparisonStatus::different) return fallback([&] { return read; }, options, false);
    return forks;
}

}  // namespace brindleaf::FolderComparer
