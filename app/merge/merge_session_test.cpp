/*
 * Runs a merge session against real files in a scratch folder and checks what a load, a step
 * between conflicts or a resolution leaves behind. A test either starts a merge from base, left
 * and right inputs or opens one file that already holds conflict markers; both ways yield nothing
 * on success and a message on failure. The session, its editor and the beep count are shared
 * through the fixture, so a second load within a test meets the state of the first. Text, counts,
 * labels and undo stack are compared together because each edit must keep them in step.
 */
#include "app/merge/merge_session.h"

#include <filesystem>
#include <string>
#include <vector>

#include <QWidget>

#include <gtest/gtest.h>

#include "app/editor/pane_text_layout.h"
#include "app/git_windows/git_test_support.h"
#include "app/merge/merge_test_support.h"
#include "app/requests/window_opener.h"
#include "app/shell/accessibility.h"
#include "app/shell/recent_items.h"
#include "core/text/file_operation_error.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;

// The session attached to a window that is not shown, where its announcements go.
class MergeSessionTest : public testing::MergeTest {
protected:
    // The inherited session already exists when this body runs, and the window member is built
    // before it, so both ends of the attachment are ready.
    MergeSessionTest() : window(std::make_unique<QWidget>()) { session->attach(window.get()); }

    // Members of a derived class are destroyed before those of its base, so the window goes first
    // and the session has to outlive it.
    std::unique_ptr<QWidget> window;
};

// Writes the byte order mark FF FE, then each character as its low byte and a zero high byte, so
// "x" becomes 78 00. That holds for ASCII only; other characters need real conversion.
std::string utf16le(const std::string& ascii) {
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

TEST_F(MergeSessionTest, StartTakesLabelsEncodingAndLineEndingFromItsInputsAndTheResultFile) {
    const fs::path base = folder.write("base.txt", "a\nb\nc\n");
    // Only the left input has carriage returns, yet the outer lines still match the other two
    // inputs. A difference in line endings alone is therefore no change, and the one conflict is
    // the middle line: b, L, R.
    const fs::path left = folder.write("left.txt", "a\r\nL\r\nc\r\n");
    const fs::path right = folder.write("right.txt", "a\nR\nc\n");
    const fs::path textOutput = folder.write("text-out.txt", utf16le("x\r\ny\r\n"));
    // The explicit length keeps the zero bytes; built from the literal alone, the string would end
    // at the first one and the file would be empty.
    const fs::path binaryOutput = folder.write("binary-out.txt", std::string("\0\1\2\0", 4));
    enum class Output { absent, text, binary };
    struct Case {
        const char* name;
        bool pasted;
        Output output;
        std::string leftLabel, baseLabel, rightLabel;
        TextEncoding encoding;
        LineEnding lineEnding;
    };
    const TextEncoding utf16{.encoding = StringEncoding::utf16LittleEndian, .hasBOM = true};
    // The encoding comes from an existing text result file and falls back to UTF-8 when that file
    // is absent or binary. Without a usable result file, CRLF can only come from the left input,
    // the only one that has it.
    const std::vector<Case> cases = {
        {"files, no result file", false, Output::absent, "left.txt", "base.txt", "right.txt", TextEncoding::utf8(),
         LineEnding::crlf},
        {"files, text result file", false, Output::text, "left.txt", "base.txt", "right.txt", utf16, LineEnding::crlf},
        {"files, binary result file", false, Output::binary, "left.txt", "base.txt", "right.txt", TextEncoding::utf8(),
         LineEnding::crlf},
        {"pasted, no result file", true, Output::absent, "left (pasted)", "base (pasted)", "right (pasted)",
         TextEncoding::utf8(), LineEnding::crlf},
        {"pasted, text result file", true, Output::text, "left (pasted)", "base (pasted)", "right (pasted)", utf16,
         LineEnding::crlf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto made = std::make_unique<MergeEditorController>();
        // The pointer is taken before the move empties the unique_ptr, and it is used only while
        // the session that received the editor is alive.
        MergeEditorController* caseEditor = made.get();
        MergeSession merge(std::move(made));
        std::optional<fs::path> output;
        if (c.output == Output::text) output = textOutput;
        if (c.output == Output::binary) output = binaryOutput;
        // This path is passed to the session but never written, so it is a chosen result file that
        // does not exist yet, which is why no snapshot is expected for it.
        if (c.output == Output::absent) output = folder / "absent.txt";
        std::optional<MergeInput> baseInput = MergeInput::text(u"a\nb\nc\n");
        MergeInput leftInput = MergeInput::text(u"a\r\nL\r\nc\r\n");
        MergeInput rightInput = MergeInput::text(u"a\nR\nc\n");
        if (!c.pasted) {
            baseInput = MergeInput::file(base);
            leftInput = MergeInput::file(left);
            rightInput = MergeInput::file(right);
        }
        EXPECT_EQ(failureOf(merge.start(baseInput, leftInput, rightInput, output)), std::nullopt);
        EXPECT_EQ(merge.leftLabel(), c.leftLabel);
        EXPECT_EQ(merge.baseLabel(), c.baseLabel);
        EXPECT_EQ(merge.rightLabel(), c.rightLabel);
        EXPECT_EQ(merge.encoding(), c.encoding);
        EXPECT_EQ(merge.lineEnding(), c.lineEnding);
        EXPECT_EQ(merge.outputSnapshot().has_value(), c.output != Output::absent);
        EXPECT_EQ(merge.leftURL(), c.pasted ? std::nullopt : std::optional<fs::path>(left));
        EXPECT_EQ(merge.baseURL(), c.pasted ? std::nullopt : std::optional<fs::path>(base));
        EXPECT_TRUE(merge.isLoaded());
        EXPECT_FALSE(merge.isLoading());
        // A started merge is dirty at once, because its text has not been saved anywhere.
        EXPECT_TRUE(merge.isDirty());
        EXPECT_EQ(merge.conflictCount(), 1);
        EXPECT_EQ(merge.currentConflict(), 0);
        // The result text has line feeds only; the labels are written after the markers.
        EXPECT_EQ(unicode::toUtf8(caseEditor->text()), "a\n<<<<<<< " + c.leftLabel + "\nL\n||||||| " + c.baseLabel +
                                                           "\nb\n=======\nR\n>>>>>>> " + c.rightLabel + "\nc\n");
    }
}

// With no base the two sides have nothing in common to align on, so the whole text becomes one
// block. Its base marker is still written, directly followed by the separator, and takes the fixed
// name "base".
TEST_F(MergeSessionTest, AMergeWithoutBaseHasAnEmptyBaseSectionNamedBase) {
    const fs::path left = folder.write("l.txt", "L\n");
    const fs::path right = folder.write("r.txt", "R\n");
    EXPECT_EQ(startFiles(std::nullopt, left, right), std::nullopt);
    EXPECT_EQ(session->baseLabel(), "base");
    EXPECT_EQ(text(), "<<<<<<< l.txt\nL\n||||||| base\n=======\nR\n>>>>>>> r.txt\n");
    EXPECT_EQ(session->windowTitle(), "Merge — l.txt + r.txt");
}

TEST_F(MergeSessionTest, RecentItemsKeepFourPathsForFilesNoneForPastedTextAndOneForAResolution) {
    const fs::path left = folder.write("l.txt", "L\n");
    const fs::path right = folder.write("r.txt", "R\n");
    EXPECT_EQ(startFiles(std::nullopt, left, right), std::nullopt);
    std::vector<RecentItem> items = RecentItems::load(AppDefaults::shared());
    // The test stops here if the count is wrong, since the next lines index the list.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, RecentItem::Kind::merge);
    // The order is base, left, right, result, and an empty string holds the place of a path that
    // was not given, so positions stay fixed.
    EXPECT_EQ(items[0].paths, (std::vector<std::string>{"", left.string(), right.string(), ""}));

    EXPECT_EQ(failureOf(session->start(std::nullopt, MergeInput::text(u"x\n"), MergeInput::file(right), std::nullopt)),
              std::nullopt);
    // One pasted side is enough to record nothing, even though the right side is a file; the
    // single item is still the earlier merge.
    EXPECT_EQ(RecentItems::load(AppDefaults::shared()).size(), 1u);

    const fs::path conflicted = folder.write("c.txt", testing::conflictedText(1));
    EXPECT_EQ(resolve(conflicted), std::nullopt);
    items = RecentItems::load(AppDefaults::shared());
    ASSERT_EQ(items.size(), 2u);
    // The newest item comes first, so the resolution has pushed the merge to index 1.
    EXPECT_EQ(items[0].kind, RecentItem::Kind::resolve);
    EXPECT_EQ(items[0].paths, std::vector<std::string>{conflicted.string()});
}

TEST_F(MergeSessionTest, AConflictedFileOpensCleanWithEmptyLabelsAndItsFirstConflictCurrent) {
    // The arguments ask for two blocks, with base sections, and CRLF line endings.
    const fs::path conflicted = folder.write("c.txt", testing::conflictedText(2, true, "\r\n"));
    EXPECT_EQ(resolve(conflicted), std::nullopt);
    EXPECT_TRUE(session->isLoaded());
    // Unlike a started merge, the text shown here equals the file on disk, so nothing is unsaved.
    EXPECT_FALSE(session->isDirty());
    EXPECT_EQ(session->leftLabel(), "");
    EXPECT_EQ(session->baseLabel(), "");
    EXPECT_EQ(session->rightLabel(), "");
    EXPECT_EQ(session->outputURL(), conflicted);
    EXPECT_EQ(session->lineEnding(), LineEnding::crlf);
    EXPECT_EQ(session->conflictCount(), 2);
    EXPECT_EQ(session->initialConflictCount(), 2);
    EXPECT_EQ(session->currentConflict(), 0);
    EXPECT_EQ(session->windowTitle(), "Merge — c.txt");
    // Only the conflicted file was opened; there are no separate left and right files to compare.
    EXPECT_FALSE(session->canCompareSides());
}

TEST_F(MergeSessionTest, ABinaryInputNamesItsFileAndLeavesTheSessionUnloaded) {
    const fs::path left = folder.write("l.txt", "L\n");
    // The length of 8 keeps the four trailing zero bytes in the file.
    const fs::path binary = folder.write("picture.png", std::string("\x89PNG\0\0\0\0", 8));
    // The left input is good text, so the message has to name the input that failed and not merely
    // the first one.
    EXPECT_EQ(startFiles(std::nullopt, left, binary), "“picture.png” is a binary file and can't be merged as text.");
    EXPECT_FALSE(session->isLoading());
    EXPECT_FALSE(session->isLoaded());
    EXPECT_EQ(resolve(binary), "“picture.png” is a binary file and can't be merged as text.");
    EXPECT_FALSE(session->isLoaded());
}

TEST_F(MergeSessionTest, AnInputOfSixtyFourMebibytesLoadsAndOneByteMoreIsTooLarge) {
    // Long lines keep the editor's block count small.
    std::string line(1023, 'x');
    line += '\n';
    std::string content;
    // The extra byte leaves room for the character appended later, so the large buffer is not
    // reallocated and copied for it.
    content.reserve(MergeSession::kSizeLimit + 1);
    while (content.size() < MergeSession::kSizeLimit) content += line;
    // The loop adds 1024 bytes at a time and stops at or past the limit, so it lands on it exactly
    // only if the limit is a multiple of 1024: 64 MiB is 65,536 such lines.
    ASSERT_EQ(content.size(), MergeSession::kSizeLimit);
    const fs::path large = folder.write("large.txt", content);
    EXPECT_EQ(startFiles(large, large, large), std::nullopt);
    EXPECT_EQ(session->conflictCount(), 0);
    // The content is ASCII with line feeds only, so one byte on disk is one UTF-16 unit in the
    // editor and the two sizes can be compared.
    EXPECT_EQ(editor->text().size(), content.size());
    content += 'y';
    const fs::path tooLarge = folder.write("too-large.txt", content);
    content.clear();
    // Clearing keeps the capacity, so the buffer is given back explicitly before the next load;
    // the size is no longer needed, as the expected message uses the limit plus one.
    content.shrink_to_fit();
    const std::string expected =
        FileOperationError::fileTooLarge(tooLarge, MergeSession::kSizeLimit + 1, MergeSession::kSizeLimit)
            .description();
    EXPECT_EQ(startFiles(std::nullopt, tooLarge, large), expected);
    // The left path is still that of the load that succeeded, although the failed start was given
    // another left file.
    EXPECT_EQ(session->leftURL(), large);
}

TEST_F(MergeSessionTest, ASupersededLoadChangesNothingWhenItEndsLast) {
    // The first load reads a large file and ends well after the second.
    std::string large;
    // This makes 400,000 lines, about 4.7 MB, used for all three inputs.
    for (int i = 0; i < 400'000; ++i) large += "line " + std::to_string(i) + "\n";
    const fs::path slow = folder.write("slow.txt", large);
    const fs::path conflicted = folder.write("c.txt", testing::conflictedText(3));
    // A QCoro task runs at once up to its first suspension, so this load is already under way when
    // the next line begins another. The task is kept and awaited later.
    QCoro::Task<> first =
        session->start(MergeInput::file(slow), MergeInput::file(slow), MergeInput::file(slow), std::nullopt);
    EXPECT_EQ(resolve(conflicted), std::nullopt);
    // Typing after the second load gives a late result something to destroy: the edit, the dirty
    // state and the undo step are each checked below.
    typeAtCaret(u"edited ");
    const std::string edited = text();
    // Being superseded is not an error: the first task ends normally and reports no failure.
    EXPECT_EQ(failureOf(std::move(first)), std::nullopt);
    EXPECT_EQ(text(), edited);
    EXPECT_EQ(session->outputURL(), conflicted);
    EXPECT_EQ(session->leftURL(), std::nullopt);
    EXPECT_TRUE(session->isDirty());
    EXPECT_FALSE(session->isLoading());
    EXPECT_TRUE(editor->undoStack()->canUndo());
}

// Both cases start from a good merge and then fail at different stages. In the second one every
// input is readable and only the result file fails, so the session must not take over the inputs
// before the result file has been examined too.
TEST_F(MergeSessionTest, AFailedStartLeavesTheStateOfTheLastLoad) {
    const fs::path left = folder.write("l.txt", "L\n");
    const fs::path right = folder.write("r.txt", "R\n");
    EXPECT_EQ(startFiles(std::nullopt, left, right, folder / "out.txt"), std::nullopt);
    const std::string before = text();
    // The CRLF endings differ from those of the loaded merge, so a line ending taken over from the
    // failed start would show.
    const fs::path otherLeft = folder.write("other-left.txt", "x\r\n");
    const fs::path otherRight = folder.write("other-right.txt", "y\r\n");
    const fs::path binary = folder.write("binary.bin", std::string("\0\1\2", 3));
    // A link to itself: there is something at the path, but its identity cannot be read.
    const fs::path loop = folder / "loop.txt";
    fs::create_symlink(loop, loop);
    struct Case {
        const char* name;
        fs::path right;
        fs::path output;
    };
    for (const Case& c :
         {Case{"an input fails", binary, folder / "other-out.txt"}, Case{"the result file fails", otherRight, loop}}) {
        SCOPED_TRACE(c.name);
        // The other left file also serves as the base, so a leaked base would show as a path where
        // none is expected.
        EXPECT_NE(failureOf(session->start(MergeInput::file(otherLeft), MergeInput::file(otherLeft),
                                           MergeInput::file(c.right), c.output)),
                  std::nullopt);
        EXPECT_FALSE(session->isLoading());
        EXPECT_EQ(session->leftURL(), left);
        EXPECT_EQ(session->rightURL(), right);
        EXPECT_EQ(session->baseURL(), std::nullopt);
        EXPECT_EQ(session->leftLabel(), "l.txt");
        EXPECT_EQ(session->baseLabel(), "base");
        EXPECT_EQ(session->outputURL(), folder / "out.txt");
        EXPECT_EQ(session->lineEnding(), LineEnding::lf);
        EXPECT_EQ(text(), before);
    }
}

TEST_F(MergeSessionTest, ALabelWithALineBreakCannotForgeAMarkerLine) {
    // POSIX file names may contain line breaks. Written as it is, this one would put seven equals
    // signs on a line of their own, which reads as the separator of a block.
    const fs::path left = folder.write("l\n=======\nx.txt", "L\n");
    const fs::path right = folder.write("r.txt", "R\n");
    EXPECT_EQ(startFiles(std::nullopt, left, right), std::nullopt);
    // Each line break becomes one question mark, both in the label and in the marker line, so the
    // block still parses as a single conflict.
    EXPECT_EQ(session->leftLabel(), "l?=======?x.txt");
    EXPECT_EQ(text(), "<<<<<<< l?=======?x.txt\nL\n||||||| base\n=======\nR\n>>>>>>> r.txt\n");
    EXPECT_EQ(session->conflictCount(), 1);
}

TEST_F(MergeSessionTest, StepsWrapBothWaysAndBeepWithoutConflicts) {
    const fs::path conflicted = folder.write("c.txt", testing::conflictedText(3));
    EXPECT_EQ(resolve(conflicted), std::nullopt);
    // The first of three is current after loading, so stepping back goes from 0 round to 2, and
    // the next step forward returns to 0.
    session->goToPreviousConflict();
    EXPECT_EQ(session->currentConflict(), 2);
    session->goToNextConflict();
    EXPECT_EQ(session->currentConflict(), 0);
    session->goToNextConflict();
    EXPECT_EQ(session->currentConflict(), 1);
    // Announcements count from one, so index 1 of three is read out as 2.
    EXPECT_EQ(Accessibility::lastAnnouncement(), "Conflict 2 of 3");
    EXPECT_EQ(beeps, 0);

    const fs::path clean = folder.write("clean.txt", "nothing\n");
    EXPECT_EQ(resolve(clean), std::nullopt);
    EXPECT_EQ(session->currentConflict(), std::nullopt);
    session->goToNextConflict();
    session->goToPreviousConflict();
    session->resolveCurrent(ConflictResolution::left);
    session->resolveAll(ConflictResolution::left);
    // Stepping either way and resolving one or all each beep once when there is no conflict;
    // nothing had beeped before.
    EXPECT_EQ(beeps, 4);
    EXPECT_EQ(session->conflictStatus(), "No conflicts");
}

TEST_F(MergeSessionTest, ResolvingTheSecondOfThreeMakesTheFormerThirdCurrentAndUndoesInOneStep) {
    const std::string original = testing::conflictedText(3);
    EXPECT_EQ(resolve(folder.write("c.txt", original)), std::nullopt);
    session->goToConflict(1);
    session->resolveCurrent(ConflictResolution::left);
    EXPECT_EQ(session->conflictCount(), 2);
    // The index stays at 1 while the list shrinks from three to two, so it now points at the
    // former third block, as its left text L3 confirms.
    EXPECT_EQ(session->currentConflict(), 1);
    EXPECT_EQ(Accessibility::lastAnnouncement(), "Conflict 2 of 2");
    EXPECT_EQ(session->currentSections()->left, u"L3\n");
    EXPECT_NE(text().find("same 2\nL2\nsame 3\n"), std::string::npos);
    EXPECT_TRUE(session->isDirty());
    EXPECT_EQ(editor->undoStack()->undoText(), "Use Left");
    editor->undoStack()->undo();
    EXPECT_EQ(text(), original);
    EXPECT_EQ(session->conflictCount(), 3);
    // Undo brings back the saved state as well as the text, so the session is clean again.
    EXPECT_FALSE(session->isDirty());
}

TEST_F(MergeSessionTest, ResolvingAllIsOneUndoStepNamedForAll) {
    const std::string original = testing::conflictedText(3);
    EXPECT_EQ(resolve(folder.write("c.txt", original)), std::nullopt);
    session->resolveAll(ConflictResolution::left);
    EXPECT_EQ(text(), "same 1\nL1\nsame 2\nL2\nsame 3\nL3\nend\n");
    EXPECT_EQ(session->conflictCount(), 0);
    EXPECT_EQ(session->currentConflict(), std::nullopt);
    EXPECT_EQ(session->conflictStatus(), "All conflicts resolved");
    // Three blocks change, but they form a single step, so one undo restores them all.
    EXPECT_EQ(editor->undoStack()->count(), 1);
    EXPECT_EQ(editor->undoStack()->undoText(), "Use Left for All");
    editor->undoStack()->undo();
    EXPECT_EQ(text(), original);
    EXPECT_EQ(session->conflictCount(), 3);
}

TEST_F(MergeSessionTest, ResolvingAllLeavesTheCaretInTheTextBetweenBlocksAndRedoes) {
    EXPECT_EQ(resolve(folder.write("c.txt", testing::conflictedText(3))), std::nullopt);
    // The caret is put between the first and second blocks, so the text before it gets shorter
    // when the first block is replaced.
    placeCaret(editor->text().find(u"same 2"));
    session->resolveAll(ConflictResolution::right);
    const std::string resolved = "same 1\nR1\nsame 2\nR2\nsame 3\nR3\nend\n";
    EXPECT_EQ(text(), resolved);
    // The caret stays with its text instead of keeping its old number: "same 1\nR1\n" is 7 + 3
    // units, so it ends at 10. Byte and UTF-16 offsets agree because the text is ASCII.
    EXPECT_EQ(editor->caretOffset(), resolved.find("same 2"));
    editor->undoStack()->undo();
    editor->undoStack()->redo();
    EXPECT_EQ(text(), resolved);
    EXPECT_EQ(session->conflictCount(), 0);
}

TEST_F(MergeSessionTest, UseBaseForAllEmptiesTheBlocksWithoutABaseSection) {
    struct Case {
        std::string name;
        std::string conflicted;
        std::string resolved;
    };
    const std::string withoutBase = testing::conflictedText(1, false);
    // A block without a base section contributes nothing. In the mixed case the first block
    // becomes B1 and the second vanishes, leaving only the plain lines around it.
    for (const Case& c : std::vector<Case>{
             {"based", testing::conflictedText(2), "same 1\nB1\nsame 2\nB2\nend\n"},
             {"mixed", testing::conflictedText(1) + withoutBase, "same 1\nB1\nend\nsame 1\nend\n"},
             {"none", testing::conflictedText(2, false), "same 1\nsame 2\nend\n"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolve(folder.write(c.name + ".txt", c.conflicted)), std::nullopt);
        session->resolveAll(ConflictResolution::base);
        EXPECT_EQ(text(), c.resolved);
        EXPECT_EQ(session->conflictCount(), 0);
        EXPECT_EQ(editor->undoStack()->undoText(), "Use Base for All");
        editor->undoStack()->undo();
        EXPECT_EQ(text(), c.conflicted);
    }
    // A missing base section does not count as a refusal, even when no block has one.
    EXPECT_EQ(beeps, 0);
}

// When one side deletes a file and the other changes it, git leaves the changed version in the
// working tree without markers. The conflict shown therefore cannot come from the file's text
// alone; the deleted side becomes an empty section whose label says so.
TEST_F(MergeSessionTest, AFileDeletedOnOneSideOfAGitMergeConflictsWithTheDeletion) {
    testing::GitRepository repo(fs::canonical(folder.path()) / "repo");
    for (const char* name : {"gone theirs.txt", "gone ours.txt", "clean.txt"}) repo.write(name, "one\n");
    repo.commit("base");
    repo.git({"checkout", "-q", "-b", "other"});
    repo.git({"rm", "-q", "gone theirs.txt"});
    // The missing final line feed is deliberate input: the expected section ends in one, because
    // the marker after it has to start a new line.
    repo.write("gone ours.txt", "one\ntheirs");
    repo.commit("theirs");
    repo.git({"checkout", "-q", "main"});
    repo.write("gone theirs.txt", "one\nours\n");
    repo.git({"rm", "-q", "gone ours.txt"});
    repo.commit("ours");
    // A merge that stops on conflicts exits with status 1, which is the status passed here.
    repo.git({"merge", "-q", "other"}, 1);

    struct Case {
        std::string file;
        int conflicts;
        std::u16string left, right;
        std::string leftLabel, rightLabel;
    };
    for (const Case& c : std::vector<Case>{
             {"gone theirs.txt", 1, u"one\nours\n", u"", "ours", "theirs (deleted)"},
             {"gone ours.txt", 1, u"", u"one\ntheirs\n", "ours (deleted)", "theirs"},
             {"clean.txt", 0, u"", u"", "", ""},
         }) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(resolve(repo.root() / c.file), std::nullopt);
        ASSERT_EQ(session->conflictCount(), c.conflicts);
        // The added block does not make the session dirty, although the file on disk has no
        // markers.
        EXPECT_FALSE(session->isDirty());
        // A file that merged cleanly has no current block, so there are no sections to read.
        if (c.conflicts == 0) continue;
        std::optional<ConflictSections> sections = session->currentSections();
        ASSERT_TRUE(sections);
        EXPECT_EQ(sections->left, c.left);
        // The file did exist in the common commit, but the block is made without a base section,
        // so this is absent and not empty.
        EXPECT_EQ(sections->base, std::nullopt);
        EXPECT_EQ(sections->right, c.right);
        EXPECT_EQ(sections->leftLabel, c.leftLabel);
        EXPECT_EQ(sections->rightLabel, c.rightLabel);
    }
}

TEST_F(MergeSessionTest, ConflictStatusFollowsTheCounts) {
    struct Case {
        std::string text;
        int resolved;
        std::string status;
    };
    // Whole blocks are counted first; stray marker lines matter when no block is left, and then
    // each line counts by itself, so a separator and an end marker make 2.
    const std::vector<Case> cases = {
        {testing::conflictedText(1), 0, "1 conflict left"},
        {testing::conflictedText(3), 0, "3 conflicts left"},
        {testing::conflictedText(3), 1, "2 conflicts left"},
        {testing::conflictedText(2), 2, "All conflicts resolved"},
        {"plain\n", 0, "No conflicts"},
        // Marker lines left over from blocks resolved by hand.
        {"a\n>>>>>>> theirs\nb\n", 0, "1 conflict marker left"},
        {"=======\nb\n>>>>>>>\n", 0, "2 conflict markers left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(resolve(folder.write("status.txt", c.text)), std::nullopt);
        // Each resolution makes a remaining block current, so repeating the call works through
        // them without stepping.
        for (int i = 0; i < c.resolved; ++i) session->resolveCurrent(ConflictResolution::right);
        EXPECT_EQ(session->conflictStatus(), c.status);
    }
}

TEST_F(MergeSessionTest, CurrentSectionsGiveTheTextsAndLabelsOfTheCurrentBlock) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<ConflictSections> sections;
    };
    // An empty side is an empty string, while a missing base section is no value at all. Labels
    // come from the marker lines of the block; the label of the base marker is not part of the
    // result.
    const std::vector<Case> cases = {
        {"with base", "<<<<<<< mine\nL\n||||||| old\nB\n=======\nR\n>>>>>>> theirs\n",
         ConflictSections{
             .left = u"L\n", .base = u"B\n", .right = u"R\n", .leftLabel = "mine", .rightLabel = "theirs"}},
        {"without base", "<<<<<<< a\nL\n=======\nR\n>>>>>>> b\n",
         ConflictSections{.left = u"L\n", .base = std::nullopt, .right = u"R\n", .leftLabel = "a", .rightLabel = "b"}},
        {"empty left", "<<<<<<< a\n||||||| o\nB\n=======\nR\n>>>>>>> b\n",
         ConflictSections{.left = u"", .base = u"B\n", .right = u"R\n", .leftLabel = "a", .rightLabel = "b"}},
        {"no conflict", "plain\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolve(folder.write("sections.txt", c.text)), std::nullopt);
        EXPECT_EQ(session->currentSections(), c.sections);
    }
}

TEST_F(MergeSessionTest, ComparingTheSidesOpensTheTwoInputFiles) {
    std::vector<std::pair<WindowOpener::OptionalPath, WindowOpener::OptionalPath>> opened;
    WindowOpener opener;
    opener.openFiles = [&](WindowOpener::OptionalPath l, WindowOpener::OptionalPath r) { opened.push_back({l, r}); };
    session->setWindowOpener(opener);
    EXPECT_EQ(failureOf(session->start(std::nullopt, MergeInput::text(u"L\n"), MergeInput::text(u"R\n"), std::nullopt)),
              std::nullopt);
    EXPECT_FALSE(session->canCompareSides());
    // With pasted inputs there are no files to open, so the call has to do nothing.
    session->compareLeftAndRight();
    EXPECT_TRUE(opened.empty());
    const fs::path left = folder.write("l.txt", "L\n");
    const fs::path right = folder.write("r.txt", "R\n");
    EXPECT_EQ(startFiles(std::nullopt, left, right), std::nullopt);
    EXPECT_TRUE(session->canCompareSides());
    session->compareLeftAndRight();
    ASSERT_EQ(opened.size(), 1u);
    // Left is passed first and right second, which fixes the sides in the window that opens.
    EXPECT_EQ(opened[0].first, left);
    EXPECT_EQ(opened[0].second, right);
}

// Left changes the first line and right the last, with an unchanged line between them, so both
// changes are taken. The result exists only in the editor until it is saved, hence one unsaved
// file.
TEST_F(MergeSessionTest, AMergeWithoutConflictsSelectsNothingAndIsDirtyUntilSaved) {
    const fs::path base = folder.write("b.txt", "a\nb\nc\n");
    const fs::path left = folder.write("l.txt", "A\nb\nc\n");
    const fs::path right = folder.write("r.txt", "a\nb\nC\n");
    EXPECT_EQ(startFiles(base, left, right), std::nullopt);
    EXPECT_EQ(text(), "A\nb\nC\n");
    EXPECT_EQ(session->conflictCount(), 0);
    EXPECT_EQ(session->initialConflictCount(), 0);
    EXPECT_EQ(session->currentConflict(), std::nullopt);
    EXPECT_TRUE(session->isDirty());
    EXPECT_EQ(session->unsavedFileCount(), 1);
}

TEST_F(MergeSessionTest, ItStepsToAConflictOfLongLines) {
    // Three times the limit makes both sides of the last block long lines beyond doubt.
    const std::string line(PaneTextLayout::longLineLength * 3, 'a');
    const std::string text =
        testing::conflictedText(2) + "<<<<<<< mine\n" + line + "L\n=======\n" + line + "R\n>>>>>>> theirs\n";
    ASSERT_EQ(resolve(folder.write("c.txt", text)), std::nullopt);
    ASSERT_EQ(session->conflictCount(), 3);
    // The long block has index 2 and is reached once from its neighbour and once from the first
    // block, with a step away between.
    for (int index : {1, 2, 0, 2}) {
        session->goToConflict(index);
        EXPECT_EQ(session->currentConflict(), index);
        // Going to a conflict puts the caret at the start of its block, also when its lines are
        // long.
        EXPECT_EQ(editor->caretOffset(), static_cast<std::size_t>(editor->conflicts()[index].block.lowerBound));
    }
    session->goToNextConflict();
    EXPECT_EQ(session->currentConflict(), 0);
}

}  // namespace
}  // namespace brindleaf
