/*
 * Decides which rows of a compared folder tree are shown. Size and date tests look at one node and
 * pass when either side meets the limit. The row filters walk the tree recursively and build a new
 * one, leaving the input unchanged, in two ways: one keeps a folder for the sake of what is below
 * it, the other drops a failing folder with all its contents. A date filter is first turned into a
 * time range, which can then be tested against many nodes.
 */
#include "app/folder_session/folder_result_filters.h"

#include <ctime>

#include "core/base/unicode.h"

namespace brindleaf {

namespace FolderShowFilters {

std::string_view title(FolderShowFilter filter) noexcept {
    switch (filter) {
        case FolderShowFilter::all: return "All Items";
        case FolderShowFilter::differences: return "Differences";
        case FolderShowFilter::matches: return "Matches";
        case FolderShowFilter::orphans: return "On One Side Only";
        case FolderShowFilter::noOrphans: return "On Both Sides";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new one is not handled.
    return "";
}

}  // namespace FolderShowFilters

namespace FolderSizeFilters {

std::string_view title(FolderSizeFilter filter) noexcept {
    switch (filter) {
        case FolderSizeFilter::any: return "Any Size";
        case FolderSizeFilter::under10KB: return "Smaller than 10 KB";
        case FolderSizeFilter::over1MB: return "Larger than 1 MB";
        case FolderSizeFilter::over10MB: return "Larger than 10 MB";
        case FolderSizeFilter::over100MB: return "Larger than 100 MB";
    }
    return "";
}

namespace {

bool sizeMeets(FolderSizeFilter filter, std::uint64_t size) noexcept {
    switch (filter) {
        case FolderSizeFilter::any: return true;
        // Units are decimal and the limits are strict: 9,999 bytes pass here and 10,000 do not,
        // just as exactly 1,000,000 bytes is not over 1 MB.
        case FolderSizeFilter::under10KB: return size < 10'000;
        case FolderSizeFilter::over1MB: return size > 1'000'000;
        case FolderSizeFilter::over10MB: return size > 10'000'000;
        case FolderSizeFilter::over100MB: return size > 100'000'000;
    }
    return false;
}

}  // namespace

bool matches(FolderSizeFilter filter, const FolderComparisonNode& node) noexcept {
    if (filter == FolderSizeFilter::any) return true;
    // One side is enough, so a file of 500 bytes on the left and 2,000,000 on the right passes
    // both the under 10 KB and the over 1 MB filter. A missing side never passes.
    return (node.left && sizeMeets(filter, node.left->size)) || (node.right && sizeMeets(filter, node.right->size));
}

}  // namespace FolderSizeFilters

namespace FolderDateFilters {

std::string_view title(FolderDateFilter filter) noexcept {
    switch (filter) {
        case FolderDateFilter::any: return "Any Date";
        case FolderDateFilter::day: return "Modified Today";
        case FolderDateFilter::week: return "Modified in the Last 7 Days";
        case FolderDateFilter::month: return "Modified in the Last 30 Days";
        case FolderDateFilter::year: return "Modified in the Last Year";
    }
    return "";
}

namespace {

using TimePoint = std::chrono::system_clock::time_point;

// The start of the local calendar day `days` after the one holding `date`.
TimePoint localDayStart(TimePoint date, int days) {
    // Rounds down rather than toward zero, so half a second before the epoch becomes -1 and stays
    // in the earlier day.
    const std::time_t seconds =
        static_cast<std::time_t>(std::chrono::floor<std::chrono::seconds>(date.time_since_epoch()).count());
    std::tm parts{};
    localtime_r(&seconds, &parts);
    // May run past the end of the month; mktime carries it over, so January 32 becomes February 1.
    parts.tm_mday += days;
    parts.tm_hour = parts.tm_min = parts.tm_sec = 0;
    // Lets mktime work out whether daylight saving applies at that midnight. Days of 23 or 25
    // hours therefore come out right, which adding 86,400 seconds would not achieve.
    parts.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&parts));
}

// Lengths of the windows that roll back from now; a week is 7 × 86,400 = 604,800 seconds. Gives
// nullopt for `any` and `day`, which have no fixed length.
std::optional<std::chrono::seconds> window(FolderDateFilter filter) noexcept {
    switch (filter) {
        case FolderDateFilter::week: return std::chrono::seconds(604'800);
        case FolderDateFilter::month: return std::chrono::seconds(2'592'000);
        case FolderDateFilter::year: return std::chrono::seconds(31'536'000);
        default: return std::nullopt;
    }
}

}  // namespace

Range range(FolderDateFilter filter, std::chrono::system_clock::time_point now) {
    // `any` and `day` must be handled before the last line, which dereferences the window without
    // checking it.
    if (filter == FolderDateFilter::any) return {};
    if (filter == FolderDateFilter::day) return {localDayStart(now, 0), localDayStart(now, 1)};
    // Has no end, so a file dated in the future passes the week, month and year filters but not
    // the one for today.
    return {now - *window(filter), std::nullopt};
}

bool matches(const Range& range, const FolderComparisonNode& node) noexcept {
    // A range without a start lets everything through, even nodes without dates; otherwise a side
    // with no date fails. The start is included and the end is not, so midnight belongs to the new
    // day only.
    if (!range.start) return true;
    const auto passes = [&](const std::optional<FolderItem>& side) {
        return side && side->modificationDate && *side->modificationDate >= *range.start &&
               (!range.end || *side->modificationDate < *range.end);
    };
    return passes(node.left) || passes(node.right);
}

bool matches(FolderDateFilter filter, const FolderComparisonNode& node, std::chrono::system_clock::time_point now) {
    // Works out the range anew on each call. For a whole tree, computing it once and using the
    // other overload saves the calendar work and holds every node to the same moment.
    return matches(range(filter, now), node);
}

}  // namespace FolderDateFilters

namespace FolderRowFilters {

namespace {

// A copy of the node's own fields with other children, without copying the old ones.
FolderComparisonNode withChildren(const FolderComparisonNode& node, Nodes children) {
    // Names each field by hand, so a field added to the node must be added here too, or filtered
    // folders would carry its default value.
    return FolderComparisonNode{.relativePath = node.relativePath,
                                .left = node.left,
                                .right = node.right,
                                .status = node.status,
                                .children = std::move(children),
                                .rightRelativePath = node.rightRelativePath};
}

bool isOrphan(const FolderComparisonNode& node) noexcept {
    return node.status.type == FolderComparisonStatus::leftOnly ||
           node.status.type == FolderComparisonStatus::rightOnly;
}

// Keeps nodes passing `keepsWhole` with everything below them; other folders stay with their
// filtered children when any remain; other entries go.
template <class Keep>
Nodes keepingWholeWhere(const Nodes& nodes, const Keep& keepsWhole) {
    Nodes kept;
    for (const FolderComparisonNode& node : nodes) {
        // The folder itself is tested first: if it passes, its subtree is copied unfiltered,
        // including entries that would fail on their own.
        if (keepsWhole(node)) {
            kept.push_back(node);
        } else if (node.children) {
            Nodes children = keepingWholeWhere(*node.children, keepsWhole);
            if (!children.empty()) kept.push_back(withChildren(node, std::move(children)));
        }
    }
    return kept;
}

// Drops nodes failing `stays` with everything below them; kept folders carry their filtered
// children, even none.
template <class Stay>
Nodes droppingWholeUnless(const Nodes& nodes, const Stay& stays) {
    Nodes kept;
    kept.reserve(nodes.size());
    for (const FolderComparisonNode& node : nodes) {
        // A failing folder goes without a look at its children, so a passing child can't keep its
        // parent.
        if (!stays(node)) continue;
        if (node.children) {
            kept.push_back(withChildren(node, droppingWholeUnless(*node.children, stays)));
        } else {
            kept.push_back(node);
        }
    }
    return kept;
}

bool isAscii(std::string_view text) noexcept {
    for (char c : text) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative and pass as
        // ASCII.
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

char asciiLower(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether a name contains the already folded `query`; ASCII names are searched without folding
// them into a new string.
bool nameContains(std::string_view name, std::string_view query, bool queryIsAscii) {
    if (isAscii(name)) {
        // Folding an ASCII name leaves it ASCII, so a query with other characters can't occur in
        // it. The length check leaves the loop only queries that fit.
        if (!queryIsAscii || query.size() > name.size()) return false;
        // For "ReadMe" and the query "me", starts 0 to 3 fail on the first letter and start 4
        // matches both. An empty query matches at start 0, so it keeps every name.
        for (std::size_t start = 0; start + query.size() <= name.size(); ++start) {
            std::size_t i = 0;
            while (i < query.size() && asciiLower(name[start + i]) == query[i]) ++i;
            if (i == query.size()) return true;
        }
        return false;
    }
    // The query was folded the same way, so both sides must keep using this function for accented
    // names to be found.
    return unicode::foldedIgnoringCaseAndDiacritics(name).find(query) != std::string::npos;
}

}  // namespace

Nodes filesMatching(const Nodes& nodes, const std::function<bool(const FolderComparisonNode&)>& test) {
    Nodes kept;
    for (const FolderComparisonNode& node : nodes) {
        // Having a children list, even an empty one, makes a node a folder. Folders are never
        // tested themselves and stay only if a file below passes, so empty ones go.
        if (!node.children) {
            if (test(node)) kept.push_back(node);
            continue;
        }
        Nodes children = filesMatching(*node.children, test);
        if (!children.empty()) kept.push_back(withChildren(node, std::move(children)));
    }
    return kept;
}

Nodes named(std::string_view text, const Nodes& nodes) {
    // Folded once here rather than for each node; the name test relies on receiving it folded.
    const std::string query = unicode::foldedIgnoringCaseAndDiacritics(text);
    const bool queryIsAscii = isAscii(query);
    return keepingWholeWhere(
        nodes, [&](const FolderComparisonNode& node) { return nameContains(node.name(), query, queryIsAscii); });
}

Nodes differencesOnly(const Nodes& nodes) {
    // A differing folder stays even when no child is left, and then shows an empty list.
    return droppingWholeUnless(nodes, [](const FolderComparisonNode& node) { return node.status.isDifference(); });
}

Nodes matchesOnly(const Nodes& nodes) {
    // A folder that is not a difference is kept whole, while a differing one stays only as the
    // path to matches inside it.
    return keepingWholeWhere(nodes, [](const FolderComparisonNode& node) { return !node.status.isDifference(); });
}

Nodes orphansOnly(const Nodes& nodes) {
    // A folder on one side only brings its whole subtree; a folder on both sides stays only if it
    // holds such an entry.
    return keepingWholeWhere(nodes, isOrphan);
}

Nodes withoutOrphans(const Nodes& nodes) {
    // A folder on both sides stays even if everything in it was on one side only.
    return droppingWholeUnless(nodes, [](const FolderComparisonNode& node) { return !isOrphan(node); });
}

// Returns a new list for each choice, so `all` copies the whole tree.
Nodes shown(FolderShowFilter filter, const Nodes& nodes) {
    switch (filter) {
        case FolderShowFilter::all: return nodes;
        case FolderShowFilter::differences: return differencesOnly(nodes);
        case FolderShowFilter::matches: return matchesOnly(nodes);
        case FolderShowFilter::orphans: return orphansOnly(nodes);
        case FolderShowFilter::noOrphans: return withoutOrphans(nodes);
    }
    return nodes;
}

}  // namespace FolderRowFilters

}  // namespace brindleaf
