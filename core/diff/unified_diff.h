#pragma once

#include <cstdint>
#include <string>

namespace brindleaf {

// Writes the difference of two texts as a unified diff that GNU patch and git apply accept.
namespace UnifiedDiff {

struct Side {
    std::u16string text;     // lines separated by LF only
    std::string label;       // UTF-8 (or a path's bytes); quoted the way git does when it holds a
                             // control character, a double quote or a backslash
    std::string lineEnding;  // written after every line taken from this side, such as "\n" or "\r\n"
    bool operator==(const Side&) const = default;
};

// The work limit of the writer's comparison. Past it the patch is coarser (changed regions are
// written as whole removals and additions) but still complete and exact to apply.
inline constexpr std::int64_t workLimit = 300'000'000;

// The patch as UTF-8 text, or "" when no line differs. Lines compare by exact code units, so a line
// that was only re-normalised still shows as changed. `context` must not be negative. Throws only
// CancellationError.
std::string patch(const Side& from, const Side& to, std::int64_t context);

// A label as it goes into a "---" or "+++" line.
std::string quotedLabel(const std::string& label);

}  // namespace UnifiedDiff

}  // namespace brindleaf
