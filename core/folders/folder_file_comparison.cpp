// Judging a pair of entries that are not folders, by kind, tags and the options' method.

#include <set>

#include "core/base/cancellation.h"
#include "core/base/error.h"
#include "core/folders/file_content_comparer.h"
#include "core/folders/folder_comparer.h"

namespace brindleaf::FolderComparer {

namespace {

std::set<std::string> tagSet(const FolderItem& item) {
    if (!item.tags) return {};
    return std::set<std::string>(item.tags->begin(), item.tags->end());
}

// There are no resource forks here: every fork is empty, so two forks never differ.
FolderComparisonStatus compareResourceForks(const std::filesystem::path&, const std::filesystem::path&) {
    return FolderComparisonStatus::identical;
}

FolderComparisonStatus fallback(const FolderEntry& left, const FolderEntry& right,
                                const FolderComparisonOptions& options, bool gated) {
    if (gated && !options.textOptions) return FolderComparisonStatus::different;
    std::optional<DiffOptions> rules = options.textComparison();
    if (!rules) return FolderComparisonStatus::different;
    return textsMatch(left.location, right.location, *rules, options.ignoreLineEndings)
               ? FolderComparisonStatus::identical
               : FolderComparisonStatus::different;
}

}  // namespace

FolderComparisonStatus compareFiles(const FolderEntry& left, const FolderEntry& right,
                                    const FolderComparisonOptions& options) {
    using Kind = FolderItem::Kind;
    Kind::Type leftType = left.item.kind.type;
    Kind::Type rightType = right.item.kind.type;
    if (leftType != rightType) return FolderComparisonStatus::kindMismatch;
    if (leftType == Kind::symlink) {
        return left.item.kind.destination == right.item.kind.destination ? FolderComparisonStatus::identical
                                                                         : FolderComparisonStatus::different;
    }
    if (leftType != Kind::file) return FolderComparisonStatus::identical;

    if (options.comparesTags && tagSet(left.item) != tagSet(right.item)) return FolderComparisonStatus::different;

    bool sameSize = left.item.size == right.item.size;
    switch (options.method) {
        case FolderCompareMethod::name: return FolderComparisonStatus::identical;
        case FolderCompareMethod::size:
            return sameSize ? FolderComparisonStatus::identical : fallback(left, right, options, /*gated=*/true);
        case FolderCompareMethod::date:
            return options.datesMatch(left.item.modificationDate, right.item.modificationDate)
                       ? FolderComparisonStatus::identical
                       : fallback(left, right, options, /*gated=*/true);
        case FolderCompareMethod::sizeAndDate:
            return sameSize && options.datesMatch(left.item.modificationDate, right.item.modificationDate)
                       ? FolderComparisonStatus::identical
                       : fallback(left, right, options, /*gated=*/true);
        case FolderCompareMethod::contents: break;
    }
    if (!sameSize) return fallback(left, right, options, false);
    bool equal = false;
    try {
        equal = FileContentComparer::contentsEqual(left.location, right.location, FileContentComparer::kChunkSize);
    } catch (const CancellationError&) {
        throw CancellationError();
    } catch (const Error& error) {
        return FolderComparisonStatus::makeUnreadable(error.description());
    }
    if (!equal) return fallback(left, right, options, false);
    if (!options.comparesResourceForks) return FolderComparisonStatus::identical;
    FolderComparisonStatus forks = compareResourceForks(left.location, right.location);
    if (forks.type == FolderComparisonStatus::different) return fallback(left, right, options, false);
    return forks;
}

}  // namespace brindleaf::FolderComparer
