/*
 * Pins down what users and files see of an encoding: its label, its mark bytes and the order of
 * the reopen menu, and checks that encodings work as keys in a hash set. Expected values are
 * spelled out here again instead of being derived, so changing a label or moving a menu entry
 * means changing the test as well.
 */
#include "core/text/text_encoding.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace brindleaf {
namespace {

using std::string_literals::operator""s;

TEST(TextEncodingTest, DisplayNames) {
    struct Case {
        TextEncoding encoding;
        std::string name;
    };
    // Inner braces fill a TextEncoding in field order, the encoding first and then the mark flag.
    const std::vector<Case> cases = {
        {TextEncoding::utf8(), "UTF-8"},
        {{StringEncoding::utf8, true}, "UTF-8 BOM"},
        {{StringEncoding::utf16LittleEndian, true}, "UTF-16 LE BOM"},
        {{StringEncoding::utf16BigEndian, false}, "UTF-16 BE"},
        {{StringEncoding::utf32LittleEndian, false}, "UTF-32 LE"},
        {{StringEncoding::utf32BigEndian, true}, "UTF-32 BE BOM"},
        {{StringEncoding::windowsCP1252, false}, "Windows-1252"},
        {{StringEncoding::isoLatin1, false}, "ISO Latin 1"},
        {{StringEncoding::macOSRoman, false}, "Mac Roman"},
        {{StringEncoding::ascii, false}, "ASCII"},
        {{StringEncoding::isoLatin2, false}, "ISO Latin 2"},
        {{StringEncoding::shiftJIS, false}, "Shift JIS"},
        {{StringEncoding::gb18030, false}, "GB 18030"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.encoding.displayName(), c.name);
}

TEST(TextEncodingTest, MarkBytes) {
    EXPECT_EQ(TextEncoding::utf8().bomBytes(), "");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((TextEncoding{StringEncoding::utf8, true}.bomBytes()), "\xEF\xBB\xBF");
    EXPECT_EQ((TextEncoding{StringEncoding::utf16LittleEndian, true}.bomBytes()), "\xFF\xFE");
    EXPECT_EQ((TextEncoding{StringEncoding::utf16BigEndian, true}.bomBytes()), "\xFE\xFF");
    // The s suffix keeps the zero bytes; a plain literal would compare as FF FE only.
    EXPECT_EQ((TextEncoding{StringEncoding::utf32LittleEndian, true}.bomBytes()), "\xFF\xFE\x00\x00"s);
    EXPECT_EQ((TextEncoding{StringEncoding::utf32BigEndian, true}.bomBytes()), "\x00\x00\xFE\xFF"s);
    // The flag is set, but this encoding has no mark to give.
    EXPECT_EQ((TextEncoding{StringEncoding::windowsCP1252, true}.bomBytes()), "");
    // The opposite case: the encoding has a mark, but the flag is off.
    EXPECT_EQ((TextEncoding{StringEncoding::utf16LittleEndian, false}.bomBytes()), "");
}

TEST(TextEncodingTest, ReopenChoicesInMenuOrder) {
    const std::vector<StringEncoding> expected = {
        StringEncoding::utf8,           StringEncoding::utf16LittleEndian,
        StringEncoding::utf16BigEndian, StringEncoding::windowsCP1252,
        StringEncoding::isoLatin1,      StringEncoding::macOSRoman,
        StringEncoding::isoLatin2,      StringEncoding::windowsCP1250,
        StringEncoding::windowsCP1251,  StringEncoding::koi8R,
        StringEncoding::windowsCP1253,  StringEncoding::windowsCP1254,
        StringEncoding::shiftJIS,       StringEncoding::japaneseEUC,
        StringEncoding::iso2022JP,      StringEncoding::gb18030,
        StringEncoding::big5,           StringEncoding::eucKR,
    };
    // Vectors compare position by position, so a swapped pair fails just as a missing entry does.
    EXPECT_EQ(TextEncoding::reopenChoices(), expected);
}

TEST(TextEncodingTest, EqualityAndHashCoverBothFields) {
    // The first two differ only in the flag, the first and third only in the encoding. Their
    // hashes are 0, 1 and 2, from twice the encoding's value plus the flag.
    std::unordered_set<TextEncoding> set = {
        TextEncoding::utf8(), {StringEncoding::utf8, true}, {StringEncoding::utf16LittleEndian, false}};
    EXPECT_EQ(set.size(), 3u);
    // A newly built key is found only if hashing and equality agree on both fields.
    EXPECT_TRUE(set.contains(TextEncoding{StringEncoding::utf8, true}));
    EXPECT_NE(TextEncoding::utf8(), (TextEncoding{StringEncoding::utf8, true}));
}

}  // namespace
}  // namespace brindleaf
