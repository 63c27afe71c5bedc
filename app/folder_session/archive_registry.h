#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <vector>

namespace brindleaf {

// The expansion folders that folder windows made during this run, removed when the application
// ends (a copy outliving its window is reused by nobody, so it waits for that). An expansion still
// under way at the end removes its copy itself once made. Any thread.
class ArchiveRegistry {
public:
    // Made on first use, on the main thread; removes everything when the application delegate
    // announces the end.
    static ArchiveRegistry& shared();

    std::vector<std::filesystem::path> folders() const;
    // How often the application has announced its end (more than once only under tests).
    std::uint64_t endings() const;
    // Records a copy just made by an expansion that began before `endings()` ends; false when the
    // application has ended since, and the caller removes the copy instead.
    bool add(std::filesystem::path folder, std::uint64_t madeBefore);
    // A copy removed before the end.
    void forget(const std::filesystem::path& folder);
    // Makes every recorded copy writable and deletes it, in order; reports nothing.
    void removeAll() noexcept;

private:
    void end() noexcept;

    mutable std::mutex m_mutex;
    std::vector<std::filesystem::path> m_folders;
    std::uint64_t m_endings = 0;
};

}  // namespace brindleaf
