#pragma once

#include <string>
#include <string_view>

#include "app/ui/diff_palette.h"
#include "core/sync/sync_model.h"

namespace brindleaf {

// How the sync sheet shows one step: its title, symbol and accent colour, and the side it writes
// to. The window's own words for the core's operations, which know nothing of them.
namespace SyncOperationPresentation {

// "Create folder", "Copy", "Copy folder", "Replace", "Move to Trash", "Move to Trash (12 files)",
// "Rename".
std::string actionTitle(const SyncOperation& operation);
std::string_view symbol(const SyncOperation& operation);
DiffPalette::Colour accent(SyncOperation::Action action);
// "→ Right" or "← Left".
std::string_view targetTitle(const SyncOperation& operation);

}  // namespace SyncOperationPresentation

}  // namespace brindleaf
