#pragma once

#include <string>
#include <string_view>

#include "core/text/line_ending.h"
#include "core/text/text_encoding.h"

namespace brindleaf::TextFileEncoder {

// The bytes of a file holding `text` (LF line ends) with the given line ending and encoding, the
// byte-order mark first when the encoding asks for one. Throws
// `FileOperationError::unrepresentableText` naming the encoding when a character has no
// representation in it.
std::string encode(std::u16string_view text, const TextEncoding& encoding, LineEnding lineEnding);

}  // namespace brindleaf::TextFileEncoder
