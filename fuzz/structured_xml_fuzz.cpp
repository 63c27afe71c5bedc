// Feeds arbitrary bytes to the XML formatter.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/unicode.h"
#include "core/structured/xml_formatter.h"

// Converts the bytes to UTF-16 once and gives that text to both the format check and the
// formatter, where XMLFormatter::Failure is an accepted answer to malformed input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brindleaf;
    std::u16string text = unicode::toUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    XMLFormatter::looksLikeXML(text);
    try {
        XMLFormatter::format(text);
    } catch (const XMLFormatter::Failure&) {
    }
    return 0;
}
