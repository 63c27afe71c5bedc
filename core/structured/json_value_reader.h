#pragma once

#include <string_view>

#include "core/structured/structured_value.h"

namespace brindleaf::json_detail {

// Parses well-formed UTF-8 JSON straight into structured values (the same result as
// `StructuredDocument::value(JSONDocument::parse(text))`, without the intermediate tree).
// Fails with `JSONSyntaxError`.
StructuredValue parseValue(std::string_view utf8);

}  // namespace brindleaf::json_detail
