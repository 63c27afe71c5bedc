#include "core/folders/folder_comparer.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "core/base/cancellation.h"
#include "core/base/files.h"
#include "core/base/paths.h"
#include "core/base/task_group.h"
#include "core/base/unicode.h"
#include "core/folders/folder_comparison_error.h"
#include "core/folders/folder_entries.h"
#include "core/folders/moved_file_detector.h"
#include "core/folders/sliced_work.h"
#include "core/text/file_operation_error.h"

namespace brindleaf::FolderComparer {

namespace {

namespace fs = std::filesystem;
using namespace Entries;

// A folder below the roots that cannot be listed; becomes a status or a FolderComparisonError
// before it leaves the comparer.
class FolderUnreadable : public Error {
public:
    explicit FolderUnreadable(std::string message) : Error(std::move(message)) {}
    const std::string& message() const noexcept { return description(); }
};

// Entries judged without reading, in one go and per thread (some half a millisecond each).
constexpr std::size_t kJudgedSlice = 1024;
// Levels with this many entries have their nodes made beside the ordering of their names.
constexpr std::size_t kNodesMadeApart = 4096;
constexpr std::size_t kJudgedPerThread = 4096;
// Pairs of files read by one task: at most this many, and no more bytes than this (a file counts
// as at least a few kilobytes, its opening and reading).
constexpr std::size_t kBatchedPairs = 32;
constexpr std::uint64_t kBatchedBytes = 4 * 1024 * 1024;
constexpr std::uint64_t kBatchedBytesPerFile = 16 * 1024;

std::string joined(const std::string& parent, std::string_view name) {
    if (parent.empty()) return std::string(name);
    std::string path;
    path.reserve(parent.size() + 1 + name.size());
    path.append(parent).append(1, '/').append(name);
    return path;
}

// Folders this large (some two thousand names) are listed on a thread of their own beside the
// other side's: reading the names is most of the time of a wide level whose entries need no more.
constexpr std::uint64_t kFolderBytesListedApart = 64 * 1024;

// One name of a folder level with each side's entry; the right side keeps its own name when it was
// paired with a canonically equivalent left name.
// The entries are those of the two listings, which outlive the pairs.
struct NamedPair {
    const WalkEntry* left = nullptr;
    const WalkEntry* right = nullptr;
    std::string_view name() const { return left ? left->name() : right->name(); }
    std::string_view rightName() const { return right ? right->name() : left->name(); }
    bool isFolderName() const { return (left && left->item.isFolder()) || (right && right->item.isFolder()); }
};

// Pairs names by exact bytes, walking the two sorted listings side by side. A name left without an
// exact partner pairs with a canonically equivalent one (composed against decomposed accents) only
// when that match is unique on both sides, so that two distinct files on one side never collapse
// into one row.
std::vector<NamedPair> pairNames(const WalkListing& left, const WalkListing& right) {
    std::vector<NamedPair> pairs;
    pairs.reserve(left.size() + right.size());
    std::vector<const WalkEntry*> unmatchedRight;
    auto l = left.begin();
    auto r = right.begin();
    while (l != left.end() || r != right.end()) {
        int order = l == left.end() ? 1 : r == right.end() ? -1 : l->name().compare(r->name());
        if (order < 0) {
            pairs.push_back({&*l, nullptr});
            ++l;
        } else if (order > 0) {
            unmatchedRight.push_back(&*r);
            ++r;
        } else {
            pairs.push_back({&*l, &*r});
            ++l;
            ++r;
        }
    }
    std::vector<bool> rightTaken(unmatchedRight.size(), false);
    // Two different names are canonically equivalent only when one of them is not ASCII (an ASCII
    // name is its own normal form). So the normal forms of the non-ASCII names are all the keys
    // that can pair anything, and an ASCII name takes part only when it is one of those keys (the
    // Kelvin sign's is K), which a search of the sorted names finds.
    if (!unmatchedRight.empty()) {
        std::unordered_map<std::string, std::vector<std::size_t>> leftByKey;
        std::unordered_map<std::string, std::vector<std::size_t>> rightByKey;
        const std::size_t leftCount = pairs.size();  // the left names, in the order of their bytes
        for (std::size_t i = 0; i < leftCount; ++i) {
            const std::string_view name = pairs[i].name();
            if (!pairs[i].right && !isAscii(name) && unicode::isValidUtf8(name))
                leftByKey[unicode::nfc(name)].push_back(i);
        }
        for (std::size_t i = 0; i < unmatchedRight.size(); ++i) {
            const std::string_view name = unmatchedRight[i]->name();
            if (!isAscii(name) && unicode::isValidUtf8(name)) rightByKey[unicode::nfc(name)].push_back(i);
        }
        auto addAsciiName = [&](const std::string& key) {
            if (!isAscii(key)) return;
            auto left = std::lower_bound(pairs.begin(), pairs.begin() + static_cast<std::ptrdiff_t>(leftCount), key,
                                         [](const NamedPair& pair, const std::string& k) { return pair.name() < k; });
            if (left != pairs.begin() + static_cast<std::ptrdiff_t>(leftCount) && left->name() == key && !left->right)
                leftByKey[key].push_back(static_cast<std::size_t>(left - pairs.begin()));
            auto right =
                std::lower_bound(unmatchedRight.begin(), unmatchedRight.end(), key,
                                 [](const WalkEntry* named, const std::string& k) { return named->name() < k; });
            if (right != unmatchedRight.end() && (*right)->name() == key)
                rightByKey[key].push_back(static_cast<std::size_t>(right - unmatchedRight.begin()));
        };
        // The keys are gathered first: adding names may add to the tables being walked.
        std::vector<std::string> keys;
        for (const auto& entry : leftByKey) keys.push_back(entry.first);
        for (const auto& entry : rightByKey) {
            if (!leftByKey.count(entry.first)) keys.push_back(entry.first);
        }
        for (const std::string& key : keys) addAsciiName(key);
        for (const auto& [key, rights] : rightByKey) {
            auto lefts = leftByKey.find(key);
            if (rights.size() != 1 || lefts == leftByKey.end() || lefts->second.size() != 1) continue;
            NamedPair& pair = pairs[lefts->second.front()];
            pair.right = unmatchedRight[rights.front()];
            rightTaken[rights.front()] = true;
        }
    }
    for (std::size_t i = 0; i < unmatchedRight.size(); ++i) {
        if (!rightTaken[i]) pairs.push_back({nullptr, unmatchedRight[i]});
    }
    return pairs;
}

// The names of a level's two folders, each listed (or absent).
struct LevelNames {
    ListedNames left;
    ListedNames right;
};

struct Walk {
    const FolderComparisonOptions& options;
    FolderComparisonProgress& progress;
    const FolderRuleMatcher& rules;

    // `unlisted` tells whether entries of the level were only counted (summaryOnly).
    std::vector<FolderComparisonNode> compareFolders(const std::optional<fs::path>& left,
                                                     const std::optional<fs::path>& right,
                                                     const std::string& relativePath,
                                                     const std::string& rightRelativePath, const AncestorSet& inherited,
                                                     bool& unlisted) const;
    // Fills in `node`, whose relative path is set. `folders` are the level's two folders.
    void compareItem(const NamedPair& pair, const std::string& rightPath, const AncestorSet& ancestors,
                     const std::optional<fs::path> (&folders)[2], FolderComparisonNode& node) const;

    // The jobs of one level, in the order `compareFolders` does them.
    AncestorSet ancestorsBelow(const AncestorSet& inherited, const std::optional<fs::path>& left,
                               const std::optional<fs::path>& right) const;
    LevelNames listLevel(const std::optional<fs::path>& left, const std::optional<fs::path>& right) const;
    // The entries of both sides; names only counted are dropped from `names` (`unlisted` then set).
    std::pair<WalkListing, WalkListing> describeLevel(LevelNames& names, const std::optional<fs::path>& left,
                                                      const std::optional<fs::path>& right,
                                                      const AncestorSet& ancestors, bool& unlisted) const;
    void dropRuleMatches(std::vector<NamedPair>& pairs, const std::string& relativePath) const;
    // The positions of `pairs` in the order their nodes take; pairs only counted are dropped.
    std::vector<std::size_t> orderPairs(std::vector<NamedPair>& pairs, bool bothSides, bool& unlisted) const;
    // Judges every pair, the node of `order[position]` going to `nodes[position]` for positions
    // below `nodes.size()`; the others are counted, or with `holdingDifferences` kept after those
    // when they are no identical entry. True when one of those counted is a difference.
    bool judgePairs(const std::vector<NamedPair>& pairs, const std::vector<std::size_t>& order,
                    std::vector<FolderComparisonNode>& nodes, const std::string& relativePath,
                    const std::string& rightRelativePath, const AncestorSet& ancestors,
                    const std::optional<fs::path> (&folders)[2], bool holdingDifferences) const;
    // Drops the identical nodes of a level judged whole, counting them.
    void dropIdentical(std::vector<FolderComparisonNode>& nodes) const;

    // Whether judging the pair reads from the disk: a folder is listed, two files may be read.
    bool reads(const NamedPair& pair) const {
        bool leftFolder = pair.left && pair.left->item.isFolder();
        bool rightFolder = pair.right && pair.right->item.isFolder();
        if (leftFolder || rightFolder) return !(pair.left && pair.right && leftFolder != rightFolder);
        if (!pair.left || !pair.right) return false;
        return pair.left->item.isFile() && pair.right->item.isFile() && readsFilePairs;
    }

    // Hands the lone files of a level that may turn out moved to be read ahead.
    void offerToReadAhead(const std::vector<NamedPair>& pairs, const std::string& relativePath,
                          const std::string& rightRelativePath) const;

    bool readsFilePairs;  // the method or the text options read the files of a pair
    ItemDetail detail;
    MovedFileDetector::ReadAhead* readAhead = nullptr;  // when moved files are looked for
    // Entries left without a node, by status (summaryOnly, differencesOnly).
    mutable std::atomic<long> unlistedCounts[FolderComparisonStatus::unreadable + 1] = {};
    void countUnlisted(FolderComparisonStatus::Type type, long count = 1) const {
        unlistedCounts[type].fetch_add(count, std::memory_order_relaxed);
    }
};

std::vector<FolderComparisonNode> Walk::compareFolders(const std::optional<fs::path>& left,
                                                       const std::optional<fs::path>& right,
                                                       const std::string& relativePath,
                                                       const std::string& rightRelativePath,
                                                       const AncestorSet& inherited, bool& unlisted) const {
    checkCancellation();
    const AncestorSet ancestors = ancestorsBelow(inherited, left, right);
    LevelNames names = listLevel(left, right);
    unlisted = false;
    auto [leftEntries, rightEntries] = describeLevel(names, left, right, ancestors, unlisted);

    std::vector<NamedPair> pairs = pairNames(leftEntries, rightEntries);
    if (rules.hasActiveRules()) dropRuleMatches(pairs, relativePath);
    // A wide level's files to read ahead are gathered beside the ordering of its names too; the
    // thread ends before the listings it reads do.
    const bool wide = detail != ItemDetail::summaryOnly && pairs.size() >= kNodesMadeApart;
    // With only the differences wanted, the nodes of a level where most names are found on both
    // sides (and so may be identical) are made once their entries are judged different; elsewhere
    // they are made beforehand and the identical ones dropped once judged.
    const bool holdingDifferences =
        detail == ItemDetail::differencesOnly &&
        static_cast<std::size_t>(
            std::count_if(pairs.begin(), pairs.end(), [](const NamedPair& pair) { return pair.left && pair.right; })) *
                2 >
            pairs.size();
    std::jthread offering;
    if (readAhead && left && right) {
        if (wide) {
            try {
                offering = std::jthread([&, token = currentStopToken()] {
                    CancellationScope scope(token);
                    try {
                        offerToReadAhead(pairs, relativePath, rightRelativePath);
                    } catch (...) {
                        // Nothing read ahead: looking for moved files reads these itself.
                    }
                });
            } catch (const std::system_error&) {
                offerToReadAhead(pairs, relativePath, rightRelativePath);
            }
        } else {
            offerToReadAhead(pairs, relativePath, rightRelativePath);
        }
    }
    // A wide level's nodes are made on a thread of their own while its names are ordered: making
    // thousands of them is mostly touching fresh memory for the first time.
    std::vector<FolderComparisonNode> nodes;
    std::jthread makingNodes;
    if (wide && !holdingDifferences) {
        try {
            makingNodes = std::jthread([&nodes, count = pairs.size()] {
                try {
                    nodes.resize(count);
                } catch (...) {
                    // Made below, where a failure is thrown.
                }
            });
        } catch (const std::system_error&) {
            // Made below.
        }
    }
    const std::vector<std::size_t> order = orderPairs(pairs, left && right, unlisted);
    if (makingNodes.joinable()) makingNodes.join();
    // With only the summary wanted, what is not a folder is judged, counted and let go; a folder on
    // one side only keeps its entries, since it counts itself when it holds none.
    const std::size_t kept =
        holdingDifferences ? 0
        : detail == ItemDetail::summaryOnly && left && right
            ? static_cast<std::size_t>(
                  std::count_if(pairs.begin(), pairs.end(), [](const NamedPair& pair) { return pair.isFolderName(); }))
            : pairs.size();
    nodes.resize(kept);
    const std::optional<fs::path> folders[2] = {left, right};
    if (judgePairs(pairs, order, nodes, relativePath, rightRelativePath, ancestors, folders, holdingDifferences))
        unlisted = true;
    if (detail == ItemDetail::differencesOnly && !holdingDifferences) dropIdentical(nodes);
    return nodes;
}

void Walk::dropIdentical(std::vector<FolderComparisonNode>& nodes) const {
    std::erase_if(nodes, [&](const FolderComparisonNode& node) {
        if (node.status.type != FolderComparisonStatus::identical) return false;
        // An identical folder counts nothing itself, as tallying would: what it holds was
        // counted on its own level.
        if (!node.children) countUnlisted(FolderComparisonStatus::identical);
        return true;
    });
}

AncestorSet Walk::ancestorsBelow(const AncestorSet& inherited, const std::optional<fs::path>& left,
                                 const std::optional<fs::path>& right) const {
    AncestorSet ancestors = inherited;
    if (options.followsSymbolicLinks) {
        for (const auto& side : {left, right}) {
            if (!side) continue;
            if (std::optional<fs::path> real = resolved(*side)) ancestors.insert(real->string());
        }
    }
    return ancestors;
}

LevelNames Walk::listLevel(const std::optional<fs::path>& left, const std::optional<fs::path>& right) const {
    LevelNames names;
    if (!left || !right) {
        auto listed = listNames(left ? *left : *right, options);
        if (auto* error = std::get_if<ListingError>(&listed)) throw FolderUnreadable(error->message);
        (left ? names.left : names.right) = std::move(std::get<ListedNames>(listed));
        return names;
    }
    // A failure is told as when the sides are listed in turn: the left side's first.
    auto leftOpened = openFolder(*left);
    if (auto* error = std::get_if<ListingError>(&leftOpened)) throw FolderUnreadable(error->message);
    names.left = std::move(std::get<ListedNames>(leftOpened));
    auto rightOpened = openFolder(*right);
    auto* rightOpen = std::get_if<ListedNames>(&rightOpened);
    std::optional<ListingError> errors[2];
    const bool wide = rightOpen && std::min(names.left.folderBytes, rightOpen->folderBytes) >= kFolderBytesListedApart;
    SlicedWork::run(2, 1, wide ? 1 : 2, [&](std::size_t begin, std::size_t end) {
        for (std::size_t index = begin; index < end; ++index) {
            if (index == 0) {
                errors[0] = readNames(names.left, *left, options);
            } else if (rightOpen) {
                errors[1] = readNames(*rightOpen, *right, options);
            } else {
                errors[1] = std::get<ListingError>(rightOpened);
            }
        }
    });
    for (const auto& error : errors) {
        if (error) throw FolderUnreadable(error->message);
    }
    names.right = std::move(*rightOpen);
    return names;
}

std::pair<WalkListing, WalkListing> Walk::describeLevel(LevelNames& names, const std::optional<fs::path>& left,
                                                        const std::optional<fs::path>& right,
                                                        const AncestorSet& ancestors, bool& unlisted) const {
    // With rules every entry is described, since rules look at items.
    const bool allDescribed =
        detail == ItemDetail::full || detail == ItemDetail::differencesOnly || rules.hasActiveRules();
    std::pair<std::vector<bool>, std::vector<bool>> needed;
    if (!allDescribed) needed = namesToDescribe(names.left, names.right, options);
    if (detail == ItemDetail::summaryOnly && left && right && !rules.hasActiveRules()) {
        // A name that pairs with nothing and is no folder is one-sided whatever it describes:
        // counted here, it needs no entry at all.
        auto countUnpaired = [&](ListedNames& listed, std::vector<bool>& neededHere,
                                 FolderComparisonStatus::Type type) {
            std::size_t kept = 0;
            for (std::size_t i = 0; i < listed.names.size(); ++i) {
                if (!neededHere[i]) continue;
                if (kept != i) listed.names[kept] = listed.names[i];
                ++kept;
            }
            const std::size_t dropped = listed.names.size() - kept;
            if (dropped == 0) return;
            listed.names.resize(kept);
            neededHere.assign(kept, true);
            countUnlisted(type, static_cast<long>(dropped));
            progress.advance(static_cast<long>(dropped));
            unlisted = true;
        };
        countUnpaired(names.left, needed.first, FolderComparisonStatus::leftOnly);
        countUnpaired(names.right, needed.second, FolderComparisonStatus::rightOnly);
    }
    std::vector<NamesToDescribe> sides;
    sides.reserve(2);
    if (left) sides.push_back({names.left, *left, allDescribed ? nullptr : &needed.first, {}});
    if (right) sides.push_back({names.right, *right, allDescribed ? nullptr : &needed.second, {}});
    describeNames(sides, options, ancestors);
    // Nothing further reads by these descriptors: closed before the walk goes down.
    names.left.dir = files::FileDescriptor();
    names.right.dir = files::FileDescriptor();
    std::pair<WalkListing, WalkListing> entries;
    if (left) entries.first = std::move(sides.front().entries);
    if (right) entries.second = std::move(sides.back().entries);
    return entries;
}

void Walk::dropRuleMatches(std::vector<NamedPair>& pairs, const std::string& relativePath) const {
    std::erase_if(pairs, [&](const NamedPair& pair) {
        std::string path = joined(relativePath, pair.name());
        if (pair.left && rules.matches(pair.name(), path, pair.left->item)) return true;
        return pair.right && rules.matches(pair.name(), path, pair.right->item);
    });
}

std::vector<std::size_t> Walk::orderPairs(std::vector<NamedPair>& pairs, bool bothSides, bool& unlisted) const {
    std::vector<std::size_t> order;
    if (detail == ItemDetail::summaryOnly) {
        // Counted, not listed, and in no order: the status of such an entry is known already.
        if (bothSides) {
            std::erase_if(pairs, [&](const NamedPair& pair) {
                if ((pair.left && pair.right) || pair.isFolderName()) return false;
                countUnlisted(pair.left ? FolderComparisonStatus::leftOnly : FolderComparisonStatus::rightOnly);
                progress.advance();
                unlisted = true;
                return true;
            });
        }
        order.resize(pairs.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        // Only folders keep a node, ahead of the rest.
        std::partition(order.begin(), order.end(), [&](std::size_t i) { return pairs[i].isFolderName(); });
        return order;
    }
    std::vector<std::string_view> names;
    names.reserve(pairs.size());
    for (const NamedPair& pair : pairs) names.push_back(pair.name());
    order = unicode::localizedStandardOrder(names);
    // Folder names first; each group keeps the order of names.
    std::stable_partition(order.begin(), order.end(), [&](std::size_t i) { return pairs[i].isFolderName(); });
    return order;
}

// Judges the pairs at `positions` (of `order`), which read from the disk, on the task pool.
// Folders go down as tasks of their own; pairs of files are read a few at a time, up to some
// megabytes per task: a task per pair of a wide folder's small files holds tens of thousands of
// queued tasks, each larger than the pair it reads.
template <class Judge>
void judgeOnThePool(std::span<const std::uint32_t> positions, const std::vector<NamedPair>& pairs,
                    const std::vector<std::size_t>& order, Judge& judge) {
    if (positions.size() == 1) {
        judge(positions.front());
        return;
    }
    if (positions.empty()) return;
    TaskGroup group;
    auto runTask = [&](std::span<const std::uint32_t> batch) {
        group.run([&, batch] {
            try {
                for (std::uint32_t position : batch) judge(position);
            } catch (...) {
                group.cancel();
                throw;
            }
        });
    };
    std::size_t batchStart = 0;
    std::uint64_t batchBytes = 0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const NamedPair& pair = pairs[order[positions[i]]];
        if (pair.isFolderName()) {
            if (batchStart < i) runTask(positions.subspan(batchStart, i - batchStart));
            runTask(positions.subspan(i, 1));
            batchStart = i + 1;
            batchBytes = 0;
            continue;
        }
        batchBytes += std::max<std::uint64_t>(pair.left->item.size, kBatchedBytesPerFile);
        if (i + 1 - batchStart == kBatchedPairs || batchBytes >= kBatchedBytes) {
            runTask(positions.subspan(batchStart, i + 1 - batchStart));
            batchStart = i + 1;
            batchBytes = 0;
        }
    }
    if (batchStart < positions.size()) runTask(positions.subspan(batchStart));
    group.wait();
}

bool Walk::judgePairs(const std::vector<NamedPair>& pairs, const std::vector<std::size_t>& order,
                      std::vector<FolderComparisonNode>& nodes, const std::string& relativePath,
                      const std::string& rightRelativePath, const AncestorSet& ancestors,
                      const std::optional<fs::path> (&folders)[2], bool holdingDifferences) const {
    const std::size_t kept = nodes.size();
    std::atomic<bool> unlistedDifference{false};
    // Differences by position, when only those are kept: few, so each is held apart until all are
    // judged, and the identical ones never take a node's room.
    std::vector<std::unique_ptr<FolderComparisonNode>> differences;
    if (holdingDifferences) differences.resize(order.size());
    const bool sameParents = rightRelativePath == relativePath;
    auto compareAt = [&](std::size_t position) {
        const NamedPair& pair = pairs[order[position]];
        // Filled in where it stays: a node is large.
        FolderComparisonNode scratch;
        FolderComparisonNode& node = position < kept ? nodes[position] : scratch;
        node.relativePath = joined(relativePath, pair.name());
        if (sameParents && pair.rightName() == pair.name()) {
            compareItem(pair, node.relativePath, ancestors, folders, node);
        } else {
            compareItem(pair, joined(rightRelativePath, pair.rightName()), ancestors, folders, node);
        }
        if (position >= kept) {
            if (!differences.empty() && node.status.type != FolderComparisonStatus::identical) {
                differences[position] = std::make_unique<FolderComparisonNode>(std::move(node));
                return;
            }
            // An identical folder counts nothing itself, as tallying would: what it holds was
            // counted on its own level.
            if (!node.children) countUnlisted(node.status.type);
            if (node.status.isDifference()) unlistedDifference.store(true, std::memory_order_relaxed);
        }
    };
    // Entries that read nothing are judged here, a wide folder's in slices on a few threads: a task
    // costs more than such an entry, and a pool woken for a wide folder of them only spins.
    // Positions of a level, four bytes each.
    std::vector<std::uint32_t> reading, judgedHere;
    judgedHere.reserve(order.size());
    for (std::size_t position = 0; position < order.size(); ++position)
        (reads(pairs[order[position]]) ? reading : judgedHere).push_back(static_cast<std::uint32_t>(position));
    SlicedWork::run(judgedHere.size(), kJudgedSlice, kJudgedPerThread, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) compareAt(judgedHere[i]);
    });
    judgeOnThePool(reading, pairs, order, compareAt);
    if (!differences.empty()) {
        nodes.reserve(kept + static_cast<std::size_t>(std::count_if(differences.begin(), differences.end(),
                                                                    [](const auto& node) { return node != nullptr; })));
        for (std::unique_ptr<FolderComparisonNode>& node : differences) {
            if (node) nodes.push_back(std::move(*node));
        }
    }
    return unlistedDifference.load();
}

// Why an entry's attributes could not be read, naming it.
std::string attributesMessage(const WalkEntry& entry, const fs::path& folder) {
    const fs::path path = entry.location(folder);
    switch (entry.attributesError()) {
        case ENOENT:
        case ENOTDIR: return FileOperationError::notFound(path).description();
        case EACCES:
        case EPERM: return FileOperationError::permissionDenied(path).description();
        default:
            return FileOperationError::readFailed(path, files::errnoMessage(entry.attributesError())).description();
    }
}

void Walk::offerToReadAhead(const std::vector<NamedPair>& pairs, const std::string& relativePath,
                            const std::string& rightRelativePath) const {
    // Most moves stay in their folder: a file on its own is looked at when a file on its own on the
    // other side of the same folder has its size.
    auto isLoneFile = [](const WalkEntry* entry, const WalkEntry* other) {
        return entry && !other && entry->item.isFile() && entry->item.size != 0;
    };
    std::vector<std::uint64_t> leftSizes, rightSizes;
    for (const NamedPair& pair : pairs) {
        if (isLoneFile(pair.left, pair.right)) leftSizes.push_back(pair.left->item.size);
        if (isLoneFile(pair.right, pair.left)) rightSizes.push_back(pair.right->item.size);
    }
    if (leftSizes.empty() || rightSizes.size() < MovedFileDetector::ReadAhead::kMinimumBatch) return;
    std::sort(leftSizes.begin(), leftSizes.end());
    std::sort(rightSizes.begin(), rightSizes.end());
    std::vector<MovedFileDetector::ReadAhead::File> leftFiles, rightFiles;
    leftFiles.reserve(leftSizes.size());
    rightFiles.reserve(rightSizes.size());
    for (const NamedPair& pair : pairs) {
        if (isLoneFile(pair.right, pair.left)) {
            const std::uint64_t size = pair.right->item.size;
            if (std::binary_search(leftSizes.begin(), leftSizes.end(), size))
                rightFiles.push_back({joined(rightRelativePath, pair.rightName()), size});
        } else if (isLoneFile(pair.left, pair.right)) {
            const std::uint64_t size = pair.left->item.size;
            if (std::binary_search(rightSizes.begin(), rightSizes.end(), size))
                leftFiles.push_back({joined(relativePath, pair.name()), size});
        }
    }
    readAhead->add(std::move(leftFiles), std::move(rightFiles));
}

// A link to a file, paired with a file while links are not followed, compares as the file it
// reaches: a folder of links to files (as `git difftool -d` lays out the working tree's side)
// compares contents with the other side's files. The item keeps the link's destination.
std::optional<FolderEntry> reachedFile(const WalkEntry& link, const fs::path& folder, const WalkEntry& other,
                                       const FolderComparisonOptions& options) {
    if (options.followsSymbolicLinks || !link.item.isSymlink() || !other.item.isFile()) return std::nullopt;
    std::optional<fs::path> target = resolved(link.location(folder));
    if (!target) return std::nullopt;
    FolderItem item = FolderComparer::item(*target, options.comparesTags);
    if (!item.isFile()) return std::nullopt;
    item.kind.setDestination(link.item.kind.destination());
    return FolderEntry{*target, std::move(item)};
}

void Walk::compareItem(const NamedPair& pair, const std::string& rightPath, const AncestorSet& ancestors,
                       const std::optional<fs::path> (&folders)[2], FolderComparisonNode& node) const {
    const std::string& path = node.relativePath;
    if (pair.left) node.left = pair.left->item;
    if (pair.right) node.right = pair.right->item;
    if (pair.right && rightPath != path) node.rightRelativePath = rightPath;
    bool leftFolder = pair.left && pair.left->item.isFolder();
    bool rightFolder = pair.right && pair.right->item.isFolder();

    if (!leftFolder && !rightFolder) {
        if (!pair.left) {
            node.status = FolderComparisonStatus::rightOnly;
        } else if (!pair.right) {
            node.status = FolderComparisonStatus::leftOnly;
        } else if (pair.left->attributesError() || pair.right->attributesError()) {
            // Nothing is known of such an item: it is neither the same as the other side nor of
            // another kind.
            const bool leftUnknown = pair.left->attributesError() != 0;
            node.status = FolderComparisonStatus::makeUnreadable(
                attributesMessage(leftUnknown ? *pair.left : *pair.right, *folders[leftUnknown ? 0 : 1]));
            progress.advance();
            return;
        } else {
            try {
                const std::optional<FolderEntry> leftFile = reachedFile(*pair.left, *folders[0], *pair.right, options);
                const std::optional<FolderEntry> rightFile = reachedFile(*pair.right, *folders[1], *pair.left, options);
                if (leftFile) node.left = leftFile->item;
                if (rightFile) node.right = rightFile->item;
                node.status = compareFiles(
                    *node.left, *node.right,
                    [&] {
                        return std::pair(leftFile ? leftFile->location : pair.left->location(*folders[0]),
                                         rightFile ? rightFile->location : pair.right->location(*folders[1]));
                    },
                    options);
            } catch (...) {
                progress.advance();
                throw;
            }
        }
        progress.advance();
        return;
    }
    if (pair.left && pair.right && leftFolder != rightFolder) {
        node.status = FolderComparisonStatus::kindMismatch;
        progress.advance();
        return;
    }
    bool unlisted = false;
    try {
        std::optional<fs::path> left;
        std::optional<fs::path> right;
        if (pair.left) left = pair.left->location(*folders[0]);
        if (pair.right) right = pair.right->location(*folders[1]);
        node.children = compareFolders(left, right, path, rightPath, ancestors, unlisted);
    } catch (const FolderUnreadable& unreadable) {
        node.status = FolderComparisonStatus::makeUnreadable(unreadable.message());
        node.children = std::vector<FolderComparisonNode>{};
        return;
    }
    if (!pair.left) {
        node.status = FolderComparisonStatus::rightOnly;
    } else if (!pair.right) {
        node.status = FolderComparisonStatus::leftOnly;
    } else {
        bool allSame = std::all_of(node.children->begin(), node.children->end(), [](const FolderComparisonNode& child) {
            return child.status.type == FolderComparisonStatus::identical;
        });
        node.status = allSame && !unlisted ? FolderComparisonStatus::identical : FolderComparisonStatus::different;
    }
}

void tally(const std::vector<FolderComparisonNode>& nodes, FolderComparisonSummary& summary) {
    for (const FolderComparisonNode& node : nodes) {
        if (node.children) {
            switch (node.status.type) {
                case FolderComparisonStatus::unreadable: ++summary.unreadable; break;
                case FolderComparisonStatus::kindMismatch: ++summary.mismatched; continue;
                // A folder on one side only is a difference even when nothing in it is compared
                // (empty, or holding only excluded items): with nothing below it to count, it
                // counts itself, so that the counts agree with the folder's status.
                case FolderComparisonStatus::leftOnly:
                    if (node.children->empty()) ++summary.leftOnly;
                    break;
                case FolderComparisonStatus::rightOnly:
                    if (node.children->empty()) ++summary.rightOnly;
                    break;
                default: break;
            }
            tally(*node.children, summary);
            continue;
        }
        switch (node.status.type) {
            case FolderComparisonStatus::identical: ++summary.identical; break;
            case FolderComparisonStatus::different: ++summary.different; break;
            case FolderComparisonStatus::leftOnly: ++summary.leftOnly; break;
            case FolderComparisonStatus::rightOnly: ++summary.rightOnly; break;
            case FolderComparisonStatus::kindMismatch: ++summary.mismatched; break;
            case FolderComparisonStatus::unreadable: ++summary.unreadable; break;
        }
    }
}

bool isFolder(const fs::path& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::vector<std::string> readTags(const fs::path& location) {
    std::vector<std::string> tags;
    std::string buffer(256, '\0');
    ssize_t n = ::lgetxattr(location.c_str(), "user.xdg.tags", buffer.data(), buffer.size());
    if (n < 0 && errno == ERANGE) {
        ssize_t needed = ::lgetxattr(location.c_str(), "user.xdg.tags", nullptr, 0);
        if (needed <= 0) return tags;
        buffer.resize(static_cast<std::size_t>(needed));
        n = ::lgetxattr(location.c_str(), "user.xdg.tags", buffer.data(), buffer.size());
    }
    if (n <= 0) return tags;
    buffer.resize(static_cast<std::size_t>(n));
    std::size_t start = 0;
    while (start <= buffer.size()) {
        std::size_t comma = buffer.find(',', start);
        if (comma == std::string::npos) comma = buffer.size();
        std::string tag = buffer.substr(start, comma - start);
        if (!tag.empty()) tags.push_back(std::move(tag));
        start = comma + 1;
    }
    return tags;
}

FolderItem item(const fs::path& location, bool readingTags) {
    return describe(AT_FDCWD, location.c_str(), location, readingTags);
}

std::variant<FolderListing, ListingError> list(const fs::path& folder, const FolderComparisonOptions& options,
                                               const AncestorSet& ancestors) {
    auto listed = listNames(folder, options);
    if (auto* error = std::get_if<ListingError>(&listed)) return std::move(*error);
    NamesToDescribe names{std::get<ListedNames>(listed), folder, nullptr, {}};
    describeNames(std::span(&names, 1), options, ancestors);
    FolderListing listing;
    listing.reserve(names.entries.size());
    for (WalkEntry& entry : names.entries) {
        fs::path location = entry.location(folder);
        listing.emplace_back(std::string(entry.name()),
                             FolderEntry{std::move(location), std::move(entry.item), entry.attributesError()});
    }
    return listing;
}

FolderComparisonResult compare(const fs::path& left, const fs::path& right, const FolderComparisonOptions& options,
                               FolderComparisonProgress& progress, MoveDetection moves, ItemDetail detail) {
    if (!isFolder(left)) throw FolderComparisonError::makeNotAFolder(left);
    if (!isFolder(right)) throw FolderComparisonError::makeNotAFolder(right);
    // Built once per comparison: the time zone and each rule's day are not looked up per entry.
    FolderRuleMatcher rules(options.exclusionRules);
    const bool detectsMoves = options.method == FolderCompareMethod::contents && moves == MoveDetection::detect;
    std::optional<MovedFileDetector::ReadAhead> readAhead;
    if (detectsMoves) readAhead.emplace(left, right);
    Walk walk{options, progress,
              rules,   options.method == FolderCompareMethod::contents || options.textComparison().has_value(),
              detail,  readAhead ? &*readAhead : nullptr};
    // The display order's collator loads while the roots are listed, once per process.
    static std::atomic<bool> collationLoading{false};
    std::jthread collation;
    if (detail != ItemDetail::summaryOnly && !collationLoading.exchange(true, std::memory_order_relaxed)) {
        try {
            collation = std::jthread([] { unicode::prepareLocalizedStandardOrder(); });
        } catch (const std::system_error&) {
            // Loaded when first needed instead.
        }
    }
    FolderComparisonResult result;
    result.left = left;
    result.right = right;
    try {
        bool unlisted = false;
        result.nodes = walk.compareFolders(left, right, "", "", AncestorSet(), unlisted);
    } catch (const FolderUnreadable& unreadable) {
        throw FolderComparisonError::makeUnreadable(unreadable.message());
    }
    // What got no node is counted as tallying would count it.
    FolderComparisonSummary& summary = result.summary;
    using Status = FolderComparisonStatus;
    summary.identical += walk.unlistedCounts[Status::identical].load();
    summary.different += walk.unlistedCounts[Status::different].load();
    summary.leftOnly += walk.unlistedCounts[Status::leftOnly].load();
    summary.rightOnly += walk.unlistedCounts[Status::rightOnly].load();
    summary.mismatched += walk.unlistedCounts[Status::kindMismatch].load();
    summary.unreadable += walk.unlistedCounts[Status::unreadable].load();
    if (detectsMoves) {
        // The nodes are counted beside the detection, which only reads them too.
        std::jthread tallying;
        try {
            tallying = std::jthread([&result] { tally(result.nodes, result.summary); });
        } catch (const std::system_error&) {
            tally(result.nodes, result.summary);
        }
        result.movedFiles = MovedFileDetector::detect(result.nodes, left, right, &*readAhead);
    } else {
        tally(result.nodes, result.summary);
    }
    result.summary.moved = static_cast<long>(result.movedFiles.size());
    return result;
}

}  // namespace brindleaf::FolderComparer
