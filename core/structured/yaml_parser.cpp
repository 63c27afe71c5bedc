#include "core/structured/yaml_parser.h"

namespace brindleaf::YAMLParser {

StructuredValue parse(std::u16string_view) {
    throw StructuredParseError(StructuredFormat::yaml, "YAML documents can't be read yet", 1);
}

}  // namespace brindleaf::YAMLParser
