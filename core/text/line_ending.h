#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace brindleaf {

// A file's own line ending. Texts are held with LF line ends; the ending is put back on saving.
enum class LineEnding { lf, crlf, cr };

inline constexpr std::array<LineEnding, 3> kAllLineEndings = {LineEnding::lf, LineEnding::crlf, LineEnding::cr};

// "lf", "crlf", "cr": the stored form.
std::string_view rawValue(LineEnding ending) noexcept;
// Exactly the three raw values, case-sensitively.
std::optional<LineEnding> lineEndingFromRawValue(std::string_view raw) noexcept;
// "\n", "\r\n", "\r".
std::u16string_view sequence(LineEnding ending) noexcept;
// "LF", "CRLF", "CR".
std::string_view displayName(LineEnding ending) noexcept;

// Stored as the raw value; reading anything else fails.
void to_json(nlohmann::json& json, LineEnding ending);
void from_json(const nlohmann::json& json, LineEnding& ending);

// How often each line ending occurs in a text.
struct LineEndingStatistics {
    std::int64_t lf = 0;    // LF not preceded by CR
    std::int64_t crlf = 0;  // CR immediately followed by LF
    std::int64_t cr = 0;    // CR not followed by LF

    bool operator==(const LineEndingStatistics&) const = default;

    std::int64_t total() const noexcept { return lf + crlf + cr; }
    bool isMixed() const noexcept { return (lf > 0) + (crlf > 0) + (cr > 0) >= 2; }
    // The most frequent ending; ties go to lf, then crlf; no line ends give lf.
    LineEnding dominant() const noexcept;

    static LineEndingStatistics scan(std::u16string_view text) noexcept;
};

namespace LineEndingConverter {

// Every CRLF and lone CR becomes LF. A text without CR comes back as it is, without a copy.
std::u16string normalize(std::u16string text);

// Every LF becomes the ending's sequence; CRs already present are kept, so the text should be
// normalised first. With `lf`, or without any LF, the text comes back as it is.
std::u16string apply(LineEnding ending, std::u16string text);

}  // namespace LineEndingConverter

}  // namespace brindleaf
