#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/base/error.h"

namespace brindleaf {

// Lets a ZIP or tar archive stand in for a folder: checked, expanded read-only into a private
// scratch folder, compared, and removed when no longer needed. Archives are read in process.
namespace ArchiveExtractor {

enum class Kind { zip, tar };

inline constexpr std::uint64_t kMaximumExpandedSize = 2000000000;

// Lower-case name endings of tar archives, in the order they are tried.
const std::vector<std::string>& tarSuffixes();

// Why an archive was not expanded; the texts name the archive file.
class Failure : public Error {
public:
    enum Reason { tooLarge, unsafeEntry, unreadable };

    static Failure makeTooLarge(std::string name, std::uint64_t bytes);
    static Failure makeUnsafeEntry(std::string name, std::string entry);
    static Failure makeUnreadable(std::string name, std::string message);

    Reason reason() const noexcept { return m_reason; }
    const std::string& name() const noexcept { return m_name; }
    std::uint64_t bytes() const noexcept { return m_bytes; }
    // The offending entry for `unsafeEntry`, the message for `unreadable`.
    const std::string& detail() const noexcept { return m_detail; }

    bool operator==(const Failure& other) const noexcept {
        return m_reason == other.m_reason && m_name == other.m_name && m_bytes == other.m_bytes &&
               m_detail == other.m_detail;
    }

private:
    Failure(Reason reason, std::string name, std::uint64_t bytes, std::string detail, std::string description)
        : Error(std::move(description)),
          m_reason(reason),
          m_name(std::move(name)),
          m_bytes(bytes),
          m_detail(std::move(detail)) {}

    Reason m_reason;
    std::string m_name;
    std::uint64_t m_bytes;
    std::string m_detail;
};

// The kind by name alone; a path ending in "/" is never an archive.
std::optional<Kind> kind(const std::filesystem::path& path);
// A regular file (links followed) whose name gives a kind; a folder named "x.zip" is a folder.
bool isArchive(const std::filesystem::path& path);
// The name of the expansion folder: the file name without its archive suffix, case kept.
std::string baseName(const std::filesystem::path& archive);

// The private per-user folder that holds expansions (made and checked on each use).
std::filesystem::path scratchFolder();

// Lists and checks every entry (no absolute or ".." names, at most kMaximumExpandedSize bytes)
// before anything is written, then expands into scratch/UUID/baseName and makes it read-only.
// Bytes actually written count against the limit too, whatever the archive declares. Throws
// Failure, or Error when the destination cannot be made. A failed expansion leaves no files.
// `limit` exists for tests; callers keep the default.
std::filesystem::path extract(const std::filesystem::path& archive, const std::filesystem::path& scratch,
                              std::uint64_t limit = kMaximumExpandedSize);

// The folder to compare: the single top folder of an expansion (ignoring "__MACOSX" and
// ".DS_Store"), else the expansion folder itself.
std::filesystem::path contentRoot(const std::filesystem::path& expanded);

// Makes an expansion writable again and deletes it; never fails, never follows links.
void remove(const std::filesystem::path& expanded) noexcept;

// Removes expansions in `scratch` last modified more than `age` ago. Only a scratch folder that is
// a real folder owned by the user is looked at, and only children that are real folders with the
// names expansions get. Never fails.
void removeStale(std::chrono::seconds age, const std::filesystem::path& scratch) noexcept;

}  // namespace ArchiveExtractor

}  // namespace brindleaf
