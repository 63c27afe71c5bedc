#include "core/base/unicode.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <thread>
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

// Runs `body` on a thread of its own whose collator is made for `locale` (each thread makes its
// collator from the default locale when it first needs one).
template <class Body>
void inLocale(const char* locale, Body body) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale previous = icu::Locale::getDefault();
    icu::Locale::setDefault(icu::Locale(locale), status);
    std::thread(body).join();
    icu::Locale::setDefault(previous, status);
}

// The order made from keys must be the order of comparing two texts with the collator, whatever
// the texts hold: every position agrees with `localizedStandardCompare`, equal texts by position.
void expectCollatorOrder(const std::vector<std::string>& texts) {
    std::vector<std::string_view> views(texts.begin(), texts.end());
    std::vector<std::size_t> order = localizedStandardOrder(views);
    std::vector<std::size_t> expected(texts.size());
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
    std::stable_sort(expected.begin(), expected.end(),
                     [&](std::size_t a, std::size_t b) { return localizedStandardCompare(texts[a], texts[b]) < 0; });
    ASSERT_EQ(order.size(), expected.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        ASSERT_EQ(order[i], expected[i]) << "position " << i << ": \"" << texts[order[i]]
                                         << "\" where the collator puts \"" << texts[expected[i]] << "\"";
    }
}

TEST(Unicode, FileManagerOrderOfManyTextsIsTheCollatorsOrder) {
    std::string longDigits(300, '7');
    std::vector<std::string> tricky = {
        "Item 2", "Item 10", "item 02", "Item 002", "Item 0", "Item 00", "Item", "item", "Item 1.10", "Item 1.9",
        "file1.txt", "file01.txt", "file001.txt", "file1a", "file 1", "file-1", "file_1", "File10", "10", "9", "0",
        "000", "v1.2.10", "v1.2.9", "99999999999999999999999", "99999999999999999999998", longDigits, longDigits + "6",
        longDigits.substr(1) + "8",
        // Digits of other scripts: Arabic-Indic three and ten, fullwidth three.
        "\u0663", "\u0661\u0660", "\uFF13", "x\u0663", "x3",
        // Case, accents, composed against decomposed, compatibility singletons.
        "a", "A", "\u00E1", "a\u0301", "\u00C0", "\u00E4", "a\u0308", "b", "B", "resume", "Resume", "r\u00E9sum\u00E9",
        "R\u00C9SUM\u00C9", "re\u0301sume\u0301", "stra\u00DFe", "strasse", "STRASSE", "\u03A9", "\u2126", "\u00C5",
        "\u212B", "K", "\u212A", "k", "e\u0301\u0327", "e\u0327\u0301", "\u0301", "\u0301a",
        // Empty, spaces, punctuation, other scripts, emoji.
        "", " ", "  ", ".hidden", "_x", "-x", "~x", "\u4E2D\u6587", "\u0416", "\u0436", "\U0001F600", "\U0001F600a",
        // Bytes that are not UTF-8: stray continuation, cut sequences, an encoded surrogate, an
        // overlong form, a code point past U+10FFFF, invalid lead bytes.
        "x\xFFy", "x\xFF", "x\xC3", "x\xC3(", "x\x80", "\xED\xA0\x80", "\xC0\xAF", "\xF4\x90\x80\x80", "\xE2\x82",
        "\xE2\x82x", "\xF0\x9F\x98", "\xFE", "\xFF\xFE", "x\xEF\xBF\xBD", "x?", "Item \xFF 2", "Item \xFF 10",
        // Repeats: equal texts keep their positions.
        "Item 2", "a", ""};
    std::vector<std::string> reversed(tricky.rbegin(), tricky.rend());
    for (const char* locale : {"en", "de", "sv"}) {
        SCOPED_TRACE(locale);
        inLocale(locale, [&] {
            expectCollatorOrder(tricky);
            expectCollatorOrder(reversed);
        });
    }
}

TEST(Unicode, FileManagerOrderOfRandomTextsIsTheCollatorsOrder) {
    const std::vector<std::string> pieces = {
        "a",       "B",      "c",      "Z",          "e",      "E",      "\u00E9", "e\u0301",
        "\u00C9",  "\u00DF", "ss",     "\u00E5",     "\u212B", "\u212A", "0",      "1",
        "2",       "9",      "00",     "01",         "10",     "007",    "42",     "123456789012",
        "\u0663",  "\uFF11", " ",      ".",          "-",      "_",      "(",      "\u0301",
        "\u0308",  "\u4E2D", "\u0416", "\U0001F600", "\xFF",   "\xC3",   "\x80",   "\xED\xA0\x80",
        "\xE2\x82"};
    std::mt19937 random(20261227);
    std::vector<std::string> texts;
    // More texts than one thread makes keys for, so that keys made on several are compared too.
    for (int i = 0; i < 40'000; ++i) {
        std::string text;
        int count = static_cast<int>(random() % 7);
        for (int k = 0; k < count; ++k) text += pieces[random() % pieces.size()];
        texts.push_back(std::move(text));
    }
    for (const char* locale : {"en", "de"}) {
        SCOPED_TRACE(locale);
        inLocale(locale, [&] { expectCollatorOrder(texts); });
    }
}

// Texts of ASCII alone get keys made from each character's weight (in locales that tailor no
// character); they must still order as the collator does.
TEST(Unicode, FileManagerOrderOfAsciiTextsIsTheCollatorsOrder) {
    std::string allAscii;
    for (int c = 1; c < 128; ++c) allAscii += static_cast<char>(c);
    std::vector<std::string> tricky = {"Item 2",
                                       "Item 10",
                                       "item 02",
                                       "Item 002",
                                       "Item 0",
                                       "Item 00",
                                       "Item",
                                       "item",
                                       "Item 1.10",
                                       "Item 1.9",
                                       "file1.txt",
                                       "file01.txt",
                                       "file001.txt",
                                       "file1a",
                                       "file 1",
                                       "file-1",
                                       "file_1",
                                       "File10",
                                       "10",
                                       "9",
                                       "0",
                                       "000",
                                       "0001",
                                       "1",
                                       "v1.2.10",
                                       "v1.2.9",
                                       "99999999999999999999999",
                                       "99999999999999999999998",
                                       std::string(254, '7'),
                                       std::string(254, '7') + "a",
                                       std::string(255, '7'),
                                       std::string(253, '0') + "1",
                                       "",
                                       " ",
                                       "  ",
                                       "\t",
                                       "a\tb",
                                       "a b",
                                       "a\x01"
                                       "b",
                                       "ab",
                                       "a\x7F",
                                       "\x01",
                                       ".hidden",
                                       "_x",
                                       "-x",
                                       "~x",
                                       "x-",
                                       "x_",
                                       "!",
                                       "\"",
                                       "#",
                                       "$",
                                       "%",
                                       "&",
                                       "'",
                                       "(",
                                       ")",
                                       "*",
                                       "+",
                                       ",",
                                       "/",
                                       ":",
                                       ";",
                                       "<",
                                       "=",
                                       ">",
                                       "?",
                                       "@",
                                       "[",
                                       "\\",
                                       "]",
                                       "^",
                                       "`",
                                       "{",
                                       "|",
                                       "}",
                                       "A",
                                       "a",
                                       "B",
                                       "b",
                                       "Z",
                                       "z",
                                       "a1",
                                       "a01",
                                       "a1b",
                                       "a10b",
                                       "a1 b",
                                       allAscii,
                                       "Item 2",
                                       "a",
                                       ""};
    std::vector<std::string> reversed(tricky.rbegin(), tricky.rend());
    std::mt19937 random(27122026);
    std::vector<std::string> texts;
    // More texts than the collator's keys would be made from on several threads.
    for (int i = 0; i < 40'000; ++i) {
        std::string text;
        int count = static_cast<int>(random() % 8);
        for (int k = 0; k < count; ++k) {
            switch (random() % 4) {
                case 0: text += static_cast<char>(random() % 128); break;
                case 1: text += static_cast<char>('0' + random() % 10); break;
                case 2: text += std::string(random() % 3, '0') + std::to_string(random() % 1000); break;
                default: text += static_cast<char>((random() % 2 ? 'a' : 'A') + random() % 26); break;
            }
        }
        texts.push_back(std::move(text));
    }
    for (const char* locale : {"en", "de", "sv"}) {
        SCOPED_TRACE(locale);
        inLocale(locale, [&] {
            expectCollatorOrder(tricky);
            expectCollatorOrder(reversed);
            expectCollatorOrder(texts);
        });
    }
}

// The weights that order ASCII texts are asked of one thread's collator for every thread: a thread
// whose collator is made for another locale still gets that locale's order (Czech puts "ch" after
// "h"), after a thread in English has ordered the same texts.
TEST(Unicode, FileManagerOrderOfAsciiTextsFollowsEachThreadsLocale) {
    const std::vector<std::string> texts = {"ch", "h", "i", "c", "Ch", "hh", "cz", "Item 10", "Item 9"};
    auto ordered = [&] {
        std::vector<std::string_view> views(texts.begin(), texts.end());
        std::vector<std::string> result;
        for (std::size_t index : localizedStandardOrder(views)) result.push_back(texts[index]);
        return result;
    };
    inLocale("en", [&] {
        expectCollatorOrder(texts);
        EXPECT_EQ(ordered(), (std::vector<std::string>{"c", "Ch", "ch", "cz", "h", "hh", "i", "Item 9", "Item 10"}));
    });
    inLocale("cs", [&] {
        expectCollatorOrder(texts);
        EXPECT_EQ(ordered(), (std::vector<std::string>{"c", "cz", "h", "hh", "Ch", "ch", "i", "Item 9", "Item 10"}));
    });
}

// Where a locale's own rules leave digits of other scripts out, the collator's comparison of two
// texts that share leading digits can go round in a circle ("_00B" before "_001" before "_00１"
// before "_00B" in Swedish), so sorting with it depends on where the texts start. The keys give one
// order whatever the start.
TEST(Unicode, FileManagerOrderDoesNotDependOnTheStartingOrder) {
    std::vector<std::string> texts = {"_00B", "_001", "_00\uFF11", "_00b", "_01", "_00"};
    inLocale("sv", [&] {
        std::vector<std::string> first;
        std::sort(texts.begin(), texts.end());
        do {
            std::vector<std::string_view> views(texts.begin(), texts.end());
            std::vector<std::string> ordered;
            for (std::size_t index : localizedStandardOrder(views)) ordered.push_back(texts[index]);
            if (first.empty()) first = ordered;
            ASSERT_EQ(ordered, first);
        } while (std::next_permutation(texts.begin(), texts.end()));
    });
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

TEST(Unicode, FoldingIgnoresCaseAndDiacritics) {
    struct Case {
        std::string_view text;
        std::string_view folded;
    };
    const Case cases[] = {
        {"ReSUME", "resume"},
        {"r\xC3\xA9sum\xC3\xA9.txt", "resume.txt"},  // precomposed é
        {"re\xCC\x81sume\xCC\x81", "resume"},        // e and a combining acute accent
        {"\xC3\x89"
         "COLE",
         "ecole"},  // É upper-case
        {"Stra\xC3\x9F"
         "e",
         "stra\xC3\x9F"
         "e"},                            // ß has no diacritic and stays
        {"\xC4\xB0stanbul", "istanbul"},  // İ: the dot above is a mark
        {"\xE2\x84\xAB", "a"},            // the angstrom sign decomposes to A and a ring
        {"", ""},
        {"1/2 \t", "1/2 \t"},
    };
    for (const Case& c : cases) EXPECT_EQ(foldedIgnoringCaseAndDiacritics(c.text), c.folded) << c.text;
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
