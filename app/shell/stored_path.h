#pragma once

#include <string>

namespace brindleaf {

// Paths kept in the settings (recent items, saved sessions). The settings file is UTF-8 text, so a
// path whose bytes are not UTF-8 is kept as a file URL with percent escapes; every other path
// stays plain text, the form all entries written so far hold.
namespace StoredPath {

std::string toText(const std::string& path);
// Throws DecodingError for a file URL that does not decode.
std::string fromText(const std::string& text);

}  // namespace StoredPath

}  // namespace brindleaf
