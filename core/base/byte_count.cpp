/*
 * Turns byte counts into text in two ways that share one digit-grouping helper: the exact count,
 * and a short form in decimal units. The short form picks its unit by the rounded value, not the
 * raw one, so that it doesn't show 1,000 of a unit when a larger one is left.
 */
#include "core/base/byte_count.h"

#include <array>
#include <charconv>
#include <cmath>

namespace brindleaf {

namespace {

// Decimal digits with "," grouping, locale-free.
std::string groupedInteger(std::uint64_t value) {
    std::string digits = std::to_string(value);
    std::string out;
    int count = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        // Digits are taken from the right, and a comma goes in before the fourth, seventh and so
        // on: 1000 becomes "000", then ",000", then "1,000".
        if (count > 0 && count % 3 == 0) out.insert(out.begin(), ',');
        out.insert(out.begin(), *it);
        ++count;
    }
    return out;
}

}  // namespace

std::string formatExactByteCount(std::uint64_t bytes) {
    return groupedInteger(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string formatByteCount(std::uint64_t bytes) {
    if (bytes == 0) return "Zero KB";
    if (bytes == 1) return "1 byte";
    if (bytes < 1000) return std::to_string(bytes) + " bytes";

    static constexpr std::array<const char*, 6> kUnits = {"KB", "MB", "GB", "TB", "PB", "EB"};
    static constexpr std::array<int, 6> kDecimals = {0, 1, 2, 2, 2, 2};
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    value /= 1000.0;
    // Stops at the last unit, EB, whatever the value.
    while (unit + 1 < kUnits.size()) {
        // Move up when rounding at this unit's precision would show 1,000 or more.
        double scale = std::pow(10.0, kDecimals[unit]);
        // 999,499 bytes are 999.499 KB, which rounds to 999 and stays. 999,500 bytes round to 1000
        // KB, so the value moves up to 0.9995 MB and is shown as "1 MB".
        if (std::round(value * scale) / scale < 1000.0) break;
        value /= 1000.0;
        ++unit;
    }
    double scale = std::pow(10.0, kDecimals[unit]);
    double rounded = std::round(value * scale) / scale;
    std::uint64_t whole = static_cast<std::uint64_t>(rounded);
    // The subtraction isn't exact in binary, so the result is rounded, not cut off: 67.1 - 67 may
    // come out just below 0.1 and must still give 1.
    std::uint64_t fraction = static_cast<std::uint64_t>(std::llround((rounded - static_cast<double>(whole)) * scale));
    std::string text = groupedInteger(whole);
    if (kDecimals[unit] > 0 && fraction > 0) {
        std::string digits = std::to_string(fraction);
        // Puts back the leading zeros lost in the integer: 1.05 GB has the fraction 5, which must
        // read "05".
        digits.insert(digits.begin(), static_cast<std::size_t>(kDecimals[unit]) - digits.size(), '0');
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        text += "." + digits;
    }
    return text + " " + kUnits[unit];
}

}  // namespace brindleaf
