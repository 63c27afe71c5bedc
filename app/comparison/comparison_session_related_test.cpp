#include <QUndoStack>

#include <gtest/gtest.h>

#include "app/comparison/comparison_session.h"
#include "app/comparison/comparison_test_support.h"
#include "app/shell/app_defaults.h"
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

class ComparisonSessionRelatedTest : public testing::ComparisonSessionFixture {
protected:
    void SetUp() override {
        ComparisonSessionFixture::SetUp();
        root = fs::canonical(folder.path()) / "repo";
        fs::create_directories(root);
    }
    std::unique_ptr<ComparisonSession> makeSession() {
        auto session = makePlainSession();
        WindowOpener opener;
        opener.openComparison = [this](const ComparisonRequest& request) { opened.push_back(request); };
        opener.openHistory = [this](const fs::path& file) { histories.push_back(file); };
        opener.openHex = [this](const fs::path& l, const fs::path& r) { hexes.emplace_back(l, r); };
        session->setWindowOpener(std::move(opener));
        session->setSaveLocationChooser(
            [this](const ComparisonSession::SavePanelRequest&, QWidget*) { return saveTarget; });
        return session;
    }
    void git(std::vector<std::string> arguments) {
        std::vector<std::string> full = {"-c", "user.name=A",         "-c", "user.email=a@example.com",
                                         "-c", "commit.gpgsign=false"};
        full.insert(full.end(), arguments.begin(), arguments.end());
        ToolRunner::Output result = ToolRunner::run("/usr/bin/git", full, root, GitClient::environment());
        ASSERT_EQ(result.status, 0) << result.error;
    }
    fs::path committed(const std::string& name, std::string_view committedText, std::string_view workingText) {
        git({"init", "-q", "-b", "main"});
        fs::path file = folder.write(fs::path("repo") / name, committedText);
        git({"add", "-A"});
        git({"commit", "-q", "-m", "first"});
        folder.write(fs::path("repo") / name, workingText);
        return file;
    }

    fs::path root;
    std::vector<ComparisonRequest> opened;
    std::vector<fs::path> histories;
    std::vector<std::pair<fs::path, fs::path>> hexes;
    std::optional<fs::path> saveTarget;
};

TEST_F(ComparisonSessionRelatedTest, GitHeadHistoryAndBytesOpenThroughTheWindowOpener) {
    auto session = makeSession();
    fs::path file = folder.write("b.txt", "b\n");
    run(session->load(file, PaneSide::right));
    ASSERT_EQ(session->focusedSide(), PaneSide::left);
    EXPECT_TRUE(session->canCompareWithGitHead());
    session->compareFocusedFileWithGitHead();
    session->showFileHistory();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].gitFile, file);
    EXPECT_EQ(opened[0].gitRevision, "HEAD");
    EXPECT_FALSE(opened[0].left || opened[0].right || opened[0].isTextComparison || opened[0].patchPreview ||
                 opened[0].gitRevisionPath || opened[0].gitRightRevision || opened[0].folderSession);
    EXPECT_EQ(histories, std::vector<fs::path>{file});

    EXPECT_FALSE(session->canCompareBytes());
    session->compareBytes();
    EXPECT_TRUE(hexes.empty());
    fs::path other = folder.write("a.txt", "a\n");
    run(session->load(other, PaneSide::left));
    EXPECT_TRUE(session->canCompareBytes());
    session->compareBytes();
    EXPECT_EQ(hexes, (std::vector<std::pair<fs::path, fs::path>>{{other, file}}));
}

TEST_F(ComparisonSessionRelatedTest, ARevisionSideIsReadOnlyAndNamedByItsRevision) {
    fs::path file = committed("a.txt", "committed\n", "working\n");
    auto session = makeSession();
    run(session->handle(ComparisonRequest{.gitFile = file, .gitRevision = "HEAD"}));
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(session->right().url, file);
    EXPECT_EQ(session->left().revisionOf, file);
    EXPECT_EQ(session->left().revision, "HEAD");
    EXPECT_FALSE(session->left().isMissingAtRevision);
    EXPECT_EQ(session->left().displayName(), "a.txt @ HEAD");
    EXPECT_EQ(plain->text(PaneSide::left), u"committed\n");
    EXPECT_TRUE(plain->isReadOnly(PaneSide::left));
    EXPECT_FALSE(session->fileWatcher(PaneSide::left));
    EXPECT_FALSE(session->canToggleLock(PaneSide::left));

    // Saved elsewhere, the revision becomes that file.
    saveTarget = folder / "kept.txt";
    EXPECT_TRUE(run(session->saveAs(PaneSide::left)));
    EXPECT_EQ(testing::readFile(*saveTarget), "committed\n");
    EXPECT_EQ(session->left().url, saveTarget);
    EXPECT_FALSE(session->left().revision);
    EXPECT_FALSE(session->left().revisionOf);
    EXPECT_FALSE(plain->isReadOnly(PaneSide::left));
    EXPECT_EQ(session->left().displayName(), "kept.txt");
}

TEST_F(ComparisonSessionRelatedTest, AMisspeltRevisionIsReportedAndTheSideStaysEmpty) {
    fs::path file = committed("a.txt", "committed\n", "working\n");
    auto session = makeSession();
    run(session->handle(ComparisonRequest{.gitFile = file, .gitRevision = "HAED"}));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, "“HAED” isn't a branch, tag or commit in this repository.");
    EXPECT_EQ(alerts.shown[0].information, "Choose a branch or tag from the list, or enter a commit hash.");
    EXPECT_FALSE(session->left().isLoaded());
    EXPECT_EQ(session->right().url, file);

    // A revision that exists without the file is no error.
    fs::path added = folder.write("repo/new.txt", "new\n");
    run(session->handle(ComparisonRequest{.gitFile = added, .gitRevision = "HEAD"}));
    EXPECT_EQ(alerts.shown.size(), 1u);
    EXPECT_TRUE(session->left().isMissingAtRevision);
    EXPECT_EQ(plain->text(PaneSide::left), u"");
}

TEST_F(ComparisonSessionRelatedTest, APatchPreviewIsOneUndoableEditOfTheFile) {
    fs::path file = folder.write("p.txt", "old line\n");
    auto session = makeSession();
    PatchPreview preview{.file = file, .patchedText = u"new line\n", .baseSnapshot = FileSnapshot::capture(file)};
    run(session->handle(ComparisonRequest{.patchPreview = preview}));
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_TRUE(session->left().isLockedByUser);
    EXPECT_EQ(plain->text(PaneSide::left), u"old line\n");
    EXPECT_EQ(plain->text(PaneSide::right), u"new line\n");
    EXPECT_TRUE(session->right().isDirty);
    EXPECT_EQ(plain->undoStack()->undoText(), "Apply Patch");
    plain->undoStack()->undo();
    EXPECT_EQ(plain->text(PaneSide::right), u"old line\n");
}

TEST_F(ComparisonSessionRelatedTest, APatchPreviewOfAFileChangedSinceIsRefused) {
    fs::path file = folder.write("p.txt", "old line\n");
    PatchPreview preview{.file = file, .patchedText = u"new line\n", .baseSnapshot = FileSnapshot::capture(file)};
    folder.write("p.txt", "someone else's line\n");
    auto session = makeSession();
    run(session->handle(ComparisonRequest{.patchPreview = preview}));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, "“p.txt” changed after the patch was applied to it.");
    EXPECT_EQ(plain->text(PaneSide::right), u"someone else's line\n");
    EXPECT_FALSE(session->right().isDirty);
}

TEST_F(ComparisonSessionRelatedTest, APatchPreviewWithoutAFileShowsTwoUntitledTexts) {
    auto session = makeSession();
    run(session->handle(ComparisonRequest{.patchPreview = PatchPreview{.patchedText = u"made\n"}}));
    EXPECT_TRUE(session->left().isUntitled);
    EXPECT_TRUE(session->right().isUntitled);
    EXPECT_EQ(plain->text(PaneSide::left), u"");
    EXPECT_EQ(plain->text(PaneSide::right), u"made\n");
    EXPECT_EQ(plain->focusedSide(), PaneSide::right);
}

}  // namespace
}  // namespace brindleaf
