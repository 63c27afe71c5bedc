#pragma once

#include <sys/types.h>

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

// Writes `bytes` as the complete new content of `target`: a temporary sibling made with mode 0600,
// written fully, given `mode` (else the existing target's mode, else 0666 less the umask) with
// fchmod, fsynced, then renamed over the target, and the folder fsynced. A symbolic link as target
// stays a link: the file it points to is replaced. On failure the target is untouched and no
// temporary remains.
void replaceContents(const std::filesystem::path& target, std::string_view bytes,
                     std::optional<mode_t> mode = std::nullopt);

// Renames `from` to `to`, refusing (EEXIST) when `to` exists, also for a case-only rename beside a
// different file. Across devices the item is copied (see `copyNoReplace`) and the source removed.
void moveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Copies a file, symbolic link or folder tree to `to`, which must not exist (EEXIST otherwise);
// modes and modification times are kept. A failed copy removes what it made.
void copyNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// fsync of a folder, so that a rename in it is durable. Errors are ignored.
void syncDirectory(const std::filesystem::path& folder) noexcept;

// Writes all of `data` to a file descriptor, retrying short writes and EINTR. False on failure.
bool writeAll(int fd, std::string_view data) noexcept;

}  // namespace brindleaf::files
