#include "core/folders/moved_file_detector.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <optional>

#include "core/base/cancellation.h"
#include "core/base/error.h"
#include "core/base/test_support.h"
#include "core/folders/folder_comparer.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;

FolderComparisonResult compareTrees(const testing::TemporaryFolder& temp, FolderCompareMethod method) {
    FolderComparisonOptions options{.method = method};
    FolderComparisonProgress progress;
    return FolderComparer::compare(temp / "L", temp / "R", options, progress);
}

std::vector<std::pair<std::string, std::string>> pairsOf(const FolderComparisonResult& result) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const MovedFile& moved : result.movedFiles) pairs.emplace_back(moved.leftPath, moved.rightPath);
    return pairs;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

FolderItem fileOfSize(std::uint64_t size) {
    FolderItem item;
    item.kind = FolderItem::Kind::file;
    item.size = size;
    return item;
}

// Looking for moved files is not using them: the files read keep their access times (where the
// file system would otherwise set them, as it does for a file last read before it last changed).
TEST(MovedFileDetectorTest, ReadingCandidatesLeavesAccessTimesAlone) {
    testing::TemporaryFolder temp;
    const std::vector<fs::path> files = {
        temp.write("L/photo.jpg", "same bytes"), temp.write("R/renamed.jpg", "same bytes"),
        temp.write("L/other.jpg", "left bytes"), temp.write("R/else.jpg", "righ bytes")};
    auto accessTime = [](const fs::path& file) {
        struct stat status {};
        EXPECT_EQ(::stat(file.c_str(), &status), 0);
        return status.st_atim.tv_sec;
    };
    for (const fs::path& file : files) {
        struct stat status {};
        ASSERT_EQ(::stat(file.c_str(), &status), 0);
        const struct timespec times[2] = {{status.st_mtim.tv_sec - 86400, 0}, status.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    }
    std::vector<time_t> before;
    for (const fs::path& file : files) before.push_back(accessTime(file));

    FolderComparisonResult result = compareTrees(temp, FolderCompareMethod::contents);
    EXPECT_EQ(pairsOf(result), (Pairs{{"photo.jpg", "renamed.jpg"}}));
    for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(accessTime(files[i]), before[i]) << files[i];
}

TEST(MovedFileDetectorTest, MovedAndRenamedFilesArePaired) {
    testing::TemporaryFolder temp;
    temp.write("L/a/report.txt", "quarterly");
    temp.write("R/b/report.txt", "quarterly");
    temp.write("L/old-name", "renamed contents");
    temp.write("R/new-name", "renamed contents");
    FolderComparisonResult result = compareTrees(temp, FolderCompareMethod::contents);
    EXPECT_EQ(pairsOf(result), (Pairs{{"a/report.txt", "b/report.txt"}, {"old-name", "new-name"}}));
    EXPECT_EQ(result.summary.moved, 2);
    EXPECT_EQ(result.summary.leftOnly, 2);
    EXPECT_EQ(result.summary.rightOnly, 2);
    EXPECT_EQ(result.movedFiles[0].left.size, 9u);
    const MovedFile* moved = result.move("b/report.txt", PaneSide::right);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->leftPath, "a/report.txt");
}

TEST(MovedFileDetectorTest, PairingIsGreedyAndSameNamesComeFirst) {
    testing::TemporaryFolder temp;
    // Two left copies, one right copy: the first left file in walk order wins.
    temp.write("L/a/copy1", "dup");
    temp.write("L/a/copy2", "dup");
    temp.write("R/z/target", "dup");
    // The same-named candidate differs; the differently named one is equal.
    temp.write("L/doc.txt", "12345");
    temp.write("R/x/doc.txt", "54321");
    temp.write("R/x/other.txt", "12345");
    FolderComparisonResult result = compareTrees(temp, FolderCompareMethod::contents);
    EXPECT_EQ(pairsOf(result), (Pairs{{"a/copy1", "z/target"}, {"doc.txt", "x/other.txt"}}));
}

TEST(MovedFileDetectorTest, AtMost64CandidatesAreExamined) {
    for (int equalAt : {63, 64}) {
        testing::TemporaryFolder temp;
        temp.write("L/f", "AAAA");
        for (int i = 0; i < 65; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "R/c%02d", i);
            temp.write(name, i == equalAt ? "AAAA" : "BBBB");
        }
        FolderComparisonResult result = compareTrees(temp, FolderCompareMethod::contents);
        EXPECT_EQ(result.movedFiles.size(), equalAt == 63 ? 1u : 0u) << equalAt;
    }
    // Paired files leave the candidate order: once the first left file took c00 and the second
    // took c40, the third finds its copy at place 65 of the list, now the 64th of the unpaired ones.
    testing::TemporaryFolder temp;
    temp.write("L/a", "AAAA");
    temp.write("L/b", "CCCC");
    temp.write("L/c", "DDDD");
    for (int i = 0; i < 66; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "R/c%02d", i);
        temp.write(name, i == 0 ? "AAAA" : i == 40 ? "CCCC" : i == 65 ? "DDDD" : "BBBB");
    }
    FolderComparisonResult result = compareTrees(temp, FolderCompareMethod::contents);
    EXPECT_EQ(pairsOf(result), (Pairs{{"a", "c00"}, {"b", "c40"}, {"c", "c65"}}));
}

TEST(MovedFileDetectorTest, EmptyFilesLinksMismatchesAndOtherMethodsNeverPair) {
    testing::TemporaryFolder temp;
    temp.write("L/empty", "");
    temp.write("R/empty2", "");
    fs::create_directories(temp / "L");
    fs::create_symlink("target", temp / "L/link");
    fs::create_symlink("target", temp / "R/link2");
    temp.write("L/clash", "content");
    temp.write("R/clash/inner", "x");
    temp.write("R/elsewhere", "content");
    FolderComparisonResult result = compareTrees(temp, FolderCompareMethod::contents);
    EXPECT_TRUE(result.movedFiles.empty());

    testing::TemporaryFolder sized;
    sized.write("L/a", "same");
    sized.write("R/b", "same");
    EXPECT_EQ(compareTrees(sized, FolderCompareMethod::contents).movedFiles.size(), 1u);
    for (FolderCompareMethod method : {FolderCompareMethod::size, FolderCompareMethod::sizeAndDate,
                                       FolderCompareMethod::date, FolderCompareMethod::name}) {
        FolderComparisonResult other = compareTrees(sized, method);
        EXPECT_TRUE(other.movedFiles.empty());
        EXPECT_EQ(other.summary.moved, 0);
    }
}

TEST(MovedFileDetectorTest, UnreadableCandidateIsSkipped) {
    testing::TemporaryFolder temp;
    temp.write("L/f", "data");
    temp.write("R/f2", "data");
    std::vector<FolderComparisonNode> nodes(3);
    nodes[0].relativePath = "f";
    nodes[0].left = fileOfSize(4);
    nodes[0].status = FolderComparisonStatus::leftOnly;
    nodes[1].relativePath = "gone/f";  // listed, then removed before detection
    nodes[1].right = fileOfSize(4);
    nodes[1].status = FolderComparisonStatus::rightOnly;
    nodes[2].relativePath = "f2";
    nodes[2].right = fileOfSize(4);
    nodes[2].status = FolderComparisonStatus::rightOnly;
    std::vector<MovedFile> moved = MovedFileDetector::detect(nodes, temp / "L", temp / "R");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].rightPath, "f2");
}

// Sizes come from the walk; a small file that has grown past a first block since is still compared
// whole, whatever its first block says.
TEST(MovedFileDetectorTest, FilesThatGrewSinceTheWalkAreComparedWhole) {
    testing::TemporaryFolder temp;
    std::string grown(5000, 'g');
    temp.write("L/same", grown);
    temp.write("R/same copy", grown);
    temp.write("L/other", grown);
    grown.back() = 'h';
    temp.write("R/other copy", grown);
    std::vector<FolderComparisonNode> nodes(4);
    const char* names[] = {"same", "other", "same copy", "other copy"};
    for (int i = 0; i < 4; ++i) {
        nodes[i].relativePath = names[i];
        (i < 2 ? nodes[i].left : nodes[i].right) = fileOfSize(4);
        nodes[i].status = i < 2 ? FolderComparisonStatus::leftOnly : FolderComparisonStatus::rightOnly;
    }
    std::vector<MovedFile> moved = MovedFileDetector::detect(nodes, temp / "L", temp / "R");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].leftPath, "same");
    EXPECT_EQ(moved[0].rightPath, "same copy");
}

// Sizes come from the walk: files that shrank since pair by what they hold now, and an entry that
// became a folder pairs with nothing.
TEST(MovedFileDetectorTest, FilesChangedSinceTheWalkPairByWhatTheyHoldNow) {
    struct Case {
        const char* label;
        const char* left;  // nullptr: a folder now
        const char* right;
        bool paired;
    };
    const Case cases[] = {
        {"both shrank alike", "data", "data", true},       {"both shrank apart", "data", "date", false},
        {"one shrank", "data", "data and more", false},    {"left is a folder now", nullptr, "data", false},
        {"right is a folder now", "data", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testing::TemporaryFolder temp;
        for (auto [path, bytes] : {std::pair("L/f", c.left), std::pair("R/g", c.right)}) {
            if (bytes) {
                temp.write(path, bytes);
            } else {
                fs::create_directories(temp / path);
            }
        }
        std::vector<FolderComparisonNode> nodes(2);
        nodes[0].relativePath = "f";
        nodes[0].left = fileOfSize(13);
        nodes[0].status = FolderComparisonStatus::leftOnly;
        nodes[1].relativePath = "g";
        nodes[1].right = fileOfSize(13);
        nodes[1].status = FolderComparisonStatus::rightOnly;
        std::vector<MovedFile> moved = MovedFileDetector::detect(nodes, temp / "L", temp / "R");
        EXPECT_EQ(moved.size(), c.paired ? 1u : 0u);
    }
}

TEST(MovedFileDetectorTest, FilesSharingTheirFirstBlockAreComparedWhole) {
    testing::TemporaryFolder temp;
    const std::string head(5000, 'x');  // longer than the first block
    // Every right file has the size of its left partner; only the last of each group is equal.
    temp.write("L/long", head + "1");
    temp.write("R/a/long-tail-differs", head + "2");
    temp.write("R/b/long-start-differs", "y" + head.substr(1) + "1");
    temp.write("R/c/long-equal", head + "1");
    temp.write("L/short", "abc");
    temp.write("R/d/short-differs", "abd");
    temp.write("R/e/short-equal", "abc");
    FolderComparisonResult result = compareTrees(temp, FolderCompareMethod::contents);
    EXPECT_EQ(pairsOf(result), (Pairs{{"long", "c/long-equal"}, {"short", "e/short-equal"}}));
}

// The pairs of a tree of many look-alike files (equal sizes, equal first blocks, equal names) are
// those of the rule taken literally: each left file in walk order takes the first equal file among
// its first 64 unpaired candidates of its size, same-named ones first, each group in walk order.
TEST(MovedFileDetectorTest, ManyLookAlikeFilesPairAsTheRuleSays) {
    const std::string head(4096, 'h');
    const std::vector<std::string> contents = {
        "0123456789",      "0123456789",      "012345678x",           "abcdefghij", head + "tail-one",
        head + "tail-two", head + "tail-one", std::string(4097, 'h'), "short",      "shore"};
    const std::vector<std::string> names = {"a", "b", "c", "photo.jpg", "notes.txt", "x"};
    testing::TemporaryFolder temp;
    unsigned seed = 11;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    std::map<std::string, std::string> written;
    for (int i = 0; i < 400; ++i) {
        std::string path = std::string(next() % 2 ? "L/" : "R/") + "d" + std::to_string(next() % 4) + "/" +
                           names[next() % names.size()] + std::to_string(next() % 30);
        if (written.count(path)) continue;
        written[path] = contents[next() % contents.size()];
        temp.write(path, written[path]);
    }
    FolderComparisonResult result = compareTrees(temp, FolderCompareMethod::contents);

    struct File {
        std::string path;
        std::string name;
        std::string bytes;
    };
    std::vector<File> lefts, rights;
    std::function<void(const std::vector<FolderComparisonNode>&)> walk = [&](const auto& nodes) {
        for (const FolderComparisonNode& node : nodes) {
            if (node.children) {
                walk(*node.children);
            } else if (node.status == FolderComparisonStatus::leftOnly) {
                lefts.push_back({node.relativePath, std::string(node.name()), written.at("L/" + node.relativePath)});
            } else if (node.status == FolderComparisonStatus::rightOnly) {
                rights.push_back({node.relativePath, std::string(node.name()), written.at("R/" + node.relativePath)});
            }
        }
    };
    walk(result.nodes);
    Pairs expected;
    std::vector<bool> taken(rights.size(), false);
    for (const File& file : lefts) {
        std::size_t budget = MovedFileDetector::kMaximumCandidates;
        std::optional<std::size_t> found;
        for (bool sameName : {true, false}) {
            for (std::size_t i = 0; i < rights.size() && budget > 0 && !found; ++i) {
                const File& other = rights[i];
                if (taken[i] || other.bytes.size() != file.bytes.size() || (other.name == file.name) != sameName)
                    continue;
                --budget;
                if (other.bytes == file.bytes) found = i;
            }
        }
        if (!found) continue;
        taken[*found] = true;
        expected.emplace_back(file.path, rights[*found].path);
    }
    ASSERT_GT(expected.size(), 20u);
    EXPECT_EQ(pairsOf(result), expected);
}

// A wide folder's lone files are read ahead while the comparison builds its nodes; the pairs are
// those that reading every candidate afterwards finds: files moved within the folder or out of it
// (beside a file of their size), look-alikes of the same size, copies that are one of a kind in the
// folder but not in the tree, and files longer than a first block.
TEST(MovedFileDetectorTest, FilesReadAheadPairAsThoseReadAfterwards) {
    testing::TemporaryFolder temp;
    // Sizes spread, so that no file runs out of candidates before it meets its own.
    auto bytesOf = [](int i, bool large) {
        std::string bytes = "photo " + std::to_string(10000 + i) + std::string(i % 40, '.');
        return large ? std::string(4096, 'h') + bytes : bytes;
    };
    for (int i = 0; i < 800; ++i) {
        const bool large = i % 10 == 9;
        const std::string bytes = bytesOf(i, large), index = std::to_string(i);
        temp.write("L/wide/IMG_" + index + ".JPG", bytes);
        switch (i % 4) {
            case 0: temp.write("R/wide/img " + index + " (moved).jpg", bytes); break;
            case 1: temp.write("R/wide/Photo-" + index + ".jpg", bytesOf(i + 5000, large)); break;
            case 2:
                temp.write("R/wide/copy " + index + ".jpg", bytes);
                temp.write("R/elsewhere/copy " + index + ".jpg", bytes);
                break;
            default:
                // Its folder holds a file of its size too, with other bytes.
                temp.write("R/wide/Other-" + index + ".jpg", bytesOf(i + 5000, large));
                temp.write("R/elsewhere/moved " + index + ".jpg", bytes);
                break;
        }
    }
    FolderComparisonResult result = compareTrees(temp, FolderCompareMethod::contents);
    EXPECT_EQ(result.movedFiles.size(), 600u);
    std::vector<MovedFile> readAfterwards = MovedFileDetector::detect(result.nodes, temp / "L", temp / "R");
    Pairs expected;
    for (const MovedFile& moved : readAfterwards) expected.emplace_back(moved.leftPath, moved.rightPath);
    EXPECT_EQ(pairsOf(result), expected);
}

TEST(MovedFileDetectorTest, ComparisonsThatNeverShowMovesSkipTheDetection) {
    testing::TemporaryFolder temp;
    temp.write("L/a/report.txt", "quarterly");
    temp.write("R/b/report.txt", "quarterly");
    FolderComparisonOptions options;
    FolderComparisonProgress progress;
    FolderComparisonResult result =
        FolderComparer::compare(temp / "L", temp / "R", options, progress, FolderComparer::MoveDetection::skip);
    EXPECT_TRUE(result.movedFiles.empty());
    EXPECT_EQ(result.summary.moved, 0);
    EXPECT_EQ(result.summary.leftOnly, 1);
    EXPECT_EQ(compareTrees(temp, FolderCompareMethod::contents).summary.moved, 1);
}

TEST(MovedFileDetectorTest, CancellationStopsTheDetection) {
    testing::TemporaryFolder temp;
    temp.write("L/a/report.txt", "quarterly");
    temp.write("R/b/report.txt", "quarterly");
    FolderComparisonResult result = compareTrees(temp, FolderCompareMethod::contents);
    ASSERT_EQ(result.movedFiles.size(), 1u);
    std::stop_source stop;
    stop.request_stop();
    CancellationScope scope(stop.get_token());
    EXPECT_THROW(MovedFileDetector::detect(result.nodes, temp / "L", temp / "R"), CancellationError);
}

}  // namespace
}  // namespace brindleaf
