#include <cstdlib>
#include <optional>
#include <string>

#include <QUndoStack>

#include <gtest/gtest.h>

#include "app/comparison/comparison_session.h"
#include "app/comparison/comparison_test_support.h"
#include "app/shell/app_defaults.h"
#include "app/shell/recording_alerts.h"
#include "app/shell/test_application.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using testing::RecordingAlerts;

using testing::run;

class ComparisonSessionStructureTest : public testing::ComparisonSessionFixture {
protected:
    std::unique_ptr<ComparisonSession> makeSession() { return makePlainSession(); }
    void loadBoth(ComparisonSession& session, const std::string& leftName, const std::string& left,
                  const std::string& rightName, const std::string& right) {
        run(session.load(folder.write("l/" + leftName, left), PaneSide::left));
        run(session.load(folder.write("r/" + rightName, right), PaneSide::right));
        ASSERT_TRUE(testing::processEventsUntil([&] { return !session.isComparing(); }));
    }
    static void settle(ComparisonSession& session) {
        ASSERT_TRUE(
            testing::processEventsUntil([&] { return !session.isComparing() && !session.isComparingStructure(); }));
    }
};

TEST_F(ComparisonSessionStructureTest, TheStructureViewComparesByKeyAndFollowsEdits) {
    auto session = makeSession();
    loadBoth(*session, "a.json", "{}", "a.json", "{ }");
    EXPECT_FALSE(session->structureState());
    session->setViewMode(ViewMode::structure);
    settle(*session);
    ASSERT_TRUE(session->structureState());
    EXPECT_TRUE(std::holds_alternative<StructureStates::Compared>(*session->structureState()));
    EXPECT_EQ(session->structureSummaryText(), "Same structure and values");

    plain->edit(u"{\"a\": ", PaneSide::right);
    settle(*session);
    ASSERT_TRUE(std::holds_alternative<StructureStates::Invalid>(*session->structureState()));
    EXPECT_EQ(std::get<StructureStates::Invalid>(*session->structureState()).side, PaneSide::right);
    EXPECT_FALSE(session->structureSummaryText());
}

TEST_F(ComparisonSessionStructureTest, SidesWithoutAFormatAreUnsupported) {
    auto session = makeSession();
    loadBoth(*session, "data.csv", "{\"a\": 1}", "b.json", "{}");
    EXPECT_EQ(session->structuredFormat(PaneSide::left), std::nullopt);
    EXPECT_EQ(session->structuredFormat(PaneSide::right), StructuredFormat::json);
    session->setViewMode(ViewMode::structure);
    EXPECT_EQ(session->structureState(), std::optional<StructureState>(StructureStates::Unsupported{}));
}

// The toolbar and the menu ask on every refresh; the texts are read once per text generation, and
// again after an edit or a load.
TEST_F(ComparisonSessionStructureTest, TheFormatAnswersReadTheTextsOncePerTextGeneration) {
    auto session = makeSession();
    loadBoth(*session, "a.txt", "{\"a\": 1}", "b.txt", "{\"a\": 2}");
    const std::int64_t before = session->formatSniffCount();
    for (int refresh = 0; refresh < 5; ++refresh) {
        EXPECT_TRUE(session->isJSONComparison());
        EXPECT_FALSE(session->isXMLComparison());
    }
    EXPECT_EQ(session->formatSniffCount() - before, 2);

    plain->edit(u"<?xml version=\"1.0\"?><a/>", PaneSide::left);
    plain->edit(u"<svg/>", PaneSide::right);
    for (int refresh = 0; refresh < 5; ++refresh) {
        EXPECT_FALSE(session->isJSONComparison());
        EXPECT_TRUE(session->isXMLComparison());
    }
    EXPECT_EQ(session->formatSniffCount() - before, 4);

    // A load answers for its own text as soon as its pane is stored, before its generation is counted.
    std::vector<bool> seenOnTheLoadedPane;
    QObject::connect(session.get(), &ComparisonSession::leftChanged, session.get(), [&] {
        bool loaded = session->left().url && session->left().url->filename() == "c.txt";
        bool json = session->isJSONComparison();
        if (loaded) seenOnTheLoadedPane.push_back(json);
    });
    run(session->load(folder.write("c.txt", "{\"c\": 1}"), PaneSide::left));
    ASSERT_FALSE(seenOnTheLoadedPane.empty());
    EXPECT_TRUE(seenOnTheLoadedPane.front());
    run(session->load(folder.write("d.txt", "text"), PaneSide::right));
    EXPECT_TRUE(session->isJSONComparison());
    EXPECT_FALSE(session->isXMLComparison());
}

TEST_F(ComparisonSessionStructureTest, FormattingIsOneUndoStepAcrossTheSidesThatTakePart) {
    auto session = makeSession();
    loadBoth(*session, "a.json", "{\"b\":1}", "b.json", "[1,2]");
    EXPECT_TRUE(session->isJSONComparison());
    EXPECT_FALSE(session->isXMLComparison());
    const int steps = plain->undoStack()->count();
    EXPECT_TRUE(session->formatJSON(/*sortKeys=*/false));
    EXPECT_EQ(plain->text(PaneSide::left), u"{\n  \"b\": 1\n}\n");
    EXPECT_EQ(plain->text(PaneSide::right), u"[\n  1,\n  2\n]\n");
    EXPECT_EQ(plain->undoStack()->count(), steps + 1);
    EXPECT_EQ(plain->undoStack()->undoText(), "Format JSON");
    plain->undoStack()->undo();
    EXPECT_EQ(plain->text(PaneSide::left), u"{\"b\":1}");
    EXPECT_EQ(plain->text(PaneSide::right), u"[1,2]");

    // A locked side is left out; a broken side stops the command before anything changes.
    session->toggleLock(PaneSide::left);
    EXPECT_TRUE(session->formatJSON(/*sortKeys=*/true));
    EXPECT_EQ(plain->text(PaneSide::left), u"{\"b\":1}");
    EXPECT_EQ(plain->undoStack()->undoText(), "Format JSON and Sort Keys");
    session->toggleLock(PaneSide::left);
    plain->edit(u"[1,", PaneSide::right);
    EXPECT_FALSE(session->formatJSON(/*sortKeys=*/false));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].kind, "message");
    EXPECT_EQ(alerts.shown[0].message, "The right side isn't valid JSON.");
    EXPECT_EQ(plain->text(PaneSide::left), u"{\"b\":1}");
}

TEST_F(ComparisonSessionStructureTest, BackInTheTextViewARunningJobStillEnds) {
    auto session = makeSession();
    loadBoth(*session, "a.json", "{\"a\": 1}", "b.json", "{\"a\": 2}");
    session->setViewMode(ViewMode::structure);
    EXPECT_EQ(session->structureState(), std::optional<StructureState>(StructureStates::Comparing{}));
    session->setViewMode(ViewMode::text);
    settle(*session);
    ASSERT_TRUE(session->structureState());
    EXPECT_TRUE(std::holds_alternative<StructureStates::Compared>(*session->structureState()));
    EXPECT_EQ(session->structureSummaryText(), "1 changed");
}

// Points the archive folder into the test's folder for the test's life.
class CacheHomeOverride {
public:
    explicit CacheHomeOverride(const fs::path& home) {
        if (const char* old = std::getenv("XDG_CACHE_HOME")) m_saved = old;
        ::setenv("XDG_CACHE_HOME", home.c_str(), 1);
    }
    ~CacheHomeOverride() {
        if (m_saved) {
            ::setenv("XDG_CACHE_HOME", m_saved->c_str(), 1);
        } else {
            ::unsetenv("XDG_CACHE_HOME");
        }
    }

private:
    std::optional<std::string> m_saved;
};

TEST_F(ComparisonSessionStructureTest, FormattingLeavesAnArchivesReadOnlyCopyAlone) {
    CacheHomeOverride cache(folder / "cache");
    auto session = makeSession();
    run(session->load(folder.write("cache/Brindleaf/Archives/5E1A/a.json", "{\"a\":1}"), PaneSide::left));
    run(session->load(folder.write("b.json", "{\"b\":1}"), PaneSide::right));
    ASSERT_TRUE(plain->isReadOnly(PaneSide::left));
    EXPECT_TRUE(session->formatJSON(/*sortKeys=*/false));
    EXPECT_EQ(plain->text(PaneSide::left), u"{\"a\":1}");
    EXPECT_FALSE(session->left().isDirty);
    EXPECT_EQ(plain->text(PaneSide::right), u"{\n  \"b\": 1\n}\n");
}

TEST_F(ComparisonSessionStructureTest, XmlIsFormattedToo) {
    auto session = makeSession();
    loadBoth(*session, "a.xml", "<?xml version=\"1.0\"?><a><b/></a>", "b.xml", "<r><s/></r>");
    EXPECT_TRUE(session->isXMLComparison());
    EXPECT_TRUE(session->formatXML());
    EXPECT_NE(plain->text(PaneSide::left), u"<?xml version=\"1.0\"?><a><b/></a>");
    EXPECT_EQ(plain->undoStack()->undoText(), "Format XML");
    EXPECT_TRUE(alerts.shown.empty());
    // A side that is not XML at all stops the command.
    plain->edit(u"plain\n", PaneSide::right);
    EXPECT_FALSE(session->formatXML());
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, "The right side isn't valid XML.");
}

}  // namespace
}  // namespace brindleaf
