#include "core/base/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/fs.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "core/base/paths.h"
#include "core/base/unicode.h"

namespace brindleaf::files {

namespace fs = std::filesystem;

namespace {

// Linux 4.7 and later show the umask in /proc/self/status; reading it there never changes it.
mode_t readUmask() noexcept {
    int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 022;
    char buffer[4096];
    std::size_t filled = 0;
    for (;;) {
        ssize_t n = ::read(fd, buffer + filled, sizeof buffer - 1 - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        filled += static_cast<std::size_t>(n);
        if (filled == sizeof buffer - 1) break;
    }
    ::close(fd);
    buffer[filled] = '\0';
    const char* line = std::strstr(buffer, "\nUmask:");
    if (!line) return 022;
    return static_cast<mode_t>(std::strtoul(line + 7, nullptr, 8) & 0777);
}

std::atomic<bool> g_exclusiveRenameUnsupported{false};

// What renameat2 and link answer on file systems that have neither (FAT, exFAT, CIFS without Unix
// extensions), as opposed to a real refusal such as EEXIST or EACCES.
bool isUnsupported(int code) {
    return code == EINVAL || code == ENOSYS || code == EPERM || code == EOPNOTSUPP;
}

// A rename that never replaces an existing name. Returns 0, or -1 with errno set; errno is
// EOPNOTSUPP when the file system offers no way to rename without replacing, and the caller
// must then create the final name exclusively and copy the bytes.
int renameNoReplace(const char* from, const char* to) {
    if (g_exclusiveRenameUnsupported.load(std::memory_order_relaxed)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    int result = static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE));
    if (result == 0 || (errno != EINVAL && errno != ENOSYS)) return result;
    // File systems without renameat2 flags: link refuses an existing name, then drop the old one.
    if (::link(from, to) != 0) {
        if (isUnsupported(errno)) errno = EOPNOTSUPP;
        return -1;
    }
    ::unlink(from);
    return 0;
}

bool hasEntryNamed(const fs::path& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return true;  // unknown: assume the worst
    bool found = false;
    while (struct dirent* entry = ::readdir(dir)) {
        if (name == entry->d_name) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// On a case-insensitive file system a case-only rename finds its own item at the new name, and an
// exclusive rename refuses it. A new name that differs only in case and has no entry of its own in
// the folder can only be the item itself (FUSE may even give it another inode number), and a
// rename onto itself cannot replace anything else.
bool isSameItemUnderAnotherName(const fs::path& from, const fs::path& to) {
    struct stat a {};
    struct stat b {};
    if (from == to || from.parent_path() != to.parent_path() || ::lstat(from.c_str(), &a) != 0 ||
        ::lstat(to.c_str(), &b) != 0 || a.st_dev != b.st_dev)
        return false;
    const std::string oldName = from.filename().native();
    const std::string newName = to.filename().native();
    return unicode::nfc(std::string_view(unicode::lowercased(std::string_view(oldName)))) ==
               unicode::nfc(std::string_view(unicode::lowercased(std::string_view(newName)))) &&
           !hasEntryNamed(to.parent_path(), newName);
}

// A write past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process; ignored, the
// write fails with EFBIG instead and is reported like any other failed write.
void ignoreFileSizeSignal() noexcept {
    static const bool ignored = [] {
        struct sigaction action {};
        action.sa_handler = SIG_IGN;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGXFSZ, &action, nullptr);
        return true;
    }();
    (void)ignored;
}

void copyFileContents(int in, int out, const fs::path& from, const fs::path& to) {
    std::vector<char> buffer(1 << 20);
    for (;;) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throwSystemError(errno, "Could not read", from);
        }
        if (n == 0) break;
        if (!writeAll(out, std::string_view(buffer.data(), static_cast<std::size_t>(n))))
            throwSystemError(errno, "Could not write", to);
    }
}

void copyItem(const fs::path& from, const fs::path& to) {
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0) throwSystemError(errno, "Could not read", from);
    if (S_ISLNK(st.st_mode)) {
        std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        ssize_t n = ::readlink(from.c_str(), target.data(), target.size() - 1);
        if (n < 0) throwSystemError(errno, "Could not read", from);
        target[static_cast<std::size_t>(n)] = '\0';
        if (::symlink(target.data(), to.c_str()) != 0) throwSystemError(errno, "Could not create", to);
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        if (::mkdir(to.c_str(), 0700) != 0) throwSystemError(errno, "Could not create", to);
        try {
            DIR* dir = ::opendir(from.c_str());
            if (!dir) throwSystemError(errno, "Could not read", from);
            std::vector<std::string> names;
            while (struct dirent* entry = ::readdir(dir)) {
                std::string_view name = entry->d_name;
                if (name != "." && name != "..") names.emplace_back(name);
            }
            ::closedir(dir);
            for (const std::string& name : names) copyItem(from / name, to / name);
        } catch (...) {
            std::error_code ignored;
            fs::remove_all(to, ignored);
            throw;
        }
        ::chmod(to.c_str(), st.st_mode & 07777);
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, to.c_str(), times, 0);
        return;
    }
    if (!S_ISREG(st.st_mode)) throwSystemError(ENOTSUP, "Could not copy", from);

    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!in) throwSystemError(errno, "Could not read", from);
    FileDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!out) throwSystemError(errno, "Could not create", to);
    try {
        copyFileContents(in.get(), out.get(), from, to);
        if (::fchmod(out.get(), st.st_mode & 07777) != 0)
            throwSystemError(errno, "Could not set the permissions of", to);
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::futimens(out.get(), times) != 0) throwSystemError(errno, "Could not set the dates of", to);
        if (int code = out.close(); code != 0) throwSystemError(code, "Could not write", to);
    } catch (...) {
        ::unlink(to.c_str());
        throw;
    }
}

}  // namespace

void FileDescriptor::reset(int fd) noexcept {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
}

int FileDescriptor::close() noexcept {
    if (m_fd < 0) return 0;
    int result = ::close(release());
    return result == 0 ? 0 : errno;
}

mode_t processUmask() noexcept {
    static const mode_t mask = readUmask();
    return mask;
}

mode_t defaultFileMode() noexcept {
    return 0666 & ~processUmask();
}

OpenedFile openForReading(const fs::path& path, int extraFlags) {
    OpenedFile file;
    file.fd.reset(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | extraFlags));
    if (!file.fd) throwSystemError(errno, "Could not read", path);
    if (::fstat(file.fd.get(), &file.status) != 0) throwSystemError(errno, "Could not read", path);
    return file;
}

std::size_t readUpTo(int fd, char* buffer, std::size_t capacity, const fs::path& path) {
    std::size_t filled = 0;
    while (filled < capacity) {
        ssize_t n = ::read(fd, buffer + filled, capacity - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            throwSystemError(errno, "Could not read", path);
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    return filled;
}

RegularFileRead readRegularFile(const fs::path& path, std::uint64_t limit, int extraFlags) {
    OpenedFile file = openForReading(path, extraFlags);
    RegularFileRead result;
    result.status = file.status;
    if (!S_ISREG(file.status.st_mode)) {
        result.outcome = RegularFileRead::Outcome::notRegular;
        return result;
    }
    // Clear O_NONBLOCK again: it only guarded the open.
    int flags = ::fcntl(file.fd.get(), F_GETFL);
    if (flags >= 0) ::fcntl(file.fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    const std::uint64_t cap = limit == UINT64_MAX ? limit : limit + 1;
    // Start from the size fstat gives and grow: it may be stale, or 0 for files the kernel makes.
    std::uint64_t size = static_cast<std::uint64_t>(file.status.st_size > 0 ? file.status.st_size : 0);
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(cap, size + 1));
    if (want < 4096) want = static_cast<std::size_t>(std::min<std::uint64_t>(cap, 4096));
    std::size_t filled = 0;
    for (;;) {
        result.bytes.resize(want);
        filled += readUpTo(file.fd.get(), result.bytes.data() + filled, want - filled, path);
        if (filled < want || want >= cap) break;
        want = static_cast<std::size_t>(std::min<std::uint64_t>(cap, static_cast<std::uint64_t>(want) * 2));
    }
    result.bytes.resize(filled);
    if (filled > limit) result.outcome = RegularFileRead::Outcome::tooLarge;
    return result;
}

std::string errnoMessage(int code) {
    // strerrordesc_np is locale-free (glibc 2.32 and later).
    const char* text = ::strerrordesc_np(code);
    if (text) return text;
    return "Unknown error " + std::to_string(code);
}

void throwSystemError(int code, std::string_view what, const fs::path& path) {
    std::string text(what);
    text += " \u201C";
    text += path.string();
    text += "\u201D: ";
    text += errnoMessage(code);
    text += ".";
    throw SystemError(code, std::move(text));
}

bool writeAll(int fd, std::string_view data) noexcept {
    ignoreFileSizeSignal();
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void syncDirectory(const fs::path& folder) noexcept {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void writeAtomically(const fs::path& requestedTarget, std::string_view bytes, const AtomicWriteOptions& options) {
    fs::path target = requestedTarget;
    struct stat st;
    bool exists = false;
    if (::lstat(target.c_str(), &st) == 0) {
        if (options.noReplace) throwSystemError(EEXIST, "Could not write", requestedTarget);
        if (S_ISLNK(st.st_mode)) {
            // Keep the link: write the file behind it.
            char resolved[PATH_MAX];
            if (::realpath(target.c_str(), resolved)) {
                target = resolved;
                exists = ::stat(target.c_str(), &st) == 0;
            } else {
                throwSystemError(errno, "Could not write", requestedTarget);
            }
        } else {
            exists = true;
        }
    }
    if (exists && !S_ISREG(st.st_mode))
        throwSystemError(S_ISDIR(st.st_mode) ? EISDIR : ENOTSUP, "Could not write", requestedTarget);

    mode_t finalMode = options.mode ? *options.mode : exists ? (st.st_mode & 07777) : defaultFileMode();
    fs::path folder = paths::deletingLastPathComponent(target);
    std::string name = paths::lastPathComponent(target);
    std::string pattern = (folder.empty() ? fs::path(".") : folder) / ("." + name.substr(0, 200) + ".brindleaf-XXXXXX");
    std::vector<char> templ(pattern.begin(), pattern.end());
    templ.push_back('\0');
    // mkostemp creates the file exclusively with mode 0600, so nothing wider exists at any moment.
    FileDescriptor fd(::mkostemp(templ.data(), O_CLOEXEC));
    if (!fd) throwSystemError(errno, "Could not write", requestedTarget);
    const char* temporary = templ.data();
    auto fail = [&](int code) {
        ::unlink(temporary);
        throwSystemError(code, "Could not write", requestedTarget);
    };
    if (!writeAll(fd.get(), bytes)) fail(errno);
    if (exists && ::getuid() == 0) {
        // Keep the owner when root saves somebody else's file.
        if (::fchown(fd.get(), st.st_uid, st.st_gid) != 0) fail(errno);
    }
    if (::fchmod(fd.get(), finalMode) != 0) fail(errno);
    if (::fsync(fd.get()) != 0) fail(errno);
    if (int code = fd.close(); code != 0) fail(code);
    int placed = options.noReplace ? renameNoReplace(temporary, target.c_str()) : ::rename(temporary, target.c_str());
    if (placed != 0 && errno == EOPNOTSUPP && options.noReplace) {
        // No exclusive rename here: claim the final name exclusively, then write the bytes into it.
        ::unlink(temporary);
        FileDescriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!out) throwSystemError(errno, "Could not write", requestedTarget);
        auto failFinal = [&](int code) {
            ::unlink(target.c_str());
            throwSystemError(code, "Could not write", requestedTarget);
        };
        if (!writeAll(out.get(), bytes)) failFinal(errno);
        if (::fchmod(out.get(), finalMode) != 0) failFinal(errno);
        if (::fsync(out.get()) != 0) failFinal(errno);
        if (int code = out.close(); code != 0) failFinal(code);
        placed = 0;
    }
    if (placed != 0) fail(errno);
    syncDirectory(folder);
}

void moveNoReplace(const fs::path& from, const fs::path& to) {
    if (renameNoReplace(from.c_str(), to.c_str()) == 0) return;
    int code = errno;
    if ((code == EOPNOTSUPP || code == EEXIST) && isSameItemUnderAnotherName(from, to)) {
        if (::rename(from.c_str(), to.c_str()) == 0) return;
        throwSystemError(errno, "Could not move", from);
    }
    // Across devices, and where no rename can refuse an existing name, the item is copied to a
    // name created exclusively and the original removed once the copy is complete.
    if (code != EXDEV && code != EOPNOTSUPP) throwSystemError(code, "Could not move", from);
    // A folder moved into itself (which renameat2 refuses with EINVAL) would be copied without end.
    if (isSameOrInsideFolder(paths::deletingLastPathComponent(to), from))
        throwSystemError(EINVAL, "Could not move", from);
    copyNoReplace(from, to);
    std::error_code error;
    fs::remove_all(from, error);
    if (error) throwSystemError(error.value(), "Could not remove", from);
}

void copyNoReplace(const fs::path& from, const fs::path& to) {
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) throwSystemError(EEXIST, "Could not copy to", to);
    copyItem(from, to);
}

bool isSameOrInsideFolder(const fs::path& path, const fs::path& folder) {
    struct stat wanted {};
    if (::stat(folder.c_str(), &wanted) != 0) return false;
    std::error_code error;
    fs::path existing = path.is_absolute() ? path : fs::current_path(error) / path;
    if (error) return false;
    existing = paths::standardized(existing);
    struct stat st {};
    while (::stat(existing.c_str(), &st) != 0) {
        fs::path parent = existing.parent_path();
        if (parent == existing) return false;
        existing = std::move(parent);
    }
    char resolved[PATH_MAX];
    fs::path at = ::realpath(existing.c_str(), resolved) ? fs::path(resolved) : existing;
    for (;;) {
        if (::stat(at.c_str(), &st) == 0 && st.st_dev == wanted.st_dev && st.st_ino == wanted.st_ino) return true;
        fs::path parent = at.parent_path();
        if (parent == at || parent.empty()) return false;
        at = std::move(parent);
    }
}

void setExclusiveRenameUnsupportedForTesting(bool unsupported) noexcept {
    g_exclusiveRenameUnsupported.store(unsupported, std::memory_order_relaxed);
}

}  // namespace brindleaf::files
