// Feeds arbitrary bytes to the RTF reader. Bytes that do not start as RTF are read once more after
// an RTF header, so that the reader itself is reached without a seed corpus.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/base/error.h"
#include "core/media/document_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brindleaf;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        std::optional<std::u16string> text = DocumentText::richText(bytes);
        if (!text) text = DocumentText::richText("{\\rtf1 " + std::string(bytes));
        (void)DocumentText::normalizeLineBreaks(std::move(*text));
    } catch (const DocumentText::Failure&) {
    }
    return 0;
}
