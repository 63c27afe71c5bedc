#pragma once

#include <string_view>

#include "core/structured/structured_value.h"

namespace brindleaf::XMLPropertyListReader {

// Reads an XML property list straight into values, without entities, a DTD or the network. `utf8`
// overrides the declared encoding, for text converted from UTF-16. Fails with a property-list
// `StructuredParseError`.
StructuredValue read(std::string_view text, bool utf8);

}  // namespace brindleaf::XMLPropertyListReader
