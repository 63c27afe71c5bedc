#pragma once

#include <string_view>

#include "core/structured/structured_value.h"

namespace brindleaf::PropertyListReader {

// Reads a binary, XML or old-style text property list (also the brace-less ".strings" form,
// in UTF-8 or UTF-16 with a byte-order mark). Fails with a property-list `StructuredParseError`.
StructuredValue read(std::string_view bytes);

}  // namespace brindleaf::PropertyListReader
