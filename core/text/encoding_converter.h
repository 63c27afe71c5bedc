#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/text/text_encoding.h"

// Strict conversion between bytes and UTF-16 text: ill-formed or unassigned input gives nothing,
// never a replacement character. Byte-order marks are neither read nor written here.
namespace brindleaf::EncodingConverter {

std::optional<std::u16string> toText(std::string_view bytes, StringEncoding encoding);
std::optional<std::string> toBytes(std::u16string_view text, StringEncoding encoding);

}  // namespace brindleaf::EncodingConverter
