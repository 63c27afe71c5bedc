/*
 * Exercises the comparison through its public functions, mostly on short JSON texts, with helpers
 * that parse both sides and reduce a node's children to labels and statuses. Expected summaries
 * list changed, added and removed, in that order. Trees deeper than the JSON parser accepts and
 * long number arrays are built directly from values. The cases pin row order, ids, paths and
 * counts, so a change to those rules shows up here.
 */
#include "core/structured/structured_diff.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stop_token>

#include "core/base/cancellation.h"
#include "core/diff/myers_diff.h"
#include "core/structured/structured_document.h"

namespace brindleaf {
namespace {

using Status = StructuredDiffNode::Status;

StructuredValue json(std::string_view text) {
    return StructuredDocument::parse(text, StructuredFormat::json);
}

StructuredComparison compareJSON(std::string_view left, std::string_view right) {
    return StructuredDiff::compare(json(left), json(right));
}

// "label:status" of each child, for compact expectations.
std::vector<std::string> outline(const StructuredDiffNode& node) {
    // Indexed by the numeric value of the status, so the order must match the declaration of
    // Status.
    static const char* names[] = {"same", "changed", "added", "removed"};
    std::vector<std::string> out;
    // Absent children and an empty list both give an empty outline, so tests that care about the
    // difference look at children directly.
    if (!node.children) return out;
    for (const auto& child : *node.children) out.push_back(child.label + ":" + names[static_cast<int>(child.status)]);
    return out;
}

using Strings = std::vector<std::string>;

// Covers pairs that aren't two dictionaries or two arrays. However many rows appear beneath such a
// pair, it counts as one change.
TEST(StructuredDiffTest, ScalarsAndKindMismatches) {
    // The spellings differ but the numbers are equal, so this must be same.
    StructuredComparison same = compareJSON("1", "1.0");
    EXPECT_EQ(same.root.status, Status::same);
    EXPECT_FALSE(same.root.children.has_value());
    EXPECT_EQ(same.summary, StructuredDiffSummary{});

    StructuredComparison different = compareJSON("1", "2");
    EXPECT_EQ(different.root.status, Status::changed);
    EXPECT_FALSE(different.root.children.has_value());
    EXPECT_EQ(different.summary, (StructuredDiffSummary{1, 0, 0}));

    StructuredComparison scalarVsDict = compareJSON("1", R"({"a": {"x": 1}, "b": 2})");
    EXPECT_EQ(scalarVsDict.root.status, Status::changed);
    EXPECT_EQ(outline(scalarVsDict.root), (Strings{"a:added", "b:added"}));
    EXPECT_EQ(outline((*scalarVsDict.root.children)[0]), (Strings{"x:added"}));
    EXPECT_EQ(scalarVsDict.summary, (StructuredDiffSummary{1, 0, 0}));

    // The left side's rows come first, then the right side's, each with indexes or keys of its own
    // container.
    StructuredComparison dictVsArray = compareJSON(R"({"a": 1})", "[true, false]");
    EXPECT_EQ(outline(dictVsArray.root), (Strings{"a:removed", "[0]:added", "[1]:added"}));
    EXPECT_EQ(dictVsArray.summary, (StructuredDiffSummary{1, 0, 0}));

    // Comparing the optional with an empty vector passes only if children is present and empty; an
    // absent list would fail.
    EXPECT_EQ(compareJSON("{}", "{}").root.children, std::vector<StructuredDiffNode>{});
    EXPECT_EQ(compareJSON("[]", "[]").root.status, Status::same);
    StructuredComparison scalarVsEmpty = compareJSON("1", "[]");
    EXPECT_EQ(scalarVsEmpty.root.status, Status::changed);
    EXPECT_EQ(scalarVsEmpty.root.children, std::vector<StructuredDiffNode>{});
}

TEST(StructuredDiffTest, DictionariesMatchByKey) {
    // One key of each sort: a is only on the left, b differs and c is only on the right, so each
    // counter reaches 1.
    StructuredComparison c = compareJSON(R"({"a": 1, "b": 2})", R"({"b": 3, "c": 4})");
    EXPECT_EQ(outline(c.root), (Strings{"a:removed", "b:changed", "c:added"}));
    EXPECT_EQ(c.summary, (StructuredDiffSummary{1, 1, 1}));
    EXPECT_EQ(c.summary.differences(), 3);
    const auto& b = (*c.root.children)[1];
    EXPECT_EQ(b.path, "$.b");
    EXPECT_EQ(b.left->summary(), "2");
    EXPECT_EQ(b.right->summary(), "3");

    // Key order: left keys, then right-only keys after their right-side predecessor.
    auto order = [](std::string_view l, std::string_view r) {
        Strings labels;
        StructuredComparison result = compareJSON(l, r);
        for (const auto& child : *result.root.children) labels.push_back(child.label);
        return labels;
    };
    EXPECT_EQ(order(R"({"a":0,"b":0,"c":0})", R"({"b":0,"x":0,"c":0,"y":0})"), (Strings{"a", "b", "x", "c", "y"}));
    // No right key has matched before z, so z goes to the very front.
    EXPECT_EQ(order(R"({"a":0})", R"({"z":0,"a":0})"), (Strings{"z", "a"}));
    // x follows c, and y follows a although a comes later on the right. Insertion depends on the
    // last matched key, not on the end of the list.
    EXPECT_EQ(order(R"({"a":0,"b":0,"c":0})", R"({"c":0,"x":0,"a":0,"y":0})"), (Strings{"a", "y", "b", "c", "x"}));
    // Large dictionaries take another path to the same order.
    std::string padding;
    Strings padded;
    // The 30 shared keys bring the two sides to 67 or more entries, above the 32 up to which the
    // plain scans are used. They match in order, so the keys under test simply follow them.
    for (int i = 0; i < 30; ++i) {
        padding += "\"p" + std::to_string(i) + "\":0,";
        padded.push_back("p" + std::to_string(i));
    }
    Strings expected = padded;
    for (const char* key : {"a", "y", "b", "c", "x"}) expected.push_back(key);
    EXPECT_EQ(order("{" + padding + R"("a":0,"b":0,"c":0})", "{" + padding + R"("c":0,"x":0,"a":0,"y":0})"), expected);
    expected = padded;
    for (const char* key : {"a", "b", "x", "c", "y"}) expected.push_back(key);
    // The second x must neither add a row nor move the first one.
    EXPECT_EQ(order("{" + padding + R"("a":0,"b":0,"c":0})", "{" + padding + R"("b":0,"x":0,"c":0,"y":0,"x":1})"),
              expected);

    // A repeated key is compared with its last value and shown once, at its first place.
    StructuredComparison repeated = compareJSON(R"({"k": 1, "j": 0, "k": 2})", R"({"j": 0, "k": 2})");
    EXPECT_EQ(outline(repeated.root), (Strings{"k:same", "j:same"}));
    EXPECT_EQ(repeated.root.status, Status::same);

    // The removed subtree counts once, while its ten keys still appear as removed rows.
    StructuredComparison removedTree =
        compareJSON(R"({"d": {"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8,"i":9,"j":10}})", "{}");
    EXPECT_EQ(removedTree.summary, (StructuredDiffSummary{0, 0, 1}));
    EXPECT_EQ((*removedTree.root.children)[0].children->size(), 10u);
    EXPECT_EQ((*(*removedTree.root.children)[0].children)[9].status, Status::removed);
}

TEST(StructuredDiffTest, ArraysAlignElements) {
    // Left 2 matches right 1. The row's label shows both indexes, but its path keeps the left one.
    StructuredComparison c = compareJSON("[1, 2, 3]", "[1, 3]");
    EXPECT_EQ(outline(c.root), (Strings{"[0]:same", "[1]:removed", "[2 \u2192 1]:same"}));
    EXPECT_EQ(c.summary, (StructuredDiffSummary{0, 0, 1}));
    EXPECT_EQ((*c.root.children)[2].path, "$[2]");

    StructuredComparison changed = compareJSON("[1, 2]", "[1, 5]");
    EXPECT_EQ(outline(changed.root), (Strings{"[0]:same", "[1]:changed"}));
    EXPECT_TRUE((*changed.root.children)[1].left && (*changed.root.children)[1].right);

    // The lone left element pairs with the first right one as a change, and the rest are
    // additions. Their ids end in "+", their paths don't.
    StructuredComparison grown = compareJSON("[1]", "[2, 3, 4]");
    EXPECT_EQ(outline(grown.root), (Strings{"[0]:changed", "[1]:added", "[2]:added"}));
    EXPECT_EQ((*grown.root.children)[1].path, "$[1]");
    EXPECT_EQ((*grown.root.children)[1].id, "$[1]+");
    EXPECT_EQ((*grown.root.children)[2].id, "$[2]+");
    EXPECT_EQ(grown.summary, (StructuredDiffSummary{1, 2, 0}));

    // Elements align by content however it is written: keys in another order or decomposed,
    // numbers spelled differently, nested containers alike.
    StructuredComparison respelled = compareJSON(R"([0, {"b": 1, "\u00e9": [2, {"x": null}]}, [3]])",
                                                 R"([{"e\u0301": [2.0, {"x": null}], "b": 1}, [3.0]])");
    EXPECT_EQ(outline(respelled.root), (Strings{"[0]:removed", "[1 \u2192 0]:same", "[2 \u2192 1]:same"}));
    // Order counts inside arrays, so the two dictionaries don't match. Left 0 then pairs with
    // right 0 by position, leaving left 1 removed.
    StructuredComparison differing = compareJSON(R"([0, {"a": [1, 2]}])", R"([{"a": [2, 1]}])");
    EXPECT_EQ(outline(differing.root), (Strings{"[0]:changed", "[1]:removed"}));

    // Equal runs are still walked, so nested content shows as same.
    StructuredComparison nested = compareJSON(R"([{"a": [1]}])", R"([{"a": [1.0]}])");
    EXPECT_EQ(outline((*nested.root.children)[0]), (Strings{"a:same"}));
}

// The quoted cases are a space, a leading digit, an empty key, quote marks, a dot and a leading
// digit from another script.
TEST(StructuredDiffTest, Paths) {
    const std::pair<const char*, const char*> cases[] = {
        {"name", ".name"},
        {"first name", "[\"first name\"]"},
        {"1st", "[\"1st\"]"},
        {"", "[\"\"]"},
        {"say \"hi\"", "[\"say \\\"hi\\\"\"]"},
        {"a.b", "[\"a.b\"]"},
        {"\u03B1\u03B2", ".\u03B1\u03B2"},
        {"\u540D\u524D", ".\u540D\u524D"},
        {"_id-2", "._id-2"},
        {"\u0661x", "[\"\u0661x\"]"},
    };
    for (const auto& [key, component] : cases) EXPECT_EQ(StructuredDiff::pathComponent(key), component) << key;
    StructuredComparison c = compareJSON(R"({"name": [0, 0, 1]})", R"({"name": [0, 0, 2]})");
    EXPECT_EQ((*(*c.root.children)[0].children)[2].path, "$.name[2]");
}

// The dictionaries lie under 200 arrays, at depth 200, where pairs are compared whole. Their
// different keys therefore give one change and no rows, instead of one removal and one addition.
TEST(StructuredDiffTest, DepthLimitComparesWhole) {
    auto nested = [](const std::string& leaf) { return std::string(99, '[') + leaf + std::string(99, ']'); };
    // JSON stops at 100 levels, so build deeper trees directly.
    auto deep = [](StructuredValue leaf, int depth) {
        for (int i = 0; i < depth; ++i) leaf = StructuredValue::array({leaf});
        return leaf;
    };
    StructuredValue left = deep(StructuredValue::dictionary({{"a", json("1")}}), 200);
    StructuredValue right = deep(StructuredValue::dictionary({{"b", json("1")}}), 200);
    StructuredComparison c = StructuredDiff::compare(left, right);
    const StructuredDiffNode* node = &c.root;
    for (int i = 0; i < 200; ++i) node = &(*node->children)[0];
    // The path is "$" followed by "[0]" 200 times.
    EXPECT_EQ(node->path.size(), 1 + 200 * 3u);
    EXPECT_EQ(node->status, Status::changed);
    EXPECT_FALSE(node->children.has_value());
    EXPECT_EQ(c.summary, (StructuredDiffSummary{1, 0, 0}));

    // A one-sided element at the limit also counts as changed.
    StructuredComparison grown = StructuredDiff::compare(deep(json("[]"), 199), deep(json("[1]"), 199));
    EXPECT_EQ(grown.summary, (StructuredDiffSummary{1, 0, 0}));
    EXPECT_NO_THROW(compareJSON(nested("1"), nested("2")));
}

// A scalar against a dictionary lists every stored entry, so the three k entries each get a row.
// Two dictionaries would have merged them into one.
TEST(StructuredDiffTest, IdsAreUniqueWithRepeatedKeys) {
    StructuredComparison c = compareJSON(R"({"a": 1})", R"({"a": {"k": 1, "k": 2, "k": 3}})");
    std::set<std::string> ids;
    std::function<void(const StructuredDiffNode&)> collect = [&](const StructuredDiffNode& node) {
        EXPECT_TRUE(ids.insert(node.id).second) << node.id;
        if (node.children)
            for (const auto& child : *node.children) collect(child);
    };
    collect(c.root);
    const auto& kids = *(*c.root.children)[0].children;
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(kids[0].id, "$.a.k");
    EXPECT_EQ(kids[1].id, "$.a.k#2");
    EXPECT_EQ(kids[1].path, "$.a.k");
    // Ids stay the same when the comparison runs again.
    EXPECT_EQ(compareJSON(R"({"a": 1})", R"({"a": {"k": 1, "k": 2, "k": 3}})"), c);
}

TEST(StructuredDiffTest, LargeArraysStayWithinTheAlignmentBudget) {
    std::vector<StructuredValue> a, b;
    // Since 7919 and 5003 share no factor, the right values are all distinct, and they start at
    // 100000, so none equals a left value from 0 to 4999.
    for (int i = 0; i < 5000; ++i) {
        a.push_back(StructuredValue::scalar(StructuredScalar::number(std::to_string(i))));
        b.push_back(StructuredValue::scalar(StructuredScalar::number(std::to_string(i * 7919 % 5003 + 100000))));
    }
    // Aligning these exactly would cost more than the budget allows.
    std::vector<std::int32_t> left(5000), right(5000);
    // These are the symbols the comparison itself would assign: 0 to 4999 on the left, 5000 to
    // 9999 on the right.
    for (int i = 0; i < 5000; ++i) left[i] = i, right[i] = 5000 + i;
    // Repeats the value of kAlignmentWorkLimit, which can't be reached from here. If that limit
    // changes, this number must follow, or the test may no longer cover the approximate script.
    ASSERT_TRUE(MyersDiff::diff(left, right, 2'000'000).isApproximate);
    StructuredComparison c = StructuredDiff::compare(StructuredValue::array(a), StructuredValue::array(b));
    // Nothing matches; every position pairs up as a change.
    EXPECT_EQ(c.summary, (StructuredDiffSummary{5000, 0, 0}));
    EXPECT_EQ(c.root.children->size(), 5000u);
}

TEST(StructuredDiffTest, BytesAndCancellation) {
    try {
        StructuredDiff::compare("\xFF", StructuredFormat::yaml, "a: 1");
        FAIL();
    } catch (const StructuredParseError& error) {
        EXPECT_EQ(error.errorDescription(), "Invalid YAML: The file isn't UTF-8 text.");
    }
    try {
        // Both texts are incomplete, so the error also shows which side is parsed first: column 4
        // is where the left one ends.
        StructuredDiff::compare("[1,", StructuredFormat::json, "{");
        FAIL();
    } catch (const StructuredParseError& error) {
        EXPECT_EQ(error.line(), 1);
        EXPECT_EQ(error.message(), "Expected a value (column 4)");
    }
    EXPECT_EQ(StructuredDiff::compare("[1]", StructuredFormat::json, "[1]").root.status, Status::same);

    std::stop_source source;
    source.request_stop();
    // Placed last because the scope lasts until the end of the test and would cancel any
    // comparison made after it. The stop is requested beforehand, so even two equal scalars must
    // throw.
    CancellationScope scope(source.get_token());
    EXPECT_THROW(compareJSON("1", "1"), CancellationError);
}

}  // namespace
}  // namespace brindleaf
