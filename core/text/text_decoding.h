#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/text/text_encoding.h"

namespace brindleaf {

// Text as it was decoded, with the file's own line ends, and the encoding it was read in.
struct DecodedText {
    std::u16string text;
    TextEncoding encoding;
    bool operator==(const DecodedText&) const = default;
};

// The verdict on a file's bytes: text, or binary.
struct DecodedContent {
    struct Binary {
        bool operator==(const Binary&) const = default;
    };

    std::variant<DecodedText, Binary> value;

    static DecodedContent binary() { return {Binary{}}; }
    bool isBinary() const noexcept { return std::holds_alternative<Binary>(value); }
    // The decoded text, or null for binary content.
    const DecodedText* text() const noexcept { return std::get_if<DecodedText>(&value); }
    DecodedText* text() noexcept { return std::get_if<DecodedText>(&value); }

    bool operator==(const DecodedContent&) const = default;
};

namespace TextDecoding {

// Decides between text and binary and finds the encoding: byte-order marks first, then UTF-16
// without a mark when the first 8,192 bytes hold zero bytes, then a control-byte test on those
// bytes, then UTF-8, Windows-1252 and ISO Latin 1 in turn. Never fails.
DecodedContent decode(std::string_view data);

// Decodes in the given encoding, dropping its byte-order mark when the data starts with it.
// Nothing when the bytes are not valid in that encoding; no binary test is made.
std::optional<DecodedText> decode(std::string_view data, StringEncoding as);

}  // namespace TextDecoding

}  // namespace brindleaf
