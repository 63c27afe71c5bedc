#include "core/text/safe_file_writer.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <memory>
#include <string>

#include "core/base/files.h"
#include "core/base/paths.h"
#include "core/base/unicode.h"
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

// "The folder “docs” can't be written: Permission denied.": the save needs the folder, not only
// the file, so the user is told which one to look at.
std::string folderReason(const fs::path& target, int code) {
    std::string name = paths::lastPathComponent(target.parent_path());
    if (!unicode::isValidUtf8(name)) name = unicode::toUtf8(std::u16string_view(unicode::toUtf16(name)));
    return "The folder “" + name + "” can't be written: " + files::errnoMessage(code) + ".";
}

bool isFolderPermissionError(int code) {
    return code == EACCES || code == EPERM || code == EROFS;
}

// The private folder beside the target that holds the new file (or, for a write in place, the copy
// of the old bytes) under the target's own name; removed with whatever is left in it on every way
// out unless kept. The shared atomic write cannot stand in: it creates every file with mode 0600
// and changes it afterwards, which loses the default ACLs a new file gets from its folder, and it
// reports neither which step failed (a failed chmod is no permission problem of the user's file)
// nor the written file's status.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const fs::path& target, const fs::path& location) {
        std::string pattern = (target.parent_path() / ".brindleaf-save-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            const int code = errno;
            if (isFolderPermissionError(code))
                throw FileOperationError::writeFailed(location, folderReason(target, code));
            throw mapWriteError(code, location);
        }
        m_folder = pattern;
        m_file = m_folder / target.filename();
    }
    ~TemporaryFolder() {
        if (m_kept) return;
        ::unlink(m_file.c_str());
        ::rmdir(m_folder.c_str());
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const fs::path& file() const noexcept { return m_file; }
    void keep() noexcept { m_kept = true; }

private:
    fs::path m_folder;
    fs::path m_file;
    bool m_kept = false;
};

// Copies `from`'s bytes, from its start, to the end of `to`, whose offset is 0. False on failure.
bool copyBytes(int from, int to) noexcept {
    char buffer[64 * 1024];
    for (off_t offset = 0;;) {
        const ssize_t n = ::pread(from, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!files::writeAll(to, std::string_view(buffer, static_cast<std::size_t>(n)))) return false;
        offset += n;
    }
}

bool writeAt0(int fd, std::string_view bytes) noexcept {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd) == 0;
}

// Gives the new file what the old one had beyond its mode: its group (and owner, for root), its
// access control list and its extended attributes. False when something the user could see
// would differ (the group, the ACL, a user attribute): then the file is written in place instead.
// Attributes of the system's own name spaces that an ordinary program may not set are left out.
bool carryOver(const fs::path& target, const struct ::stat& existing, int fd) {
    const uid_t owner = ::geteuid() == 0 ? existing.st_uid : static_cast<uid_t>(-1);
    if (::fchown(fd, owner, existing.st_gid) != 0) return false;
    // Ownership changes can clear set-id bits, so the mode comes after; the ACL after that, as it
    // holds the group bits (its mask) that the mode alone would widen to the mask.
    if (::fchmod(fd, existing.st_mode & 07777) != 0) return false;
    if (acl_t acl = ::acl_get_file(target.c_str(), ACL_TYPE_ACCESS)) {
        const bool set = ::acl_set_fd(fd, acl) == 0;
        ::acl_free(acl);
        if (!set) return false;
    } else if (errno != ENOTSUP) {
        return false;
    }

    ssize_t length = ::listxattr(target.c_str(), nullptr, 0);
    if (length < 0) return errno == ENOTSUP;
    std::string names(static_cast<std::size_t>(length), '\0');
    length = ::listxattr(target.c_str(), names.data(), names.size());
    if (length < 0) return false;
    names.resize(static_cast<std::size_t>(length));
    for (std::size_t at = 0; at < names.size();) {
        const std::string name(names.c_str() + at);
        at += name.size() + 1;
        if (name.starts_with("system.posix_acl_")) continue;  // the ACL, carried over above
        const bool userVisible = name.starts_with("user.");
        ssize_t size = ::getxattr(target.c_str(), name.c_str(), nullptr, 0);
        std::string value(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
        if (size > 0) size = ::getxattr(target.c_str(), name.c_str(), value.data(), value.size());
        if (size < 0 || ::fsetxattr(fd, name.c_str(), value.data(), static_cast<std::size_t>(size), 0) != 0) {
            if (userVisible) return false;
        }
    }
    return true;
}

// Writes the bytes into the file itself, for a file whose replacement could not keep its owner,
// group, links or attributes. A complete, synced copy of the old bytes stands beside it first, so
// that a failure midway loses nothing: the old bytes are put back, and where even that fails the
// copy stays and the error names it.
FileSnapshot writeInPlace(std::string_view bytes, const fs::path& target, const fs::path& to,
                          const struct ::stat& existing) {
    files::FileDescriptor fd(::open(target.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) throw mapWriteError(errno, to);
    struct ::stat opened;
    if (::fstat(fd.get(), &opened) != 0) throw mapWriteError(errno, to);
    // Swapped for another file since it was checked: that one is not what the caller expects.
    if (opened.st_ino != existing.st_ino || opened.st_dev != existing.st_dev || !S_ISREG(opened.st_mode)) {
        throw FileOperationError::modifiedExternally(to);
    }

    TemporaryFolder temporary(target, to);
    {
        files::FileDescriptor copy(
            ::open(temporary.file().c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600));
        if (!copy) throw mapWriteError(errno, to);
        if (!copyBytes(fd.get(), copy.get()) || ::fsync(copy.get()) != 0) throw mapWriteError(errno, to);
        files::syncDirectory(temporary.file().parent_path());
        files::syncDirectory(target.parent_path());

        if (!writeAt0(fd.get(), bytes)) {
            const int code = errno;
            if (::ftruncate(fd.get(), 0) != 0 || !copyBytes(copy.get(), fd.get()) || ::fsync(fd.get()) != 0) {
                temporary.keep();
                throw FileOperationError::writeFailed(to, files::errnoMessage(code) +
                                                              ". Its previous content is kept in “" +
                                                              temporary.file().string() + "”.");
            }
            throw mapWriteError(code, to);
        }
    }
    if (forTesting::AfterPlacingHook hook = afterPlacingHook.load()) hook(target);
    struct ::stat written;
    if (::fstat(fd.get(), &written) != 0) throw mapWriteError(errno, to);
    if (const int closeError = fd.close(); closeError != 0) throw mapWriteError(closeError, to);
    return FileSnapshot::fromStatus(written);
}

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

    // A new file under the old name would lose the file's other names, or its owner when that is
    // someone else.
    if (exists && S_ISREG(existing.st_mode) &&
        (existing.st_nlink > 1 || (::geteuid() != 0 && existing.st_uid != ::geteuid()))) {
        return writeInPlace(bytes, target, to, existing);
    }

    TemporaryFolder temporary(target, to);
    // A replacement starts closed to others and gets the old file's metadata before it is swapped
    // in; a new file gets the usual mode for new files (umask and default ACLs applied by the system).
    files::FileDescriptor fd(
        ::open(temporary.file().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, exists ? 0600 : 0666));
    if (!fd) throw mapWriteError(errno, to);
    if (exists && S_ISREG(existing.st_mode) && !carryOver(target, existing, fd.get())) {
        fd.reset();
        ::unlink(temporary.file().c_str());
        return writeInPlace(bytes, target, to, existing);
    }
    if (!files::writeAll(fd.get(), bytes)) throw mapWriteError(errno, to);
    if (::fsync(fd.get()) != 0) throw mapWriteError(errno, to);
    struct ::stat written;
    const bool haveWritten = ::fstat(fd.get(), &written) == 0;
    if (const int closeError = fd.close(); closeError != 0) throw mapWriteError(closeError, to);

    try {
        if (exists) {
            if (::rename(temporary.file().c_str(), target.c_str()) != 0) {
                // The file may be writable, but the folder decides whether it can be replaced
                // (a sticky folder guards the files of others).
                const int code = errno;
                if (isFolderPermissionError(code))
                    throw FileOperationError::writeFailed(to, folderReason(target, code));
                throw mapWriteError(code, to);
            }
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
        FileSnapshot unknown;
        unknown.size = bytes.size();
        return unknown;
    }
}

namespace forTesting {

void setAfterPlacingHook(AfterPlacingHook hook) noexcept {
    afterPlacingHook.store(hook);
}

}  // namespace forTesting

}  // namespace brindleaf::SafeFileWriter
