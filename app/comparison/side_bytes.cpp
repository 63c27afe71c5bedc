#include "app/comparison/side_bytes.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/base/cancellation.h"
#include "core/base/files.h"
#include "core/folders/file_content_comparer.h"
#include "core/text/file_operation_error.h"

namespace brindleaf::SideBytes {

namespace {

// The file against bytes in memory: a size that differs settles it before anything is read.
bool fileEquals(const std::filesystem::path& path, std::string_view bytes) {
    files::OpenedFile file;
    try {
        // Non-blocking, so that a FIFO put in the file's place cannot hang the comparison.
        file = files::openForReading(path);
    } catch (const files::SystemError& error) {
        FileContentComparer::throwReadError(error.code(), path);
    }
    if (S_ISDIR(file.status.st_mode)) throw FileOperationError::isDirectory(path);
    if (!S_ISREG(file.status.st_mode)) throw FileOperationError::readFailed(path, "It isn't a regular file.");
    if (static_cast<std::uint64_t>(file.status.st_size) != bytes.size()) return false;
    checkCancellation();
    const std::size_t chunkSize = FileContentComparer::kChunkSize;
    std::vector<char> buffer(chunkSize);
    std::size_t offset = 0;
    for (;;) {
        std::size_t length = 0;
        try {
            length = files::readUpTo(file.fd.get(), buffer.data(), chunkSize, path);
        } catch (const files::SystemError& error) {
            FileContentComparer::throwReadError(error.code(), path);
        }
        // The file may have grown or shrunk since it was looked at.
        if (length > bytes.size() - offset) return false;
        if (std::memcmp(buffer.data(), bytes.data() + offset, length) != 0) return false;
        offset += length;
        // A chunk that is not full ends the file (the reader stops early only at the end).
        if (length < chunkSize) return offset == bytes.size();
        checkCancellation();
    }
}

}  // namespace

bool equal(const Source& first, const Source& second) {
    const auto* firstPath = std::get_if<std::filesystem::path>(&first);
    const auto* secondPath = std::get_if<std::filesystem::path>(&second);
    if (firstPath && secondPath) return FileContentComparer::contentsEqual(*firstPath, *secondPath);
    if (firstPath) return fileEquals(*firstPath, *std::get<std::shared_ptr<const std::string>>(second));
    if (secondPath) return fileEquals(*secondPath, *std::get<std::shared_ptr<const std::string>>(first));
    return *std::get<std::shared_ptr<const std::string>>(first) ==
           *std::get<std::shared_ptr<const std::string>>(second);
}

}  // namespace brindleaf::SideBytes
