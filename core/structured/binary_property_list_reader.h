#pragma once

#include <string_view>

#include "core/structured/property_list_reader_support.h"

namespace brindleaf::BinaryPropertyListReader {

// Reads a binary property list into the library's tree. What the library would mishandle is
// checked first: nesting past the limit, shared objects that expand to too many values, and keys
// that hold NUL are refused, and lone surrogates are kept as U+FFFD. Fails with a property-list
// `StructuredParseError`.
property_list_reader_support::PlistHandle tree(std::string_view bytes);

}  // namespace brindleaf::BinaryPropertyListReader
