// Loading long texts: each side's text held once and shared, the document built in the background
// while the side takes no edits or saves, and the bytes saved after an edit exactly as before.

#include <QTextDocument>

#include <gtest/gtest.h>

#include "app/comparison/comparison_session.h"
#include "app/comparison/comparison_test_support.h"
#include "app/editor/editor_pane.h"
#include "core/base/test_support.h"
#include "core/base/unicode.h"

namespace brindleaf {
namespace {

using testing::EditorKind;
using testing::run;

// A text long enough to have its document built in the background, with accented letters.
std::string longText(const std::string& lineEnding) {
    std::string text;
    for (int line = 0; text.size() < 2 * EditorPane::kBackgroundBuildLength; ++line)
        text += "line " + std::to_string(line) + " caf\xC3\xA9 na\xC3\xAFve" + lineEnding;
    return text;
}

class ComparisonSessionLoadingTest : public testing::EitherEditorSessionFixture {
public:
    static bool settled(ComparisonSession& session) {
        return testing::processEventsUntil(
            [&] { return !session.left().isLoading && !session.right().isLoading && session.isDiffCurrent(); });
    }
};

TEST_P(ComparisonSessionLoadingTest, TheSavedTextSharesTheLoadedTextUntilAnEdit) {
    auto session = makeSession();
    run(session->load(folder.write("left.txt", longText("\n")), PaneSide::left));
    run(session->load(folder.write("right.txt", "other\n"), PaneSide::right));
    ASSERT_TRUE(settled(*session));
    EXPECT_TRUE(session->left().savedText.sharesStorageWith(session->text(PaneSide::left).shared()));
    EXPECT_FALSE(session->left().isDirty);
    type("x", PaneSide::left);
    EXPECT_FALSE(session->left().savedText.sharesStorageWith(session->text(PaneSide::left).shared()));
    EXPECT_EQ(text(PaneSide::left), session->left().savedText.str() + u"x");
    EXPECT_TRUE(session->left().isDirty);
}

// The bytes written after an edit of a long file: its own bytes with the typed ones added, in its
// encoding, its line endings and its byte order mark.
TEST_P(ComparisonSessionLoadingTest, SavingALongFileAfterAnEditWritesItsOwnBytes) {
    const std::string crlf = longText("\r\n");
    std::string utf16 = "\xFF\xFE";
    for (char16_t unit : unicode::toUtf16(longText("\n"))) {
        utf16 += static_cast<char>(unit & 0xFF);
        utf16 += static_cast<char>(unit >> 8);
    }
    std::string latin1;
    for (char16_t unit : unicode::toUtf16(longText("\n"))) latin1 += static_cast<char>(unit);
    struct Case {
        const char* name;
        std::string bytes;
        std::string typed;  // "x" as the file's encoding writes it
    };
    const std::vector<Case> cases = {
        {"CRLF", crlf, "x"}, {"UTF-16 with a byte order mark", utf16, std::string("x\0", 2)}, {"Latin-1", latin1, "x"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto session = makeSession();
        const auto file = folder.write("saved.txt", c.bytes);
        run(session->load(file, PaneSide::left));
        run(session->load(folder.write("other.txt", "other\n"), PaneSide::right));
        ASSERT_TRUE(settled(*session));
        type("x", PaneSide::left);
        ASSERT_TRUE(run(session->save(PaneSide::left)));
        EXPECT_EQ(testing::readFile(file), c.bytes + c.typed);
    }
}

INSTANTIATE_TEST_SUITE_P(Editors, ComparisonSessionLoadingTest, ::testing::Values(EditorKind::none, EditorKind::widget),
                         testing::editorKindName);

// Over the window's editor, whose long documents are built in the background.
using ComparisonSessionBuildingTest = testing::ComparisonSessionFixture;

// While the editor builds a long side's document, the side is loading: edits, copies into it and
// saves are refused, and the comparison is made from the text already known.
TEST_F(ComparisonSessionBuildingTest, ALongSideTakesNoEditsOrSavesUntilItsDocumentIsShown) {
    auto editor = std::make_unique<ControllerSessionEditor>();
    CompareEditorController& controller = editor->controller();
    ComparisonSession session(std::move(editor));
    int beeps = 0;
    session.setBeeper([&] { ++beeps; });
    run(session.load(folder.write("right.txt", "short\n"), PaneSide::right));
    const std::string text = longText("\n");
    // Checked as the load finishes, before the document can be handed back by its worker.
    bool sawBuilding = false;
    QObject::connect(&session, &ComparisonSession::leftChanged, [&] {
        const ComparisonSession::Pane& pane = session.left();
        if (!pane.url || !pane.isLoading || controller.isDocumentReady(PaneSide::left) || sawBuilding) return;
        sawBuilding = true;
        EXPECT_EQ(session.text(PaneSide::left).str(), unicode::toUtf16(text));
        EXPECT_FALSE(session.canCopy(TransferDirection::rightToLeft));
        EXPECT_FALSE(session.canSave(PaneSide::left));
        session.copyAll(TransferDirection::rightToLeft);
        run(session.pasteText(u"pasted", PaneSide::left));
        EXPECT_EQ(session.text(PaneSide::left).str(), unicode::toUtf16(text));
    });
    run(session.load(folder.write("left.txt", text), PaneSide::left));
    EXPECT_TRUE(sawBuilding);
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(session.summaryText(), "Loading…");
    ASSERT_TRUE(testing::processEventsUntil([&] { return !session.left().isLoading && session.isDiffCurrent(); }));
    EXPECT_EQ(controller.leftPane().text(), unicode::toUtf16(text));
    EXPECT_TRUE(session.canCopy(TransferDirection::rightToLeft));
    session.copyAll(TransferDirection::rightToLeft);
    EXPECT_EQ(session.text(PaneSide::left).str(), u"short\n");
}

// A load asked for while the last one's document is still being built supersedes it: the side ends
// with the later text, and the earlier document's arrival ends no loading of the later one.
TEST_F(ComparisonSessionBuildingTest, ASecondLoadSupersedesADocumentStillBeingBuilt) {
    auto editor = std::make_unique<ControllerSessionEditor>();
    CompareEditorController& controller = editor->controller();
    ComparisonSession session(std::move(editor));
    const std::string first = longText("\n") + longText("\n");
    const std::string second = longText("\r\n");
    run(session.load(folder.write("first.txt", first), PaneSide::left));
    run(session.load(folder.write("second.txt", second), PaneSide::left));
    ASSERT_TRUE(testing::processEventsUntil([&] { return !session.left().isLoading; }));
    EXPECT_EQ(session.left().url->filename(), "second.txt");
    EXPECT_EQ(session.left().savedText, controller.text(PaneSide::left));
    EXPECT_EQ(session.left().lineEnding, LineEnding::crlf);
}

}  // namespace
}  // namespace brindleaf
