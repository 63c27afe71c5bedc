/*
 * Drives a PatchSession at three depths: its static text functions on hand-built plans, its state
 * while it opens, checks and applies a patch, and a whole round trip on files changed by git.
 * Tests run the session's coroutines with run and then wait for isWorking to end, because a check
 * of the files can outlive the task that started it. Questions, file panels, beeps and comparison
 * windows are recorded instead of shown, so an answer has to be queued before the call that asks.
 * Where the order of background results matters, a PlannerGate holds the planner's runs, numbered
 * from 0 in the order they start, until the test releases them. Nearly all checks read the
 * session's public state, its texts and the bytes left on disk.
 */
#include "app/patch_window/patch_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <QElapsedTimer>

#include "app/patch_window/patch_test_support.h"
#include "app/requests/comparison_request.h"
#include "app/requests/window_opener.h"
#include "app/shell/app_defaults.h"
#include "app/shell/app_delegate.h"
#include "app/shell/app_test.h"
#include "app/shell/recent_items.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using Kind = PatchFilePlan::Status::Kind;
using Status = PatchFilePlan::Status;
using testing::changeOf;
using testing::run;
using testing::waitUntil;

// Builds a plan by hand, without a file on disk: source, destination, original, patched and
// snapshot stay unset. The text tests need no more than this; the preview and reveal tests fill in
// what they depend on.
PatchFilePlan planOf(Status status, bool rename = false) {
    PatchFilePlan plan;
    plan.status = std::move(status);
    plan.file.oldPath = "a/src/x.c";
    plan.file.newPath = rename ? "b/src/y.c" : "b/src/x.c";
    plan.file.isRename = rename;
    // One changed line, so that a rename writes a new file rather than moving the old one.
    Hunk hunk;
    hunk.lines = {Hunk::Line::removed(u"old"), Hunk::Line::added(u"new")};
    plan.file.hunks = {hunk};
    return plan;
}
// Shorthand for kinds that carry no further data. A partial status needs its counts and an
// unreadable one its reason, so those go through the overload above.
PatchFilePlan planOf(Kind kind, bool rename = false) {
    return planOf(Status::of(kind), rename);
}

// Lets the events of the moment run, so that results already back from the background land.
void settle() {
    // Used where a test expects that nothing happens, which no condition can be waited for. The
    // loop spends about 100 ms handling events, so a stale result has time to arrive and do its
    // damage before the checks that follow.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Alerts that run a step of the test while the question is up, then answer as recorded.
class HookAlerts : public testing::RecordingAlerts {
public:
    // The hook runs inside the session's call, before any answer exists, so whatever it starts or
    // releases comes between the question and the user's reply. The arguments are moved on only
    // afterwards, and the question is recorded as usual. A test merely constructs this object to
    // have the session's questions reach it; its own shown list then holds them, not the
    // fixture's.
    QCoro::Task<int> choose(QWidget* window, std::string message, std::string information,
                            std::vector<std::string> buttons, std::optional<int> destructiveIndex) override {
        if (hook) hook();
        return RecordingAlerts::choose(window, std::move(message), std::move(information), std::move(buttons),
                                       destructiveIndex);
    }
    // Empty unless a test sets it, and then the class acts as plain RecordingAlerts. It runs once
    // for each question asked.
    std::function<void()> hook;
};

// Gives each test a fresh session whose beeps are counted and whose comparison requests are
// collected. The temporary folder, the recorded alerts and file panels and the list of revealed
// files come from AppTest.
class PatchSessionTest : public testing::AppTest {
protected:
    // The lambdas write to beeps and previews through this. They are installed in the
    // constructor's body, when all members have been initialised.
    PatchSessionTest() {
        session.setBeeper([this] { ++beeps; });
        WindowOpener opener;
        opener.openComparison = [this](const ComparisonRequest& request) { previews.push_back(request); };
        session.setWindowOpener(opener);
    }

    // Opens and waits for every planning the opening started.
    void openAndPlan(const fs::path& patch, std::optional<fs::path> base = std::nullopt) {
        // The end of open is not enough: when the patch's detected strip level differs from the
        // session's, open returns while the check for the new level still runs. Without the second
        // wait a test could read empty plans. A failed ASSERT leaves just this helper, not the
        // test that called it.
        run(session.open(patch, std::move(base)));
        ASSERT_TRUE(waitUntil([this] { return !session.isWorking(); }));
    }
    // After writing, the session checks the files again, so the plans describe the new state only
    // once isWorking has ended. The answer to the question must be queued beforehand; with none
    // queued the recorded alerts accept it.
    void applyAndWait() {
        run(session.confirmAndApply());
        ASSERT_TRUE(waitUntil([this] { return !session.isWorking(); }));
    }
    // One title for each plan, in the order of the files in the patch, so a comparison also checks
    // the count and the order.
    std::vector<std::string> titles() const {
        std::vector<std::string> result;
        for (const PatchFilePlan& plan : session.plans()) result.push_back(plan.status.title());
        return result;
    }
    // Counts the questions with buttons and leaves other kinds of alert out; the comparison adds 1
    // or 0. It reads the fixture's alerts, so questions that went to a HookAlerts are not in it.
    int choices() const {
        int count = 0;
        for (const auto& shown : alerts.shown) count += shown.kind == "choose";
        return count;
    }
    // A project with a.c and b.c of three lines and a patch in its own folder.
    fs::path project() {
        // The middle lines differ so that a change from "two" fits a.c alone and one from "bee"
        // fits b.c alone. The folder is no git working copy, so a base found without being given
        // comes from where the patch itself lies.
        folder.write("proj/a.c", "one\ntwo\nthree\n");
        folder.write("proj/b.c", "one\nbee\nthree\n");
        return folder / "proj";
    }

    PatchSession session;
    int beeps = 0;
    std::vector<ComparisonRequest> previews;
};

// --- The texts

TEST(PatchSessionTextTest, SummaryCountsWhatAppliesWhatIsDoneAndWhatIsLeft) {
    struct Case {
        const char* name;
        bool hasPatch;
        std::vector<PatchFilePlan> plans;
        std::optional<std::string> failure;
        std::string expected;
    };
    // Each case fixes one rule of the sentence. A part with a count of zero is left out, so one
    // ready file gives just "1 file · 1 ready to apply". Offsets, creations and deletions count as
    // ready; partial, binary, missing and createExists all count as "can't be applied". In the
    // last case there are no plans either, yet the failure is told rather than "no changes", so a
    // failed check does not pass for an empty patch.
    const std::vector<Case> cases = {
        {"nothing opened", false, {}, {}, ""},
        {"no plans", true, {}, {}, "The patch contains no changes Brindleaf can read"},
        {"one ready", true, {planOf(Kind::ready)}, {}, "1 file \u00B7 1 ready to apply"},
        {"one of each",
         true,
         {planOf(Kind::ready), planOf(Kind::alreadyApplied), planOf(Kind::missing)},
         {},
         "3 files \u00B7 1 ready to apply \u00B7 1 already applied \u00B7 1 can't be applied"},
        {"all kinds that apply",
         true,
         {planOf(Kind::readyWithOffsets), planOf(Kind::create), planOf(Kind::deleteFile)},
         {},
         "3 files \u00B7 3 ready to apply"},
        {"nothing applies",
         true,
         {planOf(Kind::binary), planOf(Status::partial(1, 2)), planOf(Kind::createExists)},
         {},
         "3 files \u00B7 3 can't be applied"},
        {"all applied already",
         true,
         {planOf(Kind::alreadyApplied), planOf(Kind::alreadyApplied)},
         {},
         "2 files \u00B7 2 already applied"},
        {"a failed check", true, {}, "out of memory", "The files couldn't be checked: out of memory"},
    };
    for (const Case& c : cases) EXPECT_EQ(PatchSession::summary(c.hasPatch, c.plans, c.failure), c.expected) << c.name;
}

TEST(PatchSessionTextTest, ConfirmationCountsChangesTrashAndMismatchesInEitherDirection) {
    struct Case {
        const char* name;
        std::vector<PatchFilePlan> plans;
        bool reversed;
        PatchSession::Confirmation expected;
    };
    // In the second case the deletion and the rename make "2 files are changed". Both also go to
    // the Trash, the rename because its old file is replaced by a newly written one. The missing
    // file is the single mismatch, and the one already applied is not mentioned at all. The last
    // field is the index of the destructive button: 0, the first one, when something goes to the
    // Trash, and none otherwise.
    std::vector<Case> cases = {
        {"one change",
         {planOf(Kind::ready)},
         false,
         {"Apply the patch?", "1 file is changed in \u201Cproj\u201D.", {"Apply Patch", "Cancel"}, std::nullopt}},
        {"a deletion, a rename and a mismatch",
         {planOf(Kind::deleteFile), planOf(Kind::ready, true), planOf(Kind::alreadyApplied), planOf(Kind::missing)},
         false,
         {"Apply the patch?",
          "2 files are changed in \u201Cproj\u201D. 2 files go to the Trash. 1 file that doesn't match is left alone.",
          {"Apply Patch", "Cancel"},
          0}},
        {"undoing a creation",
         {planOf(Kind::deleteFile), planOf(Kind::ready), planOf(Status::partial(1, 1)), planOf(Kind::binary)},
         true,
         {"Undo the patch?",
          "2 files are changed in \u201Cproj\u201D. 1 file goes to the Trash. 2 files that don't match are left "
          "alone.",
          {"Undo Patch", "Cancel"},
          0}},
    };
    // Without hunks the rename is a plain move: nothing goes to the Trash, so that sentence and
    // the destructive index both disappear. The same rename with its hunk counts as a file for the
    // Trash in the case above.
    PatchFilePlan moved = planOf(Kind::ready, true);
    moved.file.hunks.clear();
    cases.push_back(
        {"a pure rename moves the file",
         {moved},
         false,
         {"Apply the patch?", "1 file is changed in \u201Cproj\u201D.", {"Apply Patch", "Cancel"}, std::nullopt}});
    for (const Case& c : cases)
        EXPECT_EQ(PatchSession::confirmation(c.plans, fs::path("/work/proj"), c.reversed), c.expected) << c.name;
    // With no base the text still forms, with nothing between the quotation marks.
    EXPECT_EQ(PatchSession::confirmation({planOf(Kind::ready)}, std::nullopt, false).information,
              "1 file is changed in \u201C\u201D.");
}

// Takes the lists in the order applied, failed, saved as UTF-8, not started. The last two are both
// lists of paths, so swapping them would compile and give the wrong sentence.
PatchExecutor::Report report(std::vector<std::string> applied, std::vector<PatchExecutor::Report::Failure> failed = {},
                             std::vector<std::string> savedAsUTF8 = {}, std::vector<std::string> notStarted = {}) {
    PatchExecutor::Report result;
    result.applied = std::move(applied);
    result.failed = std::move(failed);
    result.savedAsUTF8 = std::move(savedAsUTF8);
    result.notStarted = std::move(notStarted);
    return result;
}

TEST(PatchSessionTextTest, ResultTellsWhatWasWrittenRefusedAndSavedAsUTF8) {
    using Report = PatchExecutor::Report;
    struct Case {
        const char* name;
        Report report;
        bool reversed;
        std::string expected;
    };
    // One failure switches the whole text to the "applied, failed" form, which reads the same in
    // both directions: the reversed case with two failures still says "0 applied, 2 failed". The
    // optional parts follow in a fixed order, first the files not started, then those saved as
    // UTF-8, as the last case shows with all of them present.
    const std::vector<Case> cases = {
        {"one", report({"a.c"}), false, "Applied changes to 1 file."},
        {"two", report({"a.c", "b.c"}), false, "Applied changes to 2 files."},
        {"undone", report({"a.c"}), true, "Undid changes to 1 file."},
        {"none", report({}), false, "Applied changes to 0 files."},
        {"one refused", report({"a.c", "b.c"}, {{"c.c", "It is locked."}}), false,
         "2 applied, 1 failed: c.c (It is locked.)"},
        {"two refused", report({}, {{"a.c", "x"}, {"b.c", "y"}}), true, "0 applied, 2 failed: a.c (x); b.c (y)"},
        {"saved as UTF-8", report({"src/a.c", "b.c"}, {}, {"src/a.c"}), false,
         "Applied changes to 2 files. Saved as UTF-8: src/a.c"},
        {"saved as UTF-8 beside a failure", report({"src/a.c"}, {{"b.c", "x"}}, {"src/a.c"}), false,
         "1 applied, 1 failed: b.c (x). Saved as UTF-8: src/a.c"},
        {"stopped", report({"a.c"}, {}, {}, {"b.c"}), false,
         "Applied changes to 1 file. Stopped before changing 1 more file."},
        {"stopped undoing", report({}, {}, {}, {"a.c", "b.c"}), true,
         "Undid changes to 0 files. Stopped before changing 2 more files."},
        {"stopped beside a failure", report({"src/a.c"}, {{"b.c", "x"}}, {"src/a.c"}, {"c.c"}), false,
         "1 applied, 1 failed: b.c (x). Stopped before changing 1 more file. Saved as UTF-8: src/a.c"},
    };
    for (const Case& c : cases) EXPECT_EQ(PatchSession::resultText(c.report, c.reversed), c.expected) << c.name;
}

// --- Opening and the base folder

// One name that is not UTF-8 makes the whole patch read as Windows-1252; its names are still
// the bytes of the files they stand for, the UTF-8 ones included.
TEST_F(PatchSessionTest, NamesOfAPatchReadInALegacyEncodingKeepTheirBytes) {
    // The first name holds the single byte E9, which is é in Windows-1252 and invalid as UTF-8;
    // the second holds é as the UTF-8 pair C3 A9. Read as Windows-1252, that pair becomes the two
    // characters Ã and ©. Encoding those as UTF-8 would give four bytes and a name no file has, so
    // the session has to turn names back into the bytes they came from.
    const std::string latin = "caf\xE9.txt", utf8 = "caf\xC3\xA9-utf8.txt";
    const fs::path base = folder / "proj";
    folder.write(fs::path("proj") / latin, "one\ntwo\n");
    folder.write(fs::path("proj") / utf8, "x\n");
    const std::string text = "--- a/" + utf8 + "\n+++ b/" + utf8 + "\n@@ -1 +1 @@\n-x\n+y\n" + "--- a/" + latin +
                             "\n+++ b/" + latin + "\n@@ -1,2 +1,2 @@\n one\n-two\n+TWO\n";
    openAndPlan(folder.write("fix.patch", text), base);
    ASSERT_EQ(session.plans().size(), 2u);
    EXPECT_EQ(session.plans()[0].status.kind, Kind::ready);
    // These compare the raw bytes of the paths, so a name that merely looks the same on screen
    // would not pass.
    EXPECT_EQ(session.plans()[0].destination, base / utf8);
    EXPECT_EQ(session.plans()[1].status.kind, Kind::ready);
    EXPECT_EQ(session.plans()[1].destination, base / latin);
    EXPECT_EQ(session.plans()[1].file.displayPath(), latin);
}

TEST_F(PatchSessionTest, LikelyBaseIsTheFolderHoldingThePatchsFilesOrNone) {
    const fs::path repo = folder / "repo";
    folder.write("repo/src/a.c", "one\ntwo\nthree\n");
    folder.write("repo/src/src/a.c", "one\ntwo\nthree\n");
    folder.write("repo/a.c", "one\ntwo\nthree\n");
    folder.write("repo/lib/only.c", "one\ntwo\nthree\n");
    // An initialised repository is enough to give repo a working copy's top; nothing needs to be
    // added or committed. The folder plain is left without one, so there only the patch's own
    // folder can be offered.
    testing::git(repo, {"init", "-q"});
    folder.write("plain/src/a.c", "one\ntwo\nthree\n");
    fs::create_directories(folder / "plain/patches");
    fs::create_directories(repo / "patches");
    // A creation has /dev/null as its old side and names no file that should exist already. A
    // deletion names lib/only.c, which can be looked for and found under repo.
    const std::string creation = "--- /dev/null\n+++ b/src/new.c\n@@ -0,0 +1 @@\n+new\n";
    const std::string deletion = "--- a/lib/only.c\n+++ /dev/null\n@@ -1,3 +0,0 @@\n-one\n-two\n-three\n";

    struct Case {
        const char* name;
        fs::path near;
        std::string patch;
        std::optional<fs::path> expected;
    };
    // In the tie, the patch lies in repo/src and names a.c, which exists both there and at
    // repo/a.c; the working copy's top wins. In the last case plain/src/a.c does exist, but the
    // patch lies in plain/patches and no repository leads up to plain, so nothing is found.
    const std::vector<Case> cases = {
        {"the patch at the working copy's top", repo, changeOf("src/a.c", "two", "TWO"), repo},
        {"the patch in a subfolder", repo / "patches", changeOf("src/a.c", "two", "TWO"), repo},
        {"a tie goes to the working copy's top", repo / "src", changeOf("a.c", "two", "TWO"), repo},
        {"only the patch's folder holds the file", folder / "plain", changeOf("src/a.c", "two", "TWO"),
         folder / "plain"},
        {"a deletion kept in patches/", repo / "patches", deletion, repo},
        // Files to create prove nothing: no folder rather than the patch's own.
        {"a creation kept in patches/", repo / "patches", creation, std::nullopt},
        {"no file found anywhere", folder / "plain/patches", changeOf("src/a.c", "two", "TWO"), std::nullopt},
    };
    for (const Case& c : cases) {
        auto patch = std::make_shared<const Patch>(Patch::parse(c.patch));
        std::optional<fs::path> found;
        // Wraps the task that yields a folder in a plain QCoro::Task<> for run and hands the value
        // out through a pointer. What it needs is passed as parameters, which the coroutine's
        // frame keeps; captures would instead live in the lambda object.
        run([](std::shared_ptr<const Patch> given, fs::path near, std::optional<fs::path>* out) -> QCoro::Task<> {
            auto guessing = PatchSession::likelyBase(std::move(given), std::move(near));
            *out = co_await std::move(guessing);
        }(patch, c.near, &found));
        // Both sides are made canonical, since the temporary folder may be reached through a
        // symbolic link and then the same folder has two spellings. This has to wait until a
        // folder was found, because there is nothing to resolve otherwise.
        if (found) found = fs::canonical(*found);
        EXPECT_EQ(found, c.expected ? std::optional<fs::path>(fs::canonical(*c.expected)) : std::nullopt) << c.name;
    }
}

// A patch kept beside the files it would create is not taken as their folder.
TEST_F(PatchSessionTest, WithNoFolderFoundNothingIsOfferedToApply) {
    const fs::path patch = folder.write("patches/new.patch", "--- /dev/null\n+++ b/src/new.c\n@@ -0,0 +1 @@\n+new\n");
    openAndPlan(patch);
    EXPECT_EQ(session.base(), std::nullopt);
    EXPECT_TRUE(session.plans().empty());
    EXPECT_FALSE(session.canApply());
    EXPECT_EQ(session.summary(), PatchSession::kNoFolderFound);
    EXPECT_EQ(session.windowSubtitle(), "");
    // A folder set by hand is accepted although the patch has no existing file to confirm it. From
    // then on the creation is planned and can be applied.
    run(session.setBase(folder.path()));
    ASSERT_TRUE(waitUntil([this] { return !session.isWorking(); }));
    EXPECT_EQ(titles(), std::vector<std::string>{"New file"});
    EXPECT_TRUE(session.canApply());
}

TEST_F(PatchSessionTest, AnEqualDetectedLevelWaitsForItsPlanning) {
    const fs::path base = project();
    const fs::path patch = folder.write("fix.patch", changeOf("a.c", "two", "TWO"));

    // Deliberately not openAndPlan: the point is that the session is idle as soon as open ends.
    // The paths a/a.c and b/a.c give level 1, which the session has already, so no second check is
    // started behind the caller's back.
    run(session.open(patch, base));

    EXPECT_EQ(session.stripLevel(), 1);
    EXPECT_FALSE(session.isWorking());
    EXPECT_EQ(titles(), std::vector<std::string>{"Applies"});
    EXPECT_EQ(session.summary(), "1 file \u00B7 1 ready to apply");
    EXPECT_EQ(session.base(), base);
    EXPECT_EQ(session.windowTitle(), "fix.patch");
    EXPECT_EQ(session.windowSubtitle(), base.string());
}

TEST_F(PatchSessionTest, ADifferentDetectedLevelReturnsWhileItsPlanningRuns) {
    const fs::path base = project();
    // The names have no a/ and b/ in front, so nothing is to be stripped and the detected level is
    // 0 instead of the session's 1.
    const fs::path patch = folder.write("fix.diff", "--- a.c\n+++ a.c\n@@ -1,3 +1,3 @@\n one\n-two\n+TWO\n three\n");
    // The gate must be in place before open, or the first check would run with the real planner
    // and could end before the state in between is looked at.
    testing::PlannerGate gate;
    session.setPlanner(gate.planner());

    run(session.open(patch, base));

    EXPECT_EQ(session.stripLevel(), 0);
    EXPECT_TRUE(session.isWorking());
    EXPECT_FALSE(session.isRunningWork());  // checking files loses nothing when cut off
    EXPECT_TRUE(session.plans().empty());
    // The patch is remembered once it has been read, without waiting for the check of its files.
    EXPECT_EQ(RecentItems::load(AppDefaults::shared()).size(), 1u);
    gate.openAll();
    ASSERT_TRUE(waitUntil([this] { return !session.isWorking(); }));
    EXPECT_EQ(titles(), std::vector<std::string>{"Applies"});
}

TEST_F(PatchSessionTest, AChosenFolderReplacesTheLevelTheUserSet) {
    const fs::path base = project();
    openAndPlan(folder.write("fix.patch", changeOf("a.c", "two", "TWO")), base);
    // The path a/a.c has two components, so stripping three leaves nothing to look for under the
    // base. This makes a level that is plainly the user's and wrong for the patch.
    session.setStripLevel(3);
    ASSERT_TRUE(waitUntil([this] { return !session.isWorking(); }));
    EXPECT_EQ(titles(), std::vector<std::string>{"The path is outside the chosen folder"});

    filePanels.openAnswers.push_back({base});
    session.chooseFolder();
    // chooseFolder returns no task to run, so the test waits for its effect. Idle alone would not
    // do: the session is idle right after the call too, with level 3 still set. Level 1 shows that
    // the folder chosen led to a new detection.
    ASSERT_TRUE(waitUntil([this] { return session.stripLevel() == 1 && !session.isWorking(); }));

    ASSERT_EQ(filePanels.opened.size(), 1u);
    EXPECT_TRUE(filePanels.opened[0].chooseFolders);
    EXPECT_EQ(filePanels.opened[0].prompt, "Choose");
    EXPECT_EQ(filePanels.opened[0].message,
              "Choose the folder the patch's file paths start from (usually the project's top folder).");
    EXPECT_EQ(filePanels.opened[0].folder, base);
    EXPECT_EQ(titles(), std::vector<std::string>{"Applies"});
}

TEST_F(PatchSessionTest, ChoosingAPatchAsksForPatchFilesAndOpensTheOneChosen) {
    const fs::path base = project();
    const fs::path patch = folder.write("proj/fix.patch", changeOf("a.c", "two", "TWO"));
    filePanels.openAnswers.push_back({patch});

    session.choosePatch();
    // A session that has opened nothing is idle as well, so the wait also asks for the base and
    // for plans. The patch lies in proj and names a.c, which is there, so proj is found as the
    // base without being given.
    ASSERT_TRUE(waitUntil([&] { return session.base() == base && !session.isWorking() && !session.plans().empty(); }));

    ASSERT_EQ(filePanels.opened.size(), 1u);
    EXPECT_FALSE(filePanels.opened[0].chooseFolders);
    EXPECT_EQ(filePanels.opened[0].message, "Choose a patch (.diff or .patch file).");
    EXPECT_EQ(filePanels.opened[0].mimeTypes, (std::vector<std::string>{"text/x-patch", "text/x-diff", "text/plain"}));
    EXPECT_EQ(session.patchURL(), patch);
}

TEST_F(PatchSessionTest, FilesThatAreNoPatchSayWhyAndAreNotRemembered) {
    const fs::path base = project();
    openAndPlan(folder.write("good.patch", changeOf("a.c", "two", "TWO")), base);
    // Opening good.patch put it among the recent items. The list is cleared here so that the check
    // in the loop speaks of the three failing files alone.
    AppDefaults::shared().remove(RecentItems::kSettingKey);

    struct Case {
        const char* name;
        fs::path file;
        std::string error;
        bool keepsPatch;
    };
    // The order matters. A file that can't be read as text leaves the patch before it in place, so
    // both such cases expect good.patch still to be open. Text without a diff does replace it,
    // with no plans, and therefore comes last.
    const std::vector<Case> cases = {
        {"binary", folder.write("image.patch", std::string("\x89PNG\0\0\1\2", 8)),
         "\u201Cimage.patch\u201D isn't a text file.", true},
        {"unreadable", folder / "missing.patch", "", true},
        {"no diff", folder.write("notes.patch", "just some notes\n"),
         "\u201Cnotes.patch\u201D doesn't contain a unified diff (lines starting with ---, +++ and @@).", false},
    };
    for (const Case& c : cases) {
        run(session.open(c.file));
        ASSERT_TRUE(session.errorMessage()) << c.name;
        // The reason a file can't be opened is worded by the system, so for the missing file the
        // test only looks for its name in the message.
        if (!c.error.empty())
            EXPECT_EQ(*session.errorMessage(), c.error) << c.name;
        else
            EXPECT_NE(session.errorMessage()->find("missing.patch"), std::string::npos) << *session.errorMessage();
        // Opening without a folder did not disturb the base chosen before, whether or not the new
        // file took the old patch's place.
        EXPECT_EQ(session.base(), base) << c.name;
        if (c.keepsPatch) {
            EXPECT_EQ(session.patchURL(), folder / "good.patch") << c.name;
            EXPECT_EQ(titles(), std::vector<std::string>{"Applies"}) << c.name;
        } else {
            EXPECT_EQ(session.patchURL(), c.file) << c.name;
            EXPECT_TRUE(session.plans().empty()) << c.name;
            EXPECT_EQ(session.summary(), "The patch contains no changes Brindleaf can read");
        }
        EXPECT_TRUE(RecentItems::load(AppDefaults::shared()).empty()) << c.name;
    }
}

// --- End to end, on a working copy and a patch written by git

class PatchSessionGitTest : public PatchSessionTest {
protected:
    // The base class is built first, so folder exists when the two variables are set from it. They
    // point git's settings and the desktop Trash into the temporary folder; without them the test
    // would depend on the user's own and leave files in the real Trash.
    PatchSessionGitTest()
        : home("HOME", (folder / "home").string()), data("XDG_DATA_HOME", (folder / "home/.local/share").string()) {
        fs::create_directories(folder / "home/.local/share");
        session.setTrash([](const fs::path& item) { Trash::moveToDesktopTrash(item); });
    }
    testing::EnvironmentVariable home, data;
};

// Numbers from 1 and ends each line with end, the last one included: lines("old ", 2) is "old
// 1\nold 2\n". A count of 0 gives an empty text.
std::string lines(const std::string& prefix, int count, const std::string& end = "\n") {
    std::string text;
    for (int i = 1; i <= count; ++i) text += prefix + std::to_string(i) + end;
    return text;
}

TEST_F(PatchSessionGitTest, AppliesAndUndoesAGitPatchByteForByte) {
    const fs::path repo = folder / "proj";
    // Each file stands for one way of going wrong: CRLF line ends that have to survive, a byte E9
    // that is not UTF-8, a file whose line ends alone change, a deletion and a rename. Twelve
    // lines leave room between a change and the ends of the file.
    const std::map<std::string, std::string> before = {
        {"src/a.c", lines("int a", 12)},
        {"src/gone.c", "gone\n"},
        {"src/old.c", lines("old ", 6)},
        {"crlf.txt", lines("line ", 12, "\r\n")},
        {"w1252.txt", "caf\xe9\n" + lines("plain ", 11)},
        {"eol.txt", "a\r\nb\r\n"},
    };
    for (const auto& [path, bytes] : before) folder.write(fs::path("proj") / path, bytes);
    testing::git(repo, {"init", "-q"});
    testing::git(repo, {"add", "-A"});
    // The commit is what the staged changes are compared with further down, and what the hard
    // reset goes back to.
    testing::git(repo, {"commit", "-q", "-m", "base"});

    std::map<std::string, std::string> after = before;
    after["src/a.c"].replace(after["src/a.c"].find("int a6\n"), 7, "int a6 = 6;\n");
    after.erase("src/gone.c");
    after["src/new.c"] = after["src/old.c"];
    after.erase("src/old.c");
    after["src/added.c"] = "added\n";
    after["crlf.txt"].replace(after["crlf.txt"].find("line 8\r\n"), 8, "line eight\r\n");
    after["w1252.txt"].replace(after["w1252.txt"].find("plain 10\n"), 9, "plain ten\n");
    after["src/a.c"] += "int a13\n";  // at the end: applied once, then already applied
    after["eol.txt"] = "a\nb\n";      // only the line ends change
    after["cmake/scripts/run.cmake"] = "run\n";
    fs::remove(repo / "src/gone.c");
    testing::git(repo, {"mv", "src/old.c", "src/new.c"});
    for (const char* path : {"src/a.c", "src/added.c", "crlf.txt", "w1252.txt", "eol.txt", "cmake/scripts/run.cmake"})
        folder.write(fs::path("proj") / path, after[path]);
    testing::git(repo, {"add", "-A"});
    // The -M option makes git report old.c and new.c as a rename instead of a deletion and a
    // creation. Their contents are equal, so the rename has no hunks. The text has to be taken
    // before the reset, which drops the staged changes it is made from.
    const std::string patchText = testing::git(repo, {"diff", "--cached", "-M"});
    testing::git(repo, {"reset", "-q", "--hard"});
    // Written after the reset and after the last add, so the patch is not part of its own diff. It
    // lies in a subfolder, and no base is passed below, so the session has to find the working
    // copy's top by itself.
    const fs::path patch = folder.write("proj/patches/fix.patch", patchText);

    openAndPlan(patch);

    EXPECT_EQ(fs::canonical(*session.base()), fs::canonical(repo));
    EXPECT_EQ(session.stripLevel(), 1);
    // The eight are a.c, gone.c, the rename counted once, added.c, crlf.txt, w1252.txt, eol.txt
    // and run.cmake.
    EXPECT_EQ(session.summary(), "8 files \u00B7 8 ready to apply") << patchText;
    const std::vector<RecentItem> recent = RecentItems::load(AppDefaults::shared());
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_EQ(recent[0].kind, RecentItem::Kind::patch);
    EXPECT_EQ(recent[0].paths, std::vector<std::string>{patch.string()});

    EXPECT_FALSE(session.isRunningWork());
    // A QCoro task begins to run when it is called, so the session has to report running work
    // before run is reached. Checking files does not count as such work, as the line above shows.
    QCoro::Task<> applying = session.confirmAndApply();
    EXPECT_TRUE(session.isRunningWork());
    run(std::move(applying));
    ASSERT_TRUE(waitUntil([this] { return !session.isWorking(); }));
    EXPECT_FALSE(session.isRunningWork());

    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, "Apply the patch?");
    // Only gone.c goes to the Trash. The rename is a plain move, and the other files are written
    // in their place.
    EXPECT_EQ(alerts.shown[0].information, "8 files are changed in \u201Cproj\u201D. 1 file goes to the Trash.");
    EXPECT_EQ(alerts.shown[0].destructiveIndex, 0);
    EXPECT_EQ(session.resultMessage(), "Applied changes to 8 files.");
    EXPECT_FALSE(session.resultHasFailures());
    // Compares bytes, so a changed line end or a re-encoded E9 would fail here even if the text
    // looked right.
    for (const auto& [path, bytes] : after) EXPECT_EQ(testing::readFile(repo / path), bytes) << path;
    EXPECT_FALSE(fs::exists(repo / "src/gone.c"));
    EXPECT_FALSE(fs::exists(repo / "src/old.c"));
    const fs::path trash = folder / "home/.local/share/Trash";
    // A deleted file is to be recoverable: the Trash holds its contents under files and a matching
    // description under info.
    EXPECT_EQ(testing::readFile(trash / "files/gone.c"), "gone\n");
    EXPECT_TRUE(fs::exists(trash / "info/gone.c.trashinfo"));
    EXPECT_EQ(session.summary(), "8 files \u00B7 8 already applied");

    // Changing the direction starts a new check of the same patch. What was already applied
    // forward is now ready to be undone, so all eight files change sides.
    session.setReversed(true);
    ASSERT_TRUE(waitUntil([this] { return !session.isWorking(); }));
    EXPECT_EQ(session.summary(), "8 files \u00B7 8 ready to apply");
    applyAndWait();

    EXPECT_EQ(alerts.shown.back().message, "Undo the patch?");
    EXPECT_EQ(alerts.shown.back().buttons, (std::vector<std::string>{"Undo Patch", "Cancel"}));
    EXPECT_EQ(session.resultMessage(), "Undid changes to 8 files.");
    // The deleted file is among these: undoing writes it again from the lines in the patch.
    for (const auto& [path, bytes] : before) EXPECT_EQ(testing::readFile(repo / path), bytes) << path;
    EXPECT_FALSE(fs::exists(repo / "src/new.c"));
    EXPECT_FALSE(fs::exists(repo / "src/added.c"));
    EXPECT_FALSE(fs::exists(repo / "cmake"));  // the folders the patch made go with it
}

TEST_F(PatchSessionTest, QuittingStopsTheApplyAfterTheFileUnderWay) {
    const fs::path base = project();
    folder.write("proj/gone.c", "gone\n");
    // The removal is put in front so that it is the first file handled, and it is the one step
    // here that calls the Trash function, where the test can hold it.
    const std::string removal = "--- a/gone.c\n+++ /dev/null\n@@ -1 +0,0 @@\n-gone\n";
    openAndPlan(folder.write("fix.patch", removal + changeOf("a.c", "two", "TWO") + changeOf("b.c", "bee", "BEE")),
                base);
    ASSERT_EQ(session.summary(), "3 files \u00B7 3 ready to apply");
    // The first file's removal is held until the application has been asked to quit.
    std::promise<void> held;
    std::promise<void> released;
    // The lambda is stored in a function object that must be copyable, so it captures a
    // shared_future, which can be copied, rather than a plain future, which can't.
    std::shared_future<void> release = released.get_future().share();
    // Runs on the background thread: it reports that it has begun, then blocks until the test lets
    // go. A promise can be set just once, which fits because one file of the patch goes to the
    // Trash.
    session.setTrash([&held, release](const fs::path& item) {
        held.set_value();
        release.wait();
        fs::remove(item);
    });
    std::future<void> reached = held.get_future();
    // Calls apply directly, so no question is asked in between.
    QCoro::Task<> applying = session.apply();
    // Polls with a timeout of zero while events keep running. Blocking on the future here would
    // stop the thread whose events the session may need to get as far as the removal.
    ASSERT_TRUE(waitUntil([&] { return reached.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(QuitParticipants::shared().runningWorkCount(), 1);
    // Sent while the first file is still held. If the hold were released first, the executor could
    // go on to a.c before the request to stop arrived.
    emit AppDelegate::shared().willTerminate();
    released.set_value();
    run(std::move(applying));
    ASSERT_TRUE(waitUntil([this] { return !session.isWorking(); }));

    EXPECT_FALSE(fs::exists(base / "gone.c"));
    EXPECT_EQ(testing::readFile(base / "a.c"), "one\ntwo\nthree\n");
    EXPECT_EQ(testing::readFile(base / "b.c"), "one\nbee\nthree\n");
    // The file under way is finished, not rolled back, and the remaining two are counted as not
    // started. Stopping early counts as a failed result although no file failed.
    EXPECT_EQ(session.resultMessage(), "Applied changes to 1 file. Stopped before changing 2 more files.");
    EXPECT_TRUE(session.resultHasFailures());
    EXPECT_EQ(session.summary(), "3 files \u00B7 2 ready to apply \u00B7 1 already applied");
}

TEST_F(PatchSessionTest, AFileEditedAfterCheckingIsRefused) {
    const fs::path base = project();
    openAndPlan(folder.write("fix.patch", changeOf("a.c", "two", "TWO") + changeOf("b.c", "bee", "BEE")), base);
    // The added line leaves the text around "two" as it was, so the patch would still fit. What
    // the apply refuses is that the file is no longer the one that was checked; b.c is written all
    // the same, since one refusal does not hold up the others.
    folder.write("proj/a.c", "one\ntwo\nthree\nfour\n");

    applyAndWait();

    EXPECT_EQ(session.resultMessage(),
              "1 applied, 1 failed: a.c (\u201Ca.c\u201D was changed by another application.)");
    EXPECT_TRUE(session.resultHasFailures());
    EXPECT_EQ(testing::readFile(base / "a.c"), "one\ntwo\nthree\nfour\n");
    EXPECT_EQ(testing::readFile(base / "b.c"), "one\nBEE\nthree\n");
}

TEST_F(PatchSessionTest, ConfirmingWithNothingToApplyBeepsWithoutAsking) {
    const fs::path base = project();
    // The patch wants to replace a line "nothing", which a.c does not have, so the single plan
    // can't be applied and a question would be pointless.
    openAndPlan(folder.write("fix.patch", changeOf("a.c", "nothing", "TWO")), base);
    run(session.confirmAndApply());
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(PatchSessionTest, CancellingTheQuestionChangesNothing) {
    const fs::path base = project();
    openAndPlan(folder.write("fix.patch", changeOf("a.c", "two", "TWO")), base);
    // Index 1 is Cancel, the second button of the question. A cancelled apply leaves no result
    // message, so the window does not claim that anything was done.
    alerts.answers.push_back(1);
    run(session.confirmAndApply());
    EXPECT_EQ(testing::readFile(base / "a.c"), "one\ntwo\nthree\n");
    EXPECT_FALSE(session.resultMessage());
}

// --- What used to go wrong

TEST_F(PatchSessionTest, ANewPatchNeverStandsBesideThePreviousPatchsPlans) {
    const fs::path base = project();
    openAndPlan(folder.write("first.patch", changeOf("a.c", "two", "TWO")), base);
    testing::PlannerGate gate;
    session.setPlanner(gate.planner());

    // Return pressed the moment the second patch shows.
    std::vector<std::size_t> plansSeen;
    // The handler runs in the middle of the opening, when the new patch is set but not yet
    // checked. It confirms at once: with the first patch's plans still there, a.c would be changed
    // under the second patch's name.
    QObject::connect(&session, &PatchSession::patchChanged, &session, [&] {
        plansSeen.push_back(session.plans().size());
        EXPECT_FALSE(session.canApply());
        (void)session.confirmAndApply();
    });
    QCoro::Task<> opening = session.open(folder.write("second.patch", changeOf("b.c", "bee", "BEE")), base);
    // At this point the second patch's check has started and is held, and the session still must
    // not offer to apply.
    ASSERT_TRUE(waitUntil([&] { return gate.started() == 1; }));
    EXPECT_FALSE(session.canApply());
    gate.openAll();
    run(std::move(opening));

    // The signal came once and found no plans. The single beep is the refused attempt in the
    // handler, and no question was shown for it.
    EXPECT_EQ(plansSeen, std::vector<std::size_t>{0});
    EXPECT_EQ(choices(), 0);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(testing::readFile(base / "a.c"), "one\ntwo\nthree\n");
    EXPECT_TRUE(session.canApply());
}

TEST_F(PatchSessionTest, ApplyIsOffWhileAnOpeningsErrorShows) {
    const fs::path base = project();
    openAndPlan(folder.write("first.patch", changeOf("a.c", "two", "TWO")), base);
    // A failed opening keeps the earlier patch and its plans. They could still be applied on their
    // own merits, so the error itself has to switch the apply off.
    run(session.open(folder / "missing.patch"));

    ASSERT_TRUE(session.errorMessage());
    EXPECT_FALSE(session.canApply());
    run(session.confirmAndApply());
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(choices(), 0);
    EXPECT_EQ(testing::readFile(base / "a.c"), "one\ntwo\nthree\n");
}

TEST_F(PatchSessionTest, PlansOfAnotherFolderAreShownButNeverApplied) {
    const fs::path base = project();
    folder.write("other/a.c", "one\ntwo\nthree\n");
    openAndPlan(folder.write("fix.patch", changeOf("a.c", "two", "TWO")), base);
    testing::PlannerGate gate;
    session.setPlanner(gate.planner());

    // Unlike a new patch, a new folder leaves the old plans on show while its check runs, so the
    // list does not go blank. They still point into proj.
    QCoro::Task<> moving = session.setBase(folder / "other");
    ASSERT_TRUE(waitUntil([&] { return gate.started() == 1; }));
    EXPECT_EQ(titles(), std::vector<std::string>{"Applies"});
    EXPECT_FALSE(session.canApply());
    // Goes past the question to show that apply makes the check itself and does not rely on
    // confirmAndApply having asked.
    run(session.apply());
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(testing::readFile(base / "a.c"), "one\ntwo\nthree\n");
    // The held check has to be let go, or the task of setBase would not end.
    gate.openAll();
    run(std::move(moving));
}

TEST_F(PatchSessionTest, TheNewestCheckDecidesAndKeepsTheSessionBusyUntilItEnds) {
    const fs::path base = project();
    testing::PlannerGate gate;
    session.setPlanner(gate.planner());
    QCoro::Task<> opening = session.open(folder.write("fix.patch", changeOf("a.c", "two", "TWO")), base);
    ASSERT_TRUE(waitUntil([&] { return gate.started() == 1; }));
    gate.release(0);
    run(std::move(opening));
    EXPECT_EQ(titles(), std::vector<std::string>{"Applies"});

    // Each run waits to start until the one before it has, so the gate numbers them in order.
    session.setReversed(true);  // run 1
    ASSERT_TRUE(waitUntil([&] { return gate.started() == 2; }));
    session.setReversed(false);  // run 2
    ASSERT_TRUE(waitUntil([&] { return gate.started() == 3; }));
    // Run 1 is the older, reversed check, whose result belongs to a direction no longer set. When
    // it lands it must neither replace the titles nor end the busy state, because run 2 is still
    // under way.
    gate.release(1);
    settle();
    EXPECT_TRUE(session.isWorking());
    EXPECT_EQ(titles(), std::vector<std::string>{"Applies"});
    gate.release(2);
    ASSERT_TRUE(waitUntil([this] { return !session.isWorking(); }));
    EXPECT_EQ(titles(), std::vector<std::string>{"Applies"});
}

TEST_F(PatchSessionTest, WhatIsAppliedIsWhatWasConfirmed) {
    const fs::path base = project();
    // b.c already has its change: forward applies a.c, backward would undo b.c.
    folder.write("proj/b.c", "one\nBEE\nthree\n");
    testing::PlannerGate gate;
    session.setPlanner(gate.planner());
    QCoro::Task<> opening =
        session.open(folder.write("fix.patch", changeOf("a.c", "two", "TWO") + changeOf("b.c", "bee", "BEE")), base);
    ASSERT_TRUE(waitUntil([&] { return gate.started() == 1; }));
    gate.release(0);
    run(std::move(opening));
    session.setReversed(true);  // run 1, held back
    ASSERT_TRUE(waitUntil([&] { return gate.started() == 2; }));
    session.setReversed(false);  // run 2
    ASSERT_TRUE(waitUntil([&] { return gate.started() == 3; }));
    // The newer forward check ends before the older reversed one. Run 1 stays held, yet the
    // session counts as idle, since the check that decides has ended.
    gate.release(2);
    ASSERT_TRUE(waitUntil([this] { return !session.isWorking(); }));
    EXPECT_EQ(titles(), (std::vector<std::string>{"Applies", "Already applied"}));

    // The late run of the other direction ends while the question is up.
    HookAlerts hooked;
    // Releases the reversed check while the question is up. If its plans were taken, the yes given
    // for a.c would undo b.c instead, which is what the byte checks at the end rule out.
    hooked.hook = [&] {
        gate.release(1);
        settle();
    };
    // A run may be released before it starts. Run 3 is the check that follows the writing, and
    // applyAndWait waits for it, so it has to be let through in advance.
    gate.release(3);  // the check after the apply
    applyAndWait();

    // Only a.c is counted; b.c already has its change and is neither announced nor touched.
    EXPECT_EQ(hooked.shown.at(0).information, "1 file is changed in \u201Cproj\u201D.");
    EXPECT_EQ(session.resultMessage(), "Applied changes to 1 file.");
    EXPECT_EQ(testing::readFile(base / "a.c"), "one\nTWO\nthree\n");
    EXPECT_EQ(testing::readFile(base / "b.c"), "one\nBEE\nthree\n");
}

TEST_F(PatchSessionTest, ACheckStartedDuringTheQuestionStopsTheApply) {
    const fs::path base = project();
    openAndPlan(folder.write("fix.patch", changeOf("a.c", "two", "TWO")), base);
    testing::PlannerGate gate;
    session.setPlanner(gate.planner());
    HookAlerts hooked;
    // The new check is held by the gate, so it is still under way when the question is answered.
    // The answer is a yes to plans that are being replaced, and the session beeps instead of
    // applying them.
    hooked.hook = [&] { (void)session.plan(); };

    run(session.confirmAndApply());

    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(session.resultMessage());
    EXPECT_EQ(testing::readFile(base / "a.c"), "one\ntwo\nthree\n");
    // Lets the held check end while the gate, a local of this test, still exists.
    gate.openAll();
    ASSERT_TRUE(waitUntil([this] { return !session.isWorking(); }));
}

TEST_F(PatchSessionTest, PreviewsShowOnlyPlansWithAResult) {
    PatchFilePlan ready = planOf(Kind::ready);
    ready.source = ready.destination = fs::path("/p/src/x.c");
    ready.original = u"old\n";
    ready.patched = u"new\n";
    ready.snapshot = FileSnapshot{};
    // A creation has no source, so its preview has no file on the old side.
    PatchFilePlan created = planOf(Kind::create);
    created.file.oldPath.reset();
    created.destination = fs::path("/p/src/x.c");
    created.patched = u"new\n";
    // The patched text of a deletion is empty, but its preview gives no new side at all. That
    // keeps a deleted file apart from one that has merely become empty.
    PatchFilePlan deleted = planOf(Kind::deleteFile);
    deleted.file.newPath.reset();
    deleted.source = fs::path("/p/src/x.c");
    deleted.patched = u"";
    // With the change already in the file there is no patched text, so the preview takes the
    // original for its new side and shows the file against itself.
    PatchFilePlan done = planOf(Kind::alreadyApplied);
    done.source = done.destination = fs::path("/p/src/x.c");
    done.original = u"new\n";
    // What a user most wants to see: which changes apply and what stands where the new file goes.
    PatchFilePlan partial = planOf(Status::partial(1, 2));
    partial.source = partial.destination = fs::path("/p/src/x.c");
    partial.original = u"old\n";
    partial.patched = u"half\n";
    partial.snapshot = FileSnapshot{};
    PatchFilePlan elsewhere = planOf(Kind::createExists);
    elsewhere.file.oldPath.reset();
    elsewhere.destination = fs::path("/p/src/x.c");
    elsewhere.original = u"other\n";
    elsewhere.patched = u"new\n";

    struct Case {
        const char* name;
        PatchFilePlan plan;
        std::optional<PatchPreview> expected;
    };
    // A preview consists of the file on disk, the new text and the snapshot, where the plan has
    // one. The kind alone does not decide: partial and createExists appear twice, with a preview
    // when the plan holds texts and without one when it is bare.
    const std::vector<Case> cases = {
        {"ready", ready, PatchPreview{fs::path("/p/src/x.c"), u"new\n", FileSnapshot{}}},
        {"a new file", created, PatchPreview{std::nullopt, u"new\n"}},
        {"a deletion", deleted, PatchPreview{fs::path("/p/src/x.c"), std::nullopt}},
        {"already applied", done, PatchPreview{fs::path("/p/src/x.c"), u"new\n"}},
        {"missing", planOf(Kind::missing), std::nullopt},
        {"binary", planOf(Kind::binary), std::nullopt},
        {"partial", planOf(Status::partial(1, 2)), std::nullopt},
        {"partial with the changes that apply", partial,
         PatchPreview{fs::path("/p/src/x.c"), u"half\n", FileSnapshot{}}},
        {"a different file there, against the new one", elsewhere, PatchPreview{fs::path("/p/src/x.c"), u"new\n"}},
        {"unreadable", planOf(Status::unreadable("It isn't a text file.")), std::nullopt},
        {"a different file there", planOf(Kind::createExists), std::nullopt},
    };
    for (const Case& c : cases) {
        // One session serves all the cases, so what the last one recorded is cleared first.
        // canPreview and preview are checked together, because a command that is offered and then
        // only beeps would be out of step with itself.
        previews.clear();
        beeps = 0;
        session.preview(c.plan);
        EXPECT_EQ(PatchSession::canPreview(c.plan), c.expected.has_value()) << c.name;
        if (c.expected) {
            ASSERT_EQ(previews.size(), 1u) << c.name;
            EXPECT_EQ(previews[0].patchPreview, c.expected) << c.name;
            EXPECT_EQ(beeps, 0) << c.name;
        } else {
            EXPECT_TRUE(previews.empty()) << c.name;
            EXPECT_EQ(beeps, 1) << c.name;
        }
    }
}

TEST_F(PatchSessionTest, FailuresOfTheBackgroundWorkAreShownAsFailures) {
    const fs::path base = project();
    // The exception is thrown in the background and must come back as text in the summary, not end
    // the program or leave the session busy.
    session.setPlanner([](const Patch&, const fs::path&, std::int64_t, bool) -> std::vector<PatchFilePlan> {
        throw std::runtime_error("out of memory");
    });
    openAndPlan(folder.write("fix.patch", changeOf("a.c", "two", "TWO")), base);
    EXPECT_EQ(session.summary(), "The files couldn't be checked: out of memory");

    session.setPlanner([](const Patch& patch, const fs::path& folder, std::int64_t strip, bool reverse) {
        return PatchPlanner::plan(patch, folder, strip, reverse);
    });
    // A new check that succeeds removes the earlier failure from the summary, so the session can
    // be used again.
    run(session.plan());
    EXPECT_EQ(session.summary(), "1 file \u00B7 1 ready to apply");
    // Here no report exists at all, which differs from a report that lists failures. The reason
    // becomes the result message, and the result still counts as failed.
    session.setExecutor([](const std::vector<PatchFilePlan>&, const Trash::Function&) -> PatchExecutor::Report {
        throw std::runtime_error("the disk went away");
    });
    applyAndWait();
    EXPECT_EQ(session.resultMessage(), "The patch couldn't be applied: the disk went away");
    EXPECT_TRUE(session.resultHasFailures());
}

TEST_F(PatchSessionTest, FilesSavedAsUTF8AreNamed) {
    // The byte E9 is é in Windows-1252, and the patch writes the same letter in UTF-8, so the two
    // match as characters and not as bytes. The added line brings ā, the bytes C4 81, which
    // Windows-1252 does not have. The file therefore has to be saved as UTF-8, which turns the
    // untouched first line into C3 A9 as well, and the message names the file.
    folder.write("proj/a.c", "caf\xe9\ntwo\nthree\n");  // Windows-1252
    const fs::path patch =
        folder.write("fix.patch", "--- a/a.c\n+++ b/a.c\n@@ -1,3 +1,3 @@\n caf\xc3\xa9\n-two\n+t\xc4\x81\n three\n");
    openAndPlan(patch, folder / "proj");
    ASSERT_EQ(titles(), std::vector<std::string>{"Applies"});

    applyAndWait();

    EXPECT_EQ(session.resultMessage(), "Applied changes to 1 file. Saved as UTF-8: a.c");
    EXPECT_EQ(testing::readFile(folder / "proj/a.c"), "caf\xc3\xa9\nt\xc4\x81\nthree\n");
}

TEST_F(PatchSessionTest, RevealShowsTheFileOrBeeps) {
    const fs::path file = folder.write("proj/a.c", "one\n");
    PatchFilePlan both = planOf(Kind::ready);
    // The source old.c is not on disk, as after a rename, while the destination is, so the
    // destination is the one revealed.
    both.source = folder / "proj/old.c";
    both.destination = file;
    PatchFilePlan gone = planOf(Kind::missing);
    gone.source = folder / "proj/gone.c";

    session.revealInFinder(both);
    // This plan has a path but no file behind it, and the next has no path at all. Both beep,
    // which makes the two counted below.
    session.revealInFinder(gone);
    session.revealInFinder(planOf(Kind::unreadable));

    EXPECT_EQ(revealed, std::vector<std::vector<fs::path>>{{file}});
    EXPECT_EQ(beeps, 2);
}

}  // namespace
}  // namespace brindleaf
