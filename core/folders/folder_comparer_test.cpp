/*
 * Exercises the folder comparison on real trees: a test writes small left and right trees into a
 * temporary folder, compares them and checks the nodes, their order, the counts and the progress.
 * The helpers at the top supply the usual options, run a comparison with the default move
 * detection and full detail, and search or flatten the resulting tree. Tests of the reduced detail
 * levels call the comparer directly and hold its answer against a full run or against what was
 * written to disk. Permission checks run as an unprivileged user and hand their findings back as
 * text. The last tests cover a tree of many files and a comparison cancelled while it is under
 * way.
 */
#include "core/folders/folder_comparer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <thread>

#include "core/base/cancellation.h"
#include "core/base/test_support.h"
#include "core/base/unicode.h"
#include "core/folders/file_content_comparer.h"
#include "core/folders/folder_comparison_error.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using Status = FolderComparisonStatus;

// The default exclusion patterns stay in force, so names such as `.DS_Store` and `.git` vanish
// before anything is compared. Tests that write such names rely on this; a test that wants a file
// counted must pick a name the patterns leave alone.
FolderComparisonOptions plainOptions(FolderCompareMethod method = FolderCompareMethod::contents) {
    return {.method = method, .excludedPatterns = FolderComparisonOptions::defaultExcludedPatterns()};
}

// Takes the default arguments of `compare`, so moved files are looked for and all items are
// described. The progress object is new on each call, which makes the reported number that of this
// run alone. `itemsCompared` is written after the comparison returns, so it keeps its old value
// when the comparison throws.
FolderComparisonResult run(const fs::path& left, const fs::path& right, const FolderComparisonOptions& options,
                           long* itemsCompared = nullptr) {
    FolderComparisonProgress progress;
    FolderComparisonResult result = FolderComparer::compare(left, right, options, progress);
    if (itemsCompared) *itemsCompared = progress.itemsCompared();
    return result;
}

// Searches depth first and matches the whole relative path byte for byte, so "only/b" finds the
// child and "b" does not. For a pair spelled differently on the two sides, the path to ask for is
// the left one. The pointer leads into `nodes` and is good only while the result lives; a path
// without a node gives null.
const FolderComparisonNode* find(const std::vector<FolderComparisonNode>& nodes, const std::string& path) {
    for (const FolderComparisonNode& node : nodes) {
        if (node.relativePath == path) return &node;
        if (node.children) {
            if (const FolderComparisonNode* found = find(*node.children, path)) return found;
        }
    }
    return nullptr;
}

// Covers one level and keeps the order of the result, so comparing its answer with a list checks
// the display order as well as the set of names.
std::vector<std::string> names(const std::vector<FolderComparisonNode>& nodes) {
    std::vector<std::string> result;
    for (const FolderComparisonNode& node : nodes) result.emplace_back(node.name());
    return result;
}

// A node with a list of children counts as what the list holds, so an empty folder adds 0. A node
// without a list adds 1, also when one side of it is a folder, as in a file against folder clash.
long leafCount(const std::vector<FolderComparisonNode>& nodes) {
    long count = 0;
    for (const FolderComparisonNode& node : nodes) count += node.children ? leafCount(*node.children) : 1;
    return count;
}

// Sets the access and the modification time to the same moment, and stamps a link itself rather
// than its target. An ASSERT needs a function returning void and leaves just this helper when it
// fails, so the calling test goes on with the old dates.
void setDate(const fs::path& path, long seconds, long nanoseconds = 0) {
    struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(FolderComparerTest, EmptyRootsGiveAnEmptyResult) {
    testing::TemporaryFolder temp;
    fs::create_directories(temp / "L");
    fs::create_directories(temp / "R");
    // Starts at -1 so that the 0 expected below can come only from `run` having written it.
    long items = -1;
    FolderComparisonResult result = run(temp / "L", temp / "R", plainOptions(), &items);
    EXPECT_TRUE(result.nodes.empty());
    EXPECT_EQ(result.summary, FolderComparisonSummary());
    EXPECT_TRUE(result.movedFiles.empty());
    EXPECT_EQ(items, 0);
    EXPECT_EQ(result.left, temp / "L");
}

TEST(FolderComparerTest, RootsMustBeFolders) {
    testing::TemporaryFolder temp;
    fs::create_directories(temp / "dir");
    temp.write("file", "x");
    // The link lies beside the folder it leads to, so the same target serves as a root once
    // through the link and once directly.
    fs::create_symlink(temp / "dir", temp / "link");
    struct Case {
        std::string left, right, reported;
    };
    // `reported` is the root the error must name. In the last case both roots are bad, a missing
    // left one and a file on the right, and the left one is expected in the error, which pins the
    // order in which the roots are checked.
    for (const Case& c :
         {Case{"file", "dir", "file"}, Case{"dir", "missing", "missing"}, Case{"missing", "file", "missing"}}) {
        try {
            run(temp / c.left, temp / c.right, plainOptions());
            ADD_FAILURE() << "no error for " << c.left << " " << c.right;
        } catch (const FolderComparisonError& error) {
            EXPECT_EQ(error.kind(), FolderComparisonError::notAFolder);
            EXPECT_EQ(error.detail(), (temp / c.reported).string());
        }
    }
    // A link to a folder is accepted as a root.
    EXPECT_NO_THROW(run(temp / "link", temp / "dir", plainOptions()));
}

TEST(FolderComparerTest, TreeStatusesOrderTallyAndProgress) {
    testing::TemporaryFolder temp;
    fs::path l = temp / "L", r = temp / "R";
    // A folder that is empty on both sides yields a node with an empty list of children and the
    // status identical, yet it adds nothing to the counts.
    fs::create_directories(l / "empty");
    fs::create_directories(r / "empty");
    temp.write("L/only/a", "1");
    temp.write("L/only/b", "2");
    temp.write("L/only/c", "3");
    // The same name is a file on the left and a folder on the right. The pair becomes one
    // mismatched leaf: `clash/inside` gets no node and is not counted.
    temp.write("L/clash", "file");
    temp.write("R/clash/inside", "x");
    temp.write("L/same.txt", "same");
    temp.write("R/same.txt", "same");
    temp.write("L/diff.txt", "aaaa");
    temp.write("R/diff.txt", "bbbb");
    // These two names show that the order ignores case and reads digits as numbers: "diff.txt"
    // comes before "Item2", which plain byte order would reverse, and 2 comes before 10 although
    // the character 1 sorts before 2.
    temp.write("L/item10", "x");
    temp.write("L/Item2", "x");
    temp.write("R/right.txt", "r");
    temp.write("L/.hidden", "h");
    temp.write("R/.hidden", "h");
    temp.write("L/.DS_Store", "junk");
    long items = 0;
    FolderComparisonResult result = run(l, r, plainOptions(), &items);

    // Folders come first and files follow, both in display order. `clash` stands among the folders
    // although it is one on the right side only, and the one-sided folder `only` is not set apart
    // from the paired ones.
    EXPECT_EQ(names(result.nodes), (std::vector<std::string>{"clash", "empty", "only", ".hidden", "diff.txt", "Item2",
                                                             "item10", "right.txt", "same.txt"}));
    const FolderComparisonNode* empty = find(result.nodes, "empty");
    ASSERT_TRUE(empty && empty->children);
    EXPECT_TRUE(empty->children->empty());
    EXPECT_EQ(empty->status, Status::identical);
    const FolderComparisonNode* only = find(result.nodes, "only");
    EXPECT_EQ(only->status, Status::leftOnly);
    EXPECT_EQ(only->children->size(), 3u);
    EXPECT_EQ(find(result.nodes, "only/b")->status, Status::leftOnly);
    const FolderComparisonNode* clash = find(result.nodes, "clash");
    EXPECT_EQ(clash->status, Status::kindMismatch);
    EXPECT_FALSE(clash->children);
    EXPECT_EQ(find(result.nodes, "diff.txt")->status, Status::different);
    EXPECT_EQ(find(result.nodes, "same.txt")->status, Status::identical);
    EXPECT_EQ(find(result.nodes, "right.txt")->status, Status::rightOnly);
    EXPECT_EQ(find(result.nodes, ".DS_Store"), nullptr);

    // The fields add up to 10: 2 identical, 1 different, 5 on the left only, 1 on the right only
    // and 1 mismatched. The folders `empty` and `only` are not counted themselves; the three files
    // in `only` are.
    FolderComparisonSummary expected;
    expected.identical = 2;  // same.txt, .hidden
    expected.different = 1;
    expected.leftOnly = 5;  // a, b, c, item10, Item2
    expected.rightOnly = 1;
    expected.mismatched = 1;
    EXPECT_EQ(result.summary, expected);
    // Progress and tree must agree on what an item is. The leaves are 1 for `clash`, 0 for
    // `empty`, 3 for `only` and 6 files at the top level, so 10; counting folders as items as well
    // would break the match.
    EXPECT_EQ(items, leafCount(result.nodes));
    EXPECT_EQ(items, 10);
}

// Two wide folders (listed side by side) whose names share long beginnings and differ in their
// last bytes or lengths pair every name found on both sides.
TEST(FolderComparerTest, WideFoldersWithSharedPrefixesPairByTheirBytes) {
    testing::TemporaryFolder temp;
    const std::string alphabet = "aB0 ~.";
    std::set<std::string> leftNames, rightNames;
    // The fixed seed makes the names the same on every run, so a failure can be repeated.
    unsigned seed = 7;
    // A linear congruential generator: unsigned arithmetic wraps at 32 bits by definition, and the
    // result is bits 16 to 30, so 0 to 32767. From seed 7 the first step gives 3429651764 and the
    // draw 19564; modulo 5 that is 4, so the first name gets four random characters.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    // The longer prefixes have 7, 8 and 9 bytes and overlap: "abcdefgh" continues "abcdefg", and
    // "IMG_00001" continues "IMG_0000". Names built from different prefixes can therefore agree
    // for many bytes or come out equal, and one name can be the beginning of another.
    for (const char* prefix : {"", "a", "abcdefg", "abcdefgh", "IMG_0000", "IMG_00001"}) {
        for (int i = 0; i < 700; ++i) {
            std::string name = prefix;
            // Adds 0 to 4 characters; the length is drawn once, before the loop starts. With
            // length 0 the bare prefix is itself a name.
            for (unsigned length = next() % 5; length > 0; --length) name += alphabet[next() % alphabet.size()];
            // An empty name, "." and ".." cannot be created as files, and an excluded name would
            // be missing from the result while still standing in the expected counts.
            if (name.empty() || name == "." || name == ".." || name == ".DS_Store") continue;
            // About a quarter of the draws go to the left, a quarter to the right and half to
            // both. The same name may be drawn again and land on the other side too, so the
            // expected counts below are worked out from the finished sets and not from the draws.
            switch (next() % 4) {
                case 0: leftNames.insert(name); break;
                case 1: rightNames.insert(name); break;
                default: leftNames.insert(name), rightNames.insert(name); break;
            }
        }
    }
    fs::create_directories(temp / "L");
    fs::create_directories(temp / "R");
    // All files hold the same text, so a name found on both sides must come out identical; a name
    // paired with the wrong partner shows up in the counts as one-sided entries.
    for (const std::string& name : leftNames) temp.write("L/" + name, "same");
    for (const std::string& name : rightNames) temp.write("R/" + name, "same");
    for (auto detail : {FolderComparer::ItemDetail::full, FolderComparer::ItemDetail::summaryOnly}) {
        FolderComparisonProgress progress;
        FolderComparisonResult result = FolderComparer::compare(temp / "L", temp / "R", plainOptions(), progress,
                                                                FolderComparer::MoveDetection::skip, detail);
        FolderComparisonSummary expected;
        // The conditional yields the counter itself, not a copy, so the increment outside the
        // parentheses raises whichever of the two was chosen. Names missing on the left are left
        // to the next loop, which keeps a pair from being counted twice.
        for (const std::string& name : leftNames) (rightNames.count(name) ? expected.identical : expected.leftOnly)++;
        for (const std::string& name : rightNames) {
            if (!leftNames.count(name)) ++expected.rightOnly;
        }
        EXPECT_EQ(result.summary, expected);
        // With `summaryOnly` the files of these two roots get no nodes, so the counts are all
        // there is to check in that round.
        if (detail != FolderComparer::ItemDetail::full) continue;
        for (const FolderComparisonNode& node : result.nodes) {
            const bool onLeft = leftNames.count(std::string(node.name())),
                       onRight = rightNames.count(std::string(node.name()));
            EXPECT_EQ(node.status, onLeft && onRight ? Status::identical
                                   : onLeft          ? Status::leftOnly
                                                     : Status::rightOnly)
                << node.name();
        }
    }
}

// A wide folder of tricky names, paired, one-sided, files and folders: folder names first, then
// the collator's own comparison, whatever the names hold.
TEST(FolderComparerTest, DisplayOrderOfManyNamesIsTheCollatorsOrder) {
    testing::TemporaryFolder temp;
    fs::path l = temp / "L", r = temp / "R";
    fs::create_directories(l);
    fs::create_directories(r);
    // Besides numbers with leading zeros, mixed case and accents in composed and decomposed form,
    // three stems are not valid UTF-8: a lone 0xFF byte, a sequence cut off after 0xC3 and an
    // encoded surrogate. The decomposed accented stem ends in an extra "x", so it is not
    // equivalent to the composed one and the two do not pair.
    const std::vector<std::string> stems = {"Item 2",
                                            "item 10",
                                            "Item 02",
                                            "Item 002",
                                            "file1",
                                            "File01",
                                            "a",
                                            "B",
                                            "\u00E9t\u00E9",
                                            "e\u0301te\u0301x",
                                            "\u00C9T\u00C9 2",
                                            "stra\u00DFe",
                                            "strasse",
                                            "\u212Bngstr\u00F6m",
                                            "x\xFFy",
                                            "x\xC3",
                                            "\xED\xA0\x80",
                                            "10",
                                            "9",
                                            "_x",
                                            ".hidden"};
    std::vector<std::string> all;
    for (std::size_t i = 0; i < stems.size(); ++i) {
        for (const char* suffix : {"", ".txt", " 3"}) {
            std::string name = stems[i] + suffix;
            all.push_back(name);
            // The size already includes the new name, so the selector works out as (i + k) % 5 for
            // the k-th suffix, k from 1 to 3. The stem at 0 gives 1, 2, 3: a file on the left, a
            // file on the right, a folder on the left. The stem at 4 starts with 0, a file on both
            // sides. All five forms thus mix with all kinds of stems.
            switch ((i * 3 + all.size()) % 5) {
                case 0: temp.write("L/" + name, "same"), temp.write("R/" + name, "same"); break;
                case 1: temp.write("L/" + name, "left"); break;
                case 2: temp.write("R/" + name, "right"); break;
                case 3: fs::create_directories(l / name); break;
                default: fs::create_directories(r / name); break;
            }
        }
    }
    FolderComparisonResult result = run(l, r, plainOptions());
    std::vector<std::string> expected = all;
    // The expectation calls the same collation function on whole names, so the test fixes the
    // agreement with the collator and not one particular order of the names.
    std::stable_sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
        return unicode::localizedStandardCompare(a, b) < 0;
    });
    // Must follow the sort and must be stable: it moves the folders to the front while both groups
    // keep the collated order. Looking on both sides is needed because a folder here exists on one
    // side only.
    std::stable_partition(expected.begin(), expected.end(), [&](const std::string& name) {
        return fs::is_directory(l / name) || fs::is_directory(r / name);
    });
    EXPECT_EQ(names(result.nodes), expected);
    for (const FolderComparisonNode& node : result.nodes) {
        // Paired names were written as files with equal text and the remaining ones on a single
        // side, so existence on disk is enough to know the status. This holds for the empty
        // one-sided folders too, which take the status of their side.
        Status want = fs::exists(l / node.name()) ? (fs::exists(r / node.name()) ? Status::identical : Status::leftOnly)
                                                  : Status::rightOnly;
        EXPECT_EQ(node.status, want) << node.name();
    }
}

// Leaving one-sided entries undescribed changes nothing but their items: the same tree, in the
// same order, with the same statuses and counts; paired entries and folders keep their items.
TEST(FolderComparerTest, StatusesOnlyGiveTheSameTreeAndCounts) {
    testing::TemporaryFolder temp;
    temp.write("L/same.txt", "same");
    temp.write("R/same.txt", "same");
    // The two texts have 4 and 6 bytes, so this pair differs under the contents method and under
    // the size method alike.
    temp.write("L/changed", "left");
    temp.write("R/changed", "right!");
    temp.write("L/only left 2", "x");
    temp.write("L/only left 10", "xy");
    temp.write("R/only right", "y");
    // The left name is composed and the right one decomposed. They pair by their normal form,
    // which must also work when the one-sided entries around them are left undescribed.
    temp.write("L/caf\xC3\xA9", "accent");
    temp.write("R/cafe\xCC\x81", "accent");
    // An ASCII name pairs with a non-ASCII one whose normal form it is: K with the Kelvin sign.
    temp.write("L/K", "kelvin");
    temp.write("R/\xE2\x84\xAA", "kelvin");
    temp.write("L/reversed/\xE2\x84\xAA", "kelvin");
    temp.write("R/reversed/K", "kelvin");
    temp.write("L/folder/inside", "1");
    temp.write("R/folder/inside", "2");
    temp.write("L/left folder/deep/file", "3");
    temp.write("L/clash", "file");
    temp.write("R/clash/file", "4");
    fs::create_symlink("same.txt", temp / "L/link");
    fs::create_symlink("nowhere", temp / "R/other link");
    for (FolderComparisonOptions options : {plainOptions(), plainOptions(FolderCompareMethod::size)}) {
        FolderComparisonProgress fullProgress, statusProgress;
        FolderComparisonResult full =
            FolderComparer::compare(temp / "L", temp / "R", options, fullProgress, FolderComparer::MoveDetection::skip);
        FolderComparisonResult statuses =
            FolderComparer::compare(temp / "L", temp / "R", options, statusProgress,
                                    FolderComparer::MoveDetection::skip, FolderComparer::ItemDetail::statusesOnly);
        EXPECT_EQ(statuses.summary, full.summary);
        EXPECT_EQ(statusProgress.itemsCompared(), fullProgress.itemsCompared());
        // The lambda calls itself for the children, so it needs a name with a declared type;
        // `std::function` provides one. It returns nothing, which the ASSERT inside requires, and
        // a mismatch in the names ends the check of that level before the indexing below could run
        // past the shorter list.
        std::function<void(const std::vector<FolderComparisonNode>&, const std::vector<FolderComparisonNode>&)> same =
            [&](const auto& a, const auto& b) {
                ASSERT_EQ(names(a), names(b));
                for (std::size_t i = 0; i < a.size(); ++i) {
                    EXPECT_EQ(a[i].status, b[i].status) << a[i].relativePath;
                    // The left path is covered by the names. The right one is checked separately
                    // because it may be spelled differently, as for the accented pair and the
                    // Kelvin sign.
                    EXPECT_EQ(a[i].path(PaneSide::right), b[i].path(PaneSide::right));
                    EXPECT_EQ(a[i].children.has_value(), b[i].children.has_value());
                    if (a[i].children) {
                        // Folders are compared level by level and not as whole nodes, since a
                        // one-sided entry further down may have a different item in the two runs.
                        // Whole nodes are compared for childless entries present on both sides,
                        // the `clash` pair among them.
                        same(*a[i].children, *b[i].children);
                    } else if (a[i].left && a[i].right) {
                        EXPECT_EQ(a[i], b[i]) << a[i].relativePath;
                    }
                }
            };
        same(statuses.nodes, full.nodes);
        // The kinds that the listing tells stay right.
        EXPECT_TRUE(find(statuses.nodes, "only left 10")->left->isFile());
        // The kind is known although the link was not described. Nothing is asked about its
        // destination, which a run of this detail need not know.
        EXPECT_TRUE(find(statuses.nodes, "other link")->right->isSymlink());
    }
}

// A run that needs only the summary counts the files of folders found on both sides without making
// nodes for them; the counts, the progress and the folders' statuses stay.
TEST(FolderComparerTest, SummaryOnlyGivesTheSameCounts) {
    testing::TemporaryFolder temp;
    temp.write("L/same.txt", "same");
    temp.write("R/same.txt", "same");
    temp.write("L/changed", "left");
    temp.write("R/changed", "right!");
    temp.write("L/only left", "x");
    temp.write("R/only right", "y");
    temp.write("L/caf\xC3\xA9", "accent");
    temp.write("R/cafe\xCC\x81", "accent");
    temp.write("L/equal folder/a", "1");
    temp.write("R/equal folder/a", "1");
    temp.write("L/one more/a", "1");
    temp.write("R/one more/a", "1");
    temp.write("R/one more/extra", "2");
    temp.write("L/left folder/deep/file", "3");
    temp.write("L/clash", "file");
    temp.write("R/clash/file", "4");
    fs::create_symlink("nowhere", temp / "R/other link");
    // Rules look at items, so a run with rules describes everything. The third round therefore
    // checks that the counts also hold when `summaryOnly` and full description come together, with
    // the pair named "changed" gone from both results.
    FolderComparisonOptions withRule = plainOptions();
    withRule.exclusionRules.rules.push_back(
        FolderRule::make(FolderRule::Field::name, FolderRule::Comparison::is, "changed"));
    for (FolderComparisonOptions options : {plainOptions(), plainOptions(FolderCompareMethod::size), withRule}) {
        FolderComparisonProgress fullProgress, summaryProgress;
        FolderComparisonResult full =
            FolderComparer::compare(temp / "L", temp / "R", options, fullProgress, FolderComparer::MoveDetection::skip);
        FolderComparisonResult summary =
            FolderComparer::compare(temp / "L", temp / "R", options, summaryProgress,
                                    FolderComparer::MoveDetection::skip, FolderComparer::ItemDetail::summaryOnly);
        EXPECT_EQ(summary.summary, full.summary);
        EXPECT_EQ(summaryProgress.itemsCompared(), fullProgress.itemsCompared());
        // The roots are themselves a folder found on both sides, so the entries directly below
        // them that are not folders are counted without a node, just like those in `one more`.
        EXPECT_EQ(find(summary.nodes, "only left"), nullptr);
        EXPECT_EQ(find(summary.nodes, "same.txt"), nullptr);
        EXPECT_EQ(find(summary.nodes, "one more/a"), nullptr);
        EXPECT_EQ(find(summary.nodes, "other link"), nullptr);
        EXPECT_EQ(find(summary.nodes, "one more/extra"), nullptr);
        // The extra file that makes this folder different has no node, so the status cannot be
        // derived from the children in the result. It must take account of the entries that were
        // merely counted.
        EXPECT_EQ(find(summary.nodes, "one more")->status, Status::different);
        EXPECT_EQ(find(summary.nodes, "equal folder")->status, Status::identical);
        // One side of this pair is a folder, so it keeps its node even in a summary run.
        EXPECT_EQ(find(summary.nodes, "clash")->status, Status::kindMismatch);
        // Inside a folder on one side only every entry stays.
        EXPECT_EQ(find(summary.nodes, "left folder/deep/file")->status, Status::leftOnly);
    }
}

// A run that shows differences only makes no node for what is identical, a folder with all it
// holds included: what it keeps is the full result without those, in the same order, with the same
// counts, progress and moved files.
TEST(FolderComparerTest, DifferencesOnlyKeepsTheFullResultsDifferences) {
    testing::TemporaryFolder temp;
    temp.write("L/same.txt", "same");
    temp.write("R/same.txt", "same");
    temp.write("L/changed", "left");
    temp.write("R/changed", "right!");
    // The same text under two names, each on one side only, forms a moved file. It must still be
    // found when identical entries get no nodes, hence move detection is on in both runs below.
    temp.write("L/moved from", "moved contents");
    temp.write("R/sub/moved to", "moved contents");
    temp.write("L/caf\xC3\xA9", "accent");
    temp.write("R/cafe\xCC\x81", "accent");
    temp.write("L/equal folder/deep/a", "1");
    temp.write("R/equal folder/deep/a", "1");
    temp.write("L/sub/same", "2");
    temp.write("R/sub/same", "2");
    temp.write("L/sub/equal inside/b", "3");
    temp.write("R/sub/equal inside/b", "3");
    temp.write("L/left folder/deep/file", "4");
    temp.write("L/clash", "file");
    temp.write("R/clash/file", "5");
    fs::create_directories(temp / "R/empty folder");
    fs::create_symlink("nowhere", temp / "R/other link");
    // A level of names mostly on one side, with an identical file and folder among them.
    for (const char* path : {"L/mixed/only 1", "L/mixed/only 2", "L/mixed/only 3", "R/mixed/only 4"})
        temp.write(path, path);
    temp.write("L/mixed/same", "6");
    temp.write("R/mixed/same", "6");
    temp.write("L/mixed/equal sub/c", "7");
    temp.write("R/mixed/equal sub/c", "7");
    // Builds the expected tree from the full one: identical nodes are dropped, a folder with all
    // it holds without looking inside, and the other folders are rebuilt with their children
    // filtered the same way. The order stays, so comparing the two lists also checks that leaving
    // nodes out moves none of the others.
    std::function<std::vector<FolderComparisonNode>(const std::vector<FolderComparisonNode>&)> differing =
        [&](const std::vector<FolderComparisonNode>& nodes) {
            std::vector<FolderComparisonNode> kept;
            for (const FolderComparisonNode& node : nodes) {
                if (node.status.type == Status::identical) continue;
                kept.push_back(node.children ? node.replacingChildren(differing(*node.children)) : node);
            }
            return kept;
        };
    FolderComparisonOptions withRule = plainOptions();
    withRule.exclusionRules.rules.push_back(
        FolderRule::make(FolderRule::Field::name, FolderRule::Comparison::is, "changed"));
    for (FolderComparisonOptions options : {plainOptions(), plainOptions(FolderCompareMethod::size), withRule}) {
        FolderComparisonProgress fullProgress, differencesProgress;
        const FolderComparisonResult full = FolderComparer::compare(temp / "L", temp / "R", options, fullProgress,
                                                                    FolderComparer::MoveDetection::detect);
        const FolderComparisonResult differences =
            FolderComparer::compare(temp / "L", temp / "R", options, differencesProgress,
                                    FolderComparer::MoveDetection::detect, FolderComparer::ItemDetail::differencesOnly);
        // Makes sure the full result does contain an identical folder. Without one the filter
        // would have nothing of that kind to drop and the comparison of the trees would prove
        // less.
        ASSERT_NE(find(full.nodes, "equal folder"), nullptr);
        EXPECT_EQ(differences.nodes, differing(full.nodes));
        EXPECT_EQ(differences.summary, full.summary);
        EXPECT_EQ(differences.movedFiles, full.movedFiles);
        EXPECT_EQ(differencesProgress.itemsCompared(), fullProgress.itemsCompared());
        // The folder holds an identical file and an identical subfolder, which are left out, and
        // the one-sided "moved to", which alone makes it different.
        EXPECT_EQ(find(differences.nodes, "sub")->status, Status::different);
        EXPECT_EQ(find(differences.nodes, "mixed/same"), nullptr);
        EXPECT_EQ(find(differences.nodes, "mixed/equal sub"), nullptr);
    }
}

// A folder on one side only is a difference even with nothing compared inside it, so the counts
// never say "no differences" under a root whose status is different.
TEST(FolderComparerTest, OneSidedFoldersWithNothingComparedCountOnce) {
    struct Case {
        const char* label;
        std::vector<std::string> files;  // relative to the two roots "L" and "R"
        std::vector<std::string> folders;
        long leftOnly, rightOnly;
    };
    // The two numbers are the expected counts on the left and on the right. A one-sided folder
    // counts once if nothing inside it counts: `sub` with just excluded names gives 1, and so does
    // `sub` with the empty `inner`, where `inner` is the one counted. With a file beside `inner`
    // the file and `inner` make 2, and `.DS_Store` adds nothing.
    const Case cases[] = {
        {"only excluded items", {"L/sub/.DS_Store", "L/sub/.git/HEAD"}, {}, 1, 0},
        {"empty", {}, {"R/sub"}, 0, 1},
        {"holding an empty folder", {}, {"L/sub/inner"}, 1, 0},
        {"holding a file", {"L/sub/a", "L/sub/.DS_Store"}, {"L/sub/inner"}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testing::TemporaryFolder temp;
        fs::create_directories(temp / "L");
        fs::create_directories(temp / "R");
        for (const std::string& file : c.files) temp.write(file, "x");
        for (const std::string& folder : c.folders) fs::create_directories(temp / folder);
        FolderComparisonResult result = run(temp / "L", temp / "R", plainOptions());
        ASSERT_EQ(result.nodes.size(), 1u);
        // In each row just one of the two counts is above zero, so it also tells on which side the
        // single top node must lie.
        EXPECT_EQ(result.nodes[0].status, c.leftOnly ? Status::leftOnly : Status::rightOnly);
        FolderComparisonSummary expected;
        expected.leftOnly = c.leftOnly;
        expected.rightOnly = c.rightOnly;
        EXPECT_EQ(result.summary, expected);
    }
}

TEST(FolderComparerTest, FolderWithOneUnreadableChildIsDifferent) {
    testing::TemporaryFolder temp;
    ASSERT_EQ(::chmod(temp.path().c_str(), 0755), 0);  // open to the unprivileged user
    temp.write("L/sub/a", "1");
    temp.write("R/sub/a", "1");
    temp.write("L/sub/locked/x", "1");
    temp.write("R/sub/locked/x", "1");
    temp.write("L/ok", "1");
    temp.write("R/ok", "1");
    ::chmod((temp / "R/sub/locked").c_str(), 0);
    fs::create_directories(temp / "closed");
    ::chmod((temp / "closed").c_str(), 0);
    // Checked where permissions hold, also when the tests run as root.
    std::string problems = testing::asUnprivilegedUser([&] {
        // Failed checks are collected as text and returned, and the expectation after the call
        // reports them together. A missing node ends the checks early, because the ones that
        // follow would read through a null pointer.
        std::string found;
        auto check = [&](bool ok, const char* what) {
            if (!ok) found += std::string(what) + "; ";
        };
        FolderComparisonResult result = run(temp / "L", temp / "R", plainOptions());
        const FolderComparisonNode* locked = find(result.nodes, "sub/locked");
        if (!locked) return std::string("no node for sub/locked");
        check(locked->status.type == Status::unreadable, "sub/locked is unreadable");
        check(locked->status.message().find("locked") != std::string::npos, "the message names the folder");
        check(locked->children && locked->children->empty(), "an unreadable folder has an empty list of children");
        check(find(result.nodes, "sub")->status == Status::different, "sub is different");
        check(result.summary.unreadable == 1, "one unreadable item");
        // These are `sub/a` and `ok`. The file inside the locked folder is not counted at all; the
        // folder stands for it as the one unreadable item.
        check(result.summary.identical == 2, "two identical items");
        // An unreadable folder further down becomes a node with a message, but an unreadable root
        // leaves nothing to compare and must throw. The error kind differs from the one for a root
        // that is not a folder.
        try {
            run(temp / "L", temp / "closed", plainOptions());
            check(false, "an unreadable root fails");
        } catch (const FolderComparisonError& error) {
            check(error.kind() == FolderComparisonError::unreadable, "an unreadable root is unreadable");
        }
        return found;
    });
    EXPECT_EQ(problems, "");
}

// A folder that may be listed but not searched lists its names, but none of its entries can be
// looked at: nothing is known of them, so they are neither the same as the other side nor of
// another kind.
TEST(FolderComparerTest, EntriesWhoseAttributesCannotBeReadAreUnreadable) {
    testing::TemporaryFolder temp;
    ASSERT_EQ(::chmod(temp.path().c_str(), 0755), 0);  // open to the unprivileged user
    temp.write("L/listed/differs", "1");
    temp.write("R/listed/differs", "2");
    temp.write("L/listed/same", "same");
    temp.write("R/listed/same", "same");
    temp.write("L/open/file", "1");
    temp.write("R/open/file", "1");
    // 0555 without the bits of 0111 is 0444: reading is allowed, so the names can be listed, but
    // searching is not, so looking at an entry fails. `open` is restricted on the right side only,
    // which shows that one side without attributes is enough to make a pair unreadable.
    for (const char* folder : {"L/listed", "R/listed", "R/open"}) ::chmod((temp / folder).c_str(), 0555 & ~0111);
    std::string problems = testing::asUnprivilegedUser([&] {
        std::string found;
        auto check = [&](bool ok, const std::string& what) {
            if (!ok) found += what + "; ";
        };
        FolderComparisonResult result = run(temp / "L", temp / "R", plainOptions());
        // One pair holds different text, one the same text, and the third can be looked at on the
        // left. All three must end the same way, since the missing attributes take precedence over
        // any verdict on contents or kind.
        for (const char* path : {"listed/differs", "listed/same", "open/file"}) {
            const FolderComparisonNode* node = find(result.nodes, path);
            if (!node) return "no node for " + std::string(path);
            check(node->status.type == Status::unreadable, std::string(path) + " is unreadable");
        }
        check(find(result.nodes, "listed/differs")->status.message() ==
                  "You don't have permission to read \u201Cdiffers\u201D.",
              "the message says why: " + find(result.nodes, "listed/differs")->status.message());
        check(result.summary.unreadable == 3 && result.summary.identical == 0, "three unreadable items");
        return found;
    });
    EXPECT_EQ(problems, "");
}

TEST(FolderComparerTest, SymbolicLinks) {
    testing::TemporaryFolder temp;
    temp.write("elsewhere/inner.txt", "in");
    temp.write("L/real/x", "x");
    temp.write("R/real/x", "x");
    fs::create_directories(temp / "R/dir");
    // On the left `dir` is a link to a folder outside both trees and on the right a real, empty
    // folder. Unfollowed, that is a mismatch of kinds; followed, the two are walked as a pair of
    // folders.
    fs::create_directory_symlink(temp / "elsewhere", temp / "L/dir");
    // Inside `real` the target ".." is the root of that side, so following the link would lead
    // back into a folder already on the way down and never end.
    fs::create_directory_symlink("..", temp / "L/real/up");
    fs::create_directory_symlink("..", temp / "R/real/up");
    fs::create_symlink(temp / "nowhere", temp / "L/dangling");
    fs::create_symlink(temp / "nowhere", temp / "R/dangling");

    FolderComparisonResult plain = run(temp / "L", temp / "R", plainOptions());
    EXPECT_EQ(find(plain.nodes, "dir")->status, Status::kindMismatch);
    EXPECT_EQ(find(plain.nodes, "dangling")->status, Status::identical);
    EXPECT_TRUE(find(plain.nodes, "dangling")->left->isSymlink());

    FolderComparisonOptions following = plainOptions();
    following.followsSymbolicLinks = true;
    FolderComparisonResult followed = run(temp / "L", temp / "R", following);
    const FolderComparisonNode* dir = find(followed.nodes, "dir");
    ASSERT_TRUE(dir && dir->children);
    // The file lies in `elsewhere` but appears under the path of the link. It is on the left only
    // because the real folder on the right is empty.
    EXPECT_EQ(find(followed.nodes, "dir/inner.txt")->status, Status::leftOnly);
    const FolderComparisonNode* up = find(followed.nodes, "real/up");
    ASSERT_NE(up, nullptr);
    EXPECT_TRUE(up->left->isSymlink());  // the loop is cut and compared as a link
    EXPECT_FALSE(up->children);
    EXPECT_EQ(up->status, Status::identical);
    EXPECT_TRUE(find(followed.nodes, "dangling")->left->isSymlink());
}

// The working tree's side of `git difftool -d` is a folder of links to the files.
TEST(FolderComparerTest, ALinkToAFilePairedWithAFileComparesAsThatFile) {
    testing::TemporaryFolder temp;
    temp.write("work/same.txt", "same");
    temp.write("work/changed.txt", "new");
    temp.write("work/dir/x", "x");
    temp.write("L/same.txt", "same");
    temp.write("L/changed.txt", "old");
    // A file against a link to a folder: the link reaches no file, so it stays a link and the
    // kinds clash.
    temp.write("L/dir", "a file");
    temp.write("L/dangling", "d");
    temp.write("L/folder/x", "x");
    temp.write("L/clash", "file");
    temp.write("R/clash/x", "x");
    fs::create_directories(temp / "R");
    fs::create_symlink(temp / "work/same.txt", temp / "R/same.txt");
    fs::create_symlink("../work/changed.txt", temp / "R/changed.txt");
    fs::create_directory_symlink(temp / "work/dir", temp / "R/dir");
    fs::create_symlink(temp / "nowhere", temp / "R/dangling");
    // A folder against a link to a file. The target of a link is taken in its place when the other
    // side is a file, which is not so here, so the pair remains a mismatch.
    fs::create_symlink(temp / "work/same.txt", temp / "R/folder");

    for (const auto detail : {FolderComparer::ItemDetail::full, FolderComparer::ItemDetail::statusesOnly}) {
        SCOPED_TRACE(detail == FolderComparer::ItemDetail::full ? "full" : "statuses only");
        FolderComparisonProgress progress;
        const FolderComparisonResult result = FolderComparer::compare(temp / "L", temp / "R", plainOptions(), progress,
                                                                      FolderComparer::MoveDetection::skip, detail);
        struct Case {
            const char* path;
            Status::Type status;
            std::string title;
        };
        // The first two links reach files and are judged by what those files hold. The remaining
        // rows are mismatches, and their titles name a link where one was left as such. They are
        // the 4 counted below; the file `folder/x` is not counted, since a mismatched folder is
        // not walked.
        const Case cases[] = {
            {"same.txt", Status::identical, "Same"},
            {"changed.txt", Status::different, "Different"},
            {"dir", Status::kindMismatch, "File vs. link"},
            {"dangling", Status::kindMismatch, "File vs. link"},
            {"folder", Status::kindMismatch, "Folder vs. link"},
            {"clash", Status::kindMismatch, "File vs. folder"},
        };
        for (const Case& c : cases) {
            const FolderComparisonNode* node = find(result.nodes, c.path);
            ASSERT_NE(node, nullptr) << c.path;
            EXPECT_EQ(node->status.type, c.status) << c.path;
            EXPECT_EQ(node->statusTitle(), c.title) << c.path;
        }
        EXPECT_EQ(result.summary.mismatched, 4);
        if (detail == FolderComparer::ItemDetail::full) {
            // The file reached keeps the link's destination; links that reach no file stay links.
            const FolderComparisonNode* same = find(result.nodes, "same.txt");
            ASSERT_TRUE(same->right);
            EXPECT_TRUE(same->right->isLinkedFile());
            EXPECT_EQ(same->right->kind.destination(), (temp / "work/same.txt").string());
            // The 4 bytes are the length of "same", the file reached, and not the length of the
            // link's own target path.
            EXPECT_EQ(same->right->size, 4u);
            EXPECT_TRUE(same->isFilePair());
            EXPECT_FALSE(same->left->isLinkedFile());
            EXPECT_TRUE(find(result.nodes, "dangling")->right->isSymlink());
            EXPECT_TRUE(find(result.nodes, "dir")->right->isSymlink());
        }
    }

    // Followed links stay followed: the target is compared as before.
    FolderComparisonOptions following = plainOptions();
    following.followsSymbolicLinks = true;
    FolderComparisonResult followed = run(temp / "L", temp / "R", following);
    EXPECT_EQ(find(followed.nodes, "same.txt")->status, Status::identical);
    // With following switched on, the item describes the target as an ordinary file, so the mark
    // of a linked file is absent although the status is the same as before.
    EXPECT_FALSE(find(followed.nodes, "same.txt")->right->isLinkedFile());
}

TEST(FolderComparerTest, ExclusionRuleOnOneSideRemovesTheNameOnBoth) {
    testing::TemporaryFolder temp;
    temp.write("L/big.bin", "small");
    // At 2000 bytes the right file exceeds the limit of one kilobyte, while the left one has 5
    // bytes and does not match the rule. The name must still go on both sides; otherwise the small
    // file would show up as present on the left only.
    temp.write("R/big.bin", std::string(2000, 'x'));
    temp.write("L/build/out.o", "o");
    temp.write("R/build/out.o", "o2");
    temp.write("L/keep", "k");
    temp.write("R/keep", "k");
    FolderComparisonOptions options = plainOptions();
    options.exclusionRules.rules.push_back(FolderRule::make(
        FolderRule::Field::size, FolderRule::Comparison::greaterThan, "1", FolderRule::SizeUnit::kilobytes));
    options.exclusionRules.rules.push_back(
        FolderRule::make(FolderRule::Field::name, FolderRule::Comparison::is, "build"));
    FolderComparisonResult result = run(temp / "L", temp / "R", options);
    EXPECT_EQ(names(result.nodes), (std::vector<std::string>{"keep"}));
}

TEST(FolderComparerTest, CanonicallyEquivalentNamesPairOnlyWhenUnique) {
    testing::TemporaryFolder temp;
    const std::string composed = "caf\xC3\xA9";     // café, NFC
    const std::string decomposed = "cafe\xCC\x81";  // café, NFD
    temp.write("L/" + composed + "/a", "1");
    temp.write("R/" + decomposed + "/a", "1");
    FolderComparisonResult paired = run(temp / "L", temp / "R", plainOptions());
    ASSERT_EQ(paired.nodes.size(), 1u);
    EXPECT_EQ(paired.nodes[0].status, Status::identical);
    EXPECT_EQ(paired.nodes[0].path(PaneSide::right), decomposed);
    // The child is found by the left spelling of its parent. Each side keeps its own spelling in
    // its path, also for entries below the pair, because joining the left spelling to the right
    // root would name a file that may not exist.
    const FolderComparisonNode* child = find(paired.nodes, composed + "/a");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->path(PaneSide::right), decomposed + "/a");
    EXPECT_EQ(child->path(PaneSide::left), composed + "/a");

    // Both spellings on one side: the exact names pair and the other stays one-sided.
    testing::TemporaryFolder both;
    both.write("L/" + composed, "nfc");
    both.write("L/" + decomposed, "nfd");
    both.write("R/" + decomposed, "nfd");
    FolderComparisonResult exact = run(both / "L", both / "R", plainOptions());
    ASSERT_EQ(exact.nodes.size(), 2u);
    // An exact match of the bytes goes before the normal form. The decomposed name is thereby
    // taken, and the composed one finds no partner.
    EXPECT_EQ(find(exact.nodes, decomposed)->status, Status::identical);
    EXPECT_EQ(find(exact.nodes, composed)->status, Status::leftOnly);

    // An ASCII name is the normal form of a compatibility singleton (the Kelvin sign is K), so it
    // pairs with one; and two such spellings on one side keep both one-sided.
    testing::TemporaryFolder ascii;
    ascii.write("L/K.txt", "k");
    ascii.write("R/\u212A.txt", "k");
    ascii.write("L/Z", "z");
    ascii.write("R/z", "z");
    FolderComparisonResult singleton = run(ascii / "L", ascii / "R", plainOptions());
    // The three nodes are the K pair, "Z" and "z". Normal forms do not fold case, so the last two
    // stay apart.
    ASSERT_EQ(singleton.nodes.size(), 3u);
    EXPECT_EQ(find(singleton.nodes, "K.txt")->status, Status::identical);
    EXPECT_EQ(find(singleton.nodes, "K.txt")->path(PaneSide::right), "\u212A.txt");
    ascii.write("R/K.txt", "k");
    ascii.write("L/\u212A.txt", "other");
    ascii.write("L/\u212A.md", "m");
    ascii.write("L/K.md", "m");
    ascii.write("R/K.md", "m");
    // Now both spellings of the `.txt` name exist on both sides and pair exactly: K with K, and
    // the Kelvin sign with itself, where "other" against "k" differs. For `.md` the right side has
    // the plain K only, which its exact namesake takes, so the Kelvin spelling stays on the left
    // only.
    FolderComparisonResult crowded = run(ascii / "L", ascii / "R", plainOptions());
    EXPECT_EQ(find(crowded.nodes, "K.txt")->status, Status::identical);
    EXPECT_EQ(find(crowded.nodes, "\u212A.txt")->status, Status::different);
    EXPECT_EQ(find(crowded.nodes, "\u212A.md")->status, Status::leftOnly);
}

TEST(FolderComparerTest, MethodsJudgeFilePairs) {
    testing::TemporaryFolder temp;
    struct Case {
        FolderCompareMethod method;
        std::string left, right;
        long leftDate, rightDate;
        double tolerance;
        Status::Type expected;
    };
    // Each row differs in something its method must ignore or notice. The date tolerance includes
    // its limit: 100 against 102 with tolerance 2 is identical, 103 is not. `sizeAndDate` requires
    // both to agree but does not look at the text, so "abc" and "xyz" with equal dates count as
    // identical.
    const Case cases[] = {
        {FolderCompareMethod::name, "abc", "xyzzy", 1, 2, 0, Status::identical},
        {FolderCompareMethod::size, "abc", "xyz", 1, 2, 0, Status::identical},
        {FolderCompareMethod::size, "abc", "abcd", 1, 1, 0, Status::different},
        {FolderCompareMethod::date, "abc", "abcd", 100, 102, 2, Status::identical},
        {FolderCompareMethod::date, "abc", "abc", 100, 103, 2, Status::different},
        {FolderCompareMethod::sizeAndDate, "abc", "xyz", 100, 100, 0, Status::identical},
        {FolderCompareMethod::sizeAndDate, "abc", "xyz", 100, 101, 0, Status::different},
        {FolderCompareMethod::sizeAndDate, "abc", "xy", 100, 100, 0, Status::different},
        {FolderCompareMethod::contents, "abc", "abc", 1, 2, 0, Status::identical},
        {FolderCompareMethod::contents, "abc", "abd", 1, 1, 0, Status::different},
        {FolderCompareMethod::contents, "", "", 1, 1, 0, Status::identical},
    };
    int index = 0;
    for (const Case& c : cases) {
        // A folder of its own for each row keeps the files of earlier rows out of the comparison,
        // so exactly one node is expected.
        std::string name = "case" + std::to_string(index++);
        fs::path l = temp.write(name + "/L/f", c.left);
        fs::path r = temp.write(name + "/R/f", c.right);
        // The dates are set after the writing, since writing a file renews its modification time.
        setDate(l, c.leftDate);
        setDate(r, c.rightDate);
        FolderComparisonOptions options = plainOptions(c.method);
        options.dateTolerance = c.tolerance;
        FolderComparisonResult result = run(temp / name / "L", temp / name / "R", options);
        ASSERT_EQ(result.nodes.size(), 1u);
        EXPECT_EQ(result.nodes[0].status.type, c.expected) << name;
    }
}

TEST(FolderComparerTest, ContentsDifferInTheSecondChunk) {
    testing::TemporaryFolder temp;
    std::string bytes(FileContentComparer::kChunkSize * 2 + 10, 'a');
    temp.write("L/big", bytes);
    // Changes the first byte of the second chunk and nothing else. The sizes and the whole first
    // chunk agree, so the difference is found only if reading goes on past the first chunk.
    bytes[FileContentComparer::kChunkSize] = 'b';
    temp.write("R/big", bytes);
    EXPECT_EQ(run(temp / "L", temp / "R", plainOptions()).nodes[0].status, Status::different);
    EXPECT_FALSE(FileContentComparer::contentsEqual(temp / "L/big", temp / "R/big"));
    EXPECT_TRUE(FileContentComparer::contentsEqual(temp / "L/big", temp / "L/big"));
    EXPECT_THROW(FileContentComparer::contentsEqual(temp / "L/big", temp / "missing"), Error);

    // Lengths about a chunk's end: one file that is a prefix of the other never counts as equal.
    const std::size_t chunk = 64;
    struct Case {
        std::size_t left, right;
        bool equal;
    };
    // The lengths lie just below, at and just above one chunk, and at and just above two: 63, 64,
    // 65, 128 and 129. For 64 against 65 the first chunk is full and equal on both sides, so the
    // extra byte must be noticed at the next read.
    for (const Case& c :
         {Case{0, 0, true}, Case{0, 1, false}, Case{1, 0, false}, Case{chunk - 1, chunk - 1, true},
          Case{chunk, chunk, true}, Case{chunk, chunk + 1, false}, Case{chunk + 1, chunk, false},
          Case{chunk - 1, chunk, false}, Case{2 * chunk, 2 * chunk, true}, Case{2 * chunk, 2 * chunk + 1, false}}) {
        fs::path l = temp.write("sizes/l", std::string(c.left, 'x'));
        fs::path r = temp.write("sizes/r", std::string(c.right, 'x'));
        EXPECT_EQ(FileContentComparer::contentsEqual(l, r, chunk), c.equal) << c.left << " against " << c.right;
    }
}

TEST(FolderComparerTest, KindsAndLinksAreJudgedWithoutReadingTargets) {
    // The location does not exist, so a verdict that tried to open it could not come out as
    // identical or different by what it read. Getting the expected statuses shows that the kinds
    // and the link destinations alone decide.
    auto entry = [](FolderItem::Kind kind) { return FolderEntry{"/nonexistent", FolderItem(kind, 0, std::nullopt)}; };
    FolderComparisonOptions options = plainOptions();
    using Kind = FolderItem::Kind;
    struct Case {
        Kind left, right;
        Status::Type expected;
    };
    // Two links compare by their destination text. A file against a link is a mismatch here,
    // because `compareFiles` takes the items as given; replacing a link by the file it reaches
    // happens before, in the walk over the trees.
    const Case cases[] = {
        {Kind::makeSymlink("a"), Kind::makeSymlink("a"), Status::identical},
        {Kind::makeSymlink("a"), Kind::makeSymlink("b"), Status::different},
        {Kind::file, Kind::makeSymlink("a"), Status::kindMismatch},
        {Kind::makeSymlink("a"), Kind::other, Status::kindMismatch},
        {Kind::other, Kind::file, Status::kindMismatch},
        {Kind::other, Kind::other, Status::identical},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderComparer::compareFiles(entry(c.left), entry(c.right), options).type, c.expected);
    }
    // A file that vanished after the listing cannot be read under the contents method.
    FolderEntry gone{"/nonexistent/file", FolderItem(Kind::file, 3, std::nullopt)};
    EXPECT_EQ(FolderComparer::compareFiles(gone, gone, options).type, Status::unreadable);
}

TEST(FolderComparerTest, TagsAreReadAndCompared) {
    testing::TemporaryFolder temp;
    fs::path l = temp.write("L/f", "same");
    fs::path r = temp.write("R/f", "other contents");
    const char* tags = "Red,Blue";
    // The length 8 covers "Red,Blue" without its terminating zero, which would otherwise become
    // part of the last tag. File systems that lack user attributes refuse the call, and the test
    // is skipped there.
    if (::setxattr(l.c_str(), "user.xdg.tags", tags, 8, 0) != 0) GTEST_SKIP() << "no user attributes here";
    // Comparing by name ignores the differing contents of the two files, so the tags alone can
    // make the status different.
    FolderComparisonOptions options = plainOptions(FolderCompareMethod::name);
    options.comparesTags = true;
    FolderComparisonResult result = run(temp / "L", temp / "R", options);
    EXPECT_EQ(result.nodes[0].left->tags, (std::vector<std::string>{"Red", "Blue"}));
    // When tags are asked for, a file without them has an empty list. That is not the same as no
    // list, which the last check expects when tags are not read.
    EXPECT_EQ(result.nodes[0].right->tags, std::vector<std::string>{});
    EXPECT_EQ(result.nodes[0].status, Status::different);
    // Another order and a repeated tag must not count as a difference: "Blue,Red,Red" and
    // "Red,Blue" name the same set.
    ASSERT_EQ(::setxattr(r.c_str(), "user.xdg.tags", "Blue,Red,Red", 12, 0), 0);
    EXPECT_EQ(run(temp / "L", temp / "R", options).nodes[0].status, Status::identical);
    options.comparesTags = false;
    EXPECT_FALSE(run(temp / "L", temp / "R", options).nodes[0].left->tags);
}

TEST(FolderComparerTest, LargeDeepTreeCompletes) {
    // Far more entries and levels than the pool has threads or the process has descriptors.
    testing::TemporaryFolder temp;
    fs::path chain;
    for (int depth = 0; depth < 30; ++depth) chain /= "d" + std::to_string(depth);
    for (const char* side : {"L", "R"}) {
        fs::path folder = temp / side;
        // Each of the 30 nested folders holds 667 files beside the next folder, which makes 20010
        // files on each side. The text of a file is its number, the same on both sides, so all
        // pairs are identical.
        for (int depth = 0; depth < 30; ++depth) {
            folder /= "d" + std::to_string(depth);
            fs::create_directories(folder);
            for (int i = 0; i < 667; ++i) {
                std::ofstream(folder / ("f" + std::to_string(i))) << i;
            }
        }
    }
    long items = 0;
    FolderComparisonResult result = run(temp / "L", temp / "R", plainOptions(), &items);
    EXPECT_EQ(result.summary.identical, 30 * 667);
    // Equals the number of file pairs: the 30 folders do not count as items, though each of them
    // has a node.
    EXPECT_EQ(items, 30 * 667);
}

TEST(FolderComparerTest, CancellationEndsTheWalkWithoutAResult) {
    testing::TemporaryFolder temp;
    // Writes 200 folders with 20 files each on both sides, so a comparison that ran to its end
    // would count 4000 items.
    for (const char* side : {"L", "R"}) {
        for (int folder = 0; folder < 200; ++folder) {
            fs::path dir = temp / side / ("f" + std::to_string(folder));
            fs::create_directories(dir);
            for (int i = 0; i < 20; ++i) std::ofstream(dir / std::to_string(i)) << "contents " << i;
        }
    }
    std::stop_source stop;
    FolderComparisonProgress progress;
    // Waits until the first item has been counted before it requests the stop, so the cancellation
    // reaches a walk that is already under way and not one that has yet to begin.
    std::thread canceller([&] {
        while (progress.itemsCompared() == 0) std::this_thread::yield();
        stop.request_stop();
    });
    // `compare` follows the stop token of the calling thread, so the token has to be installed
    // here, before the call and on this thread.
    CancellationScope scope(stop.get_token());
    EXPECT_THROW(FolderComparer::compare(temp / "L", temp / "R", plainOptions(), progress), CancellationError);
    // The thread must be joined before it is destroyed, or the program terminates. The expectation
    // above catches the exception, so this line is reached after a cancelled comparison.
    canceller.join();
    // Fewer than the full 4000 shows that the walk really stopped early and did not finish its
    // work before throwing.
    EXPECT_LT(progress.itemsCompared(), 4000);
}

}  // namespace
}  // namespace brindleaf
