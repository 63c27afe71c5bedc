#pragma once

#include <string_view>

#include "core/structured/structured_value.h"

namespace brindleaf::YAMLParser {

// Reads a practical subset of YAML: the null scalar for no document, the value of one document,
// an array of the values of several. Fails with a YAML `StructuredParseError`.
StructuredValue parse(std::u16string_view text);

}  // namespace brindleaf::YAMLParser
