#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// Text helpers for reading git's output.
namespace brindleaf::gittext {

// UTF-8 with ill-formed sequences replaced by U+FFFD; never fails.
std::string decode(std::string_view bytes);

// Cuts line breaks (LF, VT, FF, CR, NEL, LS, PS) from both ends.
std::string_view trimLineBreaks(std::string_view text);
// Cuts white space and line breaks from both ends.
std::string_view trimWhiteSpace(std::string_view text);

// The first user-perceived character of UTF-8 text (empty for empty text).
std::string_view firstCharacter(std::string_view text);
// True when the first user-perceived character of `text` is exactly `c`.
bool startsWithCharacter(std::string_view text, char c);

// An internet date and time as git's "%aI" writes it: "2024-03-05T14:07:09+01:00", or with "Z".
std::optional<std::chrono::system_clock::time_point> parseInternetDate(std::string_view text);

}  // namespace brindleaf::gittext
