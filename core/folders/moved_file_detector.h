#pragma once

#include <filesystem>
#include <vector>

#include "core/folders/folder_comparison_node.h"
#include "core/folders/folder_comparison_result.h"

namespace brindleaf {

// Pairs files that exist only on the left with byte-identical files that exist only on the right
// under another path.
namespace MovedFileDetector {

// At most this many content comparisons per left-only file, same-named candidates first.
inline constexpr std::size_t kMaximumCandidates = 64;

// Walks the finished tree; pairs one to one and greedily in walk order. Unreadable candidates count
// as unequal. Candidates are told apart on the task pool by size and a hash of their first block
// (and of the whole file where those agree) before whole files are compared. Throws only
// CancellationError.
std::vector<MovedFile> detect(const std::vector<FolderComparisonNode>& nodes, const std::filesystem::path& leftRoot,
                              const std::filesystem::path& rightRoot);

}  // namespace MovedFileDetector

}  // namespace brindleaf
