#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace brindleaf {

// How whitespace counts when lines are compared (the key rules live in LineNormalizer).
enum class WhitespaceComparison { exact, ignoreChanges, ignoreAll, ignoreLeading, ignoreTrailing };

namespace WhitespaceComparisons {
// In declaration order, which is also the order of option menus.
inline constexpr std::array<WhitespaceComparison, 5> allCases = {
    WhitespaceComparison::exact, WhitespaceComparison::ignoreChanges, WhitespaceComparison::ignoreAll,
    WhitespaceComparison::ignoreLeading, WhitespaceComparison::ignoreTrailing};

std::string_view rawValue(WhitespaceComparison mode) noexcept;
std::optional<WhitespaceComparison> fromRawValue(std::string_view raw) noexcept;
// The menu title, such as "Ignore Indentation".
std::string_view title(WhitespaceComparison mode) noexcept;
}  // namespace WhitespaceComparisons

// What counts as a difference in a text comparison. The plain value ({}) compares everything.
struct DiffOptions {
    WhitespaceComparison whitespace = WhitespaceComparison::exact;
    bool ignoreCase = false;
    bool ignoreBlankLines = false;
    std::vector<std::string> ignoredPatterns = {};  // ICU regular expressions, in order, duplicates allowed
    bool ignoreComments = false;

    // Nothing at all is ignored.
    bool comparesEverything() const noexcept;
    // Line keys are the lines themselves (blank-line handling aside).
    bool isExact() const noexcept;

    // JSON: all five keys are written; on reading every key is optional, null means the plain value,
    // unknown keys are ignored, and a wrong type or an unknown whitespace mode throws DecodingError.
    nlohmann::json toJson() const;
    static DiffOptions fromJson(const nlohmann::json& json);

    bool operator==(const DiffOptions&) const = default;
};

void to_json(nlohmann::json& json, const DiffOptions& options);
void from_json(const nlohmann::json& json, DiffOptions& options);

}  // namespace brindleaf

template <>
struct std::hash<brindleaf::DiffOptions> {
    std::size_t operator()(const brindleaf::DiffOptions& options) const noexcept;
};
