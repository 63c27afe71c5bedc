#include "core/folders/moved_file_detector.h"

#include <sys/stat.h>
#include <xxhash.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/base/cancellation.h"
#include "core/base/error.h"
#include "core/base/files.h"
#include "core/base/paths.h"
#include "core/folders/file_content_comparer.h"
#include "core/folders/sliced_work.h"

namespace brindleaf::MovedFileDetector {

namespace {

struct Candidate {
    const FolderComparisonNode* node;
    std::string name;  // last component of the relative path
};

void collect(const std::vector<FolderComparisonNode>& nodes, std::vector<Candidate>& left,
             std::vector<Candidate>& right) {
    for (const FolderComparisonNode& node : nodes) {
        FolderComparisonStatus::Type status = node.status.type;
        if (status == FolderComparisonStatus::identical || status == FolderComparisonStatus::kindMismatch ||
            status == FolderComparisonStatus::unreadable) {
            continue;
        }
        if (node.children) {
            collect(*node.children, left, right);
            continue;
        }
        if (status == FolderComparisonStatus::leftOnly && node.left && node.left->isFile() && node.left->size != 0) {
            left.push_back({&node, paths::lastPathComponent(node.relativePath)});
        } else if (status == FolderComparisonStatus::rightOnly && node.right && node.right->isFile() &&
                   node.right->size != 0) {
            right.push_back({&node, paths::lastPathComponent(node.path(PaneSide::right))});
        }
    }
}

bool sameContents(const std::filesystem::path& a, const std::filesystem::path& b) {
    try {
        return FileContentComparer::contentsEqual(a, b, FileContentComparer::kChunkSize);
    } catch (const CancellationError&) {
        throw;
    } catch (const Error&) {
        return false;  // a file that cannot be read is no match
    }
}

// What is known of a candidate's contents before whole files are compared: a hash of its first
// block and, where another file on the other side shares size and first block, of all of it.
// Files whose fingerprints differ cannot be equal; equal fingerprints are confirmed byte for byte.
struct Fingerprint {
    std::optional<XXH128_hash_t> firstBlock;  // absent when the file cannot be read
    std::optional<XXH128_hash_t> whole;       // absent when not needed or not readable
    bool wholeFailed = false;
};

// The first block: enough to tell most files of one size apart with one small read each.
constexpr std::size_t kFirstBlock = 4096;

bool mayBeEqual(const Fingerprint& a, const Fingerprint& b) {
    if (!a.firstBlock || !b.firstBlock || !XXH128_isEqual(*a.firstBlock, *b.firstBlock)) return false;
    if (a.wholeFailed || b.wholeFailed) return false;
    if (!a.whole || !b.whole) return true;
    return XXH128_isEqual(*a.whole, *b.whole) != 0;
}

struct GroupKey {
    std::uint64_t size;
    XXH128_hash_t firstBlock;
    bool operator==(const GroupKey& other) const {
        return size == other.size && XXH128_isEqual(firstBlock, other.firstBlock);
    }
};

struct GroupKeyHash {
    std::size_t operator()(const GroupKey& key) const noexcept {
        return static_cast<std::size_t>(key.firstBlock.low64 ^ (key.size * 0x9E3779B97F4A7C15ull));
    }
};

// All of a fingerprint that `mayBeEqual` looks at: files with equal keys may be equal, files with
// different keys cannot.
struct PrintKey {
    std::uint64_t size;
    XXH128_hash_t firstBlock;
    XXH128_hash_t whole;
    bool hasWhole;
    static PrintKey of(std::uint64_t size, const Fingerprint& print) {
        return {size, *print.firstBlock, print.whole.value_or(XXH128_hash_t{}), print.whole.has_value()};
    }
    bool operator==(const PrintKey& other) const {
        return size == other.size && XXH128_isEqual(firstBlock, other.firstBlock) &&
               XXH128_isEqual(whole, other.whole) && hasWhole == other.hasWhole;
    }
};

struct PrintKeyHash {
    std::size_t operator()(const PrintKey& key) const noexcept {
        return static_cast<std::size_t>(key.firstBlock.low64 ^ key.whole.low64 ^ (key.size * 0x9E3779B97F4A7C15ull));
    }
};

// Hashes the first `limit` bytes of a file (all of it when `limit` is 0); nothing when it
// cannot be read.
std::optional<XXH128_hash_t> hashOf(const std::filesystem::path& path, std::size_t limit) {
    thread_local std::vector<char> buffer(FileContentComparer::kChunkSize);
    try {
        files::OpenedFile file = files::openForReading(path);
        if (!S_ISREG(file.status.st_mode)) return std::nullopt;
        std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t*)> state(XXH3_createState(), XXH3_freeState);
        if (!state) return std::nullopt;
        XXH3_128bits_reset(state.get());
        std::size_t total = 0;
        for (;;) {
            checkCancellation();
            std::size_t want = limit ? std::min(buffer.size(), limit - total) : buffer.size();
            std::size_t got = files::readUpTo(file.fd.get(), buffer.data(), want, path);
            XXH3_128bits_update(state.get(), buffer.data(), got);
            total += got;
            if (got < want || (limit && total == limit)) break;
        }
        return XXH3_128bits_digest(state.get());
    } catch (const CancellationError&) {
        throw;
    } catch (const Error&) {
        return std::nullopt;  // an unreadable file pairs with nothing
    }
}

// Reads a file of at most a first block whole: its bytes (one more than a first block when it has
// grown past one) and their number; nothing when it cannot be read, as `hashOf` tells.
std::optional<std::size_t> readSmall(const std::filesystem::path& path, std::vector<char>& bytes) {
    try {
        checkCancellation();
        files::OpenedFile file = files::openForReading(path);
        if (!S_ISREG(file.status.st_mode)) return std::nullopt;
        return files::readUpTo(file.fd.get(), bytes.data(), bytes.size(), path);
    } catch (const CancellationError&) {
        throw;
    } catch (const Error&) {
        return std::nullopt;
    }
}

// Whether the file holds exactly `bytes`, as `sameContents` would find; a file that cannot be read
// holds nothing.
bool holds(const std::filesystem::path& path, std::string_view bytes) {
    thread_local std::vector<char> buffer;
    buffer.resize(bytes.size() + 1);
    std::optional<std::size_t> length = readSmall(path, buffer);
    return length && *length == bytes.size() && std::memcmp(buffer.data(), bytes.data(), bytes.size()) == 0;
}

// Runs `work(i)` for i in [0, count) on as many threads as the count is worth, in batches; passes
// cancellation on. A file read is some ten microseconds: a thread gets two thousand of them.
template <class Work>
void forEachOnPool(std::size_t count, Work&& work) {
    SlicedWork::run(count, /*slice=*/32, /*perThread=*/2048, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) work(i);
    });
}

// Right positions in list order from which paired ones are removed; finding the next unpaired one
// skips removed runs with path halving.
class UnpairedList {
public:
    std::size_t add(std::size_t position) {
        m_positions.push_back(position);
        return m_positions.size() - 1;
    }
    void seal() {
        m_next.resize(m_positions.size() + 1);
        for (std::size_t i = 0; i < m_next.size(); ++i) m_next[i] = i;
    }
    void remove(std::size_t index) { m_next[index] = index + 1; }
    // Appends unpaired positions accepted by `wanted`, in order, until `out` holds `limit`.
    template <class Wanted>
    void take(std::vector<std::size_t>& out, std::size_t limit, Wanted&& wanted) {
        for (std::size_t i = next(0); i < m_positions.size() && out.size() < limit; i = next(i + 1)) {
            if (wanted(m_positions[i])) out.push_back(m_positions[i]);
        }
    }

private:
    std::size_t next(std::size_t index) {
        while (m_next[index] != index) {
            m_next[index] = m_next[m_next[index]];
            index = m_next[index];
        }
        return index;
    }

    std::vector<std::size_t> m_positions;
    std::vector<std::size_t> m_next;  // one past the end is always unpaired
};

}  // namespace

std::vector<MovedFile> detect(const std::vector<FolderComparisonNode>& nodes, const std::filesystem::path& leftRoot,
                              const std::filesystem::path& rightRoot) {
    std::vector<Candidate> left;
    std::vector<Candidate> right;
    collect(nodes, left, right);
    std::vector<MovedFile> moved;
    if (left.empty() || right.empty()) return moved;

    // Right positions by size and by size and name, in list order. Each left file looks at no more
    // than its first 64 unpaired candidates, so paired positions are skipped in near-constant time
    // rather than by going through every file of the same size again.
    std::unordered_map<std::uint64_t, UnpairedList> bySize;
    std::map<std::pair<std::uint64_t, std::string_view>, UnpairedList> bySizeAndName;
    std::vector<std::size_t> indexBySize(right.size());
    std::vector<std::size_t> indexBySizeAndName(right.size());
    for (std::size_t i = 0; i < right.size(); ++i) {
        std::uint64_t size = right[i].node->right->size;
        indexBySize[i] = bySize[size].add(i);
        indexBySizeAndName[i] = bySizeAndName[{size, right[i].name}].add(i);
    }
    for (auto& [size, list] : bySize) list.seal();
    for (auto& [key, list] : bySizeAndName) list.seal();

    // Fingerprints of the files that have a partner of their size on the other side, made on the
    // pool: one small read per file tells most of them apart, and only files that share size and
    // first block with a file on the other side are read whole.
    struct Hashed {
        std::filesystem::path path;
        std::uint64_t size;
        bool isLeft;
        Fingerprint fingerprint;
    };
    std::unordered_set<std::uint64_t> leftSizes;
    for (const Candidate& entry : left) leftSizes.insert(entry.node->left->size);
    std::vector<Hashed> hashed;
    std::vector<std::size_t> leftHashed(left.size(), SIZE_MAX);
    std::vector<std::size_t> rightHashed(right.size(), SIZE_MAX);
    for (std::size_t i = 0; i < left.size(); ++i) {
        std::uint64_t size = left[i].node->left->size;
        if (!bySize.count(size)) continue;
        leftHashed[i] = hashed.size();
        hashed.push_back({leftRoot / left[i].node->relativePath, size, true, {}});
    }
    for (std::size_t i = 0; i < right.size(); ++i) {
        std::uint64_t size = right[i].node->right->size;
        if (!leftSizes.count(size)) continue;
        rightHashed[i] = hashed.size();
        hashed.push_back({rightRoot / right[i].node->path(PaneSide::right), size, false, {}});
    }
    if (hashed.empty()) return moved;
    const std::size_t leftCount = static_cast<std::size_t>(
        std::count_if(hashed.begin(), hashed.end(), [](const Hashed& file) { return file.isLeft; }));
    // The right files first, so that a small left file, read whole once, is hashed and compared
    // with the one small right file that shares its fingerprint while its bytes are at hand.
    forEachOnPool(hashed.size() - leftCount, [&](std::size_t i) {
        hashed[leftCount + i].fingerprint.firstBlock = hashOf(hashed[leftCount + i].path, kFirstBlock);
    });
    std::unordered_map<GroupKey, std::size_t, GroupKeyHash> smallRight;  // SIZE_MAX: more than one
    for (std::size_t i = leftCount; i < hashed.size(); ++i) {
        const Hashed& file = hashed[i];
        if (file.size > kFirstBlock || !file.fingerprint.firstBlock) continue;
        auto [found, added] = smallRight.try_emplace(GroupKey{file.size, *file.fingerprint.firstBlock}, i);
        if (!added) found->second = SIZE_MAX;
    }
    std::vector<std::size_t> confirmedRight(hashed.size(), SIZE_MAX);  // by left file
    std::vector<char> confirmedEqual(hashed.size(), 0);
    forEachOnPool(leftCount, [&](std::size_t i) {
        Hashed& file = hashed[i];
        if (file.size > kFirstBlock) {
            file.fingerprint.firstBlock = hashOf(file.path, kFirstBlock);
            return;
        }
        thread_local std::vector<char> bytes(kFirstBlock + 1);
        std::optional<std::size_t> length = readSmall(file.path, bytes);
        if (!length) return;
        file.fingerprint.firstBlock = XXH3_128bits(bytes.data(), std::min(*length, kFirstBlock));
        if (*length > kFirstBlock) return;  // grown since it was listed: confirmed the usual way
        auto found = smallRight.find({file.size, *file.fingerprint.firstBlock});
        if (found == smallRight.end() || found->second == SIZE_MAX) return;
        confirmedEqual[i] = holds(hashed[found->second].path, std::string_view(bytes.data(), *length));
        confirmedRight[i] = found->second;
    });
    std::unordered_map<GroupKey, int, GroupKeyHash> sides;  // bit 1: on the left, bit 2: on the right
    for (const Hashed& file : hashed) {
        if (file.fingerprint.firstBlock) sides[{file.size, *file.fingerprint.firstBlock}] |= file.isLeft ? 1 : 2;
    }
    std::vector<std::size_t> wholeNeeded;
    for (std::size_t i = 0; i < hashed.size(); ++i) {
        const Hashed& file = hashed[i];
        if (file.size <= kFirstBlock || !file.fingerprint.firstBlock) continue;
        if (auto found = sides.find({file.size, *file.fingerprint.firstBlock}); found->second == 3) {
            wholeNeeded.push_back(i);
        }
    }
    forEachOnPool(wholeNeeded.size(), [&](std::size_t i) {
        Fingerprint& fingerprint = hashed[wholeNeeded[i]].fingerprint;
        fingerprint.whole = hashOf(hashed[wholeNeeded[i]].path, 0);
        fingerprint.wholeFailed = !fingerprint.whole;
    });

    // A left file whose fingerprint just one right file shares is nearly always moved there; such
    // pairs are confirmed byte for byte on the pool beforehand rather than one after another below.
    struct PrintGroup {
        std::size_t left = SIZE_MAX;
        std::size_t right = SIZE_MAX;
        int lefts = 0;
        int rights = 0;
    };
    std::unordered_map<PrintKey, PrintGroup, PrintKeyHash> groups;
    for (std::size_t i = 0; i < hashed.size(); ++i) {
        const Fingerprint& print = hashed[i].fingerprint;
        if (!print.firstBlock || print.wholeFailed) continue;
        PrintGroup& group = groups[PrintKey::of(hashed[i].size, print)];
        if (hashed[i].isLeft) {
            group.left = i;
            ++group.lefts;
        } else {
            group.right = i;
            ++group.rights;
        }
    }
    std::vector<std::pair<std::size_t, std::size_t>> pairsToConfirm;
    for (const auto& [key, group] : groups) {
        if (group.lefts == 1 && group.rights == 1 && confirmedRight[group.left] != group.right)
            pairsToConfirm.emplace_back(group.left, group.right);
    }
    forEachOnPool(pairsToConfirm.size(), [&](std::size_t i) {
        auto [leftFile, rightFile] = pairsToConfirm[i];
        confirmedEqual[leftFile] = sameContents(hashed[leftFile].path, hashed[rightFile].path);
        confirmedRight[leftFile] = rightFile;
    });

    std::vector<std::size_t> candidates;
    candidates.reserve(kMaximumCandidates);
    for (std::size_t leftIndex = 0; leftIndex < left.size(); ++leftIndex) {
        const Candidate& entry = left[leftIndex];
        std::uint64_t size = entry.node->left->size;
        auto sameSize = bySize.find(size);
        if (sameSize == bySize.end()) continue;
        const Fingerprint& leftPrint = hashed[leftHashed[leftIndex]].fingerprint;
        candidates.clear();
        // Same-named candidates first, then the others, each group in list order.
        auto sameName = bySizeAndName.find({size, entry.name});
        if (sameName != bySizeAndName.end())
            sameName->second.take(candidates, kMaximumCandidates, [](std::size_t) { return true; });
        sameSize->second.take(candidates, kMaximumCandidates,
                              [&](std::size_t position) { return right[position].name != entry.name; });
        for (std::size_t position : candidates) {
            checkCancellation();
            const FolderComparisonNode& candidate = *right[position].node;
            if (!mayBeEqual(leftPrint, hashed[rightHashed[position]].fingerprint)) continue;
            std::size_t leftFile = leftHashed[leftIndex], rightFile = rightHashed[position];
            bool same = confirmedRight[leftFile] == rightFile
                            ? confirmedEqual[leftFile] != 0
                            : sameContents(hashed[leftFile].path, hashed[rightFile].path);
            if (!same) continue;
            sameSize->second.remove(indexBySize[position]);
            bySizeAndName.find({size, right[position].name})->second.remove(indexBySizeAndName[position]);
            moved.push_back({entry.node->relativePath, candidate.relativePath, *entry.node->left, *candidate.right});
            break;
        }
    }
    return moved;
}

}  // namespace brindleaf::MovedFileDetector
