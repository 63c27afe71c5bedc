/*
 * Turns LF text back into file bytes: line endings are applied first, then the characters are
 * converted, then the mark goes in front.
 */
#include "core/text/text_file_encoder.h"

#include "core/text/encoding_converter.h"
#include "core/text/file_operation_error.h"

namespace brindleaf::TextFileEncoder {

std::string encode(std::u16string_view text, const TextEncoding& encoding, LineEnding lineEnding) {
    std::optional<std::string> bytes;
    // Without a newline to replace, the text is converted directly and the copy is saved.
    if (lineEnding == LineEnding::lf || text.find(u'\n') == std::u16string_view::npos) {
        bytes = EncodingConverter::toBytes(text, encoding.encoding);
    } else {
        bytes =
            EncodingConverter::toBytes(LineEndingConverter::apply(lineEnding, std::u16string(text)), encoding.encoding);
    }
    // Conversion is all or nothing, so no partial output is returned.
    if (!bytes) throw FileOperationError::unrepresentableText(encoding.displayName());
    const std::string_view mark = encoding.bomBytes();
    if (mark.empty()) return std::move(*bytes);
    std::string result;
    result.reserve(mark.size() + bytes->size());
    result.append(mark);
    result.append(*bytes);
    return result;
}

}  // namespace brindleaf::TextFileEncoder
