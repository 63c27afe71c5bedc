/*
 * Drives a ComparisonSession through its public calls and reads back panes, settings, status
 * texts, alerts and exports. A test usually builds a session from the fixture, fills its sides
 * from files in a temporary folder or from typed text, and finishes the returned coroutines with
 * run(). Comparing goes on after a load or an edit returns, so a test calls settle() before it
 * reads a summary or a diff. Alerts are recorded and answered from a list of button indexes, and
 * exported texts are collected by the fixture. Settings pass through the shared AppDefaults, so
 * what one session stores is what the next one starts with.
 */
#include "app/comparison/comparison_session.h"

#include <sys/stat.h>

#include <QSignalSpy>
#include <QUndoStack>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/comparison/comparison_test_support.h"
#include "app/requests/comparison_request.h"
#include "app/requests/window_opener.h"
#include "app/shell/app_defaults.h"
#include "app/shell/app_delegate.h"
#include "app/shell/recent_items.h"
#include "app/shell/recording_alerts.h"
#include "app/shell/saved_sessions.h"
#include "app/shell/test_application.h"
#include "core/base/test_support.h"
#include "core/base/unicode.h"
#include "core/text/file_operation_error.h"

namespace brindleaf {
namespace {

using Pane = ComparisonSession::Pane;
using testing::RecordingAlerts;

using testing::run;

// The factory functions here hide the base ones of the same name, so a plain makeSession() in a
// test yields a session whose exports are collected and reach no dialog or file.
class ComparisonSessionTest : public testing::ComparisonSessionFixture {
protected:
    // The base class must be named in the call: unqualified, the function would find itself and
    // recurse without end.
    std::unique_ptr<ComparisonSession> makeSession() { return exporting(ComparisonSessionFixture::makeSession()); }
    // Tests that look at `widget` start from this one, because a session from makeSession() has a
    // null editor().
    std::unique_ptr<ComparisonSession> makeEditorSession() {
        return exporting(ComparisonSessionFixture::makeEditorSession());
    }
    // Takes the session over and hands the same one back, so it can wrap either factory. The
    // callback holds `this`, which works because a test's sessions are locals and die before the
    // fixture does.
    std::unique_ptr<ComparisonSession> exporting(std::unique_ptr<ComparisonSession> session) {
        session->setTextExporter(
            [this](const std::string& text, const std::string& name, const std::string& type, QWidget*) {
                exported.push_back({text, name, type});
            });
        return session;
    }
    // Waits until the session has no comparison running or scheduled.
    static void settle(ComparisonSession& session) {
        // JSON sniffing is awaited as well, since a language found late can still change what a
        // test reads. A failed ASSERT leaves only this function: a timeout is recorded as a
        // failure, but the calling test runs on.
        ASSERT_TRUE(testing::processEventsUntil([&] { return !session.isComparing() && !session.isSniffingJSON(); }));
    }
    // The left load is finished before the right one starts, and the first comparison is done on
    // return. Both files go into one folder, so the two names must differ or the second write
    // would replace the first text. Names matter where a test depends on the extension, as "a.c"
    // does for the language.
    void loadBoth(ComparisonSession& session, const std::string& left, const std::string& right,
                  const std::string& leftName = "left.txt", const std::string& rightName = "right.txt") {
        run(session.load(folder.write(leftName, left), PaneSide::left));
        run(session.load(folder.write(rightName, right), PaneSide::right));
        settle(session);
    }

    // One call of the exporter. The name is the file name the session proposes, not a path.
    struct Exported {
        std::string text, name, type;
    };
    // In order of the calls; a test checks that it is empty to show that nothing was exported.
    std::vector<Exported> exported;
};

// --- State and settings ---

TEST_F(ComparisonSessionTest, ANewSessionIsEmptyAndTakesTheStoredSettings) {
    auto session = makeSession();
    EXPECT_TRUE(session->isEmpty());
    EXPECT_FALSE(session->bothTextsLoaded());
    EXPECT_EQ(session->syntaxLanguageOverride(), SyntaxLanguageChoice::automatic());
    EXPECT_EQ(session->focusedSide(), PaneSide::left);
    EXPECT_EQ(session->options(), DiffOptions{});
    EXPECT_TRUE(session->isSyntaxHighlightingEnabled());
    EXPECT_TRUE(session->syncsHorizontalScrolling());
    EXPECT_TRUE(session->detectsMovedLines());
    EXPECT_FALSE(session->wrapsLines());
    EXPECT_FALSE(session->showsWhitespace());
    // The same 3 is what an unusable stored value falls back to in the next test.
    EXPECT_EQ(session->contextLines(), 3);
    EXPECT_EQ(session->windowTitle(), "Brindleaf");
    EXPECT_EQ(session->summaryText(), "Open, drop, or paste two files or texts to compare");
    // Reading the settings writes none of them.
    EXPECT_FALSE(AppDefaults::shared().contains("SyntaxHighlighting"));
}

// A setting of the wrong type is not an error: it is either converted or ignored, and which of the
// two depends on the key. The table pins that rule for each key it lists, so a change of the
// reading code for one setting can't slip into another.
TEST_F(ComparisonSessionTest, StoredSettingsAreReadWithTheirOwnDefaultingRules) {
    struct Case {
        const char* key;
        nlohmann::json stored;
        // Flags and counts share one expected column, so a flag reads as 0 or 1.
        std::function<std::int64_t(const ComparisonSession&)> read;
        std::int64_t expected;
    };
    auto contextLines = [](const ComparisonSession& s) { return s.contextLines(); };
    auto wraps = [](const ComparisonSession& s) -> std::int64_t { return s.wrapsLines(); };
    auto whitespace = [](const ComparisonSession& s) -> std::int64_t { return s.showsWhitespace(); };
    auto highlighting = [](const ComparisonSession& s) -> std::int64_t { return s.isSyntaxHighlightingEnabled(); };
    auto moved = [](const ComparisonSession& s) -> std::int64_t { return s.detectsMovedLines(); };
    // The context takes whole numbers only: the text "5" and the fraction 2.5 both leave 3, while
    // the integer 5 gets through. WrapLines also accepts "YES", "1" and the number 1 as on.
    // Highlighting and moved lines are on by default and only a real false turns them off: the
    // text "NO" and the number 0 leave them on.
    const std::vector<Case> cases = {
        {"FoldContextLines", "5", contextLines, 3},
        {"FoldContextLines", 5, contextLines, 5},
        {"FoldContextLines", 2.5, contextLines, 3},
        {"WrapLines", "YES", wraps, 1},
        {"WrapLines", "1", wraps, 1},
        {"WrapLines", "no", wraps, 0},
        {"WrapLines", 1, wraps, 1},
        {"ShowWhitespace", true, whitespace, 1},
        {"SyntaxHighlighting", "NO", highlighting, 1},
        {"SyntaxHighlighting", false, highlighting, 0},
        {"DetectMovedLines", 0, moved, 1},
        {"DetectMovedLines", false, moved, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored.dump());
        // The value has to be stored before the session is built, because the session takes its
        // settings over when it is made.
        AppDefaults::shared().setValue(c.key, c.stored);
        auto session = makeSession();
        EXPECT_EQ(c.read(*session), c.expected);
        // Without this the value would stay for the following rows, which are meant to see one
        // stored key each.
        AppDefaults::shared().remove(c.key);
    }
}

TEST_F(ComparisonSessionTest, OptionsAreReadStoredAndOnlyAChangeRecompares) {
    DiffOptions stored{.ignoreCase = true, .ignoredPatterns = {"x+"}};
    AppDefaults::shared().setValue("DiffOptions", stored.toJson());
    auto session = makeSession();
    EXPECT_EQ(session->options(), stored);

    QSignalSpy spy(session.get(), &ComparisonSession::optionsChanged);
    // With the key gone, the contains() check below shows whether setting equal options writes
    // anything. It must not, unlike the view settings in the next test, which are stored even when
    // equal.
    AppDefaults::shared().remove("DiffOptions");
    session->setOptions(stored);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(AppDefaults::shared().contains("DiffOptions"));

    DiffOptions changed{.whitespace = WhitespaceComparison::ignoreAll};
    // A real change does both things at once: it gives one notice and stores the options in a form
    // that fromJson() turns back into an equal value.
    session->setOptions(changed);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(DiffOptions::fromJson(*AppDefaults::shared().value("DiffOptions")), changed);

    // A stored value that isn't an options object yields the default options; making the session
    // must not fail on it.
    AppDefaults::shared().setValue("DiffOptions", "not options");
    EXPECT_EQ(makeSession()->options(), DiffOptions{});
}

// Follows each setter to its two ends: the stored key and, for the settings that the editor draws,
// the widget. A setter that updated only one of them would either lose the choice for the next
// window or show a stale view.
TEST_F(ComparisonSessionTest, ViewSettingsAreStoredOnEveryWriteAndReachTheEditor) {
    auto session = makeEditorSession();
    QSignalSpy wrapSpy(session.get(), &ComparisonSession::wrapsLinesChanged);
    session->setWrapsLines(false);  // equal: stored, no notice
    EXPECT_EQ(AppDefaults::shared().boolValue("WrapLines"), false);
    EXPECT_EQ(wrapSpy.count(), 0);
    EXPECT_FALSE(widget->wrapsLines());
    session->setWrapsLines(true);
    EXPECT_EQ(wrapSpy.count(), 1);
    EXPECT_TRUE(widget->wrapsLines());

    session->setContextLines(7);
    EXPECT_EQ(AppDefaults::shared().integerValue("FoldContextLines"), 7);
    EXPECT_EQ(widget->foldContext(), 7);
    session->setShowsWhitespace(true);
    EXPECT_EQ(AppDefaults::shared().boolValue("ShowWhitespace"), true);
    EXPECT_TRUE(widget->showsInvisibles());
    session->setSyncsHorizontalScrolling(false);
    EXPECT_EQ(AppDefaults::shared().boolValue("SyncHorizontalScrolling"), false);
    EXPECT_FALSE(widget->syncsHorizontalScrolling());
    session->setSyntaxHighlightingEnabled(false);
    EXPECT_EQ(AppDefaults::shared().boolValue("SyntaxHighlighting"), false);
    session->setDetectsMovedLines(false);
    EXPECT_EQ(AppDefaults::shared().boolValue("DetectMovedLines"), false);
    // This one reaches the editor but belongs to the session alone: no key is written, so a new
    // window starts by showing all lines.
    session->setShowsOnlyDifferences(true);
    EXPECT_TRUE(widget->showsOnlyDifferences());
    EXPECT_FALSE(AppDefaults::shared().contains("ShowsOnlyDifferences"));
}

// Needs no fixture, since displayName() works from the fields of a Pane value alone.
TEST(PaneDisplayName, NamesFollowTheSideContent) {
    struct Case {
        Pane pane;
        std::string expected;
    };
    // The file name comes from the last part of revisionOf, "b.txt", and url stays unset, as it
    // does for text that isn't a file on disk.
    auto revision = [](std::string rev) {
        Pane pane;
        pane.revisionOf = "/repo/dir/b.txt";
        pane.revision = std::move(rev);
        return pane;
    };
    Pane file;
    file.url = "/somewhere/a file.txt";
    Pane untitled;
    untitled.isUntitled = true;
    // A full hash of 40 hex digits is cut to its first 8, and a suffix of "^" or "~" with a number
    // is kept behind it. Anything else is shown whole: a "g" as the last digit, a 19-digit prefix,
    // or "^x" as the suffix all stop the shortening. An empty revision is not a missing one; it
    // names the staged text.
    const std::vector<Case> cases = {
        {revision("0123456789abcdef0123456789abcdef01234567"), "b.txt @ 01234567"},
        {revision("0123456789abcdef0123456789abcdef0123456g"), "b.txt @ 0123456789abcdef0123456789abcdef0123456g"},
        {revision("HEAD"), "b.txt @ HEAD"},
        // A commit's parent or ancestor, as the file history asks for it.
        {revision("0123456789abcdef0123456789abcdef01234567^"), "b.txt @ 01234567^"},
        {revision("0123456789abcdef0123456789abcdef01234567~12"), "b.txt @ 01234567~12"},
        {revision("0123456789abcdef0123456789abcdef01234567^x"), "b.txt @ 0123456789abcdef0123456789abcdef01234567^x"},
        {revision("0123456789abcdef012^"), "b.txt @ 0123456789abcdef012^"},
        {revision(""), "b.txt (staged)"},
        {file, "a file.txt"},
        {untitled, "Untitled"},
        {Pane{}, "No File"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.pane.displayName(), c.expected);
    }
    // A pane counts as loaded through its revision, even with no url and not untitled.
    EXPECT_TRUE(revision("HEAD").isLoaded());
}

// --- Loading ---

TEST_F(ComparisonSessionTest, LoadingATextFileFillsThePaneAsTheTableSays) {
    auto session = makeSession();
    // Two lines end in CRLF and one in LF. The pane reports CRLF and flags the mix, while the text
    // it holds has LF throughout, so lineEnding is the only record of how the lines ended.
    auto path = folder.write("mixed.txt", "one\r\ntwo\r\nthree\n");
    run(session->load(path, PaneSide::left));
    const Pane& pane = session->left();
    EXPECT_EQ(pane.url, path);
    EXPECT_FALSE(pane.isUntitled);
    EXPECT_TRUE(pane.snapshot);
    EXPECT_EQ(pane.encoding, TextEncoding::utf8());
    EXPECT_EQ(pane.lineEnding, LineEnding::crlf);
    EXPECT_TRUE(pane.hasMixedLineEndings);
    // The saved text is kept in the same LF form as the live text. Otherwise a file with CRLF
    // would look edited as soon as it was loaded.
    EXPECT_EQ(pane.savedText, u"one\ntwo\nthree\n");
    EXPECT_FALSE(pane.binaryByteCount);
    EXPECT_FALSE(pane.isDirty);
    EXPECT_FALSE(pane.isLoading);
    // Cursor positions count from 1, unlike the line numbers passed to the editor.
    EXPECT_EQ(pane.cursor, (ComparisonSession::CursorPosition{1, 1}));
    EXPECT_FALSE(pane.documentKind);
    EXPECT_FALSE(pane.chosenEncoding);
    EXPECT_EQ(session->text(PaneSide::left).str(), u"one\ntwo\nthree\n");
    // One load raises the generation once. The count starts at 0, and a result is matched to its
    // texts through it, so a second raise here would mean a wasted comparison.
    EXPECT_EQ(session->textGeneration(), 1);
    EXPECT_EQ(session->windowTitle(), "mixed.txt");
    EXPECT_EQ(session->summaryText(), "Add a file or text on the right to compare");
}

TEST_F(ComparisonSessionTest, BinaryFilesAndDocumentsAndUntitledTextAndClearingFillTheirFields) {
    auto session = makeSession();
    auto binary = folder.write("image.bin", std::string("\x00\x01\x02\xff", 4));
    // The length is given because the bytes begin with a zero: built from the bare literal, the
    // string would be empty and the file would not be binary.
    run(session->load(binary, PaneSide::left));
    EXPECT_EQ(session->left().binaryByteCount, 4);
    // There is no text to detect anything from, so encoding and line ending hold their defaults,
    // UTF-8 and LF.
    EXPECT_EQ(session->left().encoding, TextEncoding::utf8());
    EXPECT_EQ(session->left().lineEnding, LineEnding::lf);
    EXPECT_EQ(session->textKind(PaneSide::left), PaneDocument::Kind::binary);
    EXPECT_TRUE(session->canReopen(PaneSide::left));

    auto rtf = folder.write("Letter.RTF", "{\\rtf1\\ansi Dear reader,\\par Hello}");
    run(session->load(rtf, PaneSide::right));
    const Pane& document = session->right();
    EXPECT_EQ(document.url, rtf);
    EXPECT_EQ(document.documentKind, DocumentText::Kind::richText);
    EXPECT_EQ(document.savedText, u"Dear reader,\nHello\n");
    EXPECT_TRUE(document.snapshot);
    EXPECT_FALSE(document.chosenEncoding);
    // The pane shows text extracted from the document, not the bytes of the file. Such a side is
    // read-only, and reopening it in another encoding isn't offered.
    EXPECT_TRUE(session->isReadOnly(PaneSide::right));
    EXPECT_FALSE(session->canReopen(PaneSide::right));

    // Two files are loaded by now, so the list may already hold an item. Comparing counts before
    // and after shows that the paste itself adds nothing.
    const std::size_t recentItems = RecentItems::load(AppDefaults::shared()).size();
    run(session->pasteText(u"a\r\nb\r\n", PaneSide::left));
    // The binary side was clean, so nothing was asked.
    EXPECT_TRUE(alerts.shown.empty());
    const Pane& untitled = session->left();
    EXPECT_TRUE(untitled.isUntitled);
    EXPECT_FALSE(untitled.url);
    EXPECT_TRUE(untitled.isDirty);
    // The pasted CRLF is remembered as the pane's line ending although the text is turned into LF.
    EXPECT_EQ(untitled.lineEnding, LineEnding::crlf);
    // The saved text of an untitled side is empty, which is what makes any pasted text count as
    // unsaved.
    EXPECT_EQ(untitled.savedText, u"");
    EXPECT_EQ(session->text(PaneSide::left).str(), u"a\nb\n");
    EXPECT_EQ(RecentItems::load(AppDefaults::shared()).size(), recentItems);

    // Clearing also lifts the read-only state that the document brought with it, so the empty side
    // can be typed into.
    session->clear(PaneSide::right);
    EXPECT_FALSE(session->right().isLoaded());
    EXPECT_FALSE(session->right().cursor);
    EXPECT_EQ(session->textKind(PaneSide::right), PaneDocument::Kind::empty);
    EXPECT_FALSE(session->isReadOnly(PaneSide::right));
}

TEST_F(ComparisonSessionTest, ALoadAtTheSizeLimitReadsAndOneByteMoreIsTooLarge) {
    auto session = makeSession();
    // The limit is inclusive: a file of exactly this many bytes still loads without an alert.
    auto atLimit = folder.write("limit.txt", std::string(TextFileLoader::defaultSizeLimit, 'a'));
    run(session->load(atLimit, PaneSide::left));
    EXPECT_EQ(session->left().url, atLimit);
    EXPECT_TRUE(alerts.shown.empty());

    auto over = folder.write("over.txt", std::string(TextFileLoader::defaultSizeLimit + 1, 'a'));
    run(session->load(over, PaneSide::left));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].kind, "error");
    // The expected message is built from the same error with the path, the actual size and the
    // limit, so the test holds when the wording changes but fails when one of these values is
    // wrong.
    EXPECT_EQ(alerts.shown[0].message, FileOperationError::fileTooLarge(over, TextFileLoader::defaultSizeLimit + 1,
                                                                        TextFileLoader::defaultSizeLimit)
                                           .description());
    // The side keeps what it showed.
    EXPECT_EQ(session->left().url, atLimit);
    EXPECT_FALSE(session->left().isLoading);
}

TEST_F(ComparisonSessionTest, PastedTextOverTheLimitIsRefused) {
    auto session = makeSession();
    // One character over the limit refuses the whole paste. The text isn't cut to fit, and the
    // side stays unloaded.
    run(session->pasteText(std::u16string(ComparisonSession::kPastedTextLimit + 1, u'a'), PaneSide::left));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].kind, "message");
    EXPECT_FALSE(session->left().isLoaded());
    // A null text stands for a clipboard without text. It is told to the user, not treated as an
    // empty paste.
    run(session->pasteText(std::nullopt, PaneSide::left));
    EXPECT_EQ(alerts.shown.back().message, "The clipboard doesn't contain text.");
}

TEST_F(ComparisonSessionTest, TheLastLoadAskedForWinsEvenWhenAnEarlierOneFinishesLater) {
    auto session = makeSession();
    // The first file is large so that it finishes after the second.
    auto slow = folder.write("slow.txt", std::string(40'000'000, 'x'));
    auto quick = folder.write("quick.txt", "quick\n");
    // A load starts when load() is called, not when its task is awaited. The order of these two
    // calls therefore decides which file wins, whatever the order in which the reads end.
    auto first = session->load(slow, PaneSide::left);
    auto second = session->load(quick, PaneSide::left);
    run(std::move(second));
    // The replaced load still has to run to its end. Its result must be dropped there, and it must
    // not leave isLoading set or clear it for someone else.
    run(std::move(first));
    EXPECT_EQ(session->left().url, quick);
    EXPECT_EQ(session->text(PaneSide::left).str(), u"quick\n");
    EXPECT_FALSE(session->left().isLoading);

    // Typed text asked for after a load started replaces it too.
    auto pending = session->load(slow, PaneSide::right);
    // Starting new text counts as a later request for the side, although it reads no file. Without
    // that the slow file would replace the untitled text when its read ends.
    run(session->startUntitledText(PaneSide::right));
    run(std::move(pending));
    EXPECT_TRUE(session->right().isUntitled);
    EXPECT_FALSE(session->right().url);
}

// While a side reads a file, the pane names that file beside what it still holds; the name goes
// once the file is shown, or once reading it failed.
TEST_F(ComparisonSessionTest, ALoadNamesItsFileUntilItIsShownOrFails) {
    auto session = makeSession();
    auto slow = folder.write("slow.txt", std::string(20'000'000, 'x'));
    auto quick = folder.write("quick.txt", "quick\n");
    run(session->load(quick, PaneSide::left));
    EXPECT_EQ(session->left().loadingUrl, std::nullopt);

    // Between this call and the end of the read the pane is in two states at once: url and text
    // are still those of the quick file, and loadingUrl names the slow one. Code that wants the
    // file on show must read url.
    auto reading = session->load(slow, PaneSide::left);
    EXPECT_TRUE(session->left().isLoading);
    EXPECT_EQ(session->left().loadingUrl, slow);
    EXPECT_EQ(session->left().url, quick);
    run(std::move(reading));
    // The flag is awaited separately, so the checks below don't depend on the task and the pane
    // finishing in the same turn of the event loop.
    ASSERT_TRUE(testing::processEventsUntil([&] { return !session->left().isLoading; }));
    EXPECT_EQ(session->left().url, slow);
    EXPECT_EQ(session->left().loadingUrl, std::nullopt);

    // The missing file is named like any other, because nothing is known to be wrong until the
    // read fails. The failure then has to clear both the flag and the name, or the side would seem
    // to load forever.
    auto failing = session->load(folder / "gone.txt", PaneSide::right);
    EXPECT_EQ(session->right().loadingUrl, folder / "gone.txt");
    run(std::move(failing));
    EXPECT_FALSE(session->right().isLoading);
    EXPECT_EQ(session->right().loadingUrl, std::nullopt);
    EXPECT_FALSE(alerts.shown.empty());

    // A request for two files reads the right one after the left: its side names it from the start.
    auto requested = makeSession();
    // Nothing has run on the event loop yet when the next lines look, so both names must be set by
    // the call itself.
    auto handling = requested->handle(ComparisonRequest{.left = slow, .right = quick});
    EXPECT_EQ(requested->left().loadingUrl, slow);
    EXPECT_TRUE(requested->right().isLoading);
    EXPECT_EQ(requested->right().loadingUrl, quick);
    run(std::move(handling));
    ASSERT_TRUE(testing::processEventsUntil([&] { return !requested->right().isLoading; }));
    EXPECT_EQ(requested->right().url, quick);
    EXPECT_EQ(requested->right().loadingUrl, std::nullopt);
}

TEST_F(ComparisonSessionTest, ReloadingKeepsAChosenEncodingAndAnotherFileDropsIt) {
    auto session = makeSession();
    // The byte E9 is "é" in Latin-1 but is not valid UTF-8 when a line break follows it. The
    // expected "café" below therefore appears only if the chosen encoding was really used.
    auto path = folder.write("latin.txt", "caf\xe9\n");
    run(session->reopen(PaneSide::left, StringEncoding::isoLatin1));  // nothing to reopen: a beep only
    EXPECT_FALSE(session->left().isLoaded());
    run(session->load(path, PaneSide::left));
    run(session->reopen(PaneSide::left, StringEncoding::isoLatin1));
    EXPECT_EQ(session->left().chosenEncoding, StringEncoding::isoLatin1);
    EXPECT_EQ(session->left().savedText, u"café\n");
    // Reverting reads the file again. If it detected the encoding anew, the choice just made by
    // hand would be lost.
    run(session->revertToSaved(PaneSide::left));
    EXPECT_EQ(session->left().chosenEncoding, StringEncoding::isoLatin1);
    // The choice belongs to the file, not to the side, so a different file starts with detection
    // again.
    run(session->load(folder.write("other.txt", "x\n"), PaneSide::left));
    EXPECT_FALSE(session->left().chosenEncoding);
}

TEST_F(ComparisonSessionTest, ABinaryFileReopenedAsTextStartsLocked) {
    auto session = makeSession();
    auto binary = folder.write("image.bin", std::string("\x00\x01\x02\xff", 4));
    run(session->load(binary, PaneSide::left));
    ASSERT_TRUE(session->left().binaryByteCount);
    // Latin-1 gives a character for every byte, so even these four bytes decode. The side stops
    // being binary and is locked instead, which keeps it from being edited and saved by accident.
    run(session->reopen(PaneSide::left, StringEncoding::isoLatin1));
    EXPECT_FALSE(session->left().binaryByteCount);
    EXPECT_TRUE(session->left().isLockedByUser);
    EXPECT_TRUE(session->isReadOnly(PaneSide::left));
    EXPECT_FALSE(session->canSave(PaneSide::left));
    // A text file reopened in another encoding keeps its lock state.
    run(session->load(folder.write("latin.txt", "caf\xe9\n"), PaneSide::right));
    run(session->reopen(PaneSide::right, StringEncoding::isoLatin1));
    EXPECT_FALSE(session->right().isLockedByUser);
}

TEST_F(ComparisonSessionTest, ARecentItemIsAddedOnlyWhenBothSidesHaveFiles) {
    auto session = makeSession();
    run(session->pasteText(u"typed", PaneSide::right));
    // The left side now has a file, but the right one is pasted text with no path, so there is no
    // pair to list yet.
    run(session->load(folder.write("a.txt", "a\n"), PaneSide::left));
    EXPECT_TRUE(RecentItems::load(AppDefaults::shared()).empty());
    run(session->load(folder.write("b.txt", "b\n"), PaneSide::right));
    auto items = RecentItems::load(AppDefaults::shared());
    ASSERT_EQ(items.size(), 1u);
    // One item holds both paths, left first, although here the left file was loaded before the
    // right side had one.
    EXPECT_EQ(items[0].paths, (std::vector<std::string>{(folder / "a.txt").string(), (folder / "b.txt").string()}));
}

TEST_F(ComparisonSessionTest, DiscardingEditsAsksWithTheSideAndTheReason) {
    auto session = makeSession();
    run(session->load(folder.write("a.txt", "a\n"), PaneSide::right));
    testing::edit(*session, u"edited\n", PaneSide::right);
    EXPECT_TRUE(session->right().isDirty);
    // Answers are button indexes. Here 1 is "Cancel", so the call returns false and the edits
    // stay.
    alerts.answers = {1};
    EXPECT_FALSE(run(session->confirmDiscardingChanges(PaneSide::right, "Pasting text")));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, "Discard unsaved changes to “a.txt”?");
    // The second argument is the start of this sentence, so callers must pass a phrase that fits
    // in front of "on the right side".
    EXPECT_EQ(alerts.shown[0].information, "Pasting text on the right side will discard your edits.");
    EXPECT_EQ(alerts.shown[0].buttons, (std::vector<std::string>{"Discard Changes", "Cancel"}));
    EXPECT_EQ(alerts.shown[0].destructiveIndex, 0);
    // Undoing back to the saved text makes the side clean.
    testing::edit(*session, u"a\n", PaneSide::right);
    // Dirty means that the text differs from the saved text, not that something was once edited.
    // Putting "a\n" back makes the side clean, and the next call agrees without asking: the count
    // of alerts stays at 1.
    EXPECT_FALSE(session->right().isDirty);
    EXPECT_TRUE(run(session->confirmDiscardingChanges(PaneSide::right, "Pasting text")));
    EXPECT_EQ(alerts.shown.size(), 1u);
}

TEST_F(ComparisonSessionTest, PastingIntoAnEditableFileReplacesItsTextAsOneUndoStep) {
    auto session = makeSession();
    auto path = folder.write("a.txt", "old\n");
    run(session->load(path, PaneSide::left));
    // A loaded text file keeps its url and takes the pasted text as an edit. That differs from
    // pasting over a binary file, which turns the side into untitled text. The pasted CRLF becomes
    // LF to match the text in memory.
    run(session->pasteText(u"new\r\n", PaneSide::left));
    EXPECT_EQ(session->left().url, path);
    EXPECT_TRUE(session->left().isDirty);
    EXPECT_EQ(session->text(PaneSide::left).str(), u"new\n");
    // A single entry means that one undo brings the old text back. Were removing and inserting
    // separate steps, an undo would stop at an empty file.
    ASSERT_EQ(session->undoStack().count(), 1);
    EXPECT_EQ(session->undoStack().undoText(), "Paste Text");
}

TEST_F(ComparisonSessionTest, StartingNewTextAsksOnlyForAnEditedSideAndFocusesIt) {
    auto session = makeSession();
    run(session->startUntitledText(PaneSide::right));
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_TRUE(session->right().isUntitled);
    // New text is empty and so is its saved text, so there is nothing to lose and a further
    // request wouldn't need to ask.
    EXPECT_FALSE(session->right().isDirty);
    EXPECT_EQ(session->focusedSide(), PaneSide::right);
    EXPECT_FALSE(session->isReadOnly(PaneSide::right));

    testing::edit(*session, u"typed", PaneSide::right);
    alerts.answers = {1};
    run(session->startUntitledText(PaneSide::right));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].information, "Starting new text on the right side will discard your edits.");
    EXPECT_EQ(session->text(PaneSide::right).str(), u"typed");
}

// --- Comparing ---

TEST_F(ComparisonSessionTest, FiveEditsATenthOfASecondApartGiveOneComparison) {
    auto session = makeSession();
    loadBoth(*session, "a\nb\n", "a\nc\n");
    // The spy is made after loadBoth(), so the comparison of the loaded texts isn't counted.
    QSignalSpy applied(session.get(), &ComparisonSession::comparisonApplied);
    for (int i = 0; i < 5; ++i) {
        // Each round appends one more "x", from one to five, so no edit repeats the text before it
        // and each one calls for a new comparison.
        testing::edit(*session, u"a\nb\n" + std::u16string(static_cast<std::size_t>(i + 1), u'x'), PaneSide::left);
        EXPECT_TRUE(session->isComparing());
        EXPECT_FALSE(session->isDiffCurrent());
        QElapsedTimer timer;
        timer.start();
        // Runs the event loop for the whole tenth of a second, so a comparison scheduled with a
        // shorter delay would get the chance to start and push the count above 1. A plain sleep
        // would hide that.
        testing::processEventsUntil([&] { return timer.elapsed() >= 100; });
    }
    settle(*session);
    EXPECT_EQ(applied.count(), 1);
    EXPECT_TRUE(session->isDiffCurrent());
    EXPECT_TRUE(session->left().isDirty);
}

TEST_F(ComparisonSessionTest, AResultForTextsEditedSinceIsNeverShown) {
    auto session = makeSession();
    loadBoth(*session, "a\n", "b\n");
    QSignalSpy applied(session.get(), &ComparisonSession::comparisonApplied);
    // Asks for a comparison of "a" with "b", which would report one difference if its result were
    // ever applied.
    session->scheduleComparison();
    // An edit before the run reports raises the generation; its own comparison is the one shown.
    testing::edit(*session, u"b\n", PaneSide::left);
    settle(*session);
    // One result and not two: the outdated one is dropped, not shown for a moment and then
    // replaced.
    EXPECT_EQ(applied.count(), 1);
    EXPECT_EQ(session->summaryText(), "Files are identical");
}

TEST_F(ComparisonSessionTest, SummaryTextsFollowTheComparison) {
    struct Case {
        std::string name;
        std::string left, right;
        DiffOptions options;
        std::string expected;
    };
    // With no option set, an equal text still gets the precise reason: final newline, line endings
    // or encoding. Once an option is on, the wording becomes "with current options", even where
    // only the final newline differs. The bytes EF BB BF mark UTF-8 and FF FE mark UTF-16 with the
    // low byte first. The last left text is "a", CR and LF at two bytes each, hence the explicit
    // length of 6.
    const std::vector<Case> cases = {
        {"identical", "a\nb\n", "a\nb\n", {}, "Files are identical"},
        {"final newline", "a\nb\n", "a\nb", {}, "No line differences (files differ only in final newline)"},
        {"final newline, ignoring case", "a\nb\n", "a\nb", {.ignoreCase = true}, "No differences with current options"},
        {"spaces ignored",
         "a b\n",
         "a  b\n",
         {.whitespace = WhitespaceComparison::ignoreAll},
         "No differences with current options"},
        {"one", "a\nb\n", "a\nc\n", {}, "1 difference"},
        {"three", "a\nb\nc\nd\ne\n", "x\nb\ny\nd\nz\n", {}, "3 differences"},
        {"line endings", "a\r\nb\r\n", "a\nb\n", {}, "Text is identical; files differ in line endings"},
        {"encoding", std::string("\xef\xbb\xbf") + "a\n", "a\n", {}, "Text is identical; files differ in encoding"},
        {"both",
         "\xff\xfe" + std::string("a\0\r\0\n\0", 6),
         "a\n",
         {},
         "Text is identical; files differ in encoding and line endings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto session = makeSession();
        // Set for every row, even when empty, because setOptions() stores its value and the next
        // new session would start with the options of the row before. It comes ahead of the load
        // so that the comparison already uses them.
        session->setOptions(c.options);
        loadBoth(*session, c.left, c.right);
        EXPECT_EQ(session->summaryText(), c.expected);
        EXPECT_TRUE(session->isDiffCurrent());
    }
}

TEST_F(ComparisonSessionTest, SummaryTextsBeforeBothSidesAreThere) {
    auto session = makeSession();
    run(session->load(folder.write("r.txt", "r\n"), PaneSide::right));
    EXPECT_EQ(session->summaryText(), "Add a file or text on the left to compare");
    EXPECT_FALSE(session->isComparing());
    EXPECT_FALSE(session->diff());
    // The task has not been run yet, but the summary changes at once, because the side is marked
    // as loading by the call.
    auto pending = session->load(folder.write("l.txt", "l\n"), PaneSide::left);
    EXPECT_EQ(session->summaryText(), "Loading…");
    run(std::move(pending));
    // The end of the load and the end of the comparison are two separate moments. This text covers
    // the gap between them.
    EXPECT_EQ(session->summaryText(), "Comparing…");
    settle(*session);
    EXPECT_EQ(session->summaryText(), "1 difference");
}

TEST_F(ComparisonSessionTest, BinaryOutcomes) {
    // Both strings start with a zero byte, so their length is passed; they differ only in the
    // third byte.
    const std::string binaryA("\x00\x01\x02", 3), binaryB("\x00\x01\x03", 3);
    {
        auto session = makeSession();
        // The names differ and the bytes don't, so the outcome must come from the contents.
        loadBoth(*session, binaryA, binaryA, "a.bin", "b.bin");
        EXPECT_EQ(session->binaryComparison(), ComparisonSession::BinaryComparison::identical);
        EXPECT_EQ(session->summaryText(), "Binary files are identical");
        EXPECT_FALSE(session->diff());
    }
    {
        auto session = makeSession();
        loadBoth(*session, binaryA, binaryB, "a.bin", "b.bin");
        EXPECT_EQ(session->binaryComparison(), ComparisonSession::BinaryComparison::different);
        EXPECT_EQ(session->summaryText(), "Binary files differ");
    }
    {
        auto session = makeSession();
        loadBoth(*session, binaryA, "text\n", "a.bin", "b.txt");
        EXPECT_EQ(session->binaryComparison(), ComparisonSession::BinaryComparison::binaryVersusText);
        EXPECT_EQ(session->summaryText(), "A binary file can't be compared with a text file");
    }
    {
        auto session = makeSession();
        run(session->load(folder.write("a.bin", binaryA), PaneSide::left));
        // Typed text is not a file, so a binary file beside it settles without any binary outcome,
        // whereas a text file in the same place gives binaryVersusText.
        run(session->pasteText(u"typed", PaneSide::right));
        settle(*session);
        EXPECT_FALSE(session->binaryComparison());
    }
}

TEST_F(ComparisonSessionTest, ABinaryComparisonThatFailsShowsTheFailureNotADifference) {
    auto session = makeSession();
    const std::string binary("\x00\x01\x02", 3);
    loadBoth(*session, binary, binary, "a.bin", "b.bin");
    // The file goes away after it was loaded. A binary comparison reads the files again, so the
    // next run fails although both panes still look loaded.
    std::filesystem::remove(folder / "b.bin");
    session->scheduleComparison();
    settle(*session);
    EXPECT_FALSE(session->binaryComparison());
    // The failure is kept apart from the outcome, which stays empty. The summary repeats the
    // failure's text, so the user isn't told that the files differ when one of them couldn't be
    // read.
    ASSERT_TRUE(session->binaryComparisonFailure());
    EXPECT_EQ(session->summaryText(), *session->binaryComparisonFailure());
    EXPECT_NE(session->summaryText(), "Binary files differ");
}

TEST_F(ComparisonSessionTest, TheSelectedDifferenceIsClampedToTheNewComparison) {
    auto session = makeSession();
    loadBoth(*session, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n", "x\n2\nx\n4\nx\n6\nx\n8\nx\n10\nx\n");
    ASSERT_EQ(session->diff()->differences().size(), 6u);
    session->setCurrentDifference(5);
    testing::edit(*session, u"x\n2\nx\n4\nx\n6\n7\n8\n9\n10\n11\n", PaneSide::left);
    settle(*session);
    ASSERT_EQ(session->diff()->differences().size(), 3u);
    EXPECT_EQ(session->currentDifference(), 2);
    EXPECT_EQ(session->differencePositionText(), "3 of 3");
    testing::edit(*session, u"x\n2\nx\n4\nx\n6\nx\n8\nx\n10\nx\n", PaneSide::left);
    settle(*session);
    // With no differences left there is no valid index, so the selection becomes empty and not 0.
    EXPECT_FALSE(session->currentDifference());
    EXPECT_FALSE(session->differencePositionText());
}

TEST_F(ComparisonSessionTest, OnlyTheUsersCaretSelectsADifference) {
    auto session = makeEditorSession();
    loadBoth(*session, "a\nb\nc\nd\n", "a\nx\nc\ny\n");
    widget->goToLine(1, PaneSide::right);  // moved by program, the window not even active
    EXPECT_FALSE(session->currentDifference());
    EXPECT_EQ(session->right().cursor, (ComparisonSession::CursorPosition{2, 1}));
    testing::userPlacesCaret(*session, 3, PaneSide::right);
    EXPECT_EQ(session->currentDifference(), 1);
    testing::userPlacesCaret(*session, 0, PaneSide::left);  // no difference there: the selection stays
    EXPECT_EQ(session->currentDifference(), 1);
}

TEST_F(ComparisonSessionTest, MovedLinesFollowTheSetting) {
    const std::string left = "moved line number one\nmoved line number two\nkeep\nother\n";
    const std::string right = "keep\nother\nmoved line number one\nmoved line number two\n";
    auto session = makeSession();
    loadBoth(*session, left, right);
    EXPECT_FALSE(session->movedBlocks().empty());
    // Moved blocks are part of a comparison's result, so switching them off is awaited like any
    // other change before the blocks are read.
    session->setDetectsMovedLines(false);
    settle(*session);
    EXPECT_TRUE(session->movedBlocks().empty());
}

// --- Languages ---

TEST_F(ComparisonSessionTest, PastedJsonIsHighlightedAsJsonBelowTheSniffLimit) {
    auto session = makeEditorSession();
    testing::activeEditor(*session);
    run(session->pasteText(u"{\"a\": [1, 2]}", PaneSide::left));
    run(session->pasteText(u"plain", PaneSide::right));
    settle(*session);
    // Languages are compared by address, as json() returns one shared object. A null pointer means
    // plain text.
    EXPECT_EQ(session->language(PaneSide::left), &SyntaxLanguage::json());
    EXPECT_EQ(widget->pane(PaneSide::left).syntaxLanguage(), &SyntaxLanguage::json());
    EXPECT_EQ(session->syntaxLanguageName(), "Plain Text");  // the focused right side
    testing::userFocuses(*session, PaneSide::left);
    EXPECT_EQ(session->syntaxLanguageName(), "JSON");

    // One bracket on each side of limit minus 2 spaces makes exactly the limit, which is already
    // too long: the text isn't examined, and the language is null at once.
    std::u16string big = u"[" + std::u16string(ComparisonSession::kJsonSniffLimit - 2, u' ') + u"]";
    ASSERT_EQ(big.size(), ComparisonSession::kJsonSniffLimit);
    testing::edit(*session, big, PaneSide::left);
    EXPECT_EQ(session->language(PaneSide::left), nullptr);
    testing::edit(*session, big.substr(1), PaneSide::left);  // one unit shorter, though no longer JSON
    // Limit minus 3 spaces and two brackets make one unit less than the limit, so this valid JSON
    // is examined again. The answer comes later through the event loop and must reach both the
    // session and the pane.
    testing::edit(*session, u"[" + std::u16string(ComparisonSession::kJsonSniffLimit - 3, u' ') + u"]", PaneSide::left);
    ASSERT_TRUE(testing::processEventsUntil([&] { return !session->isSniffingJSON(); }));
    EXPECT_EQ(session->language(PaneSide::left), &SyntaxLanguage::json());
    EXPECT_EQ(widget->pane(PaneSide::left).syntaxLanguage(), &SyntaxLanguage::json());

    session->setSyntaxHighlightingEnabled(false);
    EXPECT_EQ(session->syntaxLanguageName(), "Plain Text");
    EXPECT_EQ(widget->pane(PaneSide::left).syntaxLanguage(), nullptr);
}

TEST_F(ComparisonSessionTest, ChoosingALanguageRecomparesOnlyWhenCommentsAreIgnored) {
    auto session = makeSession();
    loadBoth(*session, "a // x\n", "a // y\n", "a.c", "b.c");
    EXPECT_EQ(session->syntaxLanguageName(), "C");
    QSignalSpy applied(session.get(), &ComparisonSession::comparisonApplied);
    // Changing the language alters colours only while comments count as text, so the finished
    // comparison stays valid and no new one is applied.
    session->setSyntaxLanguageOverride(SyntaxLanguageChoice::plainText());
    settle(*session);
    EXPECT_EQ(applied.count(), 0);
    EXPECT_EQ(session->syntaxLanguageName(), "Plain Text");

    // Plain text has no comment syntax, so "// x" against "// y" is still one difference, and the
    // summary says why the option has no effect.
    session->setOptions(DiffOptions{.ignoreComments = true});
    settle(*session);
    EXPECT_EQ(session->optionsSummary(), "Ignore Comments (choose a language to find comments)");
    EXPECT_EQ(session->summaryText(), "1 difference");
    // The extension gives C again. Now the choice does change the result, so the session has to
    // compare once more, and the difference in the comments disappears.
    session->setSyntaxLanguageOverride(SyntaxLanguageChoice::automatic());
    settle(*session);
    EXPECT_EQ(session->optionsSummary(), "Ignore Comments");
    EXPECT_EQ(session->summaryText(), "No differences with current options");
}

TEST_F(ComparisonSessionTest, WithTheFocusedSideBinaryAndTheOtherEmptyTheLanguageIsPlainText) {
    auto session = makeSession();
    // Neither side has text to take a language from: one is binary and the other is empty. The
    // name must still be a valid one.
    run(session->load(folder.write("a.bin", std::string("\x00\x01", 2)), PaneSide::left));
    EXPECT_EQ(session->syntaxLanguageName(), "Plain Text");
}

// --- Status texts and exports ---

TEST_F(ComparisonSessionTest, OptionsSummaryListsTheActiveOptionsInOrder) {
    auto session = makeEditorSession();
    // No active option means no text at all, not an empty string, so a caller can leave the line
    // out.
    EXPECT_FALSE(session->optionsSummary());
    session->setOptions(DiffOptions{.whitespace = WhitespaceComparison::ignoreAll,
                                    .ignoreCase = true,
                                    .ignoreBlankLines = true,
                                    .ignoredPatterns = {"a", "b"}});
    session->setShowsOnlyDifferences(true);
    // The order is fixed by the session and not by the order of the calls. The patterns are only
    // counted, with "rules" for two and "rule" for one in the next check.
    EXPECT_EQ(session->optionsSummary(),
              "Ignore All Whitespace · Ignore Case · Ignore Blank Lines · Ignoring text "
              "matching 2 rules · Only differences");
    session->setOptions(DiffOptions{.whitespace = WhitespaceComparison::ignoreLeading, .ignoredPatterns = {"a"}});
    session->setShowsOnlyDifferences(false);
    EXPECT_EQ(session->optionsSummary(), "Ignore Indentation · Ignoring text matching 1 rule");
    session->setOptions(DiffOptions{});
    // Wrapping isn't an option that gets listed. It shows up only when it was asked for and the
    // text is too long for it.
    session->setWrapsLines(true);
    EXPECT_FALSE(session->optionsSummary());
    run(session->pasteText(std::u16string(30'000, u'\n'), PaneSide::left));  // one line more than wraps
    settle(*session);
    // 30,000 line breaks make 30,001 lines. The number is formatted with the user's locale, so the
    // expected text has to go through QLocale too.
    EXPECT_EQ(session->optionsSummary(),
              "Wrapping is off for files over " + QLocale().toString(30000).toStdString() + " lines");
}

// With no editor nothing shows the texts: the session takes the focus it asks for itself, a hit's
// row is its line, and wrapping is never refused.
TEST_F(ComparisonSessionTest, ASessionWithoutAnEditorRunsAlone) {
    auto session = makeSession();
    EXPECT_EQ(session->editor(), nullptr);
    // Pasting asks for the focus on its side. With no editor to grant it, the session sets the
    // side itself.
    run(session->pasteText(u"one\ntwo\n", PaneSide::right));
    EXPECT_EQ(session->focusedSide(), PaneSide::right);
    run(session->pasteText(u"two\n", PaneSide::left));
    EXPECT_EQ(session->focusedSide(), PaneSide::left);
    settle(*session);
    EXPECT_EQ(session->summaryText(), "1 difference");

    session->search().showSearch();
    session->search().setSearchQuery(u"two");
    // Not searching isn't enough as a condition, because it could also hold before the search has
    // started. Waiting for matches as well rules that out.
    ASSERT_TRUE(testing::processEventsUntil(
        [&] { return !session->search().isSearching() && !session->search().searchMatches().empty(); }));
    using Match = ComparisonSession::SearchMatch;
    // Matches are ordered left side first. Ranges count characters and leave out the end: in
    // "one\ntwo\n" the word starts after three letters and a line break, so it covers 4 to 7, on
    // row 1.
    EXPECT_EQ(session->search().searchMatches(),
              (std::vector<Match>{{.side = PaneSide::left, .range = {0, 3}, .row = 0},
                                  {.side = PaneSide::right, .range = {4, 7}, .row = 1}}));
    // With nothing selected before, the first step forward lands on match 0 and doesn't skip it.
    session->search().findNext();
    EXPECT_EQ(session->search().currentSearchIndex(), 0u);

    session->setWrapsLines(true);
    // The same text makes a session with an editor report that wrapping is off. Here nothing is
    // wrapped, so nothing is refused.
    run(session->pasteText(std::u16string(30'000, u'\n'), PaneSide::left));
    settle(*session);
    EXPECT_FALSE(session->optionsSummary());
}

TEST_F(ComparisonSessionTest, WindowTitlesAndCursorTexts) {
    auto session = makeEditorSession();
    run(session->pasteText(u"typed", PaneSide::left));
    EXPECT_EQ(session->windowTitle(), "Untitled");
    run(session->load(folder.write("b.txt", "b\n"), PaneSide::right));
    EXPECT_EQ(session->windowTitle(), "Untitled ↔ b.txt");
    // The focus is still on the left: loading a file on the right doesn't take it there. The label
    // in front of the position follows the focused side, as the last check shows.
    EXPECT_EQ(session->cursorText(), "Left: Ln 1, Col 1");
    testing::userFocuses(*session, PaneSide::right);
    EXPECT_EQ(session->focusedSide(), PaneSide::right);
    EXPECT_EQ(session->cursorText(), "Right: Ln 1, Col 1");
}

TEST_F(ComparisonSessionTest, PatchesUseTheSidesLineEndingsAndQuotedLabels) {
    auto session = makeSession();
    loadBoth(*session, "a\r\nb\r\n", "a\nc\n", "we\"ird.txt", "right.txt");
    std::string patch = run(session->patchText());
    // Context and removed lines carry the CRLF of the left file, the added line the LF of the
    // right one, so the patch fits the bytes on disk. A quote in the name forces the label into
    // quotes with the quote escaped, while the plain name stays bare.
    EXPECT_EQ(patch, "--- \"a/we\\\"ird.txt\"\n+++ b/right.txt\n@@ -1,2 +1,2 @@\n a\r\n-b\r\n+c\n");

    auto identical = makeSession();
    loadBoth(*identical, "same\n", "same\n");
    EXPECT_EQ(run(identical->patchText()), "");
    // An empty patch isn't exported as an empty file. The user gets a message with the reason, and
    // the exporter is never called.
    run(identical->exportPatch());
    EXPECT_TRUE(exported.empty());
    ASSERT_FALSE(alerts.shown.empty());
    EXPECT_EQ(alerts.shown.back().message, "There is no patch to make.");
    EXPECT_EQ(alerts.shown.back().information, "The two texts are identical.");

    run(session->exportPatch());
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_EQ(exported[0].text, patch);
    // The proposed name is built from the left file with its extension replaced. The quote is
    // escaped only inside the patch.
    EXPECT_EQ(exported[0].name, "we\"ird.diff");
}

TEST_F(ComparisonSessionTest, PatchesAreWrittenOffTheMainThread) {
    auto session = makeSession();
    loadBoth(*session, "a\n", "b\n");
    QCoro::Task<std::string> task = session->patchText();
    // The writer runs in the background: its result arrives only through the event loop.
    EXPECT_FALSE(task.isReady());
    // A hunk of a single line leaves its count out, so the header reads "-1 +1" and not "-1,1
    // +1,1".
    EXPECT_EQ(run(std::move(task)), "--- a/left.txt\n+++ b/right.txt\n@@ -1 +1 @@\n-a\n+b\n");
}

TEST_F(ComparisonSessionTest, PatchesOfUntitledTextAreLabelledUntitled) {
    auto session = makeSession();
    run(session->pasteText(u"x\n", PaneSide::left));
    run(session->load(folder.write("b.txt", "y\n"), PaneSide::right));
    std::string patch = run(session->patchText());
    // Only the part in front of the first "@@" is compared, as the labels are the point here and
    // not the hunk.
    EXPECT_EQ(patch.substr(0, patch.find("@@")), "--- a/Untitled\n+++ b/b.txt\n");
}

TEST_F(ComparisonSessionTest, ReportsNeedACurrentComparisonAndTitleTextsByName) {
    auto session = makeSession();
    run(session->pasteText(u"x\n", PaneSide::left));
    auto file = folder.write("b.txt", "y\n");
    run(session->load(file, PaneSide::right));
    // Both texts are there, but their comparison isn't finished, so a report would have nothing
    // valid to show.
    EXPECT_FALSE(session->reportHTML());
    settle(*session);
    std::optional<std::string> html = session->reportHTML();
    ASSERT_TRUE(html);
    // A file is titled with its full path, whereas typed text has only its display name.
    EXPECT_NE(html->find(file.string()), std::string::npos);
    EXPECT_NE(html->find("Untitled"), std::string::npos);
    session->exportReport();
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_EQ(exported[0].name, "Untitled comparison.html");
    testing::edit(*session, u"z\n", PaneSide::left);
    // The old diff still exists at this point but no longer belongs to the texts, so the report is
    // withheld until the next comparison is done.
    EXPECT_FALSE(session->reportHTML());
}

TEST_F(ComparisonSessionTest, SessionsCanBeSavedOnlyForTwoFiles) {
    auto session = makeSession();
    std::vector<SavedSession> saved;
    // Replaces the step that would store the session, so the test sees exactly what would be
    // saved.
    session->setSessionSaver([&](const SavedSession& s, QWidget*) { saved.push_back(s); });
    run(session->pasteText(u"x", PaneSide::left));
    run(session->load(folder.write("b.txt", "b\n"), PaneSide::right));
    EXPECT_FALSE(session->canSaveSession());
    // Asking anyway must do nothing: the typed side has no path that could be opened again later.
    session->saveSession();
    EXPECT_TRUE(saved.empty());
    run(session->load(folder.write("a.txt", "a\n"), PaneSide::left));
    session->setOptions(DiffOptions{.ignoreCase = true});
    ASSERT_TRUE(session->canSaveSession());
    session->saveSession();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].name, "a.txt ↔ b.txt");
    EXPECT_EQ(saved[0].left, (folder / "a.txt").string());
    // The options go into the saved session as they are at the moment of saving, so the change
    // made after loading is included.
    EXPECT_EQ(saved[0].diffOptions, DiffOptions{.ignoreCase = true});
}

// --- Requests, binding and closing ---

TEST_F(ComparisonSessionTest, RequestsLoadTheirFilesAndLinkFolderComparisons) {
    auto a = folder.write("a.txt", "a\n"), b = folder.write("b.txt", "b\n");
    Uuid folderSession = Uuid::random();
    {
        auto session = makeSession();
        QSignalSpy linkSpy(&session->relations(), &ComparisonRelations::folderLinkChanged);
        run(session->handle(
            ComparisonRequest{.left = a, .right = b, .folderSession = folderSession, .folderPath = "x/a.txt"}));
        EXPECT_EQ(session->left().url, a);
        EXPECT_EQ(session->right().url, b);
        ASSERT_TRUE(session->relations().folderLink());
        // The link is made only when a request brings both files and a folder session. The next
        // block leaves out the right file and gets no link.
        EXPECT_EQ(session->relations().folderLink()->session, folderSession);
        EXPECT_EQ(session->relations().folderLink()->path, "x/a.txt");
        EXPECT_FALSE(session->relations().folderLink()->isSwapped);
        EXPECT_EQ(linkSpy.count(), 1);
    }
    {
        auto session = makeSession();
        run(session->handle(ComparisonRequest{.left = a, .folderSession = folderSession}));
        EXPECT_FALSE(session->relations().folderLink());
        EXPECT_FALSE(session->right().isLoaded());
    }
    {
        auto session = makeSession();
        run(session->handle(ComparisonRequest{.left = a, .right = b, .isTextComparison = true}));
        // Asking for a text comparison takes precedence over the paths: both sides become untitled
        // text, and the focus goes to the left one.
        EXPECT_TRUE(session->left().isUntitled);
        EXPECT_TRUE(session->right().isUntitled);
        EXPECT_EQ(session->focusedSide(), PaneSide::left);
    }
}

TEST_F(ComparisonSessionTest, OpeningFilesFillsSidesInOrder) {
    auto a = folder.write("a.txt", "a\n"), b = folder.write("b.txt", "b\n"), c = folder.write("c.txt", "c\n");
    auto session = makeSession();
    // A single file goes to the side asked for and leaves the other one empty.
    run(session->open({a}, PaneSide::right));
    EXPECT_FALSE(session->left().isLoaded());
    EXPECT_EQ(session->right().url, a);
    // With two or more files the side no longer matters: the first goes left, the second right,
    // and the third is dropped. The file already on the right is replaced.
    run(session->open({b, c, a}, PaneSide::right));
    EXPECT_EQ(session->left().url, b);
    EXPECT_EQ(session->right().url, c);
}

TEST_F(ComparisonSessionTest, DropsRouteFoldersImagesAndTablesToOtherWindows) {
    std::vector<std::string> opened;
    WindowOpener opener;
    // The callbacks only write down what was asked for; "-" marks a side that was passed without a
    // folder.
    opener.openFolders = [&](auto left, auto right) {
        opened.push_back("folders " + (left ? left->filename().string() : "-") + " " +
                         (right ? right->filename().string() : "-"));
    };
    opener.openImages = [&](auto, auto) { opened.push_back("images"); };
    opener.openTables = [&](auto, auto) { opened.push_back("tables"); };
    std::filesystem::create_directories(folder / "dir");
    // The contents "x" and "y" are not images, so the routing below can only go by the extension.
    auto png1 = folder.write("a.png", "x"), png2 = folder.write("b.png", "y"), csv = folder.write("c.csv", "1,2\n");

    auto session = makeSession();
    EXPECT_FALSE(session->handleDrop({folder / "dir"}, PaneSide::right));  // no opener
    session->setWindowOpener(opener);
    QWidget window;
    window.show();
    session->attach(&window);
    EXPECT_TRUE(session->handleDrop({folder / "dir"}, PaneSide::right));
    // The folder keeps the side it was dropped on, so the left one is passed empty and not filled
    // with the same folder.
    EXPECT_EQ(opened, (std::vector<std::string>{"folders - dir"}));
    // The empty window gives way to the folder window.
    ASSERT_TRUE(testing::processEventsUntil([&] { return !window.isVisible(); }));
    EXPECT_TRUE(session->allowsWindowClose());

    auto other = makeSession();
    other->setWindowOpener(opener);
    EXPECT_TRUE(other->handleDrop({png1, png2}, PaneSide::left));
    EXPECT_EQ(opened.back(), "images");
    // An image and a table don't make a pair for either special window, so the two are loaded here
    // as ordinary files and the drop still counts as handled.
    EXPECT_TRUE(other->handleDrop({png1, csv}, PaneSide::left));
    // handleDrop() returns before the files are read, so the right side, which is filled last, is
    // awaited.
    ASSERT_TRUE(testing::processEventsUntil([&] { return other->right().isLoaded(); }));
    EXPECT_EQ(other->left().url, png1);
    EXPECT_EQ(other->right().url, csv);
    EXPECT_FALSE(other->handleDrop(std::vector<std::filesystem::path>{}, PaneSide::left));
}

TEST_F(ComparisonSessionTest, ClosingAnEditedWindowAsksAndDontSaveCloses) {
    auto session = makeSession();
    QWidget window;
    window.show();
    session->attach(&window);
    session->attach(&window);  // a second time changes nothing
    run(session->load(folder.write("a.txt", "a\n"), PaneSide::left));
    run(session->load(folder.write("b.txt", "b\n"), PaneSide::right));
    // Also closes the window for good in Qt's eyes, so it is shown again for the steps that
    // follow.
    EXPECT_TRUE(window.close());  // nothing edited: closes at once
    window.show();

    testing::edit(*session, u"edited", PaneSide::right);
    EXPECT_TRUE(window.isWindowModified());
    alerts.answers = {1};  // Cancel
    // The question is answered later through the event loop, so an edited window always refuses
    // the first close. With "Don't Save" below it also returns false, and the session closes the
    // window itself once the answer is in.
    EXPECT_FALSE(window.close());
    ASSERT_TRUE(testing::processEventsUntil([&] { return alerts.shown.size() == 1; }));
    EXPECT_EQ(alerts.shown[0].message, "Do you want to save the changes to “b.txt”?");
    EXPECT_EQ(alerts.shown[0].information, "Your changes will be lost if you don't save them.");
    EXPECT_EQ(alerts.shown[0].buttons, (std::vector<std::string>{"Save", "Cancel", "Don't Save"}));
    EXPECT_EQ(alerts.shown[0].destructiveIndex, std::nullopt);
    // The condition is never true, so this simply runs the event loop for 50 ms and gives a wrong
    // close time to happen before the window is checked.
    testing::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(window.isVisible());

    testing::edit(*session, u"edited too", PaneSide::left);
    alerts.answers = {2};  // Don't Save
    EXPECT_FALSE(window.close());
    ASSERT_TRUE(testing::processEventsUntil([&] { return !window.isVisible(); }));
    // Both sides are edited now, so one question names both files, left first, instead of asking
    // twice.
    EXPECT_EQ(alerts.shown[1].message, "Do you want to save the changes to “a.txt” and “b.txt”?");
    EXPECT_TRUE(session->allowsWindowClose());
    window.show();
    EXPECT_TRUE(window.close());  // once agreed, later closes pass
}

TEST_F(ComparisonSessionTest, AnEditedWindowClosesForAQuitTheUserAgreedToWithoutAskingAgain) {
    auto session = makeSession();
    QWidget window;
    window.show();
    session->attach(&window);
    run(session->load(folder.write("a.txt", "a\n"), PaneSide::left));
    run(session->load(folder.write("b.txt", "b\n"), PaneSide::right));
    testing::edit(*session, u"edited", PaneSide::right);
    // The order of the buttons differs from the closing question: here "Cancel" is 0, so 1 agrees
    // to quit.
    alerts.answers = {1};  // "Discard Changes and Quit"
    // Ending the application closes its windows.
    AppDelegate::shared().setQuit([&window] { window.close(); });
    QCoro::waitFor(AppDelegate::shared().requestQuit());
    // The callback refers to a local window while the delegate is shared, so it has to be removed
    // before the test returns.
    AppDelegate::shared().setQuit(nullptr);
    testing::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(window.isVisible());
    // Exactly one alert, the one for quitting: the window's own question about unsaved changes
    // must not follow, as the user has already answered.
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].buttons, (std::vector<std::string>{"Cancel", "Discard Changes and Quit"}));
}

TEST_F(ComparisonSessionTest, ASessionGoneBeforeItsLoadEndsDropsTheResult) {
    auto session = makeSession();
    // The file is large so that its read is most likely still going on when the session is
    // destroyed.
    auto task = session->load(folder.write("a.txt", std::string(5'000'000, 'a')), PaneSide::left);
    session.reset();
    // The task outlives the session and has to end on its own. It must notice that the session is
    // gone before it writes to a pane.
    run(std::move(task));
    // There is no value left to check; coming this far without a crash is the result.
    SUCCEED();
}

}  // namespace
}  // namespace brindleaf
