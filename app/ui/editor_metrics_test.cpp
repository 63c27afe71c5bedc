/*
 * Writes editor settings to the shared defaults, builds the metrics from them and checks the
 * results: sizes and tab widths brought into range, the fallback for an unknown font, and the
 * measures derived from the font. Expected font values are asked of Qt at run time, as they differ
 * between machines.
 */
#include "app/ui/editor_metrics.h"

#include <cmath>

#include <QFontDatabase>
#include <QFontMetricsF>

#include "app/editor/editor_test_support.h"

namespace brindleaf {
namespace {

using testing::EditorTest;

class EditorMetricsTest : public EditorTest {};

TEST_F(EditorMetricsTest, SettingsAreClampedAndDefaulted) {
    struct Case {
        const char* name;
        // Held as JSON so that a case can store null or a string where a number belongs.
        nlohmann::json size;
        nlohmann::json tabWidth;
        double expectedSize;
        int expectedTabWidth;
    };
    // The limits are 9 and 28 for the size, so 5 becomes 9 and 40 becomes 28. A tab width such as
    // 6 is not moved to the nearest accepted one but becomes 4.
    const Case cases[] = {
        {"nothing stored", nullptr, nullptr, 12, 4},
        {"too small", 5, 2, 9, 2},
        {"too large", 40, 8, 28, 8},
        {"a fraction stays", 13.5, 3, 13.5, 3},
        {"an odd tab width", 12, 6, 12, 4},
        {"a zero tab width", 12, 0, 12, 4},
        {"values of another type", "big", "wide", 12, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppDefaults& defaults = AppDefaults::shared();
        // Both keys are written in each round, so no case sees the values of the one before.
        defaults.setValue(EditorMetrics::kFontSizeKey, c.size);
        defaults.setValue(EditorMetrics::kTabWidthKey, c.tabWidth);
        const EditorMetrics metrics = EditorMetrics::fromSettings(defaults);
        EXPECT_DOUBLE_EQ(metrics.font.pointSizeF(), c.expectedSize);
        EXPECT_EQ(metrics.tabWidth, c.expectedTabWidth);
        EXPECT_EQ(metrics.insets, QSizeF(4, 6));
    }
}

TEST_F(EditorMetricsTest, AMissingFontFallsBackToTheMonospacedSystemFont) {
    AppDefaults& defaults = AppDefaults::shared();
    defaults.setString(EditorMetrics::kFontNameKey, "No Such Font Anywhere");
    defaults.setDouble(EditorMetrics::kFontSizeKey, 14);
    const EditorMetrics metrics = EditorMetrics::fromSettings(defaults);
    EXPECT_EQ(metrics.font.family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    // The stored size still applies when the stored family does not.
    EXPECT_DOUBLE_EQ(metrics.font.pointSizeF(), 14);
}

TEST_F(EditorMetricsTest, LinesAreWholePointsAndTabsFollowTheDigitGrid) {
    const EditorMetrics metrics = EditorMetrics::fromSettings(AppDefaults::shared());
    const QFontMetricsF fontMetrics(metrics.font);
    EXPECT_DOUBLE_EQ(metrics.lineHeight, std::ceil(fontMetrics.lineSpacing()));
    // Equal to its own floor just when it is whole, whatever the font's spacing is.
    EXPECT_DOUBLE_EQ(metrics.lineHeight, std::floor(metrics.lineHeight));
    EXPECT_DOUBLE_EQ(metrics.characterWidth, fontMetrics.horizontalAdvance(QStringLiteral("0")));
    EXPECT_DOUBLE_EQ(metrics.paragraphStyle.tabStopDistance(), metrics.tabWidth * metrics.characterWidth);
    EXPECT_EQ(metrics.paragraphStyle.wrapMode(), QTextOption::NoWrap);
    EXPECT_NE(metrics.wrappingParagraphStyle.wrapMode(), QTextOption::NoWrap);
    EXPECT_EQ(metrics.textAttributes(), metrics.textAttributes(/*wrapping=*/false));
    // The two share font, tab stops and alignment and differ in wrap mode, so this fails if the
    // comparison leaves the wrap mode out.
    EXPECT_FALSE(metrics.textAttributes(/*wrapping=*/true) == metrics.textAttributes(/*wrapping=*/false));
}

}  // namespace
}  // namespace brindleaf
