#include "app/shell/stored_path.h"

#include <optional>
#include <string_view>

#include "core/base/decoding_error.h"
#include "core/base/file_url.h"
#include "core/base/unicode.h"

namespace brindleaf::StoredPath {

namespace {

constexpr std::string_view kUrlPrefix = "file://";

}  // namespace

std::string toText(const std::string& path) {
    // Stored paths are absolute, so plain text never starts like a URL.
    if (unicode::isValidUtf8(path)) return path;
    return FileUrl::fromPath(path);
}

std::string fromText(const std::string& text) {
    if (!text.starts_with(kUrlPrefix)) return text;
    std::optional<std::filesystem::path> path = FileUrl::toPath(text);
    if (!path) throw DecodingError("\"" + text + "\" is not a file URL");
    return path->native();
}

}  // namespace brindleaf::StoredPath
