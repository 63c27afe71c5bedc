#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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

// A file as its own bytes, in whatever encoding it has: a patch of two such sides rebuilds the
// new file byte for byte. Lines end after each line feed; a carriage return belongs to its line.
struct ByteSide {
    std::string_view bytes;
    std::string label;  // as for Side
};

// The patch of two files' bytes, or "" when they are equal. Lines compare by exact bytes, their
// endings included, and are written as they are (the patch is in the files' encoding). Throws only
// CancellationError.
std::string patchBytes(const ByteSide& from, const ByteSide& to, std::int64_t context);
// The same patch given to `write` in pieces, in order, so that it is never held whole; nothing is
// written when the files are equal. Throws what `write` throws, and CancellationError.
void writePatchBytes(const ByteSide& from, const ByteSide& to, std::int64_t context,
                     const std::function<void(std::string_view)>& write);

// A label as it goes into a "---" or "+++" line.
std::string quotedLabel(const std::string& label);

}  // namespace UnifiedDiff

}  // namespace brindleaf
