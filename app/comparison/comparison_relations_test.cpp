#include "app/comparison/comparison_relations.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QSignalSpy>
#include <QWidget>

#include "app/base/task_test_support.h"
#include "app/shell/accessibility.h"
#include "app/shell/app_test.h"
#include "app/shell/listed_folder_session.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using Paths = std::array<std::optional<fs::path>, 2>;

// The part on its own, with a host that answers as the test says and writes down what it was asked.
class ComparisonRelationsTest : public testing::AppTest {
protected:
    // The lambdas capture the fixture, so the part must not outlive it. The part starts without a
    // link, while `beeps` and `opened` carry on from parts made earlier in the same test.
    std::unique_ptr<ComparisonRelations> make() {
        return std::make_unique<ComparisonRelations>(ComparisonRelations::Host{
            .side = [this](PaneSide side) { return sides[side == PaneSide::left ? 0 : 1]; },
            .focusedSide = [this] { return focused; },
            .opener = [this]() -> const std::optional<WindowOpener>& { return opener; },
            .beep = [this] { ++beeps; },
            .window = [this] { return &window; },
            .confirmDiscardingChanges = [this](std::string) -> QCoro::Task<bool> { co_return allowsDiscarding; },
            .openPair = [this](Paths urls) -> QCoro::Task<bool> {
                // Noted before answering, so a pair that ends up not shown still counts as asked
                // for.
                opened.push_back(urls);
                co_return pairIsShown;
            },
        });
    }

    // Announcements go to a window.
    QWidget window;
    // Index 0 is the left side and 1 the right, as the `side` lambda maps them. A default side
    // shows neither a file nor a revision.
    std::array<ComparisonRelations::Host::Side, 2> sides{};
    PaneSide focused = PaneSide::left;
    // Handed out by reference, so an opener set later reaches a part that already exists.
    std::optional<WindowOpener> opener;
    int beeps = 0;
    bool allowsDiscarding = true;
    bool pairIsShown = true;
    std::vector<Paths> opened;
};

// A step moves the link before the pair loads, and is announced only once the pair shows; a side
// kept from discarding stops it before anything moves.
TEST_F(ComparisonRelationsTest, StepsMoveTheLinkAndAnnounceOnlyAShownPair) {
    // The second file is missing on the right. Its pair is therefore lopsided, and a swapped link
    // shows in which of the two places holds the path.
    testing::ListedFolderSession listed({{.relativePath = "a.txt", .left = "/L/a.txt", .right = "/R/a.txt"},
                                         {.relativePath = "b.txt", .left = "/L/b.txt", .right = std::nullopt}});
    // The three flags are the inputs of one forward step from a.txt; the fields after them are
    // what must hold when it ends.
    struct Case {
        const char* name;
        bool allowsDiscarding;
        bool pairIsShown;
        bool swapped;
        std::vector<Paths> opened;
        const char* path;
        int linkChanges;
        // "before" is the marker announced just ahead of the step; finding it again means the step
        // announced nothing.
        const char* announced;
    };
    const Case cases[] = {
        {"shown", true, true, false, {{fs::path("/L/b.txt"), std::nullopt}}, "b.txt", 1, "Comparing b.txt"},
        {"shown swapped", true, true, true, {{std::nullopt, fs::path("/L/b.txt")}}, "b.txt", 1, "Comparing b.txt"},
        {"taken over meanwhile", true, false, false, {{fs::path("/L/b.txt"), std::nullopt}}, "b.txt", 1, "before"},
        {"edits kept", false, true, false, {}, "a.txt", 0, "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        allowsDiscarding = c.allowsDiscarding;
        pairIsShown = c.pairIsShown;
        // Shared by the cases: without this the second would find two pairs. `beeps` is left to
        // add up and is checked once after the loop.
        opened.clear();
        auto relations = make();
        relations->linkToFolder(listed.id, "a.txt");
        if (c.swapped) relations->sidesDidSwap();
        // Attached after the link and the swap, so their own signals are not counted as the
        // step's.
        QSignalSpy spy(relations.get(), &ComparisonRelations::folderLinkChanged);
        // The last announcement outlives a case; the marker replaces what the previous one left
        // there.
        Accessibility::announce("before", &window);
        testing::run(relations->openAdjacentFolderFile(/*forward=*/true));
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(relations->folderLink()->path, c.path);
        EXPECT_EQ(relations->folderLink()->isSwapped, c.swapped);
        EXPECT_EQ(spy.count(), c.linkChanges);
        EXPECT_EQ(Accessibility::lastAnnouncement(), c.announced);
    }
    EXPECT_EQ(beeps, 0);
}

// Without a link there is nothing to step to or flip: a step beeps and a swap sends nothing.
TEST_F(ComparisonRelationsTest, AnUnlinkedComparisonBeepsAndIgnoresSwaps) {
    auto relations = make();
    QSignalSpy spy(relations.get(), &ComparisonRelations::folderLinkChanged);
    relations->sidesDidSwap();
    testing::run(relations->openAdjacentFolderFile(/*forward=*/false));
    EXPECT_FALSE(relations->folderLink());
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(opened.empty());
}

// The Git commands take the focused side's working file, a revision's file included, else the
// other side's; bytes compare only two files on disk.
TEST_F(ComparisonRelationsTest, GitAndByteCommandsReadTheSidesTheHostShows) {
    std::vector<ComparisonRequest> comparisons;
    std::vector<fs::path> histories;
    std::vector<std::pair<fs::path, fs::path>> hexes;
    opener = WindowOpener{};
    opener->openComparison = [&](const ComparisonRequest& request) { comparisons.push_back(request); };
    opener->openHistory = [&](const fs::path& file) { histories.push_back(file); };
    opener->openHex = [&](const fs::path& l, const fs::path& r) { hexes.emplace_back(l, r); };
    auto relations = make();

    // The opener is set but both sides are empty, so the refusals come from the missing files.
    EXPECT_FALSE(relations->canCompareWithGitHead());
    relations->compareFocusedFileWithGitHead();
    relations->compareBytes();
    // One beep for each refused command. The same number at the end of the test shows that the
    // later commands were accepted.
    EXPECT_EQ(beeps, 2);

    sides[0] = {.revisionOf = "/repo/a.txt", .showsRevision = true};
    sides[1] = {.url = "/repo/b.txt"};
    focused = PaneSide::left;
    EXPECT_EQ(relations->workingFile(PaneSide::left), fs::path("/repo/a.txt"));
    relations->compareFocusedFileWithGitHead();
    // Moving the focus makes the history take b.txt, where the HEAD comparison just took a.txt.
    focused = PaneSide::right;
    relations->showFileHistory();
    ASSERT_EQ(comparisons.size(), 1u);
    EXPECT_EQ(comparisons[0].gitFile, fs::path("/repo/a.txt"));
    EXPECT_EQ(histories, std::vector<fs::path>{"/repo/b.txt"});
    EXPECT_FALSE(relations->canCompareBytes()) << "a revision has no file to compare";

    sides[0] = {.url = "/repo/a.txt"};
    EXPECT_TRUE(relations->canCompareBytes());
    relations->compareBytes();
    EXPECT_EQ(hexes, (std::vector<std::pair<fs::path, fs::path>>{{"/repo/a.txt", "/repo/b.txt"}}));
    EXPECT_EQ(beeps, 2);
}

}  // namespace
}  // namespace brindleaf
