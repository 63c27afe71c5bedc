/*
 * Checks the catalogue through HomeAction's public functions: lookup by raw value, grouping, a
 * sample of the texts, and the tints. Together the tests notice rows out of step with the
 * enumeration, duplicate raw values and light colours used twice.
 */
#include "app/home/home_action.h"

#include <gtest/gtest.h>

#include <set>

namespace brindleaf {
namespace {

TEST(HomeActionTest, RawValuesMatchExactly) {
    EXPECT_EQ(HomeAction::fromRawValue("folderMerge"), HomeAction(HomeAction::folderMerge));
    // Near misses in case, spelling and trailing space, and the empty string: none may match.
    for (std::string_view raw : {"FolderMerge", "folder-merge", "", "files "}) {
        SCOPED_TRACE(std::string(raw));
        EXPECT_FALSE(HomeAction::fromRawValue(raw));
    }
    for (HomeAction action : HomeAction::allCases()) {
        SCOPED_TRACE(std::string(action.id()));
        // The lookup returns the first match, so a raw value used twice would bring back the
        // earlier action and fail here.
        EXPECT_EQ(HomeAction::fromRawValue(action.rawValue()), action);
    }
}

// Joins the groups one after the other. The 6 + 2 + 3 ids must give all eleven in table order, so
// a missing, repeated or swapped row shows up.
TEST(HomeActionTest, GroupsHoldEveryActionOnceInCatalogueOrder) {
    std::vector<std::string> seen;
    std::vector<std::size_t> sizes;
    std::vector<std::string> titles;
    for (HomeAction::Group group : HomeAction::allGroups()) {
        titles.emplace_back(HomeAction::title(group));
        std::vector<HomeAction> actions = HomeAction::actions(group);
        sizes.push_back(actions.size());
        for (HomeAction action : actions) seen.emplace_back(action.id());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Compare", "Merge", "Tools"}));
    EXPECT_EQ(sizes, (std::vector<std::size_t>{6, 2, 3}));
    EXPECT_EQ(seen, (std::vector<std::string>{"files", "text", "json", "tables", "images", "folders", "merge",
                                              "folderMerge", "git", "history", "patch"}));
}

// Samples from the start, middle and end of the table, compared with the literal texts.
TEST(HomeActionTest, CatalogueTexts) {
    EXPECT_EQ(HomeAction(HomeAction::files).title(), "Compare Files");
    EXPECT_EQ(HomeAction(HomeAction::tables).detail(), "Excel, CSV and TSV: changed cells, added and removed rows");
    EXPECT_EQ(HomeAction(HomeAction::git).symbol(), "point.3.connected.trianglepath.dotted");
    EXPECT_EQ(HomeAction(HomeAction::patch).detail(), "See what a .diff or .patch changes, then apply it");
}

TEST(HomeActionTest, OnlyTheFolderMergeTintIgnoresTheLook) {
    std::set<QRgb> lightTints;
    for (HomeAction action : HomeAction::allCases()) {
        SCOPED_TRACE(std::string(action.id()));
        lightTints.insert(action.tint(false).rgb());
        if (action == HomeAction::folderMerge) {
            EXPECT_EQ(action.tint(false), action.tint(true));
            // The fractions come to 140, 89 and 217 in eight bits. Comparing rgb() is needed
            // because QColor stores finer values, which would differ.
            EXPECT_EQ(action.tint(false).rgb(), QColor::fromRgbF(0.55f, 0.35f, 0.85f).rgb());
        } else {
            EXPECT_NE(action.tint(false), action.tint(true));
        }
    }
    // A set drops duplicates, so eleven entries mean that no two actions share a light tint.
    EXPECT_EQ(lightTints.size(), 11u);
}

}  // namespace
}  // namespace brindleaf
