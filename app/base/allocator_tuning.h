#pragma once

namespace brindleaf {

namespace AllocatorTuning {

// Has every large block mapped on its own and unmapped when freed. The C library otherwise raises
// its threshold for that each time such a block is freed, so the next ones (up to 32 MB: a line
// list, a document's tables) come from the heap, where what is freed below a live block stays
// resident: opening a large pair then peaked about a quarter higher. Called once at start-up,
// before the first window.
void returnLargeBlocksPromptly() noexcept;

}  // namespace AllocatorTuning

}  // namespace brindleaf
