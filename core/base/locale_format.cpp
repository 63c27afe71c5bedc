/*
 * Formats dates, distances in time and whole numbers through ICU and returns them as UTF-8. An
 * empty locale name means ICU's default locale. ICU's failures are not thrown: a date that cannot
 * be formatted gives an empty string, and a number falls back to plain digits.
 */
#include "core/base/locale_format.h"

#include <cmath>

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/reldatefmt.h>
#include <unicode/timezone.h>

#include "core/base/unicode.h"

namespace brindleaf {

using Date = std::chrono::system_clock::time_point;

namespace {

icu::Locale localeNamed(const std::string& locale) {
    return locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
}

// Not through `toUTF8String`: its sink derives from an ICU class, whose type information the core
// cannot refer to before ICU is loaded (cmake/DeferredFunctions.cmake).
std::string utf8(const icu::UnicodeString& text) {
    // ICU's buffer need not end in a null character, so the length is passed along with it.
    return unicode::toUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.getBuffer()),
                                               static_cast<std::size_t>(text.length())));
}

// Not the default constructor: being inline, it refers to ICU's vtable, as above.
icu::UnicodeString emptyText() {
    return icu::UnicodeString(u"", 0);
}

}  // namespace

DateFormatter::DateFormatter(icu::DateFormat::EStyle dateStyle, icu::DateFormat::EStyle timeStyle,
                             const std::string& locale)
    : m_formatter(icu::DateFormat::createDateTimeInstance(dateStyle, timeStyle, localeNamed(locale))) {}

DateFormatter DateFormatter::withSkeleton(const std::string& skeleton, const std::string& locale,
                                          const std::string& timeZone) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> formatter(icu::DateFormat::createInstanceForSkeleton(
        icu::UnicodeString::fromUTF8(skeleton), localeNamed(locale), status));
    // Without a formatter the object is still usable: `format` then returns an empty string.
    if (U_FAILURE(status)) formatter.reset();
    // The formatter takes ownership of the zone. ICU answers an unknown zone name with a zone that
    // behaves like GMT, not with an error.
    if (formatter && !timeZone.empty())
        formatter->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
    return DateFormatter(std::move(formatter));
}

DateFormatter::~DateFormatter() = default;
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;

std::string DateFormatter::format(Date date) const {
    if (!m_formatter) return {};
    icu::UnicodeString text = emptyText();
    // UDate counts milliseconds since 1970; finer parts of the time are cut off toward zero.
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    m_formatter->format(static_cast<UDate>(millis), text);
    return utf8(text);
}

std::string formatDate(Date date, icu::DateFormat::EStyle dateStyle, icu::DateFormat::EStyle timeStyle,
                       const std::string& locale) {
    return DateFormatter(dateStyle, timeStyle, locale).format(date);
}

std::string formatRelativeDate(Date date, Date now, const std::string& locale) {
    using namespace std::chrono;
    // In floating point: the integer difference of two far-apart dates overflows.
    double seconds = duration_cast<duration<double>>(date.time_since_epoch()).count() -
                     duration_cast<duration<double>>(now.time_since_epoch()).count();
    double magnitude = std::abs(seconds);
    struct Step {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    // The largest unit that the distance reaches, counted in whole units.
    constexpr Step kSteps[] = {{365.0 * 86400, UDAT_REL_UNIT_YEAR}, {30.0 * 86400, UDAT_REL_UNIT_MONTH},
                               {7.0 * 86400, UDAT_REL_UNIT_WEEK},   {86400, UDAT_REL_UNIT_DAY},
                               {3600, UDAT_REL_UNIT_HOUR},          {60, UDAT_REL_UNIT_MINUTE}};
    // Used when no step below is reached, that is for less than a minute.
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    double count = std::trunc(magnitude);
    // The steps run from largest to smallest, so the first one reached wins. Ten days are 864000
    // seconds: less than a year or a month, but 864000 / 604800 is 1.43, which gives one week.
    // Months and years are fixed at 30 and 365 days.
    for (const Step& step : kSteps) {
        if (magnitude >= step.seconds) {
            unit = step.unit;
            count = std::trunc(magnitude / step.seconds);
            break;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(localeNamed(locale), nullptr, UDAT_STYLE_LONG,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    icu::UnicodeString text = emptyText();
    // The count was taken from the distance without its sign, so the sign is put back here:
    // negative is the past. ICU may choose a word over a number, such as "yesterday" for -1 day.
    if (U_SUCCESS(status)) formatter.format(seconds < 0 ? -count : count, unit, text, status);
    if (U_FAILURE(status)) return {};
    return utf8(text);
}

// Both ICU calls share one status, and the second does nothing once the first has failed, so a
// single check covers them. In English 1234567 becomes "1,234,567", or "1234567" after a failure.
std::string formatGroupedNumber(std::int64_t value, const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text =
        icu::number::NumberFormatter::withLocale(localeNamed(locale)).formatInt(value, status).toString(status);
    if (U_FAILURE(status)) return std::to_string(value);
    return utf8(text);
}

}  // namespace brindleaf
