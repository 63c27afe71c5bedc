#include "app/shell/menu_mnemonics.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace brindleaf {
namespace {

QString shown(const std::vector<QString>& titles) {
    const std::vector<int> positions = MenuMnemonics::place(titles);
    QStringList texts;
    for (std::size_t i = 0; i < titles.size(); ++i) texts << MenuMnemonics::text(titles[i], positions[i]);
    return texts.join(" | ");
}

// A word's first letter when it is free, else any free letter; never two alike in one menu.
TEST(MenuMnemonicsTest, EachTitleOfAMenuGetsALetterOfItsOwn) {
    const std::pair<std::vector<QString>, QString> cases[] = {
        {{"File", "Edit", "View", "Compare", "Window", "Help"}, "&File | &Edit | &View | &Compare | &Window | &Help"},
        {{"Copy Difference to Right", "Copy Difference to Left", "Copy All to Right"},
         "&Copy Difference to Right | Copy &Difference to Left | Copy &All to Right"},
        {{"Save", "Save As…", "Save All"}, "&Save | Save &As… | Sa&ve All"},
        // "&" in a title, a file's name among them, is shown as it is.
        {{"a & b.txt", "Align A&B"}, "&a && b.txt | Align A&&&B"},
        {{"Ignore Case", "Ignore Comments", "Ignore Blank Lines"}, "&Ignore Case | Ignore &Comments | Ignore &Blank Lines"},
        {{"x", "X"}, "&x | X"},
    };
    for (const auto& [titles, expected] : cases) EXPECT_EQ(shown(titles), expected);
}

// A title whose only letters are taken gets one from an earlier title that can take another.
TEST(MenuMnemonicsTest, AsManyTitlesAsPossibleGetALetter) {
    EXPECT_EQ(MenuMnemonics::place({"Find", "Fi", "Nd"}), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(MenuMnemonics::place({"ab", "a", "b"}), (std::vector<int>{1, 0, -1}));
    // Commands without keys come first.
    EXPECT_EQ(MenuMnemonics::place({"ab", "a", "b"}, {true, false, false}), (std::vector<int>{-1, 0, 0}));
    EXPECT_EQ(MenuMnemonics::text("Find…", -1), "Find…");
}

}  // namespace
}  // namespace brindleaf
