/*
 * Drives the ignore-rules sheet with simulated keys and clicks, and compares its own rule list
 * with what reaches the session. Two tests host the sheet in a ComparisonWindow, where raising the
 * session's flag presents it and closing it must lower the flag. The middle one builds the sheet
 * on a bare session and never shows it. Edits must stay in the sheet until an apply succeeds, so
 * the session's options are checked before and after.
 */
#include "app/comparison_window/ignore_rules_sheet.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/comparison_window/comparison_window.h"
#include "app/comparison_window/file_compare_view.h"
#include "app/shell/app_defaults.h"
#include "app/shell/app_test.h"
#include "app/shell/recording_alerts.h"
#include "app/shell/test_application.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

class IgnoreRulesSheetTest : public testing::AppTest {
protected:
    // Leaves out the ids, which are random for each rule, so expected lists can be written as
    // plain strings. The order of the rules is kept.
    std::vector<std::string> patterns(const IgnoreRulesSheet& sheet) {
        std::vector<std::string> result;
        for (const auto& rule : sheet.rules()) result.push_back(rule.pattern);
        return result;
    }
};

TEST_F(IgnoreRulesSheetTest, TheSessionsFlagPresentsTheSheetAndClosingItLowersTheFlag) {
    ComparisonWindow window(std::nullopt);
    window.show();
    window.session().setIgnoreRulesVisible(true);
    IgnoreRulesSheet* sheet = window.content().ignoreRulesSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->findChild<QLabel*>("comparisonNoRulesLabel")->isVisible());
    // An empty list has no pattern with a problem, so it can be applied.
    EXPECT_TRUE(sheet->applyButton()->isEnabled());
    sheet->findChild<QPushButton*>("comparisonIgnoreRulesCancelButton")->click();
    EXPECT_FALSE(window.session().isIgnoreRulesVisible());
    QCoreApplication::processEvents();
    window.session().setIgnoreRulesVisible(true);
    EXPECT_NE(window.content().ignoreRulesSheet(), nullptr);
    // QDialog also takes this path for Escape, so it must lower the flag just as the Cancel button
    // does.
    window.content().ignoreRulesSheet()->reject();
    EXPECT_FALSE(window.session().isIgnoreRulesVisible());
}

TEST_F(IgnoreRulesSheetTest, PatternsAreCheckedWhileTypingAndAppliedOnlyWhenAllAreValid) {
    ComparisonSession session;
    DiffOptions options = session.options();
    // Duplicates that the session already holds are loaded as they are; only add() turns a
    // repeated pattern away.
    options.ignoredPatterns = {"a", "a"};
    session.setOptions(options);
    IgnoreRulesSheet sheet(session);
    EXPECT_EQ(patterns(sheet), (std::vector<std::string>{"a", "a"}));

    QTest::keyClicks(sheet.newPatternField(), "Build \\d+");
    QTest::keyClick(sheet.newPatternField(), Qt::Key_Return);
    EXPECT_EQ(patterns(sheet).back(), "Build \\d+");
    EXPECT_TRUE(sheet.newPatternField()->text().isEmpty());
    // The same pattern again: the list stays at three (two "a" and one "Build \d+"), yet the field
    // is cleared.
    sheet.newPatternField()->setText("Build \\d+");
    sheet.findChild<QPushButton*>("comparisonAddPatternButton")->click();
    EXPECT_EQ(sheet.rules().size(), 3u);
    EXPECT_TRUE(sheet.newPatternField()->text().isEmpty());

    sheet.setPattern(sheet.rules()[0].id, "(");
    EXPECT_FALSE(sheet.applyButton()->isEnabled());
    QStringList problems;
    // Uses isHidden() because the sheet is never shown here, so isVisible() would be false for
    // every label.
    for (QLabel* label : sheet.findChildren<QLabel*>("comparisonPatternProblem"))
        if (!label->isHidden()) problems << label->text();
    EXPECT_EQ(problems, QStringList{"This isn't a valid regular expression."});
    // Called directly, past the disabled button: apply() itself must refuse while a pattern is
    // invalid.
    sheet.apply();
    EXPECT_EQ(session.options().ignoredPatterns, (std::vector<std::string>{"a", "a"}));

    // An empty pattern blocks Apply too, although it would compile as a regular expression.
    sheet.setPattern(sheet.rules()[0].id, "");
    EXPECT_FALSE(sheet.applyButton()->isEnabled());
    sheet.remove(sheet.rules()[0].id);
    EXPECT_TRUE(sheet.applyButton()->isEnabled());

    // Picked by position, so the text check below guards against a change in the menu's order.
    QAction* uuids = sheet.commonRulesButton()->menu()->actions()[3];
    EXPECT_EQ(uuids->text(), "UUIDs");
    uuids->trigger();
    // An entry is disabled once its pattern is among the rules.
    EXPECT_FALSE(uuids->isEnabled());
    sheet.apply();
    EXPECT_EQ(
        session.options().ignoredPatterns,
        (std::vector<std::string>{
            "a", "Build \\d+", R"(\b[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\b)"}));
}

// Return in the new-pattern field adds the pattern and leaves the sheet open; the default
// button keeps Return everywhere else.
TEST_F(IgnoreRulesSheetTest, ReturnInTheNewPatternFieldAddsWithoutApplying) {
    ComparisonWindow window(std::nullopt);
    window.show();
    window.session().setIgnoreRulesVisible(true);
    IgnoreRulesSheet* sheet = window.content().ignoreRulesSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->isVisible());
    // Qt gives the main Return key and the keypad's Enter different codes. The second round types
    // a pattern that is already listed, so one rule remains.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "return" : "enter");
        QTest::keyClicks(sheet->newPatternField(), "Build \\d+");
        QTest::keyClick(sheet->newPatternField(), key);
        EXPECT_EQ(patterns(*sheet), std::vector<std::string>{"Build \\d+"});
        EXPECT_TRUE(sheet->newPatternField()->text().isEmpty());
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_TRUE(window.session().isIgnoreRulesVisible());
        EXPECT_TRUE(window.session().options().ignoredPatterns.empty());
    }
    // An empty field adds nothing and still does not apply.
    QTest::keyClick(sheet->newPatternField(), Qt::Key_Return);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->rules().size(), 1u);

    // Return in a row's field is the default action: Apply.
    QTest::keyClick(sheet->findChild<QLineEdit*>("comparisonPatternField"), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.session().isIgnoreRulesVisible());
    EXPECT_EQ(window.session().options().ignoredPatterns, std::vector<std::string>{"Build \\d+"});
}

}  // namespace
}  // namespace brindleaf
