#pragma once

#include <optional>

#include "core/sync/sync_history.h"
#include "core/sync/sync_model.h"

namespace brindleaf {

// Turns a finished folder comparison into the reviewed list of operations for one sync mode.
// Pure: it reads the comparison (and the history, for the two-way mode) and never fails.
namespace SyncPlanner {

// Two modification dates differ only when one is later by strictly more than this (seconds).
inline constexpr double dateTolerance = 2.0;

SyncPlan plan(const FolderComparisonResult& result, const SyncMode& mode,
              const std::optional<SyncHistory>& history = std::nullopt);

}  // namespace SyncPlanner

}  // namespace brindleaf
