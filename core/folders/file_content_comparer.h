#pragma once

#include <cstddef>
#include <filesystem>

namespace brindleaf {

// Byte-for-byte equality of two files, read in chunks.
namespace FileContentComparer {

inline constexpr std::size_t kChunkSize = 262144;

// True when both files hold the same bytes. Throws FileOperationError when a file cannot be opened
// or read (or is not a regular file) and CancellationError when the work is cancelled, which is
// checked before the first chunk and after every pair of chunks. Holds one chunk per file.
bool contentsEqual(const std::filesystem::path& first, const std::filesystem::path& second,
                   std::size_t chunkSize = kChunkSize);

// The error for a file that failed to open or read with `code` (an errno value).
[[noreturn]] void throwReadError(int code, const std::filesystem::path& path);

}  // namespace FileContentComparer

}  // namespace brindleaf
