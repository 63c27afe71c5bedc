#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <unicode/datefmt.h>

// Dates and numbers as the user's locale writes them, through ICU (never the process's C locale).
// An empty `locale` means ICU's default locale; times are in ICU's default time zone.
namespace brindleaf {

// One formatter for many dates, as in the rows of a list: "Jan 5, 2024, 3:04 PM" for the medium
// date style with the short time style in English.
class DateFormatter {
public:
    explicit DateFormatter(icu::DateFormat::EStyle dateStyle,
                           icu::DateFormat::EStyle timeStyle = icu::DateFormat::kShort, const std::string& locale = {});
    // The fields an ICU skeleton names ("yMMMdjmm": year, abbreviated month, day, the locale's hour
    // and minutes), in the order and with the separators the locale writes them; in the Olson zone
    // `timeZone`, or ICU's default zone when it is empty.
    static DateFormatter withSkeleton(const std::string& skeleton, const std::string& locale = {},
                                      const std::string& timeZone = {});
    ~DateFormatter();
    DateFormatter(DateFormatter&&) noexcept;
    DateFormatter& operator=(DateFormatter&&) noexcept;

    // Empty when ICU has no formatter for the locale.
    std::string format(std::chrono::system_clock::time_point date) const;

private:
    explicit DateFormatter(std::unique_ptr<icu::DateFormat> formatter) : m_formatter(std::move(formatter)) {}

    std::unique_ptr<icu::DateFormat> m_formatter;
};

std::string formatDate(std::chrono::system_clock::time_point date, icu::DateFormat::EStyle dateStyle,
                       icu::DateFormat::EStyle timeStyle = icu::DateFormat::kShort, const std::string& locale = {});

// How far `date` lies from `now`, in the largest whole unit it reaches: "5 minutes ago",
// "yesterday", "last week", "in 2 hours". Weeks, months and years are 7, 30 and 365 days.
std::string formatRelativeDate(std::chrono::system_clock::time_point date, std::chrono::system_clock::time_point now,
                               const std::string& locale = {});

// A whole number with the locale's digit grouping: 30000 → "30,000" in English, "30.000" in German.
std::string formatGroupedNumber(std::int64_t value, const std::string& locale = {});

}  // namespace brindleaf
