#pragma once

#include <string_view>

#include "core/structured/property_list_reader_support.h"

namespace brindleaf::TextPropertyListReader {

// Reads an old-style text property list, or the brace-less ".strings" form, from valid UTF-8 into
// the library's tree. Fails with a property-list `StructuredParseError` that names the line.
property_list_reader_support::PlistHandle tree(std::string_view text);

}  // namespace brindleaf::TextPropertyListReader
