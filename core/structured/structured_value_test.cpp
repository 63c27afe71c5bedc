/*
 * Pins the comparison and text rules of the document tree, then format detection and parse error
 * messages, with exact expected results. The scalar tests come first because the tree tests lean
 * on them: two trees count as equal when their scalars have equal kinds and comparison keys,
 * however the numbers are spelled. Two small helpers wrap a text into a scalar node for building
 * trees inline. The tests share no state, so they can run in any order.
 */
#include "core/structured/structured_value.h"

#include <gtest/gtest.h>

namespace brindleaf {
namespace {

using Entry = StructuredValue::Entry;

// Takes the number as text so that a test chooses its spelling: num("2") and num("2.0") are built
// from different texts and must still compare equal.
StructuredValue num(const char* text) {
    return StructuredValue::scalar(StructuredScalar::number(text));
}
StructuredValue str(const char* text) {
    return StructuredValue::scalar(StructuredScalar::string(text));
}

TEST(StructuredValueTest, NumberKeys) {
    // The rows cover dropped trailing and leading zeros, a shifted point ("2.5e-3" gives
    // "0.0025"), a lost sign on zero, and texts that are only partly a number, where "12abc" keeps
    // its leading 12 and "1e" ignores the unfinished exponent. The 31-digit row would fail if the
    // key went through a double, which can't hold that many digits.
    const std::pair<const char*, const char*> cases[] = {
        {"1", "1"},
        {"1.0", "1"},
        {"1.00", "1"},
        {"1e0", "1"},
        {"10E-1", "1"},
        {"0.50", "0.5"},
        {"1E3", "1000"},
        {"2.5e-3", "0.0025"},
        {"-0", "0"},
        {"-1.50", "-1.5"},
        {"007", "7"},
        {".5", "0.5"},
        {"1.", "1"},
        {"+5", "5"},
        {"12abc", "12"},
        {"1e", "1"},
        {"1e+20", "100000000000000000000"},
        {"Infinity", "infinity"},
        {"NaN", "nan"},
        {"-.inf", "-.inf"},
        {"123456789012345678901234567890.5", "123456789012345678901234567890.5"},
        // Huge exponents switch to a normalised scientific form instead of a billion digits.
        {"1e999999999", "1e999999999"},
        {"10e999999998", "1e999999999"},
        {"1.50e2000", "1.5e2000"},
        {"-25e-5000", "-2.5e-4999"},
    };
    for (const auto& [text, key] : cases) EXPECT_EQ(numberKey(text), key) << text;
    // These two lines fix the border between the forms: exponent 1000 is still written out as 1001
    // digits, while 1001 stays scientific.
    EXPECT_EQ(numberKey("1e1000"), "1" + std::string(1000, '0'));
    EXPECT_EQ(numberKey("1e1001"), "1e1001");
    EXPECT_EQ(numberKey("1e99999999999999999999999999999999999999999999"),
              numberKey("1e99999999999999999999999999999999999999999999"));
}

TEST(StructuredValueTest, ScalarsCompareByKindAndKey) {
    StructuredScalar one = StructuredScalar::number("1"), oneDotZero = StructuredScalar::number("1.0"),
                     exponent = StructuredScalar::number("1e0");
    EXPECT_EQ(one, oneDotZero);
    EXPECT_EQ(one, exponent);
    // The displays must differ although the scalars are equal, which shows that normalising
    // touches the key and not what the user sees.
    EXPECT_NE(one.display, exponent.display);
    EXPECT_NE(StructuredScalar::number("1"), StructuredScalar::string("1"));
    EXPECT_EQ(StructuredScalar::string("\u00E9"), StructuredScalar::string("e\u0301"));  // canonical equivalence
    EXPECT_EQ(StructuredScalar::string("a\"b\\c\r\n\t").display, R"("a\"b\\c\r\n\t")");
    EXPECT_EQ(StructuredScalar::string("").display, "\"\"");
    EXPECT_EQ(StructuredScalar(StructuredScalar::Kind::date, "x").comparisonKey, "x");
    std::hash<StructuredScalar> hash;
    // Equal scalars need equal hashes, or an unordered container would keep both "1" and "1.0".
    // The next check asks the same of the composed and decomposed é.
    EXPECT_EQ(hash(StructuredScalar::number("1")), hash(StructuredScalar::number("1.0")));
    EXPECT_EQ(hash(StructuredScalar::string("\u00E9")), hash(StructuredScalar::string("e\u0301")));
    EXPECT_EQ(StructuredScalar::kindFromRawValue("data"), StructuredScalar::Kind::data);
    EXPECT_EQ(StructuredScalar::kindFromRawValue("Data"), std::nullopt);
}

TEST(StructuredValueTest, DictionaryEqualityIsOrderFreeAndSymmetric) {
    StructuredValue ab = StructuredValue::dictionary({{"a", num("1")}, {"b", num("2")}});
    StructuredValue ba = StructuredValue::dictionary({{"b", num("2.0")}, {"a", num("1")}});
    EXPECT_EQ(ab, ba);
    // Repeated keys stand for their last value on both sides.
    StructuredValue repeated = StructuredValue::dictionary({{"a", num("1")}, {"a", num("1")}});
    // Both dictionaries hold two entries, and every key of the repeated one exists in the other
    // with an equal value. Comparing entry counts and looking up in one direction would call them
    // equal, so the check runs both ways round.
    EXPECT_FALSE(repeated == ab);
    EXPECT_FALSE(ab == repeated);
    // The first value of "a", 5, is overridden by the later 1, which leaves a = 1 and b = 2.
    StructuredValue lastWins = StructuredValue::dictionary({{"a", num("5")}, {"b", num("2")}, {"a", num("1")}});
    EXPECT_EQ(lastWins, ab);
    EXPECT_EQ(ab, lastWins);
    // Both sides differ in kind, so neither their contents nor their sizes can make them equal.
    EXPECT_FALSE(StructuredValue::array({num("1")}) == StructuredValue::dictionary({}));
    EXPECT_EQ(StructuredValue::array({num("1"), str("x")}), StructuredValue::array({num("1.0"), str("x")}));
    EXPECT_FALSE(StructuredValue::array({num("1")}) == StructuredValue::array({num("1"), num("1")}));
}

TEST(StructuredValueTest, SummaryAndCanonical) {
    EXPECT_EQ(StructuredValue::dictionary({{"a", num("1")}}).summary(), "{1 key}");
    EXPECT_EQ(StructuredValue::dictionary({}).summary(), "{0 keys}");
    EXPECT_EQ(StructuredValue::array({num("1")}).summary(), "[1 item]");
    EXPECT_EQ(StructuredValue::array({num("1"), num("2")}).summary(), "[2 items]");
    // With its two quotes, this display is exactly 120 characters and stays whole. One more x
    // makes 121, and the summary becomes the opening quote, 116 x and an ellipsis, without the
    // closing quote. The ellipsis takes three bytes in UTF-8, so the result is 120 bytes long.
    std::string text118(118, 'x');
    EXPECT_EQ(str(text118.c_str()).summary(), "\"" + text118 + "\"");
    std::string text119(119, 'x');
    EXPECT_EQ(str(text119.c_str()).summary(), "\"" + std::string(116, 'x') + "\u2026");

    StructuredValue doc = StructuredValue::dictionary(
        {{"b", StructuredValue::array({num("1.0"), StructuredValue::scalar(StructuredScalar::boolean(true))})},
         {"a", StructuredValue::scalar(StructuredScalar::null())},
         {"q\"", str("abc")}});
    // The keys come out sorted although "b" was added first, 1.0 appears as its key 1, and the
    // quote inside the last key is escaped. String values stand without quotes, after their kind.
    EXPECT_EQ(doc.canonical(), R"({"a":null:null,"b":[number:1,boolean:true],"q\"":string:abc})");
    EXPECT_TRUE(doc.isContainer());
    EXPECT_FALSE(num("1").isContainer());
    EXPECT_TRUE(StructuredValue().isScalar());
    EXPECT_EQ(StructuredValue().scalarValue().kind, StructuredScalar::Kind::null);
}

TEST(StructuredFormatTest, Detection) {
    using F = StructuredFormat;
    // The views don't own their text, so the two built strings below are declared before the table
    // and outlive it.
    struct Case {
        std::optional<std::string_view> name;
        std::optional<std::string_view> data;
        std::optional<F> expected;
    };
    std::string padded = std::string(300, ' ') + "<plist version=\"1.0\">";
    std::string cutInCharacter = std::string(511, ' ') + "\u00E9";  // the cut splits é
    // A known extension decides even against the content, as in the first row, and its case
    // doesn't matter. Other names show when the content is consulted: "notes.txt" is, "notes.md"
    // isn't. The YAML markers count only at the very start and "---" needs a plain newline after
    // it, while JSON may follow blank space, including a no-break space.
    const Case cases[] = {
        {"data.json", "not json at all", F::json},
        {"/tmp/X.YML", std::nullopt, F::yaml},
        {"Info.plist", std::nullopt, F::propertyList},
        {"Localizable.strings", "", F::propertyList},
        {"notes.txt", "\n\n  [1]", F::json},
        {"notes.md", "{}", std::nullopt},
        {std::nullopt, "---\na: 1", F::yaml},
        {std::nullopt, "---\r\na: 1", std::nullopt},
        {std::nullopt, " %YAML 1.2", std::nullopt},
        {std::nullopt, "%YAML 1.2\n---", F::yaml},
        {"settings.conf", std::string_view(padded), F::propertyList},
        {"settings.conf", "", std::nullopt},
        {"a.bin", "bplist00xyz", F::propertyList},
        {std::nullopt, "\u00A0{", F::json},
        {std::nullopt, std::string_view(cutInCharacter), std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StructuredFormats::detect(c.name, c.data), c.expected)
            << c.name.value_or("-") << " / " << c.data.value_or("-");
}

TEST(StructuredFormatTest, NamesAndErrors) {
    EXPECT_EQ(StructuredFormats::title(StructuredFormat::propertyList), "Property List");
    EXPECT_EQ(StructuredFormats::fromRawValue("propertyList"), StructuredFormat::propertyList);
    EXPECT_EQ(StructuredFormats::fromRawValue("plist"), std::nullopt);
    // The line number is part of the message only when one was given; the next check has the form
    // without it.
    EXPECT_EQ(StructuredParseError(StructuredFormat::yaml, "Nested too deeply", 4).errorDescription(),
              "Invalid YAML at line 4: Nested too deeply");
    EXPECT_EQ(StructuredParseError(StructuredFormat::json, "The file isn't UTF-8 text.").errorDescription(),
              "Invalid JSON: The file isn't UTF-8 text.");
    EXPECT_EQ(StructuredParseError(StructuredFormat::json, "x"), StructuredParseError(StructuredFormat::json, "x"));
    EXPECT_FALSE(StructuredParseError(StructuredFormat::json, "x", 1) ==
                 StructuredParseError(StructuredFormat::json, "x"));
}

}  // namespace
}  // namespace brindleaf
