/*
 * Tests the exclusion rules sheet, mostly by calling its setters directly and then looking at its
 * rules, its buttons and the set handed to the callback. The fixture's recorder stores that set in
 * applied, which is how a test tells an applied sheet from a cancelled one. The later tests go
 * further: one checks that edited rules survive a trip through JSON and match a saved filter, and
 * the last opens the sheet from a real folder window and counts the comparisons it causes.
 */
#include "app/folder_window/folder_rules_sheet.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/folder_session/folder_comparison_session.h"
#include "app/folder_window/folder_window.h"
#include "app/requests/folder_request.h"
#include "app/shell/app_test.h"

namespace brindleaf {
namespace {

using Field = FolderRule::Field;
using Comparison = FolderRule::Comparison;

class FolderRulesSheetTest : public testing::AppTest {
protected:
    // Empty until Apply runs the callback, so a set without rules can be told from no call at all.
    std::optional<FolderRuleSet> applied;
    FolderRulesSheet::Apply recorder() {
        return [this](FolderRuleSet rules) { applied = std::move(rules); };
    }
};

// A rule with empty text counts as no problem, so Apply is on from the start. The sheet hands the
// empty rule back as it is and does not filter it out.
TEST_F(FolderRulesSheetTest, AWindowWithoutRulesStartsWithOneEmptyRule) {
    FolderRulesSheet sheet(FolderRuleSet{}, recorder());
    ASSERT_EQ(sheet.rules().rules.size(), 1u);
    const FolderRule& rule = sheet.rules().rules.front();
    EXPECT_EQ(rule.field, Field::name);
    EXPECT_EQ(rule.comparison, Comparison::contains);
    EXPECT_EQ(rule.sizeUnit, FolderRule::SizeUnit::kilobytes);
    QLineEdit* value = sheet.findChild<QLineEdit*>("folderRuleValue");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->placeholderText(), QStringLiteral(".log"));
    EXPECT_TRUE(sheet.applyButton()->isEnabled());
    sheet.applyButton()->click();
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->rules.size(), 1u);
}

TEST_F(FolderRulesSheetTest, ProblemsKeepApplyOff) {
    struct Case {
        Field field;
        Comparison comparison;
        const char* text;
        std::optional<std::string> problem;
    };
    // The pairs mark the borders: an empty size is accepted while one of blanks is not a number,
    // and a lone "(" is an unclosed group as a regular expression but ordinary text for contains.
    const Case cases[] = {
        {Field::size, Comparison::is, "abc", "Not a number"},
        {Field::size, Comparison::is, "1.5", std::nullopt},
        {Field::size, Comparison::is, "   ", "Not a number"},
        {Field::size, Comparison::is, "", std::nullopt},
        {Field::name, Comparison::matchesRegex, "(", "This isn't a valid regular expression."},
        {Field::name, Comparison::contains, "(", std::nullopt},
    };
    for (const Case& c : cases) {
        // Names the field and text in a failure, since all cases share the same assertions.
        SCOPED_TRACE(std::string(FolderRule::title(c.field)) + " " + c.text);
        FolderRulesSheet sheet(FolderRuleSet{}, recorder());
        const std::string id = sheet.rules().rules.front().id;
        sheet.setField(id, c.field);
        sheet.setComparison(id, c.comparison);
        sheet.setText(id, c.text);
        EXPECT_EQ(sheet.applyButton()->isEnabled(), !c.problem);
        // The setters replaced the row, but the old ones wait for the event loop and may be found
        // first. That does no harm: they carry the same rule id, so refreshState has updated their
        // warnings as well.
        QLabel* warning = sheet.findChild<QLabel*>("folderRuleProblem");
        ASSERT_NE(warning, nullptr);
        // The sheet is never shown, so isVisible would be false throughout. isVisibleTo asks
        // whether the label would show if the sheet did.
        EXPECT_EQ(warning->isVisibleTo(&sheet), c.problem.has_value());
        if (c.problem) {
            EXPECT_EQ(warning->toolTip().toStdString(), *c.problem);
        }
    }
}

// Follows one rule through several fields. isLike survives the move from name to path, becomes is
// under size, and lessThan becomes contains back under name, each time the first comparison on
// offer. isNot is shared by size and date and so stays.
TEST_F(FolderRulesSheetTest, ChangingTheFieldKeepsAComparisonItOffers) {
    FolderRulesSheet sheet(FolderRuleSet{}, recorder());
    const std::string id = sheet.rules().rules.front().id;
    auto comparison = [&] { return sheet.rules().rules.front().comparison; };
    sheet.setComparison(id, Comparison::isLike);
    sheet.setText(id, "*.tmp");
    sheet.setField(id, Field::path);
    EXPECT_EQ(comparison(), Comparison::isLike);
    sheet.setField(id, Field::size);
    EXPECT_EQ(comparison(), Comparison::is);
    sheet.setComparison(id, Comparison::lessThan);
    sheet.setField(id, Field::name);
    EXPECT_EQ(comparison(), Comparison::contains);
    sheet.setField(id, Field::size);
    sheet.setComparison(id, Comparison::isNot);
    sheet.setField(id, Field::modificationDate);
    EXPECT_EQ(comparison(), Comparison::isNot);
    // The same comparison has another title for dates, which is why the title takes the field too.
    EXPECT_EQ(FolderRule::title(Comparison::isNot, Field::modificationDate), "is not on");
    // The text typed earlier is kept.
    EXPECT_EQ(sheet.rules().rules.front().text, "*.tmp");
}

TEST_F(FolderRulesSheetTest, Placeholders) {
    FolderRule rule = FolderRulesSheet::newRule();
    EXPECT_EQ(FolderRulesSheet::prompt(rule), ".log");
    rule.comparison = Comparison::isLike;
    EXPECT_EQ(FolderRulesSheet::prompt(rule), "*.log");
    rule.comparison = Comparison::matchesRegex;
    EXPECT_EQ(FolderRulesSheet::prompt(rule), "^tmp-\\d+$");
    // The comparison is still matchesRegex here, so this shows that a path field takes precedence
    // over it.
    rule.field = Field::pathIgnoringCase;
    EXPECT_EQ(FolderRulesSheet::prompt(rule), "build/ or docs/old");
}

TEST_F(FolderRulesSheetTest, RemoveAllThenApplyHandsBackNoRulesWithTheMatch) {
    FolderRuleSet given;
    given.rules = {FolderRule::make(Field::name, Comparison::endsWith, ".log")};
    FolderRulesSheet sheet(given, recorder());
    // A set that has rules is taken over unchanged, with no empty rule added.
    EXPECT_EQ(sheet.rules(), given);
    sheet.setMatch(FolderRuleSet::Match::all);
    sheet.removeAll();
    EXPECT_FALSE(sheet.removeAllButton()->isEnabled());
    // No rules means no problems, so clearing the list is a change that can be applied. The match
    // chosen before is kept with it.
    EXPECT_TRUE(sheet.applyButton()->isEnabled());
    sheet.apply();
    ASSERT_TRUE(applied);
    EXPECT_TRUE(applied->rules.empty());
    EXPECT_EQ(applied->match, FolderRuleSet::Match::all);
}

TEST_F(FolderRulesSheetTest, EscapeCancelsAndReturnAppliesOnlyWhenAllowed) {
    {
        FolderRulesSheet sheet(FolderRuleSet{}, recorder());
        sheet.show();
        // Escape reaches QDialog's own handling, which rejects, so the recorder is not called.
        QTest::keyClick(&sheet, Qt::Key_Escape);
        EXPECT_FALSE(applied);
        EXPECT_EQ(sheet.result(), QDialog::Rejected);
    }
    {
        FolderRulesSheet sheet(FolderRuleSet{}, recorder());
        // The sheet must be shown: QDialog passes Return on to its default button only while that
        // button is visible.
        sheet.show();
        sheet.setField(sheet.rules().rules.front().id, Field::size);
        sheet.setText(sheet.rules().rules.front().id, "abc");
        // "abc" is no size, so the default button is disabled and Return does nothing. Once the
        // text is "12", the same key applies.
        QTest::keyClick(&sheet, Qt::Key_Return);
        EXPECT_FALSE(applied);
        sheet.setText(sheet.rules().rules.front().id, "12");
        QTest::keyClick(&sheet, Qt::Key_Return);
        EXPECT_TRUE(applied);
    }
}

// Through the window: the flag shows the sheet, Apply stores and compares, an unchanged set does not.
// Rules made or changed here read back from the settings as they were written, so a filter set
// saved with them is marked as the current one.
TEST_F(FolderRulesSheetTest, RulesMadeHereAreMarkedInTheSetSavedWithThem) {
    FolderRulesSheet sheet(FolderRuleSet{}, recorder());
    sheet.addRule();
    ASSERT_EQ(sheet.rules().rules.size(), 2u);
    const std::string dated = sheet.rules().rules.back().id;
    sheet.setField(dated, Field::modificationDate);
    // Only a row with a date field has a QDateEdit, so this finds the second rule's editor.
    auto* day = sheet.findChild<QDateEdit*>("folderRuleDate");
    ASSERT_NE(day, nullptr);
    // Goes through dateChanged as a user's choice would, so the day moves back by three and the
    // time of day stays.
    day->setDate(day->date().addDays(-3));
    sheet.applyButton()->click();
    ASSERT_TRUE(applied);
    // Equality holds only if the date comes back exactly, which is what keeping whole seconds is
    // for.
    EXPECT_EQ(FolderRuleSet::fromJson(applied->toJson()), *applied);

    FolderComparisonSession session;
    session.setExclusionRules(*applied);
    session.saveCurrentFilter("Dated");
    QCoreApplication::processEvents();
    ASSERT_EQ(session.filterPresets().size(), 1u);
    EXPECT_TRUE(session.settings().matches(session.filterPresets().front()));
}

TEST_F(FolderRulesSheetTest, TheWindowShowsTheSheetWhileEditingAndAppliesToTheSession) {
    folder.write("L/a.log", "1");
    folder.write("R/a.log", "2");
    folder.write("L/b.txt", "1");
    folder.write("R/b.txt", "1");
    FolderWindow window(FolderRequest{.left = folder / "L", .right = folder / "R"});
    window.show();
    FolderComparisonSession& session = window.session();
    // Lets the comparison started by opening the window finish first, so that the counts below
    // belong to the sheet.
    ASSERT_TRUE(testing::processEventsUntil([&] { return session.finishedComparisonCount() == 1; }));
    session.setEditingRules(true);
    auto* sheet = window.findChild<FolderRulesSheet*>("folderRulesSheet");
    ASSERT_NE(sheet, nullptr);
    const std::string id = sheet->rules().rules.front().id;
    sheet->setComparison(id, Comparison::endsWith);
    sheet->setText(id, ".log");
    // compareCount goes up as soon as Apply is clicked, while the finished count has to be waited
    // for.
    const std::int64_t before = session.compareCount();
    sheet->applyButton()->click();
    EXPECT_FALSE(session.isEditingRules());
    EXPECT_EQ(session.settings().exclusionRules.activeRules().size(), 1u);
    EXPECT_EQ(session.compareCount(), before + 1);
    ASSERT_TRUE(testing::processEventsUntil([&] { return session.finishedComparisonCount() == 2; }));
    // Of the two names, a.log is excluded on both sides and b.txt remains, which makes one row.
    EXPECT_EQ(session.rows().size(), 1u);
    EXPECT_NE(session.comparisonDescription().find("1 Exclusion Rule"), std::string::npos);

    // Opened again and applied unchanged: nothing compares.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    session.setEditingRules(true);
    // The lookup goes by object name, so the closed sheet had to be deleted first or it could be
    // found in place of the new one.
    sheet = window.findChild<FolderRulesSheet*>("folderRulesSheet");
    ASSERT_NE(sheet, nullptr);
    sheet->applyButton()->click();
    // The count has not moved since the first Apply, yet the editing flag is cleared all the same.
    EXPECT_EQ(session.compareCount(), before + 1);
    EXPECT_FALSE(session.isEditingRules());
}

}  // namespace
}  // namespace brindleaf
