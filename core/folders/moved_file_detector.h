#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/folders/folder_comparison_node.h"
#include "core/folders/folder_comparison_result.h"

namespace brindleaf {

// Pairs files that exist only on the left with byte-identical files that exist only on the right
// under another path.
namespace MovedFileDetector {

// At most this many content comparisons per left-only file, same-named candidates first.
inline constexpr std::size_t kMaximumCandidates = 64;

// Reads the files of a folder level that `detect` will look at on threads of its own while the
// comparison goes on building its nodes, so that `detect` finds them read: a wide folder of files
// on one side only otherwise waits for thousands of small reads after its nodes are made. Only
// batches worth a thread are read ahead; `detect` reads whatever was not.
class ReadAhead {
public:
    // Files below `leftRoot` and `rightRoot`, which must outlive this.
    ReadAhead(const std::filesystem::path& leftRoot, const std::filesystem::path& rightRoot);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // A right file by its path below the root and its listed size.
    struct File {
        std::string relativePath;
        std::uint64_t size = 0;
    };
    // Fewer files than this are left to `detect`.
    static constexpr std::size_t kMinimumBatch = 512;
    // Starts reading the lone files of one level when there are enough right ones: their first
    // blocks, then those of the left ones (when there are enough of them too), as `detect` reads
    // them. Follows the calling thread's stop token. May be called from several threads at once.
    void add(std::vector<File> leftFiles, std::vector<File> rightFiles);

    struct Batch;
    // The batches added, in that order; they may still be reading, so only the files they were
    // given may be looked at.
    const std::vector<std::unique_ptr<Batch>>& added();
    // Waits for every batch; the batches read, in the order added.
    const std::vector<std::unique_ptr<Batch>>& finished();

private:
    const std::filesystem::path& m_leftRoot;
    const std::filesystem::path& m_rightRoot;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Batch>> m_batches;
};

// Walks the finished tree; pairs one to one and greedily in walk order. Unreadable candidates count
// as unequal. Candidates are told apart on the task pool by size and a hash of their first block
// (and of the whole file where those agree) before whole files are compared. Throws only
// CancellationError. What `readAhead` read of the right side is not read again.
std::vector<MovedFile> detect(const std::vector<FolderComparisonNode>& nodes, const std::filesystem::path& leftRoot,
                              const std::filesystem::path& rightRoot, ReadAhead* readAhead = nullptr);

}  // namespace MovedFileDetector

}  // namespace brindleaf
