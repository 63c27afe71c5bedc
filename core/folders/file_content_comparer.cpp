#include "core/folders/file_content_comparer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "core/base/cancellation.h"
#include "core/base/files.h"
#include "core/text/file_operation_error.h"

namespace brindleaf::FileContentComparer {

void throwReadError(int code, const std::filesystem::path& path) {
    if (code == ENOENT || code == ENOTDIR) throw FileOperationError::notFound(path);
    if (code == EACCES || code == EPERM) throw FileOperationError::permissionDenied(path);
    if (code == EISDIR) throw FileOperationError::isDirectory(path);
    throw FileOperationError::readFailed(path, files::errnoMessage(code));
}

namespace {

// Opened with O_NONBLOCK (through the base's reader) so that a FIFO swapped in after the listing
// cannot hang the comparison.
files::FileDescriptor openRegular(const std::filesystem::path& path) {
    files::OpenedFile file;
    try {
        file = files::openForReading(path);
    } catch (const files::SystemError& error) {
        throwReadError(error.code(), path);
    }
    if (S_ISDIR(file.status.st_mode)) throw FileOperationError::isDirectory(path);
    if (!S_ISREG(file.status.st_mode)) throw FileOperationError::readFailed(path, "It isn't a regular file.");
    return std::move(file.fd);
}

// Reads until the chunk is full or the file ends: network and FUSE file systems may return
// fewer bytes than asked for without being at the end.
std::size_t readChunk(int fd, char* buffer, std::size_t size, const std::filesystem::path& path) {
    try {
        return files::readUpTo(fd, buffer, size, path);
    } catch (const files::SystemError& error) {
        throwReadError(error.code(), path);
    }
}

}  // namespace

bool contentsEqual(const std::filesystem::path& first, const std::filesystem::path& second, std::size_t chunkSize) {
    if (chunkSize == 0) chunkSize = kChunkSize;
    files::FileDescriptor a = openRegular(first);
    files::FileDescriptor b = openRegular(second);
    checkCancellation();
    // Per-thread buffers: chunks this large would otherwise be mapped and unmapped for every pair.
    // Left uninitialized, so that small files touch only the pages they fill: zeroing them took a
    // quarter of a megabyte per buffer of every thread that compares.
    struct Buffer {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
        char* data() const noexcept { return bytes.get(); }
        void reserve(std::size_t wanted) {
            if (size >= wanted) return;
            bytes.reset(new char[wanted]);
            size = wanted;
        }
    };
    thread_local Buffer bufferA;
    thread_local Buffer bufferB;
    bufferA.reserve(chunkSize);
    bufferB.reserve(chunkSize);
    for (;;) {
        std::size_t lengthA = readChunk(a.get(), bufferA.data(), chunkSize, first);
        std::size_t lengthB = readChunk(b.get(), bufferB.data(), chunkSize, second);
        if (lengthA != lengthB || std::memcmp(bufferA.data(), bufferB.data(), lengthA) != 0) return false;
        // A chunk that is not full ends its file (the reader stops early only at the end).
        if (lengthA < chunkSize) return true;
        checkCancellation();
    }
}

}  // namespace brindleaf::FileContentComparer
