/*
 * Checks how a comparison session deals with Git revisions, patch previews, byte comparisons and
 * stepping through the changed files of a folder comparison. The first fixture swaps the window
 * opener for callbacks that record what would be opened, and can build a small Git repository in
 * the test folder. The second links sessions to a listed folder comparison of four files, whose
 * order decides what the next and the previous file are. Requests enter through handle() or
 * relations(), and the tests then read the resulting panes, the recorded alerts and the link. Most
 * of that work is asynchronous, so its tasks go through run() before anything is checked.
 */
#include <algorithm>
#include <deque>

#include <QSignalSpy>
#include <QUndoStack>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/comparison/comparison_session.h"
#include "app/comparison/comparison_test_support.h"
#include "app/requests/comparison_request.h"
#include "app/requests/window_opener.h"
#include "app/shell/accessibility.h"
#include "app/shell/app_defaults.h"
#include "app/shell/listed_folder_session.h"
#include "app/shell/recent_items.h"
#include "app/shell/recording_alerts.h"
#include "app/shell/test_application.h"
#include "core/base/test_support.h"
#include "core/git/git_client.h"
#include "core/text/tool_runner.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using testing::RecordingAlerts;

using testing::run;

// Sessions made here record the windows they ask for in the vectors below, so a test can compare
// whole requests without a window being opened.
class ComparisonSessionRelatedTest : public testing::ComparisonSessionFixture {
protected:
    void SetUp() override {
        ComparisonSessionFixture::SetUp();
        // canonical() needs an existing path, so it resolves the test folder first and the
        // repository's name is added afterwards.
        root = fs::canonical(folder.path()) / "repo";
        fs::create_directories(root);
    }
    // Hides the base fixture's makeSession(). The callbacks capture the fixture, so a session must
    // not outlive it; the tests keep theirs as locals.
    std::unique_ptr<ComparisonSession> makeSession() {
        auto session = ComparisonSessionFixture::makeSession();
        WindowOpener opener;
        opener.openComparison = [this](const ComparisonRequest& request) { opened.push_back(request); };
        opener.openHistory = [this](const fs::path& file) { histories.push_back(file); };
        opener.openHex = [this](const fs::path& l, const fs::path& r) { hexes.emplace_back(l, r); };
        session->setWindowOpener(std::move(opener));
        // Reads saveTarget when the panel is asked for, so a test may set it long after the
        // session was made.
        session->setSaveLocationChooser(
            [this](const ComparisonSession::SavePanelRequest&, QWidget*) { return saveTarget; });
        return session;
    }
    // Runs git in the repository folder with a name, an address and unsigned commits set on the
    // command line, so committing does not depend on the machine's own settings for these. A
    // failed ASSERT ends only this helper and the caller goes on.
    void git(std::vector<std::string> arguments) {
        std::vector<std::string> full = {"-c", "user.name=A",         "-c", "user.email=a@example.com",
                                         "-c", "commit.gpgsign=false"};
        full.insert(full.end(), arguments.begin(), arguments.end());
        ToolRunner::Output result = ToolRunner::run("/usr/bin/git", full, root, GitClient::environment());
        ASSERT_EQ(result.status, 0) << result.error;
    }
    // Builds a repository with one commit on main, then leaves different text in the working file.
    // The returned path lies under the test folder as `folder` spells it, not under the canonical
    // root.
    fs::path committed(const std::string& name, std::string_view committedText, std::string_view workingText) {
        git({"init", "-q", "-b", "main"});
        fs::path file = folder.write(fs::path("repo") / name, committedText);
        git({"add", "-A"});
        git({"commit", "-q", "-m", "first"});
        // Must come after the commit: the two versions have to differ for a test to tell which of
        // them was read.
        folder.write(fs::path("repo") / name, workingText);
        return file;
    }

    fs::path root;
    std::vector<ComparisonRequest> opened;
    std::vector<fs::path> histories;
    // Pairs as the opener received them, the left file first.
    std::vector<std::pair<fs::path, fs::path>> hexes;
    // What the save panel answers; it holds no path until a test sets one.
    std::optional<fs::path> saveTarget;
};

TEST_F(ComparisonSessionRelatedTest, GitHeadHistoryAndBytesOpenThroughTheWindowOpener) {
    auto session = makeSession();
    fs::path file = folder.write("b.txt", "b\n");
    run(session->load(file, PaneSide::right));
    // The focused side is empty here, yet the commands below act on b.txt: they fall back to the
    // side that has a file.
    ASSERT_EQ(session->focusedSide(), PaneSide::left);
    EXPECT_TRUE(session->relations().canCompareWithGitHead());
    session->relations().compareFocusedFileWithGitHead();
    session->relations().showFileHistory();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].gitFile, file);
    EXPECT_EQ(opened[0].gitRevision, "HEAD");
    // A HEAD comparison is asked for with the file and the revision alone; another field set here
    // would ask for something more.
    EXPECT_FALSE(opened[0].left || opened[0].right || opened[0].isTextComparison || opened[0].patchPreview ||
                 opened[0].gitRevisionPath || opened[0].gitRightRevision || opened[0].folderSession);
    EXPECT_EQ(histories, std::vector<fs::path>{file});

    // Comparing bytes takes a file on both sides. With just the right one loaded the command opens
    // nothing.
    EXPECT_FALSE(session->relations().canCompareBytes());
    session->relations().compareBytes();
    EXPECT_TRUE(hexes.empty());
    fs::path other = folder.write("a.txt", "a\n");
    run(session->load(other, PaneSide::left));
    EXPECT_TRUE(session->relations().canCompareBytes());
    session->relations().compareBytes();
    // The pair runs left to right, although the right file was loaded first.
    EXPECT_EQ(hexes, (std::vector<std::pair<fs::path, fs::path>>{{other, file}}));
}

TEST_F(ComparisonSessionRelatedTest, APairTooLargeForTextOpensTheByteWindow) {
    auto session = makeSession();
    // Sparse, all zeros, past the text limit.
    const fs::path first = folder.write("zeros1", ""), second = folder.write("zeros2", "");
    // 500 << 20 is 524,288,000 bytes; growing an empty file this way fills it with zeros.
    fs::resize_file(first, 500ull << 20);
    fs::resize_file(second, 500ull << 20);
    const fs::path small = folder.write("small.txt", "a\n");
    run(session->open({first, second}, PaneSide::left));
    // One file past the limit is enough to send the pair away. The order given is kept, even
    // though the drop lands on the right side.
    EXPECT_TRUE(session->handleDrop({small, second}, PaneSide::right));
    EXPECT_EQ(hexes, (std::vector<std::pair<fs::path, fs::path>>{{first, second}, {small, second}}));
    // The session hands the pair over before loading anything, so both sides stay empty.
    EXPECT_FALSE(session->left().isLoaded());
    EXPECT_FALSE(session->right().isLoaded());
    EXPECT_TRUE(opened.empty());
    // A pair within the limit stays here.
    run(session->open({small, small}, PaneSide::left));
    // Still the two pairs from before: this one was not passed on.
    EXPECT_EQ(hexes.size(), 2u);
    EXPECT_TRUE(session->left().isLoaded());
}

TEST_F(ComparisonSessionRelatedTest, ARevisionSideIsReadOnlyAndNamedByItsRevision) {
    fs::path file = committed("a.txt", "committed\n", "working\n");
    auto session = makeSession();
    // The revision goes to the left side and the working file to the right.
    run(session->handle(ComparisonRequest{.gitFile = file, .gitRevision = "HEAD"}));
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(session->right().url, file);
    // openRevision() leaves the pane without a url and keeps the file's path in revisionOf, so the
    // revision is not mistaken for the file on disk.
    EXPECT_EQ(session->left().revisionOf, file);
    EXPECT_EQ(session->left().revision, "HEAD");
    EXPECT_FALSE(session->left().isMissingAtRevision);
    EXPECT_EQ(session->left().displayName(), "a.txt @ HEAD");
    EXPECT_EQ(session->text(PaneSide::left).str(), u"committed\n");
    EXPECT_TRUE(session->isReadOnly(PaneSide::left));
    // The text comes out of the repository, so there is no file on disk to watch for this side.
    EXPECT_FALSE(session->fileWatcher(PaneSide::left));
    // The side is read-only because it shows a revision, not because the user locked it, so there
    // is no lock to take off.
    EXPECT_FALSE(session->canToggleLock(PaneSide::left));

    // Saved elsewhere, the revision becomes that file.
    saveTarget = folder / "kept.txt";
    EXPECT_TRUE(run(session->saveAs(PaneSide::left)));
    EXPECT_EQ(testing::readFile(*saveTarget), "committed\n");
    // The pane now belongs to the new file: both revision fields are gone and the side can be
    // edited.
    EXPECT_EQ(session->left().url, saveTarget);
    EXPECT_FALSE(session->left().revision);
    EXPECT_FALSE(session->left().revisionOf);
    EXPECT_FALSE(session->isReadOnly(PaneSide::left));
    EXPECT_EQ(session->left().displayName(), "kept.txt");
}

TEST_F(ComparisonSessionRelatedTest, AMisspeltRevisionIsReportedAndTheSideStaysEmpty) {
    fs::path file = committed("a.txt", "committed\n", "working\n");
    auto session = makeSession();
    run(session->handle(ComparisonRequest{.gitFile = file, .gitRevision = "HAED"}));
    // When reading the revision fails, openRevision() reports it and returns before it stores a
    // pane. The left side therefore stays empty while the working file still loads on the right.
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, "“HAED” isn't a branch, tag or commit in this repository.");
    EXPECT_EQ(alerts.shown[0].information, "Choose a branch or tag from the list, or enter a commit hash.");
    EXPECT_FALSE(session->left().isLoaded());
    EXPECT_EQ(session->right().url, file);

    // A revision that exists without the file is no error.
    fs::path added = folder.write("repo/new.txt", "new\n");
    // new.txt was never committed, so HEAD exists but does not contain it. The side becomes an
    // empty text marked as missing.
    run(session->handle(ComparisonRequest{.gitFile = added, .gitRevision = "HEAD"}));
    // Still the one alert from the misspelt revision.
    EXPECT_EQ(alerts.shown.size(), 1u);
    EXPECT_TRUE(session->left().isMissingAtRevision);
    EXPECT_EQ(session->text(PaneSide::left).str(), u"");
}

// A preview shows what applying would make; it is not an edit of the file and has nothing to save.
TEST_F(ComparisonSessionRelatedTest, APatchPreviewIsReadOnlyAndLeavesNothingToSave) {
    fs::path file = folder.write("p.txt", "old line\n");
    auto session = makeSession();
    // The snapshot is taken while the file is unchanged, so checkPatchBase() accepts it and the
    // patched text is shown.
    PatchPreview preview{.file = file, .patchedText = u"new line\n", .baseSnapshot = FileSnapshot::capture(file)};
    run(session->handle(ComparisonRequest{.patchPreview = preview}));
    EXPECT_TRUE(alerts.shown.empty());
    // showPatchPreview() locks the left side itself once the file is loaded there.
    EXPECT_TRUE(session->left().isLockedByUser);
    EXPECT_EQ(session->text(PaneSide::left).str(), u"old line\n");
    EXPECT_EQ(session->text(PaneSide::right).str(), u"new line\n");
    EXPECT_TRUE(session->right().isLockedByUser);
    EXPECT_TRUE(session->isReadOnly(PaneSide::right));
    EXPECT_FALSE(session->right().isDirty);
    EXPECT_FALSE(session->left().isDirty);
    // The patched text is held as an untitled side rather than under the file's path, so it is
    // never taken for the contents of p.txt.
    EXPECT_NE(session->right().url, file);
    EXPECT_EQ(testing::readFile(file), "old line\n");
}

TEST_F(ComparisonSessionRelatedTest, APatchPreviewOfAFileChangedSinceIsRefused) {
    fs::path file = folder.write("p.txt", "old line\n");
    PatchPreview preview{.file = file, .patchedText = u"new line\n", .baseSnapshot = FileSnapshot::capture(file)};
    // Has to follow the capture above: a snapshot taken after this write would match the file, and
    // the preview would be shown.
    folder.write("p.txt", "someone else's line\n");
    auto session = makeSession();
    run(session->handle(ComparisonRequest{.patchPreview = preview}));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, "“p.txt” changed after the patch was applied to it.");
    // After the alert the file itself is loaded on the right, so the side shows what is on disk
    // now and none of the patched text.
    EXPECT_EQ(session->text(PaneSide::right).str(), u"someone else's line\n");
    EXPECT_FALSE(session->right().isDirty);
}

TEST_F(ComparisonSessionRelatedTest, APatchPreviewWithoutAFileShowsTwoUntitledTexts) {
    auto session = makeSession();
    // Without a file there is no base to check and nothing to load: the left side becomes an empty
    // untitled text and the patched one goes straight to the right.
    run(session->handle(ComparisonRequest{.patchPreview = PatchPreview{.patchedText = u"made\n"}}));
    EXPECT_TRUE(session->left().isUntitled);
    EXPECT_TRUE(session->right().isUntitled);
    EXPECT_EQ(session->text(PaneSide::left).str(), u"");
    EXPECT_EQ(session->text(PaneSide::right).str(), u"made\n");
    // The focus moves to the result, away from the empty left side.
    EXPECT_EQ(session->focusedSide(), PaneSide::right);
    EXPECT_FALSE(session->right().isDirty);
    EXPECT_TRUE(session->isReadOnly(PaneSide::right));
}

// --- Stepping through a folder comparison's changed files ---

using testing::ListedFolderSession;

// Sessions opened here carry a link to `listed`, which answers what comes before and after a path.
// They use the base fixture's makeSession(), so no window opener is recorded.
class ComparisonSessionSteppingTest : public testing::ComparisonSessionFixture {
protected:
    void SetUp() override {
        ComparisonSessionFixture::SetUp();
        // a and b on both sides, c only on the right, d only on the left.
        for (const char* name : {"a.txt", "b.txt", "d.txt"})
            folder.write(fs::path("L") / name, "left " + std::string(name));
        // The text is the side's name and the file's name with no line end, for example "right
        // c.txt", so a test can tell from the text which file is shown.
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            folder.write(fs::path("R") / name, "right " + std::string(name));
        // The order of this list is the stepping order: forward from a.txt is b.txt, then c.txt,
        // then d.txt, with nothing beyond either end.
        listed = std::make_unique<ListedFolderSession>(std::vector<FolderChangedFile>{
            {.relativePath = "a.txt", .left = folder / "L/a.txt", .right = folder / "R/a.txt"},
            {.relativePath = "b.txt", .left = folder / "L/b.txt", .right = folder / "R/b.txt"},
            {.relativePath = "c.txt", .left = std::nullopt, .right = folder / "R/c.txt"},
            {.relativePath = "d.txt", .left = folder / "L/d.txt", .right = std::nullopt},
        });
    }
    // A window opened from the listed folder comparison on `path`, its sides swapped when asked.
    std::unique_ptr<ComparisonSession> openedOn(const std::string& path, bool swapped = false) {
        // The path must be one of the listed four, since the entry found for it is used without a
        // further check.
        auto session = makeSession();
        session->setBeeper([this] { ++beeps; });
        const FolderChangedFile& entry = *std::find_if(listed->files.begin(), listed->files.end(),
                                                       [&](const auto& file) { return file.relativePath == path; });
        // folderSession and folderPath are what create the link; the two files alone would give an
        // unlinked comparison.
        run(session->handle(ComparisonRequest{
            .left = entry.left, .right = entry.right, .folderSession = listed->id, .folderPath = path}));
        // Swapping after the files are open turns the link around as well, which later steps have
        // to respect.
        if (swapped) session->swapSides();
        // Announcements are spoken in the session's window.
        windows.push_back(std::make_unique<QWidget>());
        windows.back()->show();
        session->attach(windows.back().get());
        return session;
    }
    static std::optional<fs::path> url(const ComparisonSession& session, PaneSide side) {
        return session.pane(side).url;
    }

    // Destroying this object ends the folder comparison for the sessions linked to it.
    std::unique_ptr<ListedFolderSession> listed;
    // Owned by the fixture so that the widgets outlive the sessions attached to them, which are
    // locals of the tests.
    std::vector<std::unique_ptr<QWidget>> windows;
    int beeps = 0;
};

TEST_F(ComparisonSessionSteppingTest, TheLinkLastsAsLongAsItsFolderComparison) {
    {
        auto unlinked = makeSession();
        unlinked->setBeeper([this] { ++beeps; });
        run(unlinked->handle(ComparisonRequest{.left = folder / "L/a.txt", .right = folder / "R/a.txt"}));
        EXPECT_FALSE(unlinked->relations().isLinkedToFolder());
        EXPECT_FALSE(unlinked->relations().adjacentFolderFile(/*forward=*/true));
        // Without a link the step beeps and leaves the files as they are.
        run(unlinked->relations().openAdjacentFolderFile(/*forward=*/true));
        EXPECT_EQ(beeps, 1);
        EXPECT_EQ(url(*unlinked, PaneSide::left), folder / "L/a.txt");
    }
    {
        auto stranger = makeSession();
        run(stranger->handle(ComparisonRequest{.folderSession = Uuid::random(), .folderPath = "a.txt"}));
        // Having a link is not the same as being linked: the request's identifier is kept, but
        // isLinkedToFolder() also needs a folder comparison that answers to it.
        ASSERT_TRUE(stranger->relations().folderLink());
        EXPECT_FALSE(stranger->relations().isLinkedToFolder()) << "no folder comparison has that identifier";
    }
    // Drops the beep of the unlinked session, so the count below belongs to this session alone.
    beeps = 0;
    auto session = openedOn("a.txt");
    EXPECT_TRUE(session->relations().isLinkedToFolder());
    // files[1] is b.txt, the entry after a.txt.
    EXPECT_EQ(session->relations().adjacentFolderFile(/*forward=*/true), listed->files[1]);
    EXPECT_TRUE(session->relations().adjacentFolderFile(/*forward=*/true).has_value());
    EXPECT_FALSE(session->relations().adjacentFolderFile(/*forward=*/false).has_value());
    run(session->relations().openAdjacentFolderFile(/*forward=*/true));
    EXPECT_EQ(session->relations().folderLink()->path, "b.txt");
    EXPECT_TRUE(session->relations().adjacentFolderFile(/*forward=*/false).has_value());

    // Created after the step, whose own move of the link would otherwise be counted too.
    QSignalSpy linkSpy(&session->relations(), &ComparisonRelations::folderLinkChanged);
    listed.reset();  // the folder window closes
    EXPECT_EQ(linkSpy.count(), 1) << "the stepping commands hear that the link ended";
    EXPECT_FALSE(session->relations().isLinkedToFolder());
    EXPECT_FALSE(session->relations().adjacentFolderFile(/*forward=*/true));
    EXPECT_FALSE(session->relations().adjacentFolderFile(/*forward=*/true).has_value());
    run(session->relations().openAdjacentFolderFile(/*forward=*/true));
    // This one beep comes from the step after the folder window closed; the earlier step to b.txt
    // made none.
    EXPECT_EQ(beeps, 1);
    // The link keeps its last path and the files stay open, although there is nothing left to step
    // through.
    EXPECT_EQ(session->relations().folderLink()->path, "b.txt");
    EXPECT_EQ(url(*session, PaneSide::left), folder / "L/b.txt");
    EXPECT_EQ(url(*session, PaneSide::right), folder / "R/b.txt");
}

// Stepping loads one side after the other; the recent list gets the new pair alone, never the new
// left file with the old right one.
TEST_F(ComparisonSessionSteppingTest, SteppingRemembersOnlyThePairItOpens) {
    auto session = openedOn("a.txt");
    const auto pair = [&](const char* name) {
        return std::vector<std::string>{(folder / "L" / name).string(), (folder / "R" / name).string()};
    };
    using Pairs = std::vector<std::vector<std::string>>;
    const auto remembered = [] {
        Pairs paths;
        for (const RecentItem& item : RecentItems::load(AppDefaults::shared())) paths.push_back(item.paths);
        return paths;
    };
    // Opening the first pair already remembers it, so the list does not start out empty.
    ASSERT_EQ(remembered(), (Pairs{pair("a.txt")}));
    run(session->relations().openAdjacentFolderFile(/*forward=*/true));
    // Newest first. openFolderPair() holds the list back while the sides load, so no entry pairs
    // L/b.txt with R/a.txt.
    EXPECT_EQ(remembered(), (Pairs{pair("b.txt"), pair("a.txt")}));
    // A one-sided file is no pair to remember.
    run(session->relations().openAdjacentFolderFile(/*forward=*/true));
    // c.txt has no left file, so the step clears that side and the list stays at two pairs.
    ASSERT_EQ(session->relations().folderLink()->path, "c.txt");
    EXPECT_EQ(remembered(), (Pairs{pair("b.txt"), pair("a.txt")}));
}

TEST_F(ComparisonSessionSteppingTest, PastEitherEndThereIsNoFileAndSteppingOnlyBeeps) {
    struct Case {
        const char* path;
        bool forward;
    };
    for (const Case& c : {Case{"a.txt", false}, Case{"d.txt", true}}) {
        SCOPED_TRACE(std::string(c.path) + (c.forward ? " forward" : " backward"));
        beeps = 0;
        auto session = openedOn(c.path);
        // Copies taken before the step, because the session's own panes could change during it.
        // For d.txt the right url is absent and has to stay so.
        const ComparisonSession::Pane left = session->left(), right = session->right();
        EXPECT_EQ(session->relations().adjacentFolderFile(c.forward), std::nullopt);
        EXPECT_TRUE(session->relations().adjacentFolderFile(!c.forward)) << "the other way there is one";
        QSignalSpy linkSpy(&session->relations(), &ComparisonRelations::folderLinkChanged);
        run(session->relations().openAdjacentFolderFile(c.forward));
        EXPECT_EQ(beeps, 1);
        // The link did not move, so listeners are not told of a change.
        EXPECT_EQ(linkSpy.count(), 0);
        EXPECT_EQ(session->relations().folderLink()->path, c.path);
        EXPECT_EQ(url(*session, PaneSide::left), left.url);
        EXPECT_EQ(url(*session, PaneSide::right), right.url);
        EXPECT_TRUE(alerts.shown.empty());
    }
}

TEST_F(ComparisonSessionSteppingTest, SteppingShowsTheNextPairAndMovesTheLink) {
    struct Case {
        const char* name;
        const char* from;
        bool swapped;
        bool forward;
        const char* to;
        std::optional<fs::path> left;  // relative to the folder; absent: the side is cleared
        std::optional<fs::path> right;
    };
    // In the swapped rows the folders change places. c.txt exists only in R, so it shows on the
    // left and the right side is cleared, the reverse of the unswapped row.
    const std::vector<Case> cases = {
        {"forward", "a.txt", false, true, "b.txt", "L/b.txt", "R/b.txt"},
        {"backward", "b.txt", false, false, "a.txt", "L/a.txt", "R/a.txt"},
        {"only on the right", "b.txt", false, true, "c.txt", std::nullopt, "R/c.txt"},
        {"only on the left", "c.txt", false, true, "d.txt", "L/d.txt", std::nullopt},
        {"swapped", "a.txt", true, true, "b.txt", "R/b.txt", "L/b.txt"},
        {"swapped, only on the right", "b.txt", true, true, "c.txt", "R/c.txt", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        beeps = 0;
        // The listed folder is shared by the cases, so questions from the case before are dropped.
        listed->asked.clear();
        auto session = openedOn(c.from, c.swapped);
        ASSERT_EQ(session->relations().folderLink()->isSwapped, c.swapped);
        QSignalSpy linkSpy(&session->relations(), &ComparisonRelations::folderLinkChanged);
        // Puts a known text in place first. Two cases end on b.txt, so a step that announced
        // nothing could otherwise pass on an earlier case's message.
        Accessibility::announce("before", session->window());
        run(session->relations().openAdjacentFolderFile(c.forward));
        EXPECT_EQ(beeps, 0);
        EXPECT_TRUE(alerts.shown.empty());
        ASSERT_FALSE(listed->asked.empty());
        // The folder is asked with the path the step starts from, and swapping the sides does not
        // reverse the direction.
        EXPECT_EQ(listed->asked.back(), std::pair(std::string(c.from), c.forward));
        EXPECT_EQ(session->relations().folderLink()->path, c.to);
        // The turned sides must survive the step, or the following one would show the pair the
        // other way round.
        EXPECT_EQ(session->relations().folderLink()->isSwapped, c.swapped);
        EXPECT_EQ(session->relations().folderLink()->session, listed->id);
        // At least one signal is required; the exact number is left open.
        EXPECT_GE(linkSpy.count(), 1);
        for (PaneSide side : PaneSides::allCases) {
            SCOPED_TRACE(PaneSides::title(side));
            const std::optional<fs::path>& expected = side == PaneSide::left ? c.left : c.right;
            const ComparisonSession::Pane pane = session->pane(side);
            if (expected) {
                EXPECT_EQ(pane.url, folder / *expected);
                const std::string bytes = testing::readFile(folder / *expected);
                // The files hold plain ASCII, so widening each byte gives the same text that
                // decoding does.
                EXPECT_EQ(session->text(side).str(), std::u16string(bytes.begin(), bytes.end()))
                    << "the editor shows the file";
            } else {
                EXPECT_FALSE(pane.isLoaded());
                // A cleared side has no document at all, which differs from a text of length zero.
                EXPECT_EQ(session->textKind(side), PaneDocument::Kind::empty);
            }
            EXPECT_FALSE(pane.isDirty);
        }
        EXPECT_EQ(Accessibility::lastAnnouncement(), std::string("Comparing ") + c.to);
    }
}

// The next file of one side may be gone or unreadable by now: that side is left empty beside the
// error, never showing the previous file as if it were the other's partner.
TEST_F(ComparisonSessionSteppingTest, ASideThatCannotBeLoadedIsLeftEmpty) {
    auto session = openedOn("a.txt");
    // Removed after the session opened, so the listing still names a left file for b.txt and only
    // loading it can fail.
    fs::remove(folder / "L/b.txt");

    run(session->relations().openAdjacentFolderFile(/*forward=*/true));

    // A single alert: the right file loads as usual after the left one has failed.
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, "“b.txt” could not be found.");
    // The link moves on in spite of the failure, so the next step starts from b.txt.
    EXPECT_EQ(session->relations().folderLink()->path, "b.txt");
    // The failed load leaves L/a.txt in the pane. openFolderPair() sees that it is not the url it
    // asked for and that its load is still the current one, so it clears the side.
    EXPECT_FALSE(session->left().isLoaded());
    EXPECT_EQ(session->textKind(PaneSide::left), PaneDocument::Kind::empty);
    EXPECT_EQ(url(*session, PaneSide::right), folder / "R/b.txt");
}

// An impatient user steps again while the first step still loads: the window ends on the last
// file asked for, and the first step's stale loads clear nothing the second one loaded.
TEST_F(ComparisonSessionSteppingTest, SteppingAgainWhileTheLastStepLoadsEndsOnTheLastFile) {
    auto session = openedOn("a.txt");
    QCoro::Task<> first = session->relations().openAdjacentFolderFile(/*forward=*/true);
    // Started before the first step has been waited for. It ends on c.txt, not b.txt, so the first
    // call has already moved the link by the time this one reads it.
    QCoro::Task<> second = session->relations().openAdjacentFolderFile(/*forward=*/true);
    run(std::move(first));
    run(std::move(second));
    // The last load of the right side may still be under way when both tasks are done, so the test
    // waits for it to settle.
    ASSERT_TRUE(testing::waitUntil([&] { return !session->right().isLoading; }));

    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(session->relations().folderLink()->path, "c.txt");
    // c.txt has no left file; a late load of L/b.txt from the first step must not fill the side
    // again.
    EXPECT_FALSE(session->left().isLoaded());
    EXPECT_EQ(url(*session, PaneSide::right), folder / "R/c.txt");
    EXPECT_EQ(session->text(PaneSide::right).str(), u"right c.txt");
}

TEST_F(ComparisonSessionSteppingTest, KeepingTheEditsOfEitherSideChangesNothing) {
    struct Case {
        const char* name;
        bool leftDirty;
        bool rightDirty;
        std::deque<int> answers;  // 0 discards, 1 keeps the edits
        std::vector<std::string> askedAbout;
        bool steps;
    };
    // Joined below with the side's name, as in "Opening the next file on the left side will
    // discard your edits."
    const std::string reason = "Opening the next file on the ";
    // The left side is asked about first, a side without edits is skipped, and the first refusal
    // ends the questions. With both sides edited and answers {0, 1}, two questions are asked and
    // no step is made.
    const std::vector<Case> cases = {
        {"left kept", true, false, {1}, {"left"}, false},
        {"right kept", false, true, {1}, {"right"}, false},
        {"left discarded, right kept", true, true, {0, 1}, {"left", "right"}, false},
        {"both discarded", true, true, {0, 0}, {"left", "right"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto session = openedOn("a.txt");
        if (c.leftDirty) testing::edit(*session, u"left, edited\n", PaneSide::left);
        if (c.rightDirty) testing::edit(*session, u"right, edited\n", PaneSide::right);
        // Alerts from the case before would otherwise shift the positions compared below.
        alerts.shown.clear();
        alerts.answers = c.answers;
        run(session->relations().openAdjacentFolderFile(/*forward=*/true));
        // Has to be an ASSERT, since the loop reads alerts.shown up to the expected length.
        ASSERT_EQ(alerts.shown.size(), c.askedAbout.size());
        for (std::size_t i = 0; i < c.askedAbout.size(); ++i) {
            EXPECT_EQ(alerts.shown[i].information, reason + c.askedAbout[i] + " side will discard your edits.");
        }
        EXPECT_EQ(session->relations().folderLink()->path, c.steps ? "b.txt" : "a.txt");
        EXPECT_EQ(url(*session, PaneSide::left), folder / (c.steps ? "L/b.txt" : "L/a.txt"));
        EXPECT_EQ(url(*session, PaneSide::right), folder / (c.steps ? "R/b.txt" : "R/a.txt"));
        if (!c.steps) {
            // Holds for the left side even where its edits were given up and the right ones kept:
            // agreeing to discard changes nothing until both sides have agreed.
            EXPECT_EQ(session->left().isDirty, c.leftDirty);
            EXPECT_EQ(session->right().isDirty, c.rightDirty);
            EXPECT_EQ(session->text(PaneSide::left).str(), c.leftDirty ? u"left, edited\n" : u"left a.txt");
            EXPECT_EQ(session->text(PaneSide::right).str(), c.rightDirty ? u"right, edited\n" : u"right a.txt");
        }
    }
}

}  // namespace
}  // namespace brindleaf
