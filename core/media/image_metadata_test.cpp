/*
 * Pins down, with hand-built values, how nested image metadata becomes comparable text. The cases
 * follow the path of the data: one value turns into a text or into nothing, a nested dictionary
 * into a flat map from key to text, and two such maps into sorted rows that can tell whether their
 * sides differ. The tests share no state and read no image.
 */
#include "core/media/image_metadata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brindleaf {
namespace {

using ImageMetadata::Dictionary;
using ImageMetadata::Row;
using ImageMetadata::Value;

// An empty string or array gives an empty text, but a dictionary or a value of the other kind
// gives no text at all.
TEST(ImageMetadataTest, DescribesValues) {
    struct Case {
        Value value;
        std::optional<std::string> text;
    };
    std::vector<Value> twenty;
    for (int i = 1; i <= 20; ++i) twenty.push_back(Value::ofNumber(i));
    // Sixteen elements are the most shown whole: twenty stop after the sixteenth with an ellipsis,
    // exactly sixteen get none.
    std::vector<Value> sixteen(twenty.begin(), twenty.begin() + 16);
    // The Canon string needs its explicit length because a plain literal would end at the first
    // NUL; 10 covers the nine written characters and the literal's own terminator.
    const Case cases[] = {
        {Value::ofBoolean(true), "Yes"},
        {Value::ofBoolean(false), "No"},
        {Value::ofNumber(72.0), "72"},
        {Value::ofNumber(-3.0), "-3"},
        {Value::ofNumber(-0.0), "0"},
        {Value::ofNumber(0.5), "0.5"},
        {Value::ofNumber(1.0 / 60.0), "0.0166667"},
        {Value::ofNumber(1e15), "1e+15"},
        {Value::ofNumber(999999999999999.0), "999999999999999"},
        {Value::ofNumber(std::numeric_limits<double>::quiet_NaN()), "nan"},
        {Value::ofString(std::string(" Canon\n\0\0", 10)), "Canon"},
        {Value::ofString("  "), ""},
        {Value::ofData(1500), "2 KB"},
        {Value::ofArray(twenty), "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, \u2026"},
        {Value::ofArray(sixteen), "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16"},
        {Value::ofArray({Value::ofString("a"), Value::ofOther(), Value::ofBoolean(true)}), "a, Yes"},
        {Value::ofArray({}), ""},
        {Value::ofOther(), std::nullopt},
        {Value::ofDictionary({}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(&c - cases));
        EXPECT_EQ(ImageMetadata::describe(c.value), c.text);
    }
}

TEST(ImageMetadataTest, FlattensGroupsToThreeLevelsBelowTheTop) {
    // This lies in the fourth group down, below {Exif}, {Maker} and {Inner}, so flattening drops
    // it.
    Dictionary level4 = {{"Deepest", Value::ofString("gone")}};
    Dictionary level3 = {{"Three", Value::ofNumber(3)}, {"{Four}", Value::ofDictionary(level4)}};
    Dictionary level2 = {{"Two", Value::ofNumber(2)}, {"{Inner}", Value::ofDictionary(level3)}};
    Dictionary exif = {{"ExposureTime", Value::ofNumber(0.5)},
                       {"PixelXDimension", Value::ofNumber(640)},
                       {"{Maker}", Value::ofDictionary(level2)},
                       {"Taken", Value::ofOther()}};
    Dictionary top = {{"{Exif}", Value::ofDictionary(exif)}, {"DPIWidth", Value::ofNumber(72.0)},
                      {"HasAlpha", Value::ofBoolean(false)}, {"PixelWidth", Value::ofNumber(640)},
                      {"FileSize", Value::ofNumber(100)},    {"Later", Value::ofString("first")},
                      {"Later", Value::ofString("second")}};
    // PixelXDimension, PixelWidth and FileSize are absent although they are plain numbers, and so
    // is Taken, whose kind has no text. Group names lose their braces, and the second Later
    // replaces the first.
    std::map<std::string, std::string> expected = {
        {"Image \u203A DPIWidth", "72"},       {"Image \u203A HasAlpha", "No"},
        {"Image \u203A Later", "second"},      {"Exif \u203A ExposureTime", "0.5"},
        {"Exif \u203A Maker \u203A Two", "2"}, {"Exif \u203A Maker \u203A Inner \u203A Three", "3"},
    };
    EXPECT_EQ(ImageMetadata::flatten(top), expected);
}

TEST(ImageMetadataTest, RowDerivedFields) {
    // With two separators in the key, the split falls at the first and the name keeps the other.
    Row row{"Exif \u203A Maker \u203A Lens", "a", std::nullopt};
    EXPECT_EQ(row.group(), "Exif");
    EXPECT_EQ(row.name(), "Maker \u203A Lens");
    EXPECT_TRUE(row.differs());
    Row plain{"Alone", std::nullopt, std::nullopt};
    EXPECT_EQ(plain.group(), "Alone");
    EXPECT_EQ(plain.name(), "");
    EXPECT_FALSE(plain.differs());
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_FALSE((Row{"k", "x", "x"}.differs()));
    EXPECT_TRUE((Row{"k", "x", "X"}.differs()));
}

TEST(ImageMetadataTest, RowsPutImageFirstAndNumbersInNaturalOrder) {
    std::map<std::string, std::string> left = {
        {"Exif \u203A Item 10", "a"}, {"Exif \u203A Item 2", "b"}, {"Image \u203A Zeta", "z"}, {"Apple \u203A x", "1"}};
    // Only Item 2 is on both sides, so the rows number 4 + 2 - 1 = 5.
    std::map<std::string, std::string> right = {{"Exif \u203A Item 2", "b"}, {"Image \u203A Alpha", "q"}};
    std::vector<Row> rows = ImageMetadata::rows(left, right);
    std::vector<std::string> keys;
    for (const Row& row : rows) keys.push_back(row.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"Image \u203A Alpha", "Image \u203A Zeta", "Apple \u203A x",
                                              "Exif \u203A Item 2", "Exif \u203A Item 10"}));
    EXPECT_EQ(rows[0], (Row{"Image \u203A Alpha", std::nullopt, "q"}));
    EXPECT_TRUE(rows[0].differs());
    EXPECT_EQ(rows[3], (Row{"Exif \u203A Item 2", "b", "b"}));
    EXPECT_FALSE(rows[3].differs());
}

}  // namespace
}  // namespace brindleaf
