// Feeds arbitrary bytes to the JSON parser, formatter and converter.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/unicode.h"
#include "core/structured/json_document.h"
#include "core/structured/structured_diff.h"
#include "core/structured/structured_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brindleaf;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::u16string text = unicode::toUtf16(bytes);
    JSONDocument::looksLikeJSON(text);
    try {
        JSONNode node = JSONDocument::parse(text);
        (void)node.summary();
        JSONDocument::changes(node, JSONNode::array({node}), "$");
        // Formatting must be idempotent, and without sorting it keeps the tree.
        std::u16string sorted = JSONDocument::format(text, 2, true);
        if (JSONDocument::format(sorted, 2, true) != sorted) __builtin_trap();
        std::u16string formatted = JSONDocument::format(text, 3, false);
        if (!(JSONDocument::parse(formatted) == node)) __builtin_trap();
        StructuredValue value = StructuredDocument::value(node);
        (void)value.canonical();
        StructuredDiff::compare(value, StructuredValue::array({value}));
    } catch (const JSONSyntaxError&) {
    }
    try {
        StructuredValue direct = StructuredDocument::parse(bytes, StructuredFormat::json);
        // Reading straight into values must agree with converting the raw-token tree; reading
        // bytes skips a byte-order mark, which the text parser does not expect.
        std::string_view unmarked = bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes;
        if (direct.canonical() != StructuredDocument::value(JSONDocument::parse(unmarked)).canonical())
            __builtin_trap();
    } catch (const StructuredParseError&) {
    }
    return 0;
}
