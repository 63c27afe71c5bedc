/*
 * Drives a FolderComparisonSession through its item actions and checks what it passes to the
 * outside. The outside is replaced by recorders: a WindowOpener that notes its requests, a beeper
 * that counts, a session saver that keeps its argument, and panels that answer from prepared
 * lists. Tests that need rows call show(), which puts a hand-made result in place of a real
 * comparison; the others set roots or a result directly. Many tests run a table of cases, with a
 * new session per case where roots must start out empty.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/folder_session/folder_comparison_session.h"
#include "app/folder_session/folder_session_test_support.h"
#include "app/requests/comparison_request.h"
#include "app/requests/window_opener.h"
#include "app/shell/app_test.h"
#include "app/shell/saved_sessions.h"
#include "app/shell/test_application.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using Status = FolderComparisonStatus;
using Strings = std::vector<std::string>;
using testing::fileNode;
using testing::folderNode;
using OptionalPath = std::optional<fs::path>;

// What a window opener was asked to open.
struct Opened {
    // Left side first in the pairs below, right side second; an absent path stands for a side
    // without a file.
    std::vector<ComparisonRequest> comparisons;
    std::vector<std::pair<OptionalPath, OptionalPath>> files;
    std::vector<std::pair<OptionalPath, OptionalPath>> images;
};

// The callbacks hold a reference to the record, so it must outlive every session given this
// opener. Assigning an empty record between cases is fine, because the object itself stays in
// place.
WindowOpener recordingOpener(Opened& opened) {
    WindowOpener opener;
    opener.openComparison = [&](const ComparisonRequest& request) { opened.comparisons.push_back(request); };
    opener.openFiles = [&](OptionalPath l, OptionalPath r) { opened.files.emplace_back(l, r); };
    opener.openImages = [&](OptionalPath l, OptionalPath r) { opened.images.emplace_back(l, r); };
    return opener;
}

// A file that cannot be opened gives an empty string, in which a search for unwanted text would
// succeed without proof. Callers therefore wait for the file to exist first.
std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test its own session, with the sync history kept inside the test's folder and beeps
// counted instead of sounded. L and R exist on disk from the start because tests hand them over as
// real folders.
class FolderItemsTest : public testing::AppTest {
protected:
    FolderItemsTest() {
        session.sync().setHistoryStore(SyncHistoryStore(folder / "history"));
        session.setBeeper([this] { ++beeps; });
        fs::create_directories(folder / "L");
        fs::create_directories(folder / "R");
    }
    // Roots without their comparison, and a result made here.
    void show(std::vector<FolderComparisonNode> nodes, fs::path left = {}, fs::path right = {}) {
        if (left.empty()) left = folder / "L";
        if (right.empty()) right = folder / "R";
        // Setting both roots starts a comparison, which would later overwrite the hand-made
        // result. It is stopped, and its end awaited, before that result goes in.
        session.setFolders(left, right);
        session.stop();
        const std::int64_t finished = session.finishedComparisonCount();
        // The count is taken before events are processed, so a rise means that the comparison
        // begun above has ended. A failed assertion here leaves only this helper; the calling test
        // runs on.
        ASSERT_TRUE(testing::processEventsUntil([&] { return session.finishedComparisonCount() > finished; }));
        FolderComparisonResult result{
            .left = left, .right = right, .nodes = std::move(nodes), .summary = {}, .movedFiles = {}};
        session.setResult(std::move(result));
        // Stepping and the report read the rows rather than the result, so the rows have to be
        // rebuilt after setResult.
        session.updateRows();
    }

    FolderComparisonSession session;
    int beeps = 0;
};

TEST_F(FolderItemsTest, ChoosingInThePanel) {
    struct Case {
        const char* name;
        PaneSide side;
        std::vector<fs::path> chosen;
        OptionalPath left, right;
    };
    const fs::path a = folder / "L", b = folder / "R", c = folder / "C";
    // Two or more chosen folders fill left and right in the order chosen, whichever side asked,
    // and a third is dropped. A single one goes to the side that asked, and an empty answer stands
    // for cancelling.
    const Case cases[] = {
        {"three for the right side", PaneSide::right, {a, b, c}, a, b},
        {"one for the right side", PaneSide::right, {b}, std::nullopt, b},
        {"one for the left side", PaneSide::left, {a}, a, std::nullopt},
        {"cancelled", PaneSide::left, {}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FolderComparisonSession chooser;
        filePanels.opened.clear();
        // One prepared answer for the one panel this case opens; the list of opened panels is
        // cleared beforehand so that its size can be checked.
        filePanels.openAnswers = {c.chosen};
        testing::run(chooser.chooseFolder(c.side));
        EXPECT_EQ(chooser.leftURL(), c.left);
        EXPECT_EQ(chooser.rightURL(), c.right);
        ASSERT_EQ(filePanels.opened.size(), 1u);
        const OpenPanelRequest& request = filePanels.opened[0];
        EXPECT_TRUE(request.chooseFolders && request.includesArchives && request.allowsMultipleSelection);
        EXPECT_EQ(request.prompt, "Compare");
        EXPECT_EQ(request.message, std::string("Choose a folder or an archive (ZIP, tar, tar.gz) for the ") +
                                       (c.side == PaneSide::left ? "left" : "right") +
                                       " side, or select two to compare them.");
        // The new chooser has no roots yet, so there is no folder to start from.
        EXPECT_EQ(request.folder, std::nullopt);
    }
    // The panel starts beside this side's root, else the other side's.
    session.setFolder(folder / "L", PaneSide::left);
    filePanels.opened.clear();
    testing::run(session.chooseFolder(PaneSide::right));
    EXPECT_EQ(filePanels.opened[0].folder, folder.path());
}

TEST_F(FolderItemsTest, Dropping) {
    Opened opened;
    const fs::path f1 = folder.write("one.txt", "1"), f2 = folder.write("two.txt", "2");
    struct Case {
        const char* name;
        std::vector<fs::path> dropped;
        bool opener;
        bool used;
        OptionalPath left, right;
        std::size_t filesOpened;
    };
    // The drop is always on the right side. One folder among files lands there and the files are
    // ignored, while two folders fill left and right in dropped order regardless of the side.
    // Files alone need an opener; without one the drop is reported as unused.
    const Case cases[] = {
        {"a folder and two files on the right", {f1, folder / "R", f2}, true, true, std::nullopt, folder / "R", 0},
        {"two folders", {folder / "R", folder / "L"}, true, true, folder / "R", folder / "L", 0},
        {"two files without an opener", {f1, f2}, false, false, std::nullopt, std::nullopt, 0},
        {"two files with an opener", {f1, f2}, true, true, std::nullopt, std::nullopt, 1},
        {"nothing", {}, true, false, std::nullopt, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FolderComparisonSession target;
        // The record is shared by the cases, so it is emptied before each one.
        opened = {};
        if (c.opener) target.setWindowOpener(recordingOpener(opened));
        EXPECT_EQ(target.handleDrop(c.dropped, PaneSide::right), c.used);
        EXPECT_EQ(target.leftURL(), c.left);
        EXPECT_EQ(target.rightURL(), c.right);
        ASSERT_EQ(opened.files.size(), c.filesOpened);
        if (c.filesOpened) {
            EXPECT_EQ(opened.files[0], std::make_pair(OptionalPath(f1), OptionalPath(f2)));
        }
    }
}

TEST_F(FolderItemsTest, HandingOverAFolder) {
    const fs::path a = folder / "L", b = folder / "R", c = folder / "C";
    struct Case {
        const char* name;
        OptionalPath left, right;
        fs::path offered;
        PaneSide preferring;
        OptionalPath leftAfter, rightAfter;
    };
    // The preferred side is taken when empty, otherwise the other one. A session with both sides
    // filled stays as it is. In the last case the left is filled with the very folder offered, and
    // the empty right is left alone rather than comparing a folder with itself.
    const Case cases[] = {
        {"preferred side empty", std::nullopt, std::nullopt, a, PaneSide::right, std::nullopt, a},
        {"preferred side filled", a, std::nullopt, b, PaneSide::left, a, b},
        {"both filled", a, b, c, PaneSide::left, a, b},
        {"the same folder opposite", a, std::nullopt, a, PaneSide::left, a, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FolderComparisonSession target;
        target.setFolders(c.left, c.right);
        target.acceptFolder(c.offered, c.preferring);
        EXPECT_EQ(target.leftURL(), c.leftAfter);
        EXPECT_EQ(target.rightURL(), c.rightAfter);
    }
}

// Item 10 stands before item 8 on purpose, so row order and sorted order differ and a test can
// tell which one an answer followed. Item 9 is identical and thus no candidate, although its row
// exists. The numbers after the status are the left and right sizes, where nullopt means no file
// on that side.
std::vector<FolderComparisonNode> steppingTree() {
    return {
        folderNode("docs", Status::different,
                   {fileNode("docs/item 10.txt", Status::different),
                    fileNode("docs/item 8.txt", Status::leftOnly, 1, std::nullopt),
                    fileNode("docs/item 9.txt", Status::identical)}),
        fileNode("photo.png", Status::different),
        folderNode("only", Status::rightOnly, {fileNode("only/x.txt", Status::rightOnly, std::nullopt, 1)}),
        fileNode("z.txt", Status::unreadable),
        fileNode("same.txt", Status::identical),
    };
}

TEST_F(FolderItemsTest, SteppingThroughChangedFiles) {
    show(steppingTree());
    struct Case {
        const char* name;
        std::string from;
        bool forward;
        std::optional<std::string> answer;
    };
    // No opener is set yet, so photo.png still counts here. From item 9 forward, the first row
    // sorting after it is item 10, at the very top; going back, the scan starts at the bottom and
    // passes photo.png and only/x.txt before item 8 sorts lower. Nothing sorts after "zz".
    const Case cases[] = {
        {"forward", "docs/item 10.txt", true, "docs/item 8.txt"},
        {"back", "docs/item 8.txt", false, "docs/item 10.txt"},
        {"into the next folder's children", "docs/item 8.txt", true, "photo.png"},
        {"the first, back", "docs/item 10.txt", false, std::nullopt},
        {"the last, forward, no wrap-around", "z.txt", true, std::nullopt},
        {"no longer a candidate, forward: 10 sorts after 9", "docs/item 9.txt", true, "docs/item 10.txt"},
        {"no longer a candidate, back", "docs/item 9.txt", false, "docs/item 8.txt"},
        {"past everything", "zz", true, std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<FolderChangedFile> answer = session.adjacentChangedFile(c.from, c.forward);
        EXPECT_EQ(answer ? std::optional(answer->relativePath) : std::nullopt, c.answer) << c.name;
    }
    // Sides are the files' locations, absent where a side has no file.
    const auto moved = session.adjacentChangedFile("docs/item 10.txt", true);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->left, folder / "L" / "docs/item 8.txt");
    EXPECT_EQ(moved->right, std::nullopt);
    // With an opener, an image pair opens elsewhere and is passed over.
    Opened opened;
    // The steps above have already filled the cached candidate list, so the next check also shows
    // that setting an opener discards it.
    session.setWindowOpener(recordingOpener(opened));
    EXPECT_EQ(session.adjacentChangedFile("docs/item 8.txt", true)->relativePath, "only/x.txt");
    // Rows hidden by a filter are not candidates.
    session.setNameQuery("item");
    // The query leaves just the two "item" candidates, of which item 8 is the second, so there is
    // no next one.
    EXPECT_EQ(session.adjacentChangedFile("docs/item 8.txt", true), std::nullopt);
    session.setNameQuery("");
    session.setShowFilter(FolderShowFilter::orphans);
    // The orphans filter hides photo.png, a pair, and keeps the two one-sided files, which makes
    // them neighbours.
    EXPECT_EQ(session.adjacentChangedFile("docs/item 8.txt", true)->relativePath, "only/x.txt");
}

TEST_F(FolderItemsTest, OpeningFiles) {
    Opened opened;
    show(steppingTree());
    // Without an opener nothing happens and nothing beeps.
    session.openFiles(steppingTree()[0].children->at(0));
    EXPECT_EQ(beeps, 0);
    session.setWindowOpener(recordingOpener(opened));
    // The tree is a temporary that lives to the end of this statement. That is long enough, since
    // openFiles has finished with the node when it returns.
    session.openFiles(steppingTree()[0].children->at(0));
    session.openFiles(steppingTree()[0].children->at(1));
    ASSERT_EQ(opened.comparisons.size(), 2u);
    // openFiles fills in the two paths, the session id and the row's path. The other fields are
    // checked for the values they have when left alone.
    const ComparisonRequest& request = opened.comparisons[0];
    EXPECT_EQ(request.left, folder / "L" / "docs/item 10.txt");
    EXPECT_EQ(request.right, folder / "R" / "docs/item 10.txt");
    EXPECT_EQ(request.gitRevision, "HEAD");
    EXPECT_EQ(request.folderSession, session.sessionId());
    EXPECT_EQ(request.folderPath, "docs/item 10.txt");
    EXPECT_FALSE(request.isTextComparison);
    EXPECT_EQ(request.options, std::nullopt);
    // Each request gets its own id although openFiles sets none.
    EXPECT_NE(request.id, opened.comparisons[1].id);
    EXPECT_EQ(opened.comparisons[1].right, std::nullopt);  // one-sided
    // An image pair opens by its kind, without the link.
    session.openFiles(steppingTree()[1]);
    ASSERT_EQ(opened.images.size(), 1u);
    EXPECT_EQ(opened.images[0].first, folder / "L" / "photo.png");
    EXPECT_EQ(opened.comparisons.size(), 2u);
    // No file on either side beeps.
    session.openFiles(steppingTree()[2]);
    // The row "only" is a folder on the right and nothing on the left, so neither side counts as a
    // file. It is the first beep of this test, as the call without an opener made none.
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(opened.comparisons.size(), 2u);
}

TEST_F(FolderItemsTest, MoveDescriptions) {
    FolderComparisonResult result;
    FolderItem item(FolderItem::Kind::file, 1, std::nullopt);
    result.movedFiles = {{"old/a.txt", "new/a.txt", item, item}};
    // The result alone is enough here: the move lookups are filled from it, and the nodes asked
    // about are made on the spot without any rows.
    session.setResult(result);
    EXPECT_EQ(session.moveDescription(fileNode("old/a.txt", Status::leftOnly, 1, std::nullopt)), "Moved to new/a.txt");
    EXPECT_EQ(session.moveDescription(fileNode("new/a.txt", Status::rightOnly, std::nullopt, 1)),
              "Moved from old/a.txt");
    // The path is known as the new place of a move, but a left-only row is looked up among the old
    // places, so nothing is found.
    EXPECT_EQ(session.moveDescription(fileNode("new/a.txt", Status::leftOnly, 1, std::nullopt)), std::nullopt);
    EXPECT_EQ(session.moveDescription(fileNode("old/a.txt", Status::different)), std::nullopt);
}

TEST_F(FolderItemsTest, RevealHandsTheItemOrItsArchive) {
    // The file is no real archive. Its name makes the right side an archive side, and show()
    // replaces the comparison that would have had to read it.
    const fs::path archive = folder.write("R.zip", "not read here");
    show(steppingTree(), folder / "L", archive);
    // Copied out, because the tree it comes from is gone after this statement.
    const FolderComparisonNode file = steppingTree()[0].children->at(0);
    session.reveal(file, PaneSide::left);
    session.reveal(file, PaneSide::right);
    session.reveal(fileNode("only/x.txt", Status::rightOnly, std::nullopt, 1), PaneSide::left);  // no item there
    // Two entries for three calls: the missing left item reveals nothing. The right side gives the
    // archive itself and not a path inside it.
    EXPECT_EQ(revealed, (std::vector<std::vector<fs::path>>{{folder / "L" / "docs/item 10.txt"}, {archive}}));
}

TEST_F(FolderItemsTest, SavingTheSession) {
    std::vector<SavedSession> saved;
    session.setSessionSaver([&](const SavedSession& s, QWidget*) { saved.push_back(s); });
    EXPECT_FALSE(session.canSaveSession());
    session.setFolder(folder / "L", PaneSide::left);
    // With one root missing, the saver must not be called at all, and the beep is the only reply.
    session.saveSession();
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(saved.empty());
    session.setFolder(folder / "R", PaneSide::right);
    // A setting away from its default, so that the comparison of presets below can fail if the
    // filter were not saved.
    session.setSizeFilter(FolderSizeFilter::over1MB);
    // Text options are set to show that a folder session does not save them: diffOptions is still
    // empty below.
    session.setTextOptions(DiffOptions{.ignoreCase = true});
    EXPECT_TRUE(session.canSaveSession());
    session.saveSession();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].kind, SavedSession::Kind::folders);
    EXPECT_EQ(saved[0].name, "L ↔ R");
    EXPECT_EQ(saved[0].left, (folder / "L").string());
    EXPECT_EQ(saved[0].right, (folder / "R").string());
    EXPECT_EQ(saved[0].diffOptions, std::nullopt);
    EXPECT_EQ(saved[0].folderFilter, session.settings().preset());
    EXPECT_EQ(saved[0].folderFilter->sizeFilter, FolderSizeFilter::over1MB);
}

TEST_F(FolderItemsTest, ExportingTheReport) {
    // There is no result yet, so the export stops at the beep and no panel is shown.
    session.exportReport();
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(filePanels.saved.empty());
    // The left root is "/", which puts a slash into the window title. The suggested name below
    // must show it as "-".
    show(steppingTree(), "/", folder / "R");
    session.setShowFilter(FolderShowFilter::differences);
    session.setNameQuery("item");
    const fs::path target = folder / "report.html";
    // One answer for each of the two exports, used in order.
    filePanels.saveAnswers = {target, folder / "second.html"};
    session.exportReport();
    // The page need not be written when exportReport returns, so events are run until the file
    // appears.
    ASSERT_TRUE(testing::processEventsUntil([&] { return fs::exists(target); }));
    ASSERT_EQ(filePanels.saved.size(), 1u);
    EXPECT_EQ(filePanels.saved[0].suggestedName, "- ↔ R report.html");
    const std::string page = readFile(target);
    EXPECT_NE(page.find("Showing only differences"), std::string::npos);
    EXPECT_NE(page.find("item 10.txt"), std::string::npos);
    EXPECT_EQ(page.find("photo.png"), std::string::npos);  // hidden by the name filter
    session.setShowFilter(FolderShowFilter::all);
    session.exportReport();
    ASSERT_TRUE(testing::processEventsUntil([&] { return fs::exists(folder / "second.html"); }));
    // With the filter back at showing everything, the note about differences must be gone from the
    // second page.
    EXPECT_EQ(readFile(folder / "second.html").find("Showing only differences"), std::string::npos);
}

}  // namespace
}  // namespace brindleaf
