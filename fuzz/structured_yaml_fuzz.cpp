// Feeds arbitrary bytes to the YAML reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/unicode.h"
#include "core/structured/structured_diff.h"
#include "core/structured/yaml_parser.h"
#include "fuzz/fuzz_structured_size.h"

// Parses the bytes as YAML after converting them to UTF-16, then exercises the resulting value;
// StructuredParseError is an accepted answer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brindleaf;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        StructuredValue value = YAMLParser::parse(unicode::toUtf16(bytes));
        (void)value.canonical();
        (void)value.summary();
        // Only the comparison depends on the size: a value of 100,001 nodes still has its
        // canonical form and summary built.
        if (fuzzing::holdsAtMost(value, fuzzing::kComparedValueLimit))
            StructuredDiff::compare(value, StructuredValue());
    } catch (const StructuredParseError&) {
    }
    return 0;
}
