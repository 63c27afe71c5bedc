#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <variant>

namespace brindleaf {

// The bytes behind a binary side: its file on disk, or the bytes read from a Git revision, which
// has no file to read again.
namespace SideBytes {

using Source = std::variant<std::filesystem::path, std::shared_ptr<const std::string>>;

// True when both sources hold the same bytes. A file is read in chunks and never whole. Throws
// FileOperationError when a file cannot be opened or read (or is not a regular file) and
// CancellationError when the work is cancelled. Blocking: callers run it in the background.
bool equal(const Source& first, const Source& second);

}  // namespace SideBytes

}  // namespace brindleaf
