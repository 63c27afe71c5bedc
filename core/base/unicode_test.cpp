#include "core/base/unicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace brindleaf::unicode {
namespace {

TEST(Unicode, ConversionsStrictAndLenient) {
    EXPECT_EQ(toUtf16("a\xC3\xA9\xF0\x9F\x98\x80"), u"a\u00E9\U0001F600");
    EXPECT_EQ(toUtf8(u"a\u00E9\U0001F600"), "a\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_FALSE(toUtf16Strict("a\xFF").has_value());
    EXPECT_EQ(toUtf16("a\xFF"
                      "b"),
              u"a\uFFFDb");
    EXPECT_FALSE(toUtf8Strict(std::u16string(1, char16_t(0xD800))).has_value());
    EXPECT_EQ(toUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
    EXPECT_EQ(toUtf32(u"\U0001F600x"), U"\U0001F600x");
    EXPECT_EQ(utf16FromUtf32(U"\U0001F600x"), u"\U0001F600x");
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));  // an encoded surrogate
    EXPECT_TRUE(
        isValidUtf8("plain \xE2\x80\x9C"
                    "quoted\xE2\x80\x9D"));
}

TEST(Unicode, CanonicalEquivalence) {
    std::u16string composed = u"caf\u00E9";
    std::u16string decomposed = u"cafe\u0301";
    EXPECT_NE(composed, decomposed);
    EXPECT_TRUE(canonicallyEqual(composed, decomposed));
    EXPECT_TRUE(canonicallyEqual(std::string_view("caf\xC3\xA9"), std::string_view("cafe\xCC\x81")));
    EXPECT_FALSE(canonicallyEqual(u"cafe", composed));
    EXPECT_EQ(nfc(decomposed), composed);
    EXPECT_EQ(nfd(composed), decomposed);
    EXPECT_TRUE(isNfc(composed));
    EXPECT_FALSE(isNfc(decomposed));
}

TEST(Unicode, CodePointOrderPutsSupplementaryCharactersLast) {
    std::u16string high = u"\U00010000";
    std::u16string replacement = u"\uFFFD";
    // UTF-16 code units put U+10000 (D800 DC00) before U+FFFD; code points do not.
    EXPECT_LT(high, replacement);
    EXPECT_GT(compareCodePointOrder(high, replacement), 0);
    EXPECT_LT(compareCodePointOrder(replacement, high), 0);
    EXPECT_EQ(compareCodePointOrder(u"abc", u"abc"), 0);
    EXPECT_LT(compareCodePointOrder(u"ab", u"abc"), 0);
    EXPECT_GT(compareCodePointOrder(std::string_view("\xF0\x90\x80\x80"), std::string_view("\xEF\xBF\xBD")), 0);
}

TEST(Unicode, FileManagerOrder) {
    std::vector<std::string> names = {"Item 10", "item 3", "Item 2", "Item 1", "b", "A"};
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return localizedStandardCompare(a, b) < 0; });
    EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "Item 1", "Item 2", "item 3", "Item 10"}));
    // Case alone does not decide, but the order stays total.
    EXPECT_NE(localizedStandardCompare("readme", "README"), 0);
    EXPECT_EQ(localizedStandardCompare("same", "same"), 0);
    EXPECT_LT(localizedStandardCompare(u"Item 2", u"Item 10"), 0);
}

TEST(Unicode, GraphemeClustersKeepEmojiSequencesWhole) {
    // Family (man ZWJ woman ZWJ girl), a thumbs-up with a skin tone, a flag, e + combining acute.
    std::u16string text = u"\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F44D\U0001F3FD\U0001F1E9\U0001F1EAe\u0301!";
    std::vector<std::u16string_view> clusters = graphemeClusters(text);
    ASSERT_EQ(clusters.size(), 5u);
    EXPECT_EQ(clusters[0], u"\U0001F468\u200D\U0001F469\u200D\U0001F467");
    EXPECT_EQ(clusters[1], u"\U0001F44D\U0001F3FD");
    EXPECT_EQ(clusters[2], u"\U0001F1E9\U0001F1EA");
    EXPECT_EQ(clusters[3], u"e\u0301");
    EXPECT_EQ(graphemeCount(u""), 0u);
    GraphemeBreaker breaker;
    EXPECT_EQ(breaker.boundaries(u"ab"), (std::vector<std::size_t>{0, 1, 2}));
}

TEST(Unicode, CaseMappingAndProperties) {
    EXPECT_EQ(lowercased(u"\u0130STANBUL \u00C9T\u00C9"), u"i\u0307stanbul \u00E9t\u00E9");
    EXPECT_EQ(uppercased(u"stra\u00DFe"), u"STRASSE");
    EXPECT_EQ(caseFoldedSimple(u"Stra\u00DFe"), u"stra\u00DFe");
    EXPECT_EQ(lowercased(std::string_view("\xC3\x89t\xC3\xA9")), "\xC3\xA9t\xC3\xA9");
    EXPECT_TRUE(isWhiteSpace(U'\u00A0'));
    EXPECT_TRUE(isWhiteSpace(U'\u3000'));
    EXPECT_FALSE(isWhiteSpace(U'\u200B'));
    EXPECT_TRUE(isAlphabetic(U'\u00E9'));
    EXPECT_TRUE(isNumeric(U'\u00BD'));
    EXPECT_TRUE(isDecimalDigit(U'\u0663'));
    EXPECT_TRUE(isMark(U'\u0301'));
    EXPECT_TRUE(isEmoji(U'\U0001F600'));
    EXPECT_TRUE(isEmojiModifier(U'\U0001F3FD'));
    EXPECT_TRUE(isVariationSelector(U'\uFE0F'));
    EXPECT_TRUE(isControl(U'\u0007'));
    EXPECT_TRUE(isPunctuation(U'\u201C'));
}

TEST(Unicode, CodePointStepping) {
    std::u16string text = u"a\U0001F600b";
    EXPECT_EQ(codePointAt(text, 1), U'\U0001F600');
    EXPECT_EQ(nextIndex(text, 1), 3u);
    EXPECT_EQ(previousIndex(text, 3), 1u);
    std::u16string lone(1, char16_t(0xD800));
    EXPECT_EQ(codePointAt(lone, 0), 0xD800u);
    EXPECT_EQ(nextIndex(lone, 0), 1u);
}

}  // namespace
}  // namespace brindleaf::unicode
