#include "core/text/safe_file_writer.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <memory>
#include <string>

#include "core/base/files.h"
#include "core/base/paths.h"
#include "core/text/file_operation_error.h"

namespace brindleaf::SafeFileWriter {

namespace fs = std::filesystem;

namespace {

std::atomic<forTesting::AfterPlacingHook> afterPlacingHook{nullptr};

// Saving maps a permission problem to "read-only", not to the reading message.
FileOperationError mapWriteError(int code, const fs::path& path) {
    switch (code) {
        case ENOENT:
        case ENOTDIR: return FileOperationError::notFound(path);
        case EACCES:
        case EPERM:
        case EROFS: return FileOperationError::notWritable(path);
        default: return FileOperationError::writeFailed(path, files::errnoMessage(code) + ".");
    }
}

std::optional<fs::path> realPath(const fs::path& path) {
    std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), &::free);
    if (!real) return std::nullopt;
    return fs::path(real.get());
}

// The file a save of `location` writes: links followed, also a dangling one (the file it names
// is created), and for a new file the real folder plus the name.
fs::path resolveTarget(const fs::path& location) {
    fs::path current = location.is_absolute() ? location : fs::current_path() / location;
    for (int hops = 0; hops < 40; ++hops) {
        if (std::optional<fs::path> real = realPath(current)) return *real;
        if (errno != ENOENT) throw mapWriteError(errno, location);
        struct ::stat status;
        if (::lstat(current.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
            std::string link(PATH_MAX, '\0');
            const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
            if (n < 0) throw mapWriteError(errno, location);
            link.resize(static_cast<std::size_t>(n));
            const fs::path next(link);
            current = next.is_absolute() ? next : current.parent_path() / next;
            continue;
        }
        const fs::path folder = current.parent_path().empty() ? fs::path("/") : current.parent_path();
        std::optional<fs::path> realFolder = realPath(folder);
        if (!realFolder) throw mapWriteError(errno, location);
        return *realFolder / current.filename();
    }
    throw mapWriteError(ELOOP, location);
}

// The private folder beside the target that holds the new file, under the target's own name, until
// it is renamed into place; removed with whatever is left in it on every way out. The shared atomic
// write cannot stand in: it creates every file with mode 0600 and changes it afterwards, which
// loses the default ACLs a new file gets from its folder, and it reports neither which step failed
// (a failed chmod is no permission problem of the user's file) nor the written file's status.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const fs::path& target, const fs::path& location) {
        std::string pattern = (target.parent_path() / ".brindleaf-save-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw mapWriteError(errno, location);
        m_folder = pattern;
        m_file = m_folder / target.filename();
    }
    ~TemporaryFolder() {
        ::unlink(m_file.c_str());
        ::rmdir(m_folder.c_str());
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const fs::path& file() const noexcept { return m_file; }

private:
    fs::path m_folder;
    fs::path m_file;
};

}  // namespace

FileSnapshot write(std::string_view bytes, const fs::path& to, const std::optional<FileSnapshot>& expecting,
                   bool overwriteExternalChanges) {
    fs::path target;
    try {
        target = resolveTarget(to);
    } catch (const FileOperationError& error) {
        // The folder went away with the file: for a caller who expects the file, it is missing.
        if (expecting && !overwriteExternalChanges && error.kind() == FileOperationError::Kind::notFound) {
            throw FileOperationError::missingOnDisk(to);
        }
        throw;
    }

    struct ::stat existing;
    const bool exists = ::stat(target.c_str(), &existing) == 0;

    if (expecting && !overwriteExternalChanges) {
        if (!exists) throw FileOperationError::missingOnDisk(to);
        if (FileSnapshot::fromStatus(existing) != *expecting) throw FileOperationError::modifiedExternally(to);
    }

    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM || errno == EROFS)) {
        throw FileOperationError::notWritable(to);
    }

    TemporaryFolder temporary(target, to);
    // A replacement starts closed to others and gets the old file's mode before it is swapped in;
    // a new file gets the usual mode for new files (umask and default ACLs applied by the system).
    files::FileDescriptor fd(
        ::open(temporary.file().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, exists ? 0600 : 0666));
    if (!fd) throw mapWriteError(errno, to);
    if (!files::writeAll(fd.get(), bytes)) throw mapWriteError(errno, to);
    if (exists) {
        // Keep the owner where allowed (root saving someone's file) and the group where we may;
        // a refusal leaves ours. Ownership changes can clear set-id bits, so the mode comes after.
        (void)::fchown(fd.get(), ::geteuid() == 0 ? existing.st_uid : static_cast<uid_t>(-1), existing.st_gid);
        // Failing here is not a permission problem of the user's file (the new one is ours).
        if (::fchmod(fd.get(), existing.st_mode & 07777) != 0) {
            throw FileOperationError::writeFailed(to, files::errnoMessage(errno) + ".");
        }
    }
    if (::fsync(fd.get()) != 0) throw mapWriteError(errno, to);
    struct ::stat written;
    const bool haveWritten = ::fstat(fd.get(), &written) == 0;
    if (const int closeError = fd.close(); closeError != 0) throw mapWriteError(closeError, to);

    try {
        if (exists) {
            if (::rename(temporary.file().c_str(), target.c_str()) != 0) throw mapWriteError(errno, to);
        } else {
            files::moveNoReplace(temporary.file(), target);
        }
    } catch (const files::SystemError& error) {
        throw mapWriteError(error.code(), to);
    }
    files::syncDirectory(target.parent_path());
    if (forTesting::AfterPlacingHook hook = afterPlacingHook.load()) hook(target);

    // The file is in place now: success, even if it cannot be looked at again. What was written
    // then stands in for it, so the next save does not take our own write for someone else's.
    try {
        return FileSnapshot::capture(target);
    } catch (const Error&) {
        if (haveWritten) return FileSnapshot::fromStatus(written);
        return FileSnapshot{std::nullopt, bytes.size(), std::nullopt};
    }
}

namespace forTesting {

void setAfterPlacingHook(AfterPlacingHook hook) noexcept {
    afterPlacingHook.store(hook);
}

}  // namespace forTesting

}  // namespace brindleaf::SafeFileWriter
