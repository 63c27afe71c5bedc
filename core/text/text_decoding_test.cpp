/*
 * Checks decoding from three sides: a table of small inputs for the order of the detection steps,
 * long inputs around the edge of the 8,192-byte sample, and UTF-8 conversion compared with ICU on
 * random bytes. Expected results are whole values, so text, encoding and mark flag must all agree.
 * Inputs that contain zero bytes use the s literal, since a plain literal would end at the first
 * zero when turned into a string.
 */
#include "core/text/text_decoding.h"

#include <unicode/ucnv.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/text/encoding_converter.h"

namespace brindleaf {
namespace {

using std::string_literals::operator""s;

DecodedContent text(std::u16string value, StringEncoding encoding, bool hasBOM) {
    return {DecodedText{std::move(value), TextEncoding{encoding, hasBOM}}};
}

// Zero times gives an empty string, which the random test uses when its prefix length comes out as
// 0.
std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(TextDecodingTest, DetectionOrder) {
    struct Case {
        const char* name;
        std::string data;
        DecodedContent expected;
    };
    const DecodedContent binary = DecodedContent::binary();
    // Literals are split where a hex escape is followed by a letter such as a or b, which would
    // otherwise be read as another hex digit. Some binary cases stop early: three bytes are below
    // the four the UTF-16 guess needs, and the unmarked sample with U+0000 has 1 even zero in 4
    // pairs, above the 0.4 allowed, so it is never converted.
    const std::vector<Case> cases = {
        {"empty", "", text(u"", StringEncoding::utf8, false)},
        {"UTF-8 mark only", "\xEF\xBB\xBF", text(u"", StringEncoding::utf8, true)},
        {"UTF-8 mark",
         "\xEF\xBB\xBF"
         "a\xC3\xA9",
         text(u"a\u00e9", StringEncoding::utf8, true)},
        {"UTF-32 LE mark",
         "\xFF\xFE\x00\x00"
         "a\x00\x00\x00"s,
         text(u"a", StringEncoding::utf32LittleEndian, true)},
        // UTF-16 LE text starting with U+0000 looks like the UTF-32 mark and is not retried as UTF-16.
        {"UTF-32 LE mark, UTF-16 rest",
         "\xFF\xFE\x00\x00"
         "a\x00"s,
         binary},
        {"UTF-32 BE mark", "\x00\x00\xFE\xFF\x00\x01\xF6\x00"s,
         text(u"\U0001F600", StringEncoding::utf32BigEndian, true)},
        {"UTF-16 LE mark",
         "\xFF\xFE"
         "a\x00\x00\x4e"s,
         text(u"a\u4e00", StringEncoding::utf16LittleEndian, true)},
        {"UTF-16 BE mark",
         "\xFE\xFF\x00"
         "a"s,
         text(u"a", StringEncoding::utf16BigEndian, true)},
        {"UTF-8 mark, invalid rest", "\xEF\xBB\xBF\xFF", binary},
        {"UTF-16 LE mark, odd length",
         "\xFF\xFE"
         "a",
         binary},
        {"UTF-16 LE mark, lone surrogate", "\xFF\xFE\x00\xD8"s, binary},
        {"three bytes with a zero",
         "a\x00"
         "b"s,
         binary},
        {"UTF-16 LE without mark", "h\x00i\x00!\x00"s, text(u"hi!", StringEncoding::utf16LittleEndian, false)},
        {"UTF-16 BE without mark", "\x00h\x00i\x00!"s, text(u"hi!", StringEncoding::utf16BigEndian, false)},
        {"UTF-16 without mark holding U+0000",
         "a\x00\x00\x00"
         "b\x00"
         "c\x00"s,
         binary},
        {"zeros on both sides", "\x00\x00\x00\x00\x00\x00"s, binary},
        {"one control byte in ten", "abcdefghi\x01", text(u"abcdefghi\x01", StringEncoding::utf8, false)},
        {"two control bytes in ten", "abcdefgh\x01\x02", binary},
        {"two deletes in ten", "abcdefgh\x7F\x7F", binary},
        {"harmless controls", "\t\r\n\f\b\x1B\t\r\n\f", text(u"\t\r\n\f\b\x1B\t\r\n\f", StringEncoding::utf8, false)},
        {"high bytes never count", "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89",
         text(u"\u20ac\u0081\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030", StringEncoding::windowsCP1252, false)},
        {"UTF-8", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", text(u"\u00e9\u4e2d\U0001F600", StringEncoding::utf8, false)},
        {"Latin-1 letters", "caf\xE9 na\xEFve", text(u"caf\u00e9 na\u00efve", StringEncoding::windowsCP1252, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextDecoding::decode(c.data), c.expected);
    }
}

TEST(TextDecodingTest, ZeroByteBeyondTheSampleIsKept) {
    // The letters fill the sample exactly, so the zero at index 8192 is the first byte detection
    // does not look at, and UTF-8 accepts it as U+0000.
    std::string data = repeat("a", 8192) + "\0b"s;
    DecodedContent decoded = TextDecoding::decode(data);
    ASSERT_FALSE(decoded.isBinary());
    EXPECT_EQ(decoded.text()->encoding, TextEncoding::utf8());
    EXPECT_EQ(decoded.text()->text.substr(8192), u"\0b"s);

    // One byte earlier it is seen and makes the data binary.
    EXPECT_TRUE(TextDecoding::decode(repeat("a", 8191) + "\0b"s).isBinary());
}

TEST(TextDecodingTest, ControlBytesCountOnlyInTheSample) {
    // Controls beyond the first 8,192 bytes are not looked at.
    EXPECT_FALSE(TextDecoding::decode(repeat("a", 8192) + repeat("\x01", 8192)).isBinary());
    // The same amounts in the other order: now the sample is all control bytes, far above the
    // limit of a tenth.
    EXPECT_TRUE(TextDecoding::decode(repeat("\x01", 8192) + repeat("a", 8192)).isBinary());
}

TEST(TextDecodingTest, UTF16WithoutMarkIsDecodedWhole) {
    // The guess comes from the sample; the rest must decode too.
    std::string data;
    // 12,000 bytes, so the last 3,808 lie beyond the sample.
    for (int i = 0; i < 6000; ++i) data += "x\x00"s;
    DecodedContent decoded = TextDecoding::decode(data);
    ASSERT_FALSE(decoded.isBinary());
    EXPECT_EQ(decoded.text()->text.size(), 6000u);
    // In little endian these bytes are the unit 0xD800. The sample has not changed, so the guess
    // is still UTF-16 and it is the conversion that fails.
    data += "\x00\xD8"s;  // a lone surrogate far beyond the sample
    EXPECT_TRUE(TextDecoding::decode(data).isBinary());
}

TEST(TextDecodingTest, DecodeAsAChosenEncoding) {
    const std::string marked = "\xEF\xBB\xBFx";
    // The same four bytes are read twice: as UTF-8 the mark is dropped and recorded in the flag.
    EXPECT_EQ(TextDecoding::decode(marked, StringEncoding::utf8),
              (DecodedText{u"x", TextEncoding{StringEncoding::utf8, true}}));
    // Windows-1252 has no mark of its own, so the three bytes stay in the text as characters.
    EXPECT_EQ(TextDecoding::decode(marked, StringEncoding::windowsCP1252),
              (DecodedText{u"\u00ef\u00bb\u00bfx", TextEncoding{StringEncoding::windowsCP1252, false}}));
    EXPECT_EQ(TextDecoding::decode("\xFF\xFE"
                                   "a\x00"s,
                                   StringEncoding::utf16LittleEndian),
              (DecodedText{u"a", TextEncoding{StringEncoding::utf16LittleEndian, true}}));
    // Without a mark the chosen encoding still applies and only the flag differs from the case
    // above.
    EXPECT_EQ(TextDecoding::decode("a\x00"s, StringEncoding::utf16LittleEndian),
              (DecodedText{u"a", TextEncoding{StringEncoding::utf16LittleEndian, false}}));
    // No binary test: ISO Latin 1 accepts any byte.
    EXPECT_EQ(TextDecoding::decode("\x00\x01\xFF"s, StringEncoding::isoLatin1),
              (DecodedText{u"\0\x01\u00ff"s, TextEncoding{StringEncoding::isoLatin1, false}}));
    // A chosen encoding has no fallback, whereas detection would go on to Windows-1252 for this
    // byte.
    EXPECT_EQ(TextDecoding::decode("\xFF", StringEncoding::utf8), std::nullopt);
    EXPECT_EQ(TextDecoding::decode("\x82\xA0", StringEncoding::shiftJIS),
              (DecodedText{u"\u3042", TextEncoding{StringEncoding::shiftJIS, false}}));
    // A multi-byte character cut short by the end of the data.
    EXPECT_EQ(TextDecoding::decode("a\x82", StringEncoding::shiftJIS), std::nullopt);
    // ASCII ends at 0x7F.
    EXPECT_EQ(TextDecoding::decode("\x80", StringEncoding::ascii), std::nullopt);
}

// Calls the converter directly, because detection would fall back to a single-byte encoding and
// hide the rejection.
TEST(TextDecodingTest, StrictUTF8) {
    // In turn: a stray continuation byte, overlong forms, surrogates from U+D800 to U+DFFF, values
    // above U+10FFFF, bytes that can never occur, and characters cut short by the end or by a
    // wrong byte. C0 80, for example, would be a two-byte spelling of U+0000. The last entry puts
    // the bad byte after 20 plain letters, past a first block of 16.
    const std::vector<std::string> invalid = {
        "\x80",
        "\xC0\x80",
        "\xC1\xBF",
        "\xE0\x80\x80",
        "\xE0\x9F\xBF",
        "\xED\xA0\x80",
        "\xED\xBF\xBF",
        "\xF0\x80\x80\x80",
        "\xF0\x8F\xBF\xBF",
        "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80",
        "\xFF",
        "\xE4\xB8",
        "\xF0\x9F\x98",
        "a\xC3",
        "\xC3"
        "a",
        "\xE4\xB8"
        "a",
        repeat("a", 20) + "\xC3\x28",
    };
    for (const std::string& bytes : invalid) {
        EXPECT_EQ(EncodingConverter::toText(bytes, StringEncoding::utf8), std::nullopt)
            << ::testing::PrintToString(bytes);
    }
    // Valid neighbours of those limits: the last three-byte character, the last code point, and
    // the last one before the surrogates.
    EXPECT_EQ(EncodingConverter::toText("\xEF\xBF\xBF\xF4\x8F\xBF\xBF\xED\x9F\xBF", StringEncoding::utf8),
              u"\uFFFF\U0010FFFF\uD7FF");
}

TEST(TextDecodingTest, UTF8AgreesWithTheConversionLibrary) {
    // Random data rich in lead and continuation bytes, across the fast path's 16-byte blocks and
    // the 16,384-byte chunks.
    std::mt19937 random(7);
    // Many of these bytes sit on the edges of allowed ranges: after E0 the next byte must be at
    // least A0, and after ED at most 9F.
    const std::string alphabet = "abc\n\x80\x8F\x9F\xA0\xBF\xC2\xDF\xE0\xE1\xED\xEF\xF0\xF4\xF5";
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("UTF-8", &status);
    // By default ICU replaces malformed input with U+FFFD and carries on; the stop callback makes
    // it report an error, so both sides reject the same input.
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    auto reference = [&](const std::string& bytes) -> std::optional<std::u16string> {
        // UTF-8 never produces more UTF-16 units than it has bytes, so one extra unit leaves room
        // for the terminator.
        std::u16string out(bytes.size() + 1, u'\0');
        UErrorCode error = U_ZERO_ERROR;
        // The converter is shared by all rounds, and a failed conversion may leave state behind.
        ucnv_reset(converter);
        int32_t length =
            ucnv_toUChars(converter, reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                          bytes.data(), static_cast<int32_t>(bytes.size()), &error);
        if (U_FAILURE(error)) return std::nullopt;
        out.resize(static_cast<std::size_t>(length));
        return out;
    };
    int valid = 0;
    for (int round = 0; round < 3000; ++round) {
        // A prefix of 0 to 39 letters shifts the interesting bytes to different places within the
        // 16-byte blocks.
        std::string bytes = repeat("x", random() % 40);
        const int pieces = 1 + static_cast<int>(random() % 4);
        for (int p = 0; p < pieces; ++p) bytes += alphabet[random() % alphabet.size()];
        // Sometimes a well-formed character, to reach the valid paths.
        const char* samples[] = {"\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xEF\xBF\xBD"};
        if (random() % 2) bytes += samples[random() % 4];
        // In 30 of the 3,000 rounds the generated bytes start at index 16383, the last place in
        // the first chunk. With an empty prefix, a multi-byte character can then straddle the
        // chunk border.
        if (round % 100 == 0) bytes = repeat("y", 16383) + bytes;
        std::optional<std::u16string> ours = EncodingConverter::toText(bytes, StringEncoding::utf8);
        EXPECT_EQ(ours, reference(bytes)) << ::testing::PrintToString(bytes);
        valid += ours.has_value();
    }
    ucnv_close(converter);
    // Makes sure the comparison also covered accepted input; agreement on failures alone would say
    // little about the decoded text.
    EXPECT_GT(valid, 100);
}

}  // namespace
}  // namespace brindleaf
