/*
 * Exercises the comparison of two JSON texts from end to end, through parsing, matching and path
 * building. Most expectations go through a helper that reduces the result to paths and kinds in
 * order, so a change in reporting order fails them too. The remaining tests look at the stored
 * nodes, the spelling of keys in paths and the errors of malformed input.
 */
#include <gtest/gtest.h>

#include "core/structured/json_document.h"

namespace brindleaf {
namespace {

using Kind = JSONDocument::Change::Kind;

std::vector<JSONDocument::Change> changes(std::u16string_view left, std::u16string_view right) {
    return JSONDocument::changes(left, right);
}

std::vector<std::pair<std::string, Kind>> outline(std::u16string_view left, std::u16string_view right) {
    std::vector<std::pair<std::string, Kind>> out;
    for (const auto& change : changes(left, right)) out.emplace_back(change.path, change.kind);
    return out;
}

using Outline = std::vector<std::pair<std::string, Kind>>;

TEST(JSONChangeListTest, EquivalentDocumentsHaveNoChanges) {
    // Covers member order, white space, number spelling and an escaped letter in one pair; none of
    // them counts as a difference.
    EXPECT_TRUE(changes(u"{\"a\": 1, \"b\": [1, \"x\"]}", u"{\"b\":[1.0,\"\\u0078\"],\n\"a\":1e0}").empty());
    EXPECT_TRUE(changes(u"0.1", u"0.10").empty());
    EXPECT_TRUE(changes(u"null", u"null").empty());
}

TEST(JSONChangeListTest, Differences) {
    auto one = changes(u"{\"a\": 1}", u"{\"a\": \"1\"}");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].path, "$.a");
    EXPECT_EQ(one[0].kind, Kind::changed);
    EXPECT_EQ(one[0].left->raw(), "1");
    // The raw token keeps its quotes, which is what tells the string from the number on the left.
    EXPECT_EQ(one[0].right->raw(), "\"1\"");

    auto added = changes(u"[1, 2]", u"[1, 2, 3]");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].path, "$[2]");
    EXPECT_EQ(added[0].kind, Kind::added);
    EXPECT_FALSE(added[0].left.has_value());
    EXPECT_EQ(added[0].right, JSONNode::scalar("3"));

    EXPECT_EQ(outline(u"[1, 2, 3]", u"[1, 3]"), (Outline{{"$[1]", Kind::changed}, {"$[2]", Kind::removed}}));
    EXPECT_EQ(outline(u"{\"a\": {}}", u"{\"a\": []}"), (Outline{{"$.a", Kind::changed}}));
    EXPECT_EQ(outline(u"1", u"2"), (Outline{{"$", Kind::changed}}));
    EXPECT_EQ(outline(u"true", u"\"true\""), (Outline{{"$", Kind::changed}}));
    EXPECT_EQ(outline(u"{\"servers\": [{\"port\": 80}]}", u"{\"servers\": [{\"port\": 8080}]}"),
              (Outline{{"$.servers[0].port", Kind::changed}}));
    // Members only in the second document come after everything of the first.
    EXPECT_EQ(outline(u"{\"a\": 1, \"b\": 2}", u"{\"z\": 0, \"b\": 3}"),
              (Outline{{"$.a", Kind::removed}, {"$.b", Kind::changed}, {"$.z", Kind::added}}));
    // A repeated key is handled for each occurrence; on the second side the first one counts.
    EXPECT_EQ(outline(u"{\"a\": 1, \"a\": 2}", u"{\"a\": 1, \"a\": 5}"), (Outline{{"$.a", Kind::changed}}));
    EXPECT_EQ(outline(u"{}", u"{\"n\": 1, \"n\": 2}"), (Outline{{"$.n", Kind::added}, {"$.n", Kind::added}}));
}

TEST(JSONChangeListTest, PathComponents) {
    // The key is pasted into JSON source, so callers pass it with JSON escapes. With an empty
    // object on the left, the one member is the first change.
    auto path = [](const std::u16string& key) {
        return JSONDocument::changes(u"{}", u"{\"" + key + u"\": 1}").at(0).path;
    };
    EXPECT_EQ(path(u"port"), "$.port");
    EXPECT_EQ(path(u"_id"), "$._id");
    EXPECT_EQ(path(u"gr\u00F6\u00DFe"), "$.gr\u00F6\u00DFe");
    EXPECT_EQ(path(u"\u540D\u524D"), "$.\u540D\u524D");
    EXPECT_EQ(path(u"a b"), "$[\"a b\"]");
    EXPECT_EQ(path(u"2x"), "$[\"2x\"]");
    EXPECT_EQ(path(u""), "$[\"\"]");
    EXPECT_EQ(path(u"it's"), "$[\"it\\'s\"]");
    // The JSON escape decodes to a real tab, which the path spells as \t again.
    EXPECT_EQ(path(u"tab\\there"), "$[\"tab\\there\"]");
    EXPECT_EQ(path(u"say \\\"hi\\\""), "$[\"say \\\"hi\\\"\"]");
}

TEST(JSONChangeListTest, SyntaxErrorsOfTheLeftTextComeFirst) {
    try {
        changes(u"[", u"{");
        FAIL();
    } catch (const JSONSyntaxError& error) {
        // Parsing stops just after the bracket, at the second column. The right text would fail
        // with a different message, so this shows which error won.
        EXPECT_EQ(error.column(), 2);
        EXPECT_EQ(error.message(), "Expected a value");
    }
    // A valid left text doesn't hide an error in the right one.
    EXPECT_THROW(changes(u"[]", u"{"), JSONSyntaxError);
}

}  // namespace
}  // namespace brindleaf
