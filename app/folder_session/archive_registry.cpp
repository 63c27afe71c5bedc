#include "app/folder_session/archive_registry.h"

#include <QObject>

#include "app/shell/app_delegate.h"
#include "core/folders/archive_extractor.h"

namespace brindleaf {

ArchiveRegistry& ArchiveRegistry::shared() {
    static ArchiveRegistry* registry = [] {
        auto* made = new ArchiveRegistry();
        QObject::connect(&AppDelegate::shared(), &AppDelegate::willTerminate, [made] { made->removeAll(); });
        return made;
    }();
    return *registry;
}

void ArchiveRegistry::removeAll() noexcept {
    for (const std::filesystem::path& folder : m_folders) ArchiveExtractor::remove(folder);
    m_folders.clear();
}

}  // namespace brindleaf
