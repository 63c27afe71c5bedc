/*
 * Keeps a mutex-guarded list of folders and a count of endings, and deletes the listed folders
 * when the application delegate signals termination. An expansion reads the count before it starts
 * and hands it back to add(), which refuses a copy finished after the end.
 */
#include "app/folder_session/archive_registry.h"

#include <algorithm>

#include <QObject>

#include "app/shell/app_delegate.h"
#include "core/folders/archive_extractor.h"

namespace brindleaf {

ArchiveRegistry& ArchiveRegistry::shared() {
    static ArchiveRegistry* registry = [] {
        auto* made = new ArchiveRegistry();
        QObject::connect(&AppDelegate::shared(), &AppDelegate::willTerminate, [made] { made->end(); });
        return made;
    }();
    return *registry;
}

std::vector<std::filesystem::path> ArchiveRegistry::folders() const {
    std::lock_guard lock(m_mutex);
    return m_folders;
}

std::uint64_t ArchiveRegistry::endings() const {
    std::lock_guard lock(m_mutex);
    return m_endings;
}

bool ArchiveRegistry::add(std::filesystem::path folder, std::uint64_t madeBefore) {
    std::lock_guard lock(m_mutex);
    if (m_endings != madeBefore) return false;
    m_folders.push_back(std::move(folder));
    return true;
}

void ArchiveRegistry::forget(const std::filesystem::path& folder) {
    std::lock_guard lock(m_mutex);
    m_folders.erase(std::remove(m_folders.begin(), m_folders.end(), folder), m_folders.end());
}

void ArchiveRegistry::removeAll() noexcept {
    std::vector<std::filesystem::path> folders;
    {
        std::lock_guard lock(m_mutex);
        // Swapped out so that the deletes run without holding the lock.
        folders.swap(m_folders);
    }
    for (const std::filesystem::path& folder : folders) ArchiveExtractor::remove(folder);
}

void ArchiveRegistry::end() noexcept {
    {
        std::lock_guard lock(m_mutex);
        // Raised before the list is emptied: an add() either lands before the swap in removeAll()
        // or meets the new count and is refused.
        ++m_endings;
    }
    removeAll();
}

}  // namespace brindleaf
