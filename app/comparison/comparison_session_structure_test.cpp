/*
 * Exercises a comparison session's structure view, its answers to "is this JSON or XML" and its
 * formatting commands, using files written to the test's folder. Loading, comparing and sniffing
 * finish through the event loop, so the tests load with run() and then wait with settle() or
 * settleSniffs() before reading state. The two waits cover different work, and loadBoth() waits
 * for the text comparison but not for the sniffs. One test installs a sniffer that blocks, to hold
 * the background work at a known point, and another redirects the cache folder through the
 * environment.
 */
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include <QThread>
#include <QUndoStack>

#include <gtest/gtest.h>

#include "app/comparison/comparison_session.h"
#include "app/comparison/comparison_test_support.h"
#include "app/shell/app_defaults.h"
#include "app/shell/recording_alerts.h"
#include "app/shell/test_application.h"
#include "core/base/test_support.h"
#include "core/structured/json_document.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using testing::RecordingAlerts;

using testing::run;

class ComparisonSessionStructureTest : public testing::ComparisonSessionFixture {
protected:
    // The sides go into separate subfolders, so both can have the same file name without the
    // second write replacing the first.
    void loadBoth(ComparisonSession& session, const std::string& leftName, const std::string& left,
                  const std::string& rightName, const std::string& right) {
        run(session.load(folder.write("l/" + leftName, left), PaneSide::left));
        run(session.load(folder.write("r/" + rightName, right), PaneSide::right));
        ASSERT_TRUE(testing::processEventsUntil([&] { return !session.isComparing(); }));
    }
    // Needed before reading an answer that rests on a text's content, because until the background
    // parse reports back the answer is still no.
    static void settleSniffs(ComparisonSession& session) {
        ASSERT_TRUE(testing::processEventsUntil([&] { return !session.isSniffingJSON(); }));
    }
    // Checks both jobs in one condition, so that neither is still running when the wait ends.
    // Waiting for the text comparison alone could return while the structure is still being
    // compared.
    static void settle(ComparisonSession& session) {
        ASSERT_TRUE(
            testing::processEventsUntil([&] { return !session.isComparing() && !session.structure().isComparing(); }));
    }
};

TEST_F(ComparisonSessionStructureTest, TheStructureViewComparesByKeyAndFollowsEdits) {
    auto session = makeSession();
    // The texts differ by a space but hold the same empty object, so a text diff would show a
    // change where the structure view must not.
    loadBoth(*session, "a.json", "{}", "a.json", "{ }");
    EXPECT_FALSE(session->structure().state());
    session->structure().setViewMode(ViewMode::structure);
    settle(*session);
    ASSERT_TRUE(session->structure().state());
    EXPECT_TRUE(std::holds_alternative<StructureStates::Compared>(*session->structure().state()));
    EXPECT_EQ(session->structure().summaryText(), "Same structure and values");

    // An object cut off after its key cannot be parsed. The state has to name the side at fault,
    // and there is no summary to show.
    testing::edit(*session, u"{\"a\": ", PaneSide::right);
    settle(*session);
    ASSERT_TRUE(std::holds_alternative<StructureStates::Invalid>(*session->structure().state()));
    EXPECT_EQ(std::get<StructureStates::Invalid>(*session->structure().state()).side, PaneSide::right);
    EXPECT_FALSE(session->structure().summaryText());
}

TEST_F(ComparisonSessionStructureTest, SidesWithoutAFormatAreUnsupported) {
    auto session = makeSession();
    // The left content is valid JSON, but its .csv name yields no format. One such side is enough
    // to make the whole view unsupported, even with a proper JSON file opposite.
    loadBoth(*session, "data.csv", "{\"a\": 1}", "b.json", "{}");
    EXPECT_EQ(session->structuredFormat(PaneSide::left), std::nullopt);
    EXPECT_EQ(session->structuredFormat(PaneSide::right), StructuredFormat::json);
    session->structure().setViewMode(ViewMode::structure);
    // Read without settling: the unsupported state is set as soon as the view is switched.
    EXPECT_EQ(session->structure().state(), std::optional<StructureState>(StructureStates::Unsupported{}));
}

// The toolbar and the menu ask on every refresh. Whether a text looks like JSON is found in the
// background, once for a loaded text and again after edits; a text that does not open like JSON
// needs no parse, and a new text is never answered for with the one it replaced.
TEST_F(ComparisonSessionStructureTest, TheFormatAnswersParseEachTextOnceInTheBackground) {
    auto session = makeSession();
    loadBoth(*session, "a.txt", "{\"a\": 1}", "b.txt", "{\"a\": 2}");
    settleSniffs(*session);
    // One parse for each loaded text. The refreshes that follow must not raise the count.
    EXPECT_EQ(session->formatSniffCount(), 2);
    for (int refresh = 0; refresh < 5; ++refresh) {
        EXPECT_TRUE(session->isJSONComparison());
        EXPECT_FALSE(session->isXMLComparison());
    }
    EXPECT_EQ(session->formatSniffCount(), 2);

    testing::edit(*session, u"<?xml version=\"1.0\"?><a/>", PaneSide::left);
    testing::edit(*session, u"<svg/>", PaneSide::right);
    // Both new texts open with "<", so no parse is started and the count stays at 2.
    EXPECT_FALSE(session->isSniffingJSON());
    for (int refresh = 0; refresh < 5; ++refresh) {
        EXPECT_FALSE(session->isJSONComparison());
        EXPECT_TRUE(session->isXMLComparison());
    }
    EXPECT_EQ(session->formatSniffCount(), 2);

    run(session->load(folder.write("c.txt", "{\"c\": 1}"), PaneSide::left));
    settleSniffs(*session);
    EXPECT_TRUE(session->isJSONComparison());
    // Loads answer for their own texts as soon as their panes are stored.
    std::vector<bool> seenOnTheLoadedPane;
    // Records the answer from the first signal on which d.txt is the left pane. The left side held
    // valid JSON just before and the right side is "<svg/>", so a yes here could come only from
    // the replaced text.
    QObject::connect(session.get(), &ComparisonSession::leftChanged, session.get(), [&] {
        bool loaded = session->left().url && session->left().url->filename() == "d.txt";
        bool json = session->isJSONComparison();
        if (loaded) seenOnTheLoadedPane.push_back(json);
    });
    // Opens like JSON, so it does get parsed, and the parse then says no.
    run(session->load(folder.write("d.txt", "{ not json"), PaneSide::left));
    ASSERT_FALSE(seenOnTheLoadedPane.empty());
    EXPECT_FALSE(seenOnTheLoadedPane.front());
    settleSniffs(*session);
    EXPECT_FALSE(session->isJSONComparison());
    run(session->load(folder.write("e.txt", "[]"), PaneSide::right));
    settleSniffs(*session);
    EXPECT_TRUE(session->isJSONComparison());
    EXPECT_FALSE(session->isXMLComparison());
    // The first 2, then one each for c.txt, d.txt and e.txt.
    EXPECT_EQ(session->formatSniffCount(), 5);
}

// Edits made while a text is parsed leave that parse's answer unheard; the next parse answers.
TEST_F(ComparisonSessionStructureTest, ASniffOfATextEditedMeanwhileIsDropped) {
    auto session = makeSession();
    // Holds the sniffer inside its call until the test opens the gate, and counts the calls. The
    // counters are atomic because the sniffer runs on another thread while the test reads them.
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool isOpen = false;
        std::atomic<int> calls = 0;
        std::atomic<int> onTheMainThread = 0;
        void open() {
            // The flag changes under the mutex, so a sniffer between checking it and going to
            // sleep cannot miss the wake-up. Once open the gate stays open, and later calls pass
            // straight through.
            std::lock_guard lock(mutex);
            isOpen = true;
            opened.notify_all();
        }
    };
    auto gate = std::make_shared<Gate>();
    // Opens the gate when the test ends, also when an ASSERT returns early; otherwise a sniffer
    // could wait forever. It is declared after the session and so is destroyed before it.
    struct Opener {
        std::shared_ptr<Gate> gate;
        ~Opener() { gate->open(); }
    } opener{gate};
    QThread* mainThread = QThread::currentThread();
    // The sniffer holds its own share of the gate, so the gate outlives a call that is still
    // running.
    session->setJSONSniffer([gate, mainThread](std::u16string_view text) {
        if (QThread::currentThread() == mainThread) ++gate->onTheMainThread;
        ++gate->calls;
        std::unique_lock lock(gate->mutex);
        gate->opened.wait(lock, [&] { return gate->isOpen; });
        return JSONDocument::looksLikeJSON(text);
    });
    std::vector<bool> heard;
    QObject::connect(session.get(), &ComparisonSession::looksLikeJSONChanged, session.get(),
                     [&] { heard.push_back(session->isJSONComparison()); });
    run(session->load(folder.write("a.txt", "[1, 2]"), PaneSide::left));
    run(session->load(folder.write("b.txt", "plain"), PaneSide::right));
    // "[1, 2]" is now being parsed and is held at the gate. "plain" does not open like JSON and
    // adds no call.
    ASSERT_TRUE(testing::processEventsUntil([&] { return gate->calls == 1; }));
    EXPECT_FALSE(session->isJSONComparison());          // not yet known
    testing::edit(*session, u"[1, 2", PaneSide::left);  // still opens like JSON, but no longer parses
    testing::edit(*session, u"[1, 2,", PaneSide::left);
    gate->open();
    settleSniffs(*session);
    // One call for the loaded text and one for the latest edit, "[1, 2,"; the text in between,
    // "[1, 2", was never parsed.
    EXPECT_EQ(gate->calls, 2);  // the two edits were sniffed once
    EXPECT_EQ(gate->onTheMainThread, 0);
    EXPECT_TRUE(heard.empty());  // the first answer, yes, was for a text already gone
    EXPECT_FALSE(session->isJSONComparison());

    testing::edit(*session, u"[1, 2, 3]", PaneSide::left);
    settleSniffs(*session);
    // The signal reports a change of answer: the earlier no matched what was already known, while
    // this yes is new.
    EXPECT_EQ(heard, std::vector<bool>{true});
    EXPECT_EQ(gate->calls, 3);
}

// A swap takes each side's answer along, and a text without a file is highlighted by its own.
TEST_F(ComparisonSessionStructureTest, SwappedSidesKeepTheirAnswers) {
    auto session = makeEditorSession();
    run(session->pasteText(u"plain", PaneSide::left));
    run(session->pasteText(u"{\"a\": 1}", PaneSide::right));
    settleSniffs(*session);
    EXPECT_EQ(session->language(PaneSide::left), nullptr);
    EXPECT_EQ(session->language(PaneSide::right), &SyntaxLanguage::json());
    // Taken before the swap, to show at the end that moving the texts across caused no new parse.
    const std::int64_t sniffs = session->formatSniffCount();
    session->swapSides();
    // Read right after the swap, without waiting: the answer has to move together with its text.
    // The same check after settling shows that nothing overturns it later.
    EXPECT_EQ(session->language(PaneSide::left), &SyntaxLanguage::json());
    EXPECT_EQ(session->language(PaneSide::right), nullptr);
    settleSniffs(*session);
    EXPECT_EQ(session->language(PaneSide::left), &SyntaxLanguage::json());
    EXPECT_EQ(widget->pane(PaneSide::left).syntaxLanguage(), &SyntaxLanguage::json());
    EXPECT_EQ(widget->pane(PaneSide::right).syntaxLanguage(), nullptr);
    EXPECT_EQ(session->formatSniffCount(), sniffs);
}

TEST_F(ComparisonSessionStructureTest, FormattingIsOneUndoStepAcrossTheSidesThatTakePart) {
    auto session = makeSession();
    loadBoth(*session, "a.json", "{\"b\":1}", "b.json", "[1,2]");
    // Asked without waiting for the sniffs, so the language found for a side has to be able to
    // answer alone.
    EXPECT_TRUE(session->isJSONComparison());
    EXPECT_FALSE(session->isXMLComparison());
    // Loading may have left steps on the stack, so the test compares against this count instead of
    // a fixed number.
    const int steps = session->undoStack().count();
    EXPECT_TRUE(session->formatJSON(/*sortKeys=*/false));
    EXPECT_EQ(session->text(PaneSide::left).str(), u"{\n  \"b\": 1\n}\n");
    EXPECT_EQ(session->text(PaneSide::right).str(), u"[\n  1,\n  2\n]\n");
    EXPECT_EQ(session->undoStack().count(), steps + 1);
    EXPECT_EQ(session->undoStack().undoText(), "Format JSON");
    session->undoStack().undo();
    EXPECT_EQ(session->text(PaneSide::left).str(), u"{\"b\":1}");
    EXPECT_EQ(session->text(PaneSide::right).str(), u"[1,2]");

    // A locked side is left out; a broken side stops the command before anything changes.
    session->toggleLock(PaneSide::left);
    EXPECT_TRUE(session->formatJSON(/*sortKeys=*/true));
    EXPECT_EQ(session->text(PaneSide::left).str(), u"{\"b\":1}");
    EXPECT_EQ(session->undoStack().undoText(), "Format JSON and Sort Keys");
    // Unlocked again, so that the left side takes part and its unchanged text below shows that the
    // failure on the right held it back too.
    session->toggleLock(PaneSide::left);
    testing::edit(*session, u"[1,", PaneSide::right);
    EXPECT_FALSE(session->formatJSON(/*sortKeys=*/false));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].kind, "message");
    EXPECT_EQ(alerts.shown[0].message, "The right side isn't valid JSON.");
    EXPECT_EQ(session->text(PaneSide::left).str(), u"{\"b\":1}");
}

TEST_F(ComparisonSessionStructureTest, BackInTheTextViewARunningJobStillEnds) {
    auto session = makeSession();
    loadBoth(*session, "a.json", "{\"a\": 1}", "b.json", "{\"a\": 2}");
    session->structure().setViewMode(ViewMode::structure);
    // The job starts with the switch itself, so the state is already "comparing" before events are
    // processed.
    EXPECT_EQ(session->structure().state(), std::optional<StructureState>(StructureStates::Comparing{}));
    // Leaving the view does not cancel the job. Its result is still stored, here one changed
    // value, 1 against 2 under "a".
    session->structure().setViewMode(ViewMode::text);
    settle(*session);
    ASSERT_TRUE(session->structure().state());
    EXPECT_TRUE(std::holds_alternative<StructureStates::Compared>(*session->structure().state()));
    EXPECT_EQ(session->structure().summaryText(), "1 changed");
}

// Points the archive folder into the test's folder for the test's life.
class CacheHomeOverride {
public:
    explicit CacheHomeOverride(const fs::path& home) {
        // Copied into a string before setenv(), which may invalidate the pointer that getenv()
        // returned.
        if (const char* old = std::getenv("XDG_CACHE_HOME")) m_saved = old;
        ::setenv("XDG_CACHE_HOME", home.c_str(), 1);
    }
    ~CacheHomeOverride() {
        // A variable that was unset before is removed again, not set to an empty value.
        if (m_saved) {
            ::setenv("XDG_CACHE_HOME", m_saved->c_str(), 1);
        } else {
            ::unsetenv("XDG_CACHE_HOME");
        }
    }

private:
    // Empty when the variable was not set at all, which differs from set but blank.
    std::optional<std::string> m_saved;
};

TEST_F(ComparisonSessionStructureTest, FormattingLeavesAnArchivesReadOnlyCopyAlone) {
    // Set before the session exists and restored after it is destroyed, so the session sees the
    // test's cache folder throughout.
    CacheHomeOverride cache(folder / "cache");
    auto session = makeSession();
    // Lies below the redirected cache home, in its archive folder, which is what makes this side
    // read-only.
    run(session->load(folder.write("cache/Brindleaf/Archives/5E1A/a.json", "{\"a\":1}"), PaneSide::left));
    run(session->load(folder.write("b.json", "{\"b\":1}"), PaneSide::right));
    ASSERT_TRUE(session->isReadOnly(PaneSide::left));
    EXPECT_TRUE(session->formatJSON(/*sortKeys=*/false));
    EXPECT_EQ(session->text(PaneSide::left).str(), u"{\"a\":1}");
    // The skipped side must not be marked as changed either.
    EXPECT_FALSE(session->left().isDirty);
    EXPECT_EQ(session->text(PaneSide::right).str(), u"{\n  \"b\": 1\n}\n");
}

TEST_F(ComparisonSessionStructureTest, XmlIsFormattedToo) {
    auto session = makeSession();
    loadBoth(*session, "a.xml", "<?xml version=\"1.0\"?><a><b/></a>", "b.xml", "<r><s/></r>");
    EXPECT_TRUE(session->isXMLComparison());
    EXPECT_TRUE(session->formatXML());
    // Checks just that the text changed, and leaves the exact layout open.
    EXPECT_NE(session->text(PaneSide::left).str(), u"<?xml version=\"1.0\"?><a><b/></a>");
    EXPECT_EQ(session->undoStack().undoText(), "Format XML");
    // Shows that the one alert counted below comes from the failing command.
    EXPECT_TRUE(alerts.shown.empty());
    // A side that is not XML at all stops the command.
    testing::edit(*session, u"plain\n", PaneSide::right);
    EXPECT_FALSE(session->formatXML());
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, "The right side isn't valid XML.");
}

}  // namespace
}  // namespace brindleaf
