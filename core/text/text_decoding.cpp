/*
 * Turns raw bytes into UTF-16 text plus the encoding they were read in, or into a binary verdict.
 * Detection moves from firm evidence to weak: a mark settles the encoding, a zero byte in the
 * sample leaves only unmarked UTF-16 or binary, and the share of control bytes is tested before
 * encodings are tried in turn. Guesses look at the sample alone, but conversion covers all the
 * data. The overload with a chosen encoding makes no guesses.
 */
#include "core/text/text_decoding.h"

#include <cstring>

#include "core/text/encoding_converter.h"

namespace brindleaf::TextDecoding {

namespace {

constexpr std::size_t kSampleSize = 8192;

struct Mark {
    // A view carries its own length, which the UTF-32 marks need because they contain zero bytes.
    std::string_view bytes;
    StringEncoding encoding;
};

// In this order: the UTF-32 LE mark begins with the UTF-16 LE one.
const Mark kMarks[] = {
    {"\xEF\xBB\xBF", StringEncoding::utf8},
    {std::string_view("\xFF\xFE\x00\x00", 4), StringEncoding::utf32LittleEndian},
    {std::string_view("\x00\x00\xFE\xFF", 4), StringEncoding::utf32BigEndian},
    {"\xFF\xFE", StringEncoding::utf16LittleEndian},
    {"\xFE\xFF", StringEncoding::utf16BigEndian},
};

// Characters below U+0100 have a zero high byte, which is the odd byte of a pair in little endian
// and the even one in big endian. "hi!" in little endian has 3 odd zeros in 3 pairs and no even
// ones.
std::optional<StringEncoding> guessBOMlessUTF16(std::string_view sample) {
    if (sample.size() < 4) return std::nullopt;
    const std::size_t pairs = sample.size() / 2;
    std::size_t evenZeros = 0;
    std::size_t oddZeros = 0;
    for (std::size_t i = 0; i < pairs * 2; i += 2) {
        evenZeros += sample[i] == '\0';
        oddZeros += sample[i + 1] == '\0';
    }
    const double count = static_cast<double>(pairs);
    const auto odd = static_cast<double>(oddZeros);
    const auto even = static_cast<double>(evenZeros);
    // With 10 pairs, one side needs at least 6 zeros and the other must have none.
    if (odd >= 0.6 * count && even < 0.1 * count) return StringEncoding::utf16LittleEndian;
    if (even >= 0.6 * count && odd < 0.1 * count) return StringEncoding::utf16BigEndian;
    return std::nullopt;
}

// Bytes from 0x80 up are not counted, so text in legacy encodings passes.
bool looksBinary(std::string_view sample) {
    if (sample.empty()) return false;
    std::size_t controls = 0;
    for (char c : sample) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0x7F) {
            ++controls;
        } else if (byte < 0x20 && byte != 0x08 && byte != 0x09 && byte != 0x0A && byte != 0x0C && byte != 0x0D &&
                   byte != 0x1B) {
            ++controls;
        }
    }
    // Exactly a tenth still passes: 1 in 10 is text, 2 in 10 is binary.
    return static_cast<double>(controls) / static_cast<double>(sample.size()) > 0.1;
}

DecodedContent textOrBinary(std::optional<std::u16string> text, TextEncoding encoding) {
    if (!text) return DecodedContent::binary();
    return {DecodedText{std::move(*text), encoding}};
}

}  // namespace

DecodedContent decode(std::string_view data) {
    const std::string_view head = data.substr(0, 4);
    for (const Mark& mark : kMarks) {
        if (head.starts_with(mark.bytes)) {
            // The mark is final: if the rest does not convert, the result is binary and no other
            // encoding is tried.
            return textOrBinary(EncodingConverter::toText(data.substr(mark.bytes.size()), mark.encoding),
                                TextEncoding{mark.encoding, true});
        }
    }

    const std::string_view sample = data.substr(0, kSampleSize);
    if (std::memchr(sample.data(), 0, sample.size()) != nullptr) {
        std::optional<StringEncoding> guess = guessBOMlessUTF16(sample);
        if (!guess) return DecodedContent::binary();
        std::optional<std::u16string> text = EncodingConverter::toText(data, *guess);
        // The whole text is searched, so a U+0000 beyond the sample also makes the data binary.
        if (!text || text->find(u'\0') != std::u16string::npos) return DecodedContent::binary();
        return {DecodedText{std::move(*text), TextEncoding{*guess, false}}};
    }
    if (looksBinary(sample)) return DecodedContent::binary();

    // UTF-8 goes first because it rejects most bytes that are not UTF-8, while the single-byte
    // encodings accept nearly anything and would hide it.
    for (StringEncoding candidate : {StringEncoding::utf8, StringEncoding::windowsCP1252, StringEncoding::isoLatin1}) {
        if (std::optional<std::u16string> text = EncodingConverter::toText(data, candidate)) {
            return {DecodedText{std::move(*text), TextEncoding{candidate, false}}};
        }
    }
    return DecodedContent::binary();
}

std::optional<DecodedText> decode(std::string_view data, StringEncoding as) {
    const std::string_view mark = TextEncoding{as, true}.bomBytes();
    // Every string starts with an empty mark, so without the first test an encoding that has no
    // mark would report one.
    const bool hasBOM = !mark.empty() && data.starts_with(mark);
    if (hasBOM) data.remove_prefix(mark.size());
    std::optional<std::u16string> text = EncodingConverter::toText(data, as);
    if (!text) return std::nullopt;
    return DecodedText{std::move(*text), TextEncoding{as, hasBOM}};
}

}  // namespace brindleaf::TextDecoding
