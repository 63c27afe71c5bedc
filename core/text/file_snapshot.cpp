/*
 * Reduces the result of stat to a comparable record of a file's state, with capture making the
 * system call and fromStatus copying the fields.
 */
#include "core/text/file_snapshot.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/base/files.h"

namespace brindleaf {

FileSnapshot FileSnapshot::fromStatus(const struct ::stat& status) noexcept {
    FileSnapshot snapshot;
    snapshot.modificationDate =
        Date(std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec));
    // st_size is signed; a negative value becomes 0 instead of wrapping to a huge one.
    snapshot.size = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    snapshot.fileNumber = static_cast<std::uint64_t>(status.st_ino);
    snapshot.changeDate =
        Date(std::chrono::seconds(status.st_ctim.tv_sec) + std::chrono::nanoseconds(status.st_ctim.tv_nsec));
    return snapshot;
}

FileSnapshot FileSnapshot::capture(const std::filesystem::path& path) {
    struct ::stat status;
    // errno is read at once, before another call can change it.
    if (::stat(path.c_str(), &status) != 0) files::throwSystemError(errno, "Could not read", path);
    return fromStatus(status);
}

}  // namespace brindleaf
