// Feeds arbitrary bytes to the property-list readers (binary, XML and the old text form).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/structured/structured_diff.h"
#include "core/structured/structured_document.h"
#include "fuzz/fuzz_structured_size.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brindleaf;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        StructuredValue value = StructuredDocument::parse(bytes, StructuredFormat::propertyList);
        (void)value.canonical();
        if (fuzzing::holdsAtMost(value, fuzzing::kComparedValueLimit)) StructuredDiff::compare(value, value);
    } catch (const StructuredParseError&) {
    }
    return 0;
}
