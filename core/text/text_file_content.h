#pragma once

#include <string>

#include "core/text/line_ending.h"
#include "core/text/text_encoding.h"

namespace brindleaf {

// A text file's text with LF line ends, and what is needed to write it back as it was.
struct TextFileContent {
    std::u16string text;
    TextEncoding encoding;
    // The dominant line ending and the counts of the text as it was in the file.
    LineEnding lineEnding = LineEnding::lf;
    LineEndingStatistics lineEndingStatistics;

    TextFileContent() = default;
    // From a decoded text that still has the file's own line ends.
    TextFileContent(std::u16string decoded, TextEncoding encoding);

    bool operator==(const TextFileContent&) const = default;
};

}  // namespace brindleaf
