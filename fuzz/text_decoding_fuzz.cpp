// Decoding arbitrary file contents, and the line helpers on whatever text comes out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/text/line_index.h"
#include "core/text/text_decoding.h"
#include "core/text/text_file_content.h"
#include "core/text/text_file_encoder.h"
#include "core/text/text_lines.h"

using namespace brindleaf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    DecodedContent decoded = TextDecoding::decode(bytes);
    if (const DecodedText* text = decoded.text()) {
        // What was read as text is written back to the same bytes.
        if (TextFileEncoder::encode(text->text, text->encoding, LineEnding::lf) != bytes) std::abort();

        TextFileContent content(text->text, text->encoding);
        if (TextLines(content.text).text() != content.text) std::abort();
        LineIndex index(content.text);
        if (index.length != content.text.size() || index.starts.front() != 0) std::abort();
        if (index.line(static_cast<std::ptrdiff_t>(content.text.size())) + 1 != index.starts.size()) std::abort();
    }
    // A chosen encoding never crashes, whatever the bytes.
    if (size > 0) {
        const auto choices = TextEncoding::reopenChoices();
        TextDecoding::decode(bytes.substr(1), choices[data[0] % choices.size()]);
    }
    return 0;
}
