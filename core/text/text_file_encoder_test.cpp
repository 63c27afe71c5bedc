/*
 * Encodes UTF-16 text to bytes and checks the result in two ways: by decoding it again, and
 * against byte strings written out by hand. The round trip runs over the reopen encodings, both
 * mark settings and the line endings, with `sampleFor` choosing characters the encoding can hold
 * and `isUnicode` predicting whether a requested mark is written. Input that cannot be encoded
 * must throw an error that carries the encoding's display name.
 */
#include "core/text/text_file_encoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/file_operation_error.h"
#include "core/text/text_decoding.h"

namespace brindleaf {
namespace {

using std::string_literals::operator""s;

// Only these encodings write a byte order mark, so the round trip expects one just when it is
// requested and this returns true.
bool isUnicode(StringEncoding encoding) {
    return encoding == StringEncoding::utf8 || encoding == StringEncoding::utf16LittleEndian ||
           encoding == StringEncoding::utf16BigEndian || encoding == StringEncoding::utf32LittleEndian ||
           encoding == StringEncoding::utf32BigEndian;
}

// Characters beyond ASCII that each encoding can hold.
std::u16string sampleFor(StringEncoding encoding) {
    switch (encoding) {
        case StringEncoding::utf8:
        case StringEncoding::utf16LittleEndian:
        // These take 2, 3 and 4 bytes in UTF-8, and the last is a surrogate pair in UTF-16.
        case StringEncoding::utf16BigEndian: return u"\u00e9\u4e2d\U0001F600";
        case StringEncoding::windowsCP1252: return u"\u00e9\u20ac\u2019";
        case StringEncoding::isoLatin1: return u"\u00e9\u00ff";
        case StringEncoding::macOSRoman: return u"\u00e9\u2020";
        case StringEncoding::isoLatin2:
        case StringEncoding::windowsCP1250: return u"\u0151\u010d";
        case StringEncoding::windowsCP1251:
        case StringEncoding::koi8R: return u"\u0416\u0436";
        case StringEncoding::windowsCP1253: return u"\u03a9\u03bb";
        case StringEncoding::windowsCP1254: return u"\u011f\u015f";
        case StringEncoding::shiftJIS:
        case StringEncoding::japaneseEUC:
        case StringEncoding::iso2022JP: return u"\u65e5\u672c\u8a9e";
        // GB 18030 covers the whole of Unicode, so its sample can include a character beyond 16
        // bits.
        case StringEncoding::gb18030: return u"\u4e2d\u6587\U0001F600";
        case StringEncoding::big5: return u"\u4e2d\u6587";
        case StringEncoding::eucKR: return u"\ud55c\uad6d\uc5b4";
        // An encoding without a case gets no sample, and its round trip would then test plain
        // ASCII only.
        default: return u"";
    }
}

TEST(TextFileEncoderTest, RoundTripForEveryReopenEncoding) {
    // `sampleFor` names 18 encodings. Pinning the count stops the test when a choice is added,
    // before it can pass with the empty default sample.
    ASSERT_EQ(TextEncoding::reopenChoices().size(), 18u);
    for (StringEncoding encoding : TextEncoding::reopenChoices()) {
        for (bool mark : {false, true}) {
            for (LineEnding ending : kAllLineEndings) {
                const TextEncoding chosen{encoding, mark};
                SCOPED_TRACE(chosen.displayName() + " " + std::string(displayName(ending)));
                // The blank line puts two line ends side by side, and the last newline puts one at
                // the very end of the bytes.
                const std::u16string text = u"Hello, " + sampleFor(encoding) + u"\nsecond line\n\nend\n";
                const std::string bytes = TextFileEncoder::encode(text, chosen, ending);
                const bool expectMark = mark && isUnicode(encoding);
                // Any string starts with an empty one, so without the second test an encoding with
                // no mark bytes would seem to have written a mark.
                EXPECT_EQ(bytes.starts_with(chosen.bomBytes()) && !chosen.bomBytes().empty(), expectMark);

                std::optional<DecodedText> decoded = TextDecoding::decode(bytes, encoding);
                ASSERT_TRUE(decoded.has_value());
                EXPECT_EQ(decoded->encoding, (TextEncoding{encoding, expectMark}));
                // Decoding keeps the line ends found in the bytes, so they can be counted here,
                // and the text must be normalized before it is compared with the LF original.
                EXPECT_EQ(LineEndingStatistics::scan(decoded->text).dominant(), ending);
                EXPECT_FALSE(LineEndingStatistics::scan(decoded->text).isMixed());
                EXPECT_EQ(LineEndingConverter::normalize(decoded->text), text);
            }
        }
    }
}

TEST(TextFileEncoderTest, MarkAndLineEndsOfUTF16) {
    // The expected literal is broken before `a` because a hex escape swallows the hex digits after
    // it. The `s` suffix keeps the zero bytes, where a plain C string would end.
    EXPECT_EQ(TextFileEncoder::encode(u"a\nb", {StringEncoding::utf16LittleEndian, true}, LineEnding::crlf),
              "\xFF\xFE"
              "a\x00\r\x00\n\x00"
              "b\x00"s);
    EXPECT_EQ(TextFileEncoder::encode(u"a", {StringEncoding::utf16BigEndian, false}, LineEnding::lf),
              "\x00"
              "a"s);
    // The mark takes four bytes, 00 00 FE FF, and `a` takes four more, 00 00 00 61.
    EXPECT_EQ(TextFileEncoder::encode(u"a", {StringEncoding::utf32BigEndian, true}, LineEnding::lf),
              "\x00\x00\xFE\xFF\x00\x00\x00"
              "a"s);
    // Empty text still gets its mark, so the file is three bytes long.
    EXPECT_EQ(TextFileEncoder::encode(u"", {StringEncoding::utf8, true}, LineEnding::lf), "\xEF\xBB\xBF");
    // Encodings without a mark write none even when asked.
    EXPECT_EQ(TextFileEncoder::encode(u"\u00e9\n", {StringEncoding::isoLatin1, true}, LineEnding::cr), "\xE9\r");
}

TEST(TextFileEncoderTest, UnrepresentableTextNamesTheEncoding) {
    struct Case {
        std::u16string text;
        TextEncoding encoding;
        std::string name;
    };
    // The first three texts hold a character that the target set lacks. The last two hold half of
    // a surrogate pair, which is not a character even in a Unicode encoding. The last name shows
    // that the mark is part of the name reported.
    const std::vector<Case> cases = {
        {u"caf\u00e9", {StringEncoding::ascii, false}, "ASCII"},
        {u"\u4e2d", {StringEncoding::isoLatin1, false}, "ISO Latin 1"},
        {u"\u20ac", {StringEncoding::koi8R, false}, "KOI8-R"},
        {u"a\xD800"
         "b",
         {StringEncoding::utf8, false},
         "UTF-8"},
        {u"\xDC00", {StringEncoding::utf16LittleEndian, true}, "UTF-16 LE BOM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            TextFileEncoder::encode(c.text, c.encoding, LineEnding::lf);
            // Reached only when nothing was thrown. The failure is recorded without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "encoded " << c.name;
        } catch (const FileOperationError& error) {
            EXPECT_EQ(error, FileOperationError::unrepresentableText(c.name));
            EXPECT_EQ(error.description(), "The text contains characters that can't be saved as " + c.name + ".");
        }
    }
}

}  // namespace
}  // namespace brindleaf
