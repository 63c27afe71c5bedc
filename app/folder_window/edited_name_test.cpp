/*
 * Checks both directions of a name edit: which bytes survive a change of the field's text, and
 * what the field shows for bytes that are not UTF-8.
 */
#include "app/folder_window/edited_name.h"

#include <gtest/gtest.h>

namespace brindleaf {
namespace {

TEST(EditedNameTest, WhatIsLeftAsItWasKeepsTheNamesBytes) {
    struct Case {
        const char* what;
        std::string name;
        std::string typed;
        std::string expected;
    };
    const std::string shown = "bad\xEF\xBF\xBD.txt";
    // In "two bytes, one kept", C3 and FF are a unit each, as FF cannot continue C3. The prefix is
    // those two, the suffix ".z", so FE alone gives way to "!". In "UTF-8 as typed" the composed
    // and the decomposed é differ as units, so the typed form wins.
    const Case cases[] = {
        {"unchanged", "bad\xFF.txt", shown, "bad\xFF.txt"},
        {"extension changed", "bad\xFF.txt", "bad\xEF\xBF\xBD.md", "bad\xFF.md"},
        {"start changed", "bad\xFF.txt", "good\xEF\xBF\xBD.txt", "good\xFF.txt"},
        {"replaced whole", "bad\xFF.txt", "notes.txt", "notes.txt"},
        {"the byte deleted", "bad\xFF.txt", "bad.txt", "bad.txt"},
        {"a typed replacement character stays one", "a.txt", "a\xEF\xBF\xBD.txt", "a\xEF\xBF\xBD.txt"},
        {"a real replacement character in the name", "x\xEF\xBF\xBD\xFE", "x\xEF\xBF\xBD\xEF\xBF\xBD",
         "x\xEF\xBF\xBD\xFE"},
        {"two bytes, one kept", "\xC3\xFF\xFE.z", "\xEF\xBF\xBD\xEF\xBF\xBD!.z", "\xC3\xFF!.z"},
        {"UTF-8 as typed", "caf\xC3\xA9", "cafe\xCC\x81", "cafe\xCC\x81"},
        {"cleared", "bad\xFF", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(EditedName::name(c.name, c.typed), c.expected);
    }
}

TEST(EditedNameTest, TheFieldShowsEachStrayByteAsAReplacementCharacter) {
    EXPECT_EQ(EditedName::fieldText("bad\xFF.txt"), "bad\xEF\xBF\xBD.txt");
    EXPECT_EQ(EditedName::fieldText("\xE2\x82"), "\xEF\xBF\xBD\xEF\xBF\xBD");                  // a cut-off sequence
    // ED announces three bytes, but together they are not valid; A0 and 80 cannot lead a sequence,
    // so each byte stands alone.
    EXPECT_EQ(EditedName::fieldText("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // a surrogate
    EXPECT_EQ(EditedName::fieldText("d\xC3\xA9j\xC3\xA0"), "d\xC3\xA9j\xC3\xA0");
}

}  // namespace
}  // namespace brindleaf
