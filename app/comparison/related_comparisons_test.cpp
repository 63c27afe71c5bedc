/*
 * Checks the follow-up windows a comparison can open (a diff against Git HEAD, a file history, a
 * byte comparison) and the guard that refuses a patch preview whose file has changed. The openers
 * under test receive a WindowOpener whose callbacks append to vectors, so each test can check both
 * the returned Outcome and what was asked for. The patch test uses a real temporary file, since it
 * compares snapshots taken before and after a rewrite.
 */
#include "app/comparison/related_comparisons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/requests/comparison_request.h"
#include "app/requests/window_opener.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using namespace RelatedComparisons;

// A window opener that writes down what it was asked to open.
struct RecordingOpener {
    std::vector<ComparisonRequest> comparisons;
    std::vector<fs::path> histories;
    std::vector<std::pair<fs::path, fs::path>> hexes;

    // The callbacks hold `this`, so the recorder must outlive the opener and stay where it is; a
    // copied or moved recorder would not receive the calls.
    WindowOpener opener() {
        WindowOpener made;
        made.openComparison = [this](const ComparisonRequest& request) { comparisons.push_back(request); };
        made.openHistory = [this](const fs::path& file) { histories.push_back(file); };
        made.openHex = [this](const fs::path& l, const fs::path& r) { hexes.emplace_back(l, r); };
        return made;
    }
};

TEST(RelatedComparisonsTest, GitHeadOpensTheFocusedOrElseTheOtherWorkingFile) {
    struct Case {
        const char* name;
        std::optional<fs::path> focused;
        std::optional<fs::path> other;
        Outcome expected;
        std::optional<fs::path> file;
    };
    const std::vector<Case> cases = {
        {"focused side", fs::path("/r/a.c"), fs::path("/r/b.c"), Outcome::opened, fs::path("/r/a.c")},
        {"focused side empty", std::nullopt, fs::path("/r/b.c"), Outcome::opened, fs::path("/r/b.c")},
        {"no working file", std::nullopt, std::nullopt, Outcome::refused, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each case, so the sizes checked below count this case alone.
        RecordingOpener recorder;
        EXPECT_EQ(compareWithGitHead(recorder.opener(), c.focused, c.other), c.expected);
        // History follows the same choice of file as the HEAD comparison: with no focused file and
        // "/r/b.c" on the other side, both calls must record "/r/b.c".
        EXPECT_EQ(showFileHistory(recorder.opener(), c.focused, c.other), c.expected);
        if (!c.file) {
            EXPECT_TRUE(recorder.comparisons.empty());
            EXPECT_TRUE(recorder.histories.empty());
            continue;
        }
        // An ASSERT, because element 0 is read next and an empty vector would make that undefined.
        ASSERT_EQ(recorder.comparisons.size(), 1u);
        ComparisonRequest expected = ComparisonRequest{.gitFile = c.file, .gitRevision = "HEAD"};
        expected.id = recorder.comparisons[0].id;  // every request has an identity of its own
        EXPECT_EQ(recorder.comparisons[0], expected);
        EXPECT_EQ(recorder.histories, std::vector<fs::path>{*c.file});
    }
    // Even two requests for the same file differ in identity, which is why the loop copies the
    // recorded id before comparing whole requests.
    EXPECT_NE(ComparisonRequest::gitHead("/a").id, ComparisonRequest::gitHead("/a").id);
    // A usable file is given here, so the outcome comes from the absent opener alone and is
    // distinct from a refusal.
    EXPECT_EQ(compareWithGitHead(std::nullopt, fs::path("/r/a.c"), std::nullopt), Outcome::noOpener);
}

TEST(RelatedComparisonsTest, BytesAreComparedOnlyBetweenTwoFilesOnDisk) {
    struct Case {
        const char* name;
        FileSide left;
        FileSide right;
        Outcome expected;
    };
    const std::vector<Case> cases = {
        {"two files", {fs::path("/a")}, {fs::path("/b")}, Outcome::opened},
        {"right untitled", {fs::path("/a")}, {}, Outcome::refused},
        {"left a revision", {fs::path("/a"), true}, {fs::path("/b")}, Outcome::refused},
        {"both empty", {}, {}, Outcome::refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingOpener recorder;
        // The query and the action must agree, so that whatever is offered as possible also opens.
        EXPECT_EQ(canCompareBytes(c.left, c.right), c.expected == Outcome::opened);
        EXPECT_EQ(compareBytes(recorder.opener(), c.left, c.right), c.expected);
        EXPECT_EQ(recorder.hexes.size(), c.expected == Outcome::opened ? 1u : 0u);
    }
    RecordingOpener recorder;
    compareBytes(recorder.opener(), {fs::path("/l")}, {fs::path("/r")});
    // Different paths on the two sides show that left and right are not swapped on the way.
    EXPECT_EQ(recorder.hexes[0], std::pair(fs::path("/l"), fs::path("/r")));
}

TEST(RelatedComparisonsTest, APatchPreviewOfAChangedFileIsRefused) {
    testing::TemporaryFolder folder;
    fs::path file = folder.write("a.txt", "base\n");
    FileSnapshot planned = FileSnapshot::capture(file);
    PatchPreview preview{.file = file, .patchedText = u"patched\n", .baseSnapshot = planned};

    EXPECT_NO_THROW(checkPatchBase(preview, FileSnapshot::capture(file)));
    // A preview without a base snapshot has nothing to be checked against, so it passes even when
    // the file has no current snapshot.
    EXPECT_NO_THROW(checkPatchBase(PatchPreview{.file = file, .patchedText = u"x"}, std::nullopt));

    // The text grows from 5 to 20 bytes, so the two versions differ in size as well as in content.
    folder.write("a.txt", "someone else's edit\n");
    try {
        checkPatchBase(preview, FileSnapshot::capture(file));
        ADD_FAILURE() << "a changed file was accepted";
    } catch (const StalePatchError& error) {
        EXPECT_EQ(error.description(), "“a.txt” changed after the patch was applied to it.");
        EXPECT_EQ(error.recoverySuggestion(), "Open the patch again to preview it on the current file.");
    }
    // With a base snapshot, a missing current one counts as a change, unlike the preview without a
    // base above.
    EXPECT_THROW(checkPatchBase(preview, std::nullopt), StalePatchError);
}

}  // namespace
}  // namespace brindleaf
