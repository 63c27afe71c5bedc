/*
 * Checks dates, relative dates and grouped numbers against literal strings in English and German,
 * plus French for numbers. The tests share a fixture that swaps ICU's default time zone for GMT
 * and puts the old one back afterwards. Fixed instants stand in for the system clock, so the
 * results depend neither on the machine's zone nor on the day of the run.
 */
#include "core/base/locale_format.h"

#include <gtest/gtest.h>

#include <memory>

#include <unicode/timezone.h>

namespace brindleaf {
namespace {

using Date = std::chrono::system_clock::time_point;

// Dates are shown in ICU's default time zone; these tests pin it to UTC.
class LocaleFormatTest : public ::testing::Test {
protected:
    LocaleFormatTest() : m_previous(icu::TimeZone::createDefault()) {
        // The expected hours hold only in this zone: a default zone one hour ahead would turn
        // 15:04 into 16:04.
        icu::TimeZone::setDefault(*icu::TimeZone::getGMT());
    }
    // ICU copies the zone it is given, so m_previous can be freed right after this call.
    ~LocaleFormatTest() override { icu::TimeZone::setDefault(*m_previous); }

private:
    std::unique_ptr<icu::TimeZone> m_previous;
};

// 2024-01-05 15:04:05 UTC.
const Date kFifthOfJanuary = Date(std::chrono::seconds(1704467045));

// The expected text comes from ICU's locale data, so an ICU upgrade can change a space or a
// separator here although the formatter is unchanged.
TEST_F(LocaleFormatTest, DatesInTheStylesTheWindowsUse) {
    struct Case {
        icu::DateFormat::EStyle dateStyle;
        icu::DateFormat::EStyle timeStyle;
        const char* locale;
        const char* expected;
    };
    // ICU puts a narrow no-break space (U+202F) before "PM".
    const Case cases[] = {
        {icu::DateFormat::kMedium, icu::DateFormat::kShort, "en_US", "Jan 5, 2024, 3:04\u202FPM"},
        {icu::DateFormat::kLong, icu::DateFormat::kShort, "en_US", "January 5, 2024 at 3:04\u202FPM"},
        {icu::DateFormat::kMedium, icu::DateFormat::kNone, "en_US", "Jan 5, 2024"},
        {icu::DateFormat::kMedium, icu::DateFormat::kShort, "de_DE", "05.01.2024, 15:04"},
        {icu::DateFormat::kLong, icu::DateFormat::kShort, "de_DE", "5. Januar 2024 um 15:04"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(formatDate(kFifthOfJanuary, c.dateStyle, c.timeStyle, c.locale), c.expected);
        // The one-shot function and the reusable formatter must give the same text for the same
        // styles.
        EXPECT_EQ(DateFormatter(c.dateStyle, c.timeStyle, c.locale).format(kFifthOfJanuary), c.expected);
    }
}

TEST_F(LocaleFormatTest, SkeletonsGiveTheirFieldsInTheLocalesOrder) {
    EXPECT_EQ(DateFormatter::withSkeleton("yMMMdjmm", "en_US").format(kFifthOfJanuary), "Jan 5, 2024, 3:04\u202FPM");
    // MMM keeps the month as a word, where the German medium style writes 05.01.2024, and "j"
    // becomes the 24-hour clock here but 3:04 PM in English.
    EXPECT_EQ(DateFormatter::withSkeleton("yMMMdjmm", "de_DE").format(kFifthOfJanuary), "5. Jan. 2024, 15:04");
}

TEST_F(LocaleFormatTest, RelativeDatesTakeTheLargestWholeUnit) {
    const Date now = Date(std::chrono::hours(24 * 20000));
    using std::chrono::hours;
    using std::chrono::minutes;
    using std::chrono::seconds;
    struct Case {
        Date::duration ago;  // negative: in the future
        const char* locale;
        const char* expected;
    };
    // Several ages lie just beside a unit's boundary: 59 seconds is not yet a minute, 25 hours is
    // one whole day, and 800 days is 2 years of 365 days with the remaining 70 dropped.
    const Case cases[] = {
        {seconds(0), "en_US", "now"},           {seconds(59), "en_US", "59 seconds ago"},
        {minutes(5), "en_US", "5 minutes ago"}, {hours(2), "en_US", "2 hours ago"},
        {hours(25), "en_US", "yesterday"},      {hours(24 * 3), "en_US", "3 days ago"},
        {hours(24 * 8), "en_US", "last week"},  {hours(24 * 800), "en_US", "2 years ago"},
        {-hours(2), "en_US", "in 2 hours"},     {hours(2), "de_DE", "vor 2 Stunden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(formatRelativeDate(now - c.ago, now, c.locale), c.expected);
    }
    // Dates too far apart for an integer difference.
    EXPECT_TRUE(formatRelativeDate(Date::min(), Date::max(), "en_US").ends_with(" years ago"));
    EXPECT_TRUE(formatRelativeDate(Date::max(), Date::min(), "en_US").starts_with("in "));
}

TEST_F(LocaleFormatTest, GroupedNumbers) {
    struct Case {
        std::int64_t value;
        const char* locale;
        const char* expected;
    };
    // 999 is the last value without a separator, and INT64_MAX has more digits than a double holds
    // exactly, so a detour through floating point would show.
    const Case cases[] = {
        {0, "en_US", "0"},
        {999, "en_US", "999"},
        {30000, "en_US", "30,000"},
        {-1234567, "en_US", "-1,234,567"},
        {INT64_MAX, "en_US", "9,223,372,036,854,775,807"},
        {30000, "de_DE", "30.000"},
        {30000, "fr_FR", "30\u202F000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(formatGroupedNumber(c.value, c.locale), c.expected);
    }
}

}  // namespace
}  // namespace brindleaf
