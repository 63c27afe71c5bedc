#pragma once

#include <filesystem>
#include <vector>

namespace brindleaf {

// The expansion folders that folder windows accepted during this run, removed when the
// application ends (a copy outliving its window is reused by nobody, so it waits for that).
// Main thread.
class ArchiveRegistry {
public:
    // Made on first use; removes everything when the application delegate announces the end.
    static ArchiveRegistry& shared();

    const std::vector<std::filesystem::path>& folders() const noexcept { return m_folders; }
    void add(std::filesystem::path folder) { m_folders.push_back(std::move(folder)); }
    // Makes every recorded copy writable and deletes it, in order; reports nothing.
    void removeAll() noexcept;

private:
    std::vector<std::filesystem::path> m_folders;
};

}  // namespace brindleaf
