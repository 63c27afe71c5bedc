#include "core/folders/file_content_comparer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/base/cancellation.h"
#include "core/base/files.h"
#include "core/text/file_operation_error.h"

namespace brindleaf::FileContentComparer {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

[[noreturn]] void throwFor(int code, const std::filesystem::path& path) {
    if (code == ENOENT || code == ENOTDIR) throw FileOperationError::notFound(path);
    if (code == EACCES || code == EPERM) throw FileOperationError::permissionDenied(path);
    if (code == EISDIR) throw FileOperationError::isDirectory(path);
    throw FileOperationError::readFailed(path, files::errnoMessage(code));
}

int openForReading(const std::filesystem::path& path) {
    // O_NONBLOCK so that a FIFO swapped in after the listing cannot hang the comparison.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throwFor(errno, path);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        int code = errno;
        ::close(fd);
        throwFor(code, path);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode)) throw FileOperationError::isDirectory(path);
        throw FileOperationError::readFailed(path, "It isn't a regular file.");
    }
    return fd;
}

// Reads until the chunk is full or the file ends: network and FUSE file systems may return
// fewer bytes than asked for without being at the end.
std::size_t readChunk(int fd, char* buffer, std::size_t size, const std::filesystem::path& path) {
    std::size_t filled = 0;
    while (filled < size) {
        ssize_t n = ::read(fd, buffer + filled, size - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            throwFor(errno, path);
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    return filled;
}

}  // namespace

bool contentsEqual(const std::filesystem::path& first, const std::filesystem::path& second, std::size_t chunkSize) {
    if (chunkSize == 0) chunkSize = kChunkSize;
    Descriptor a(openForReading(first));
    Descriptor b(openForReading(second));
    checkCancellation();
    // Per-thread buffers: chunks this large would otherwise be mapped and unmapped for every pair.
    thread_local std::vector<char> bufferA;
    thread_local std::vector<char> bufferB;
    if (bufferA.size() < chunkSize) bufferA.resize(chunkSize);
    if (bufferB.size() < chunkSize) bufferB.resize(chunkSize);
    for (;;) {
        std::size_t lengthA = readChunk(a.get(), bufferA.data(), chunkSize, first);
        std::size_t lengthB = readChunk(b.get(), bufferB.data(), chunkSize, second);
        if (lengthA != lengthB || std::memcmp(bufferA.data(), bufferB.data(), lengthA) != 0) return false;
        if (lengthA == 0) return true;
        checkCancellation();
    }
}

}  // namespace brindleaf::FileContentComparer
