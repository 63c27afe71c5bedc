#pragma once

#include <string_view>

#include "core/structured/json_document.h"
#include "core/structured/structured_value.h"

namespace brindleaf::StructuredDocument {

// Parses a file's bytes. JSON and YAML must be UTF-8 ("The file isn't UTF-8 text." otherwise).
// Fails with `StructuredParseError`.
StructuredValue parse(std::string_view bytes, StructuredFormat format);

// Parses a document's text. Fails with `StructuredParseError`.
StructuredValue parse(std::u16string_view text, StructuredFormat format);

// The structured form of a JSON tree: decoded keys, typed scalars.
StructuredValue value(const JSONNode& node);

}  // namespace brindleaf::StructuredDocument
