/*
 * Tests the structure view's logic and the two Format commands on plain values, with no window and
 * no session. The first three tests cover the stages before anything is shown: the wording of the
 * summary, the choice of a side's format, and the job that parses and compares. The next two run
 * real comparisons through `compared()` and check that the list of differences agrees with the
 * summary and that the positions around a marked row are right. The formatting tests make a plan
 * from both sides' texts first and then, in the undo test, apply its replacements to a real
 * QUndoStack.
 */
#include "app/comparison/structure_state.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include <QUndoCommand>
#include <QUndoStack>

#include "core/base/test_support.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using StructureView::SideFacts;

// The text must exist only for a finished comparison, so the four states without one expect no
// text at all, which is different from an empty string.
TEST(StructureViewTest, SummaryTexts) {
    // Fills in the summary alone and leaves the tree of nodes at its default, so the expected
    // texts have to come from the three counts.
    auto compared = [](std::int64_t changed, std::int64_t added, std::int64_t removed) {
        StructureStates::Compared state;
        state.comparison.summary = {.changed = changed, .added = added, .removed = removed};
        return std::optional<StructureState>(state);
    };
    struct Case {
        const char* name;
        std::optional<StructureState> state;
        std::optional<std::string> expected;
    };
    // Counts of zero are left out and the rest keep the order changed, added, removed: (2, 0, 1)
    // gives "2 changed · 1 removed". When all three are zero a sentence takes the place of an
    // empty list.
    const std::vector<Case> cases = {
        {"absent", std::nullopt, std::nullopt},
        {"comparing", StructureStates::Comparing{}, std::nullopt},
        {"invalid", StructureStates::Invalid{PaneSide::left, "bad"}, std::nullopt},
        {"unsupported", StructureStates::Unsupported{}, std::nullopt},
        {"same", compared(0, 0, 0), "Same structure and values"},
        {"changed and removed", compared(2, 0, 1), "2 changed · 1 removed"},
        {"all three", compared(1, 3, 2), "1 changed · 3 added · 2 removed"},
        {"added only", compared(0, 4, 0), "4 added"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StructureView::summaryText(c.state), c.expected);
    }
}

// Covers both ways a format is found. Text sides never touch the disk here, so their paths need
// not exist, while the binary cases need real files in a temporary folder.
TEST(StructureViewTest, FormatsOfSides) {
    testing::TemporaryFolder folder;
    fs::path binaryPlist = folder.write("Info.plist", std::string("bplist00\x01\x02", 10));
    // The length is passed explicitly because the first byte is a NUL: built from the literal
    // alone, the string would end there and the file would be empty.
    fs::path binaryJson = folder.write("data.json", std::string("\x00\x01{", 3));
    // An empty file has no leading bytes to recognise, so only its name can make it a property
    // list.
    fs::path empty = folder.write("Empty.plist", "");
    // The blank lines and spaces in front check that leading white space is skipped before the
    // first character is judged.
    std::u16string json = u"\n\n  {\"a\": 1}";
    struct Case {
        const char* name;
        SideFacts side;
        std::optional<StructuredFormat> expected;
    };
    // A known name wins over the content: `a.json` is JSON although its text is not, and
    // `data.csv` has no format although its text starts with a brace. Content decides only where
    // the name settles nothing, as for `notes.txt` or untitled text. A binary side must also be
    // readable, so `Gone.plist` has no format in spite of its name. `editorText` is a view, which
    // is why `json` is a named string that outlives this table.
    const std::vector<Case> cases = {
        {"a json file",
         {.isLoaded = true, .url = fs::path("/x/a.json"), .editorText = u"not even json"},
         StructuredFormat::json},
        {"a text file starting with {",
         {.isLoaded = true, .url = fs::path("/x/notes.txt"), .editorText = json},
         StructuredFormat::json},
        {"untitled text starting with {", {.isLoaded = true, .editorText = json}, StructuredFormat::json},
        {"a csv file starting with {",
         {.isLoaded = true, .url = fs::path("/x/data.csv"), .editorText = json},
         std::nullopt},
        {"a revision named by its working file",
         {.isLoaded = true, .name = fs::path("/x/c.yaml"), .editorText = u"a: 1"},
         StructuredFormat::yaml},
        {"document text", {.isLoaded = true, .isDocumentText = true, .url = fs::path("/x/a.json")}, std::nullopt},
        {"an empty side", {.isLoaded = false, .editorText = json}, std::nullopt},
        {"a binary property list",
         {.isLoaded = true, .isBinary = true, .url = binaryPlist},
         StructuredFormat::propertyList},
        {"a binary file named json", {.isLoaded = true, .isBinary = true, .url = binaryJson}, std::nullopt},
        {"a binary side without a file", {.isLoaded = true, .isBinary = true}, std::nullopt},
        {"an unreadable binary file", {.isLoaded = true, .isBinary = true, .url = folder / "gone.bin"}, std::nullopt},
        {"a missing binary file named as a property list",
         {.isLoaded = true, .isBinary = true, .url = folder / "Gone.plist"},
         std::nullopt},
        {"an empty binary plist by name",
         {.isLoaded = true, .isBinary = true, .url = empty},
         StructuredFormat::propertyList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StructureView::structuredFormat(c.side), c.expected);
    }
}

TEST(StructureViewTest, TheJobComparesOrReportsTheFirstSideThatFails) {
    testing::TemporaryFolder folder;
    fs::path plist = folder.write("a.plist",
                                  "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>k</key>"
                                  "<string>v</string></dict></plist>");
    using StructureView::JobInput;
    // Makes an input that carries its text in memory; `url` stays empty, so the job has no file to
    // read for that side.
    auto text = [](PaneSide side, std::string bytes, StructuredFormat format = StructuredFormat::json) {
        return JobInput{.side = side, .format = format, .bytes = std::move(bytes)};
    };

    // The two texts differ in bytes but not in structure, so a comparison of the raw text would
    // fail here.
    StructureState same = StructureView::run(text(PaneSide::left, "{}"), text(PaneSide::right, "{ }"));
    ASSERT_TRUE(std::holds_alternative<StructureStates::Compared>(same));
    EXPECT_EQ(StructureView::summaryText(same), "Same structure and values");

    // Both sides are broken, and the result has room for one failure only: the left one must be
    // reported.
    StructureState both = StructureView::run(text(PaneSide::left, "{"), text(PaneSide::right, "]"));
    ASSERT_TRUE(std::holds_alternative<StructureStates::Invalid>(both));
    EXPECT_EQ(std::get<StructureStates::Invalid>(both).side, PaneSide::left);
    EXPECT_TRUE(std::get<StructureStates::Invalid>(both).message.starts_with("Invalid JSON at line "));

    // The left side parses here, so the job has to go on to the right side and name that one in
    // the result.
    StructureState right = StructureView::run(text(PaneSide::left, "{}"), text(PaneSide::right, "{\"a\":"));
    ASSERT_TRUE(std::holds_alternative<StructureStates::Invalid>(right));
    EXPECT_EQ(std::get<StructureStates::Invalid>(right).side, PaneSide::right);

    // One side comes from a file and the other from memory. Only the value of `k` differs, "v"
    // against "w", hence exactly one change.
    StructureState fromFile =
        StructureView::run(JobInput{.side = PaneSide::left, .format = StructuredFormat::propertyList, .url = plist},
                           text(PaneSide::right,
                                "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>k</key>"
                                "<string>w</string></dict></plist>",
                                StructuredFormat::propertyList));
    ASSERT_TRUE(std::holds_alternative<StructureStates::Compared>(fromFile));
    EXPECT_EQ(StructureView::summaryText(fromFile), "1 changed");
    // The format in the result is the one given in the input; the default would be JSON.
    EXPECT_EQ(std::get<StructureStates::Compared>(fromFile).left, StructuredFormat::propertyList);

    // A file that cannot be read ends as an Invalid state like a parse error, not as an exception,
    // and its message names the file.
    StructureState unreadable = StructureView::run(
        JobInput{.side = PaneSide::left, .format = StructuredFormat::propertyList, .url = folder / "gone.plist"},
        text(PaneSide::right, "{}"));
    ASSERT_TRUE(std::holds_alternative<StructureStates::Invalid>(unreadable));
    EXPECT_NE(std::get<StructureStates::Invalid>(unreadable).message.find("gone.plist"), std::string::npos);
}

// A side's replacement as the editor makes it: one step of its own.
class SetText : public QUndoCommand {
public:
    // Copies the current text as the one to go back to, so the command must be created before the
    // slot changes. The slot is not written here: QUndoStack::push() calls redo() itself.
    SetText(std::u16string& slot, std::u16string text) : m_slot(slot), m_old(slot), m_new(std::move(text)) {}
    void redo() override { m_slot = m_new; }
    void undo() override { m_slot = m_old; }

private:
    // Refers to the caller's string, which must therefore stay alive for as long as the command
    // can be undone or redone.
    std::u16string& m_slot;
    std::u16string m_old, m_new;
};

// Compares two JSON texts directly, without the job. The two formats in the state keep their
// defaults, which are JSON as well.
std::optional<StructureState> compared(std::string_view left, std::string_view right) {
    return StructureStates::Compared{StructuredDiff::compare(left, StructuredFormat::json, right)};
}

// The steps count what the summary counts, once each, in the order of the rows.
TEST(StructureViewTest, DifferencesAreThePlacesTheSummaryCounts) {
    struct Case {
        const char* left;
        const char* right;
        std::vector<std::string> paths;
    };
    // In the first case `a` and `b.d` changed, `g` was added and `f` removed, which makes four.
    // `g` and `f` count once each, whatever they hold, and `f` comes last because keys found only
    // on the left follow the others. An array replaced by an object is one change at `$.a`, not a
    // change per element. 1 and 1.0 are equal values. The last case has differences but lists no
    // paths, so only its count is checked.
    const std::vector<Case> cases = {
        {"{\"a\": 1, \"b\": {\"c\": 1, \"d\": 2}, \"f\": {\"x\": 1}}",
         "{\"a\": 2, \"b\": {\"c\": 1, \"d\": 3}, \"g\": [true]}",
         {"$.a", "$.b.d", "$.g", "$.f"}},
        {"{\"a\": [1], \"b\": 1}", "{\"a\": {\"k\": 1}, \"b\": 1}", {"$.a"}},
        {"1", "2", {"$"}},
        {"{\"a\": 1}", "{\"a\": 1.0}", {}},
        {"[1, 2, 3]", "[1, 3, 4]", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " / " + c.right);
        const std::optional<StructureState> state = compared(c.left, c.right);
        const StructureView::DifferenceSteps steps = StructureView::differenceSteps(state, std::nullopt);
        const auto& summary = std::get<StructureStates::Compared>(*state).comparison.summary;
        EXPECT_EQ(static_cast<std::int64_t>(steps.differences.size()), summary.differences());
        if (c.paths.empty() && summary.differences() != 0) continue;  // arrays: counted, not named here
        std::vector<std::string> paths;
        for (const auto& difference : steps.differences) paths.push_back(difference.path);
        EXPECT_EQ(paths, c.paths);
    }
    // Without a comparison the result equals a default one: no differences, and no previous or
    // next position either.
    for (const std::optional<StructureState>& other :
         {std::optional<StructureState>(), std::optional<StructureState>(StructureStates::Comparing{}),
          std::optional<StructureState>(StructureStates::Unsupported{})}) {
        EXPECT_EQ(StructureView::differenceSteps(other, std::nullopt), StructureView::DifferenceSteps{});
    }
}

TEST(StructureViewTest, StepsGoFromTheMarkedRow) {
    // Rows: a (changed), b (changed branch), b.c (same), b.d (changed), e (same), g (added), f
    // (removed branch), f.x (inside it): the keys only on the left come last.
    const std::optional<StructureState> state =
        compared("{\"a\": 1, \"b\": {\"c\": 1, \"d\": 2}, \"e\": 0, \"f\": {\"x\": 1}}",
                 "{\"a\": 2, \"b\": {\"c\": 1, \"d\": 3}, \"e\": 0, \"g\": true}");
    // The differences are, by index, 0 `$.a`, 1 `$.b.d`, 2 `$.g` and 3 `$.f`; the table below
    // refers to them by these numbers.
    const StructureView::DifferenceSteps all = StructureView::differenceSteps(state, std::nullopt);
    ASSERT_EQ(all.differences.size(), 4u);
    // A reference into `state`, which is constant and lives to the end of the test.
    const auto& root = std::get<StructureStates::Compared>(*state).comparison.root;
    auto idOf = [&](std::string_view path) {
        // Searches depth first for a path. A lambda cannot name itself, so it receives itself as
        // `self` for the recursion, and the return type is spelled out because the returns yield
        // both a string and an empty optional.
        auto find = [&](auto& self, const StructuredDiffNode& node) -> std::optional<std::string> {
            if (node.path == path) return node.id;
            if (node.children)
                for (const auto& child : *node.children)
                    if (auto found = self(self, child)) return found;
            return std::nullopt;
        };
        return find(find, root);
    };
    using Index = std::optional<std::size_t>;
    struct Case {
        const char* marked;  // a path, or none
        Index previous;
        Index current;
        Index next;
    };
    // On a difference, `current` is its index and the neighbours are one lower and one higher,
    // with nothing past either end: `$.g` gives 1, 2, 3 and `$.f` gives 2, 3, none. On any other
    // row `current` is empty and the neighbours are the differences around it in row order, so
    // `$.b.c`, between 0 and 1, gives 0 and 1.
    const std::vector<Case> cases = {
        {nullptr, 3, std::nullopt, 0},             // none marked: the last one back, the first one on
        {"$.a", std::nullopt, 0, 1},               // the first difference
        {"$.b", 0, std::nullopt, 1},               // a changed branch: its first difference is next
        {"$.b.c", 0, std::nullopt, 1},             // an unchanged row between differences
        {"$.b.d", 0, 1, 2},                        //
        {"$.e", 1, std::nullopt, 2},               //
        {"$.g", 1, 2, 3},                          //
        {"$.f", 2, 3, std::nullopt},               // the last difference
        {"$.f.x", 3, std::nullopt, std::nullopt},  // inside a removed branch: that branch is the one above
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marked ? c.marked : "none");
        std::optional<std::string> marked;
        if (c.marked) {
            marked = idOf(c.marked);
            // A path that is not in the tree would leave `marked` empty and quietly test the case
            // without a mark instead.
            ASSERT_TRUE(marked.has_value());
        }
        const StructureView::DifferenceSteps steps = StructureView::differenceSteps(state, marked);
        // The mark moves the positions only; the list itself must be the same for every row.
        EXPECT_EQ(steps.differences, all.differences);
        EXPECT_EQ(steps.previous, c.previous);
        EXPECT_EQ(steps.current, c.current);
        EXPECT_EQ(steps.next, c.next);
        // A new mark among the same differences is found as the whole count finds it.
        StructureView::DifferenceSteps moved = all;
        StructureView::locate(moved, state, marked);
        // The whole struct is compared, so a position left over from the unmarked state would
        // show. For `$.f`, `next` has to go from 0 to none.
        EXPECT_EQ(moved, steps);
    }
    // A mark the result no longer holds counts as none.
    EXPECT_EQ(StructureView::differenceSteps(state, std::string("gone")), all);

    // The node itself is not part of its ancestors, and the root's id is "$".
    EXPECT_EQ(StructureView::ancestors(root, *idOf("$.f.x")), (std::vector<std::string>{"$", *idOf("$.f")}));
    // The root exists but has nothing above it, which gives an empty list; an unknown id gives no
    // list at all.
    EXPECT_EQ(StructureView::ancestors(root, "$"), std::vector<std::string>{});
    EXPECT_EQ(StructureView::ancestors(root, "gone"), std::nullopt);
}

TEST(FormattingTest, BothSidesChangeInOneUndoStep) {
    // Index 0 is the left side and 1 the right, as in the callback below. Both texts need
    // formatting, so both sides must appear in the plan.
    std::array<std::u16string, 2> texts = {u"{\"b\":1,\"a\":[2]}", u"{\"a\":1}"};
    auto plan = Formatting::plan("JSON", {{PaneSide::left, true, texts[0]}, {PaneSide::right, true, texts[1]}},
                                 Formatting::json(/*sortKeys=*/true));
    ASSERT_FALSE(plan.failure);
    ASSERT_EQ(plan.replacements.size(), 2u);
    // The keys are sorted at this point, `a` before `b`, with two spaces per level and a line end
    // after the last brace.
    EXPECT_EQ(plan.replacements[0].second, u"{\n  \"a\": [\n    2\n  ],\n  \"b\": 1\n}\n");

    QUndoStack stack;
    Formatting::applyAsOneStep(stack, "Format JSON and Sort Keys", plan.replacements,
                               [&](PaneSide side, const std::u16string& text) {
                                   // The stack takes ownership of the command and runs its redo()
                                   // during the push, so the texts have changed when this call
                                   // returns.
                                   stack.push(new SetText(texts[side == PaneSide::left ? 0 : 1], text));
                               });
    // Two commands were pushed, one per side, yet the stack must hold a single step that carries
    // the given name.
    EXPECT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.undoText(), "Format JSON and Sort Keys");
    EXPECT_EQ(texts[1], u"{\n  \"a\": 1\n}\n");
    // One undo has to bring back both sides.
    stack.undo();
    EXPECT_EQ(texts[0], u"{\"b\":1,\"a\":[2]}");
    EXPECT_EQ(texts[1], u"{\"a\":1}");
}

TEST(FormattingTest, SidesThatTakeNoPartFormattedOrBrokenSides) {
    // This is what the formatter makes of `{"a":1}`, so formatting it again changes nothing and
    // the side is left out of the plan.
    const std::u16string formatted = u"{\n  \"a\": 1\n}\n";
    struct Case {
        const char* name;
        std::vector<Formatting::Side> sides;
        std::vector<PaneSide> replaced;
        std::optional<std::pair<std::string, std::string>> failure;
    };
    // The locked left side holds a lone brace, which would not parse: the absence of a failure
    // shows that such a side is skipped before parsing. In the last case the left side is valid
    // and unformatted, yet it is not replaced, since one broken side stops both. The empty second
    // string there is a placeholder; the loop checks only how the message begins.
    const std::vector<Case> cases = {
        {"left locked",
         {{PaneSide::left, false, u"{"}, {PaneSide::right, true, u"{\"a\":1}"}},
         {PaneSide::right},
         std::nullopt},
        {"already formatted",
         {{PaneSide::left, true, formatted}, {PaneSide::right, true, formatted}},
         {},
         std::nullopt},
        {"right broken",
         {{PaneSide::left, true, u"{\"a\":1}"}, {PaneSide::right, true, u"{\"a\":"}},
         {},
         std::pair<std::string, std::string>("The right side isn't valid JSON.", "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto plan = Formatting::plan("JSON", c.sides, Formatting::json(/*sortKeys=*/false));
        std::vector<PaneSide> replaced;
        for (const auto& [side, text] : plan.replacements) replaced.push_back(side);
        EXPECT_EQ(replaced, c.replaced);
        EXPECT_EQ(plan.failure.has_value(), c.failure.has_value());
        // Presence was compared just above without stopping the test, so both are checked again
        // before either is dereferenced.
        if (plan.failure && c.failure) {
            EXPECT_EQ(plan.failure->first, c.failure->first);
            EXPECT_TRUE(plan.failure->second.starts_with("Invalid JSON at line ")) << plan.failure->second;
        }
    }
    // The element `a` is never closed, so parsing fails. The title is built from the side and the
    // format name passed in.
    auto xml = Formatting::plan("XML", {{PaneSide::left, true, u"<a><b/>"}}, Formatting::xml());
    ASSERT_TRUE(xml.failure);
    EXPECT_EQ(xml.failure->first, "The left side isn't valid XML.");
    // Valid XML on a single line: formatting changes it, so the plan holds one replacement.
    auto good =
        Formatting::plan("XML", {{PaneSide::left, true, u"<?xml version=\"1.0\"?><a><b/></a>"}}, Formatting::xml());
    EXPECT_FALSE(good.failure);
    EXPECT_EQ(good.replacements.size(), 1u);
}

}  // namespace
}  // namespace brindleaf
