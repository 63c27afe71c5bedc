#pragma once

// What the property-list readers share (not a public interface): the error texts and limits, the
// forms of scalar values, and the conversion of the library's tree, which the binary and the old
// text form are read into, to values.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <plist/plist.h>

#include "core/structured/structured_value.h"

namespace brindleaf::property_list_reader_support {

inline constexpr std::string_view kUnreadable =
    "The data couldn\u2019t be read because it isn\u2019t in the correct format.";
inline constexpr std::string_view kTooDeep = "The data couldn\u2019t be read because it is nested too deeply.";

// Values below this depth are replaced by one scalar that stands for their content.
inline constexpr int kDepthLimit = 200;
// Deeper documents are refused, so that neither our readers nor the library run out of stack.
inline constexpr int kNestingLimit = 1000;

// Throws a property-list `StructuredParseError` with `message`.
[[noreturn]] void fail(std::string_view message);

struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistHandle = std::unique_ptr<void, PlistDeleter>;

inline PlistHandle handle(plist_t node) {
    return PlistHandle(node);
}

// A number in the shortest text that reads back as the same double.
StructuredScalar realScalar(double value);
// Shown as its size and first bytes in hexadecimal, compared by its base64 text.
StructuredScalar dataScalar(const unsigned char* bytes, std::size_t length);
// Shown as "…", but keyed by its content so that differences further down still count.
StructuredScalar cutOff(const std::string& contentHash);
// A hash of a converted value's content, the same as that of the library tree it came from
// (whose dictionaries are sorted by key on the way).
std::string contentHash(const StructuredValue& value);

// Whether a library tree nests deeper than `kNestingLimit`, walked without recursion.
bool treeNestsTooDeeply(plist_t root);
// The values of a library tree whose top is at `depth`: dictionaries sorted by key, and the
// values at `kDepthLimit` cut off.
StructuredValue convert(plist_t node, int depth);

}  // namespace brindleaf::property_list_reader_support
