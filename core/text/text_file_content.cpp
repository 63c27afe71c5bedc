/*
 * Counts the line endings before normalizing turns them into LF, because afterwards the file's own
 * endings are lost.
 */
#include "core/text/text_file_content.h"

namespace brindleaf {

TextFileContent::TextFileContent(std::u16string decoded, TextEncoding encoding)
    : encoding(encoding), lineEndingStatistics(LineEndingStatistics::scan(decoded)) {
    text = LineEndingConverter::normalize(std::move(decoded));
    lineEnding = lineEndingStatistics.dominant();
}

}  // namespace brindleaf
