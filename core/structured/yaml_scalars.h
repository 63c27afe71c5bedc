#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/structured/structured_value.h"
#include "core/structured/yaml_text.h"

namespace brindleaf::YAMLScalars {

// What an unquoted scalar is: null, boolean, number (decimal, 0x…, 0o…, .inf, .nan) or string.
StructuredScalar resolvePlain(std::string_view text);

struct BlockScalar {
    std::string text;
    std::size_t linesTaken = 0;
};

// Reads a literal ("|") or folded (">") block scalar from the raw lines after its header (up to
// the end of the whole text). `parentIndent` is -1 for a document's root at column 0. Fails with
// "Invalid block scalar header “…”" at `lineNumber`.
BlockScalar blockScalar(const YAMLText& header, int parentIndent, int lineNumber, std::span<const YAMLText> lines,
                        bool endsWithoutLineFeed);

}  // namespace brindleaf::YAMLScalars
