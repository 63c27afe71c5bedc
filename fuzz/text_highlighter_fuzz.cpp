// Highlighting arbitrary text in every language: tokens stay in order, inside the text, non-empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/text/syntax_highlighter.h"
#include "core/text/syntax_language.h"

using namespace brindleaf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const auto& languages = SyntaxLanguage::all();
    const SyntaxLanguage& language = languages[data[0] % languages.size()];
    // Mostly ASCII input reaches more of the scanner than raw UTF-16; a high byte marks a wide unit.
    std::u16string text;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] >= 0xF0 && i + 2 < size) {
            text.push_back(static_cast<char16_t>((data[i + 1] << 8) | data[i + 2]));
            i += 2;
        } else {
            text.push_back(data[i]);
        }
    }
    SyntaxTokens tokens = SyntaxHighlighter::tokens(text, language);
    std::int32_t previousEnd = 0;
    for (std::size_t i = 0; i < tokens.count(); ++i) {
        const std::int32_t start = tokens.starts[i];
        const std::int32_t end = tokens.ends[i];
        if (start < previousEnd || start >= end || static_cast<std::size_t>(end) > text.size()) std::abort();
        previousEnd = end;
    }
    // Edits keep the list ordered, whatever the caller hands in.
    if (size >= 4) {
        tokens.adjustForEdit(data[1], data[2] % 16, data[3] % 16);
        for (std::size_t i = 1; i < tokens.count(); ++i) {
            if (tokens.starts[i] < tokens.ends[i - 1]) std::abort();
        }
    }
    return 0;
}
