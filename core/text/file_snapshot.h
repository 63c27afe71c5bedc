#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

struct stat;

namespace brindleaf {

// What identifies a file's state on disk: whether it is still the file that was read or written.
struct FileSnapshot {
    using Date = std::chrono::sys_time<std::chrono::nanoseconds>;

    std::optional<Date> modificationDate;
    std::uint64_t size = 0;
    // The inode: a file replaced by another one under the same name differs here.
    std::optional<std::uint64_t> fileNumber;
    // The status change time, which no program can set back: a same-size rewrite that restores
    // the modification time still differs here.
    std::optional<Date> changeDate;

    bool operator==(const FileSnapshot&) const = default;

    // The snapshot of the file at `path`, following symbolic links. Throws `files::SystemError`.
    static FileSnapshot capture(const std::filesystem::path& path);

    static FileSnapshot fromStatus(const struct ::stat& status) noexcept;
};

}  // namespace brindleaf
