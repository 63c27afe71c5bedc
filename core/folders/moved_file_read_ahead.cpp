#include <stop_token>

#include "core/base/cancellation.h"
#include "core/folders/moved_file_reading.h"

namespace brindleaf::MovedFileDetector {

using namespace Reading;

ReadAhead::ReadAhead(const std::filesystem::path& leftRoot, const std::filesystem::path& rightRoot)
    : m_leftRoot(leftRoot), m_rightRoot(rightRoot) {}

// Stops what is still being read and waits for it.
ReadAhead::~ReadAhead() = default;

void ReadAhead::add(std::vector<File> leftFiles, std::vector<File> rightFiles) {
    if (rightFiles.size() < kMinimumBatch) return;
    if (leftFiles.size() < kMinimumBatch) leftFiles.clear();
    auto batch = std::make_unique<Batch>();
    batch->right.files = std::move(rightFiles);
    batch->left.files = std::move(leftFiles);
    batch->right.read.resize(batch->right.files.size(), 0);
    batch->rightFirstBlocks.resize(batch->right.files.size());
    batch->left.read.resize(batch->left.files.size(), 0);
    batch->leftLooks.resize(batch->left.files.size());
    Batch& reading = *batch;
    try {
        batch->thread = std::jthread([&reading, &leftRoot = m_leftRoot, &rightRoot = m_rightRoot,
                                      caller = currentStopToken()](std::stop_token own) {
            // Stopped by the comparison's token or when the comparison ends without waiting for it.
            std::stop_source stop;
            std::stop_callback byCaller(caller, [&] { stop.request_stop(); });
            std::stop_callback byOwner(own, [&] { stop.request_stop(); });
            CancellationScope scope(stop.get_token());
            try {
                Folders folders;
                auto candidatesOf = [&](Batch::Side& side, const std::filesystem::path& root) {
                    side.candidates.reserve(side.files.size());
                    for (const File& file : side.files) {
                        side.candidates.push_back({&root, &file.relativePath, folders.add(root, file.relativePath),
                                                   lastComponent(file.relativePath), file.size});
                    }
                };
                candidatesOf(reading.right, rightRoot);
                candidatesOf(reading.left, leftRoot);
                forEachOnPool(reading.right.files.size(), [&](std::size_t i) {
                    reading.rightFirstBlocks[i] = hashOf(folders, reading.right.candidates[i], kFirstBlock);
                    reading.right.read[i] = 1;
                });
                if (reading.left.files.empty()) return;
                // The left files then, each small one compared with its level's one look-alike on
                // the right; `detect` takes that comparison where its look-alike in the whole tree
                // is the same file.
                SmallFiles smallRight;
                for (std::size_t i = 0; i < reading.right.files.size(); ++i) {
                    const std::uint64_t size = reading.right.files[i].size;
                    if (size <= kFirstBlock && reading.rightFirstBlocks[i])
                        smallRight.emplace_back(FirstKey::of(size, *reading.rightFirstBlocks[i]), i);
                }
                std::sort(smallRight.begin(), smallRight.end());
                forEachOnPool(reading.left.files.size(), [&](std::size_t i) {
                    reading.leftLooks[i] = lookAtLeft(
                        folders, reading.left.candidates[i], smallRight,
                        [&](std::size_t right) -> const CandidateFile& { return reading.right.candidates[right]; });
                    reading.left.read[i] = 1;
                });
            } catch (...) {
                // Stopped, or out of memory: what was not read is read by `detect`.
            }
        });
    } catch (const std::system_error&) {
        return;  // no thread to spare: `detect` reads these
    }
    std::lock_guard lock(m_mutex);
    m_batches.push_back(std::move(batch));
}

const std::vector<std::unique_ptr<ReadAhead::Batch>>& ReadAhead::added() {
    std::lock_guard lock(m_mutex);
    return m_batches;
}

const std::vector<std::unique_ptr<ReadAhead::Batch>>& ReadAhead::finished() {
    std::lock_guard lock(m_mutex);
    for (const std::unique_ptr<Batch>& batch : m_batches) {
        if (batch->thread.joinable()) batch->thread.join();
    }
    return m_batches;
}

}  // namespace brindleaf::MovedFileDetector
