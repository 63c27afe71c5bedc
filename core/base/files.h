#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"

// File helpers that never leave a half-written or wrongly permitted file behind.
namespace brindleaf::files {

// A failed system call: the errno and a sentence naming the operation and the file.
class SystemError : public Error {
public:
    SystemError(int code, std::string description) : Error(std::move(description)), m_code(code) {}
    int code() const noexcept { return m_code; }

private:
    int m_code;
};

// The system's message for an errno value ("No such file or directory"), locale-free.
std::string errnoMessage(int code);

// Throws SystemError for `code` with "<what> “<path>”: <message>".
[[noreturn]] void throwSystemError(int code, std::string_view what, const std::filesystem::path& path);

// Owns a file descriptor: closes it once, when destroyed or reset. Move-only.
class FileDescriptor {
public:
    FileDescriptor() noexcept = default;
    explicit FileDescriptor(int fd) noexcept : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const noexcept { return m_fd; }
    bool valid() const noexcept { return m_fd >= 0; }
    explicit operator bool() const noexcept { return valid(); }
    // Gives up ownership without closing.
    int release() noexcept {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes the owned descriptor (if any) and takes `fd`.
    void reset(int fd = -1) noexcept;
    // Closes now and reports close's errno (0 on success), for writers that must know.
    int close() noexcept;

private:
    int m_fd = -1;
};

// The process's umask, read once without ever setting it (setting it, even for a moment, changes the mode of
// every file other threads create meanwhile).
mode_t processUmask() noexcept;
// The mode the system gives a new file: 0666 less the umask.
mode_t defaultFileMode() noexcept;

// A file opened for reading and its fstat. Opened with O_NONBLOCK (a FIFO cannot block the open),
// O_NOCTTY and O_CLOEXEC. Throws SystemError ("Could not read “path”: …") when open or fstat fail.
struct OpenedFile {
    FileDescriptor fd;
    struct stat status {};
};
OpenedFile openForReading(const std::filesystem::path& path, int extraFlags = 0);

// Reads into `buffer` until `capacity` bytes or the end of the file, retrying short reads and
// EINTR; returns how many bytes were read. Throws SystemError naming `path` on a read error.
std::size_t readUpTo(int fd, char* buffer, std::size_t capacity, const std::filesystem::path& path);

// A bounded read of a regular file: open, fstat, refuse anything but a regular file without
// reading it, then read until the end or limit + 1 bytes, never further (the size fstat gives may
// be stale or zero, as for /proc files).
struct RegularFileRead {
    enum class Outcome { read, notRegular, tooLarge };
    Outcome outcome = Outcome::read;
    std::string bytes;      // the whole content when read; the first limit + 1 bytes when too large
    struct stat status {};  // of the opened file
};
RegularFileRead readRegularFile(const std::filesystem::path& path, std::uint64_t limit, int extraFlags = 0);

// How an atomic write places its file.
struct AtomicWriteOptions {
    // The mode to give; by default the existing target's mode, else 0666 less the umask.
    std::optional<mode_t> mode = std::nullopt;
    // Refuse (EEXIST) instead of replacing an existing target.
    bool noReplace = false;
};

// Writes `bytes` as the complete new content of `target`: a temporary sibling created exclusively
// with mode 0600, written fully, given its mode with fchmod, fsynced, then renamed over the target
// (or into place without replacing: where no rename can refuse an existing name, the target is
// created exclusively and the bytes written into it), and the folder fsynced. A symbolic link as target stays a
// link: the file it points to is replaced. When root replaces another user's file, the owner is
// kept. On failure the target is untouched and no temporary remains.
void writeAtomically(const std::filesystem::path& target, std::string_view bytes,
                     const AtomicWriteOptions& options = {});

// Renames `from` to `to`, refusing (EEXIST) when `to` exists, also for a case-only rename beside a
// different file. Across devices, and on file systems that can neither rename without replacing nor
// make hard links (FAT, exFAT, CIFS without Unix extensions), the item is copied to the new name,
// created exclusively (see `copyNoReplace`), and the source removed.
void moveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Copies a file, symbolic link or folder tree to `to`, which must not exist (EEXIST otherwise);
// modes and modification times are kept. A failed copy removes what it made.
void copyNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether `path` is `folder` or lies inside it, judged by identity (device and inode): of `folder`,
// and of `path`'s real location and each folder above it. Two names of one folder (a bind mount,
// a link) are therefore the same folder, where their path texts differ. A missing end of `path` is
// taken from its nearest existing ancestor; false when `folder` cannot be looked at.
bool isSameOrInsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder);

// Tests only: behave as on a file system without renameat2's flags and hard links, so that the
// fallbacks above can be tested on any file system.
void setExclusiveRenameUnsupportedForTesting(bool unsupported) noexcept;

// fsync of a folder, so that a rename in it is durable. Errors are ignored.
void syncDirectory(const std::filesystem::path& folder) noexcept;

// Writes all of `data` to a file descriptor, retrying short writes and EINTR. False on failure.
bool writeAll(int fd, std::string_view data) noexcept;

}  // namespace brindleaf::files
