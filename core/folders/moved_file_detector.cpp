#include "core/folders/moved_file_detector.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <memory_resource>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "core/base/cancellation.h"
#include "core/base/error.h"
#include "core/base/files.h"
#include "core/folders/file_content_comparer.h"
#include "core/folders/sliced_work.h"

#include "core/folders/moved_file_reading.h"

namespace brindleaf::MovedFileDetector {

using namespace Reading;

namespace {

struct Candidate {
    const FolderComparisonNode* node;
    std::string_view name;  // last component of the relative path, in the node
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
            left.push_back({&node, lastComponent(node.relativePath)});
        } else if (status == FolderComparisonStatus::rightOnly && node.right && node.right->isFile() &&
                   node.right->size != 0) {
            right.push_back({&node, lastComponent(node.path(PaneSide::right))});
        }
    }
}

using SizeAndName = std::pair<std::uint64_t, std::string_view>;

struct SizeAndNameHash {
    std::size_t operator()(const SizeAndName& key) const noexcept {
        return std::hash<std::string_view>()(key.second) ^ (key.first * 0x9E3779B97F4A7C15ull);
    }
};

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
    // Hands unpaired positions accepted by `wanted` to `visit` in order, each taking one of
    // `budget`, until `visit` answers true (then so does this) or the budget is spent.
    template <class Wanted, class Visit>
    bool visit(std::size_t& budget, Wanted&& wanted, Visit&& visit) {
        for (std::size_t i = next(0); i < m_positions.size() && budget > 0; i = next(i + 1)) {
            if (!wanted(m_positions[i])) continue;
            --budget;
            if (visit(m_positions[i])) return true;
        }
        return false;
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

namespace {

// Right candidates by size and by size and name, in list order. Each left file looks at no more
// than its first 64 unpaired candidates, so paired positions are skipped in near-constant time
// rather than by going through every file of the same size again. Only a name found on both sides
// can give same-named candidates, so only such names get a list.
class RightCandidates {
public:
    RightCandidates(const std::vector<Candidate>& left, const std::vector<Candidate>& right,
                    std::pmr::memory_resource* arena)
        : m_bySize(arena),
          m_bySizeAndName(arena),
          m_sizeListOf(right.size()),
          m_nameListOf(right.size(), nullptr),
          m_indexBySize(right.size()),
          m_indexBySizeAndName(right.size()) {
        {
            std::pmr::unordered_set<std::string_view> leftNames(arena);
            leftNames.reserve(left.size());
            for (const Candidate& entry : left) leftNames.insert(entry.name);
            for (const Candidate& entry : right) {
                if (leftNames.count(entry.name)) m_commonNames.push_back(entry.name);
            }
        }
        std::sort(m_commonNames.begin(), m_commonNames.end());
        m_commonNames.erase(std::unique(m_commonNames.begin(), m_commonNames.end()), m_commonNames.end());
        for (std::size_t i = 0; i < right.size(); ++i) {
            std::uint64_t size = right[i].node->right->size;
            m_sizeListOf[i] = &m_bySize[size];
            m_indexBySize[i] = m_sizeListOf[i]->add(i);
            if (isCommon(right[i].name)) {
                m_nameListOf[i] = &m_bySizeAndName[{size, right[i].name}];
                m_indexBySizeAndName[i] = m_nameListOf[i]->add(i);
            }
        }
        for (auto& [size, list] : m_bySize) list.seal();
        for (auto& [key, list] : m_bySizeAndName) list.seal();
    }

    bool hasSize(std::uint64_t size) const { return m_bySize.count(size) != 0; }

    // Hands the unpaired right positions of `entry`'s size to `pairsWith`, same-named ones first,
    // then the others, each group in list order and together no more than kMaximumCandidates,
    // until `pairsWith` answers true.
    template <class PairsWith>
    void visit(const std::vector<Candidate>& right, const Candidate& entry, std::uint64_t size, PairsWith&& pairsWith) {
        auto sameSize = m_bySize.find(size);
        if (sameSize == m_bySize.end()) return;
        std::size_t budget = kMaximumCandidates;
        auto sameName = isCommon(entry.name) ? m_bySizeAndName.find({size, entry.name}) : m_bySizeAndName.end();
        if (sameName != m_bySizeAndName.end() && sameName->second.visit(
                                                     budget, [](std::size_t) { return true; }, pairsWith))
            return;
        sameSize->second.visit(
            budget, [&](std::size_t position) { return right[position].name != entry.name; }, pairsWith);
    }

    // The right file at `position` is paired: no other left file looks at it.
    void remove(std::size_t position) {
        m_sizeListOf[position]->remove(m_indexBySize[position]);
        if (m_nameListOf[position]) m_nameListOf[position]->remove(m_indexBySizeAndName[position]);
    }

private:
    bool isCommon(std::string_view name) const {
        return !m_commonNames.empty() && std::binary_search(m_commonNames.begin(), m_commonNames.end(), name);
    }

    std::vector<std::string_view> m_commonNames;
    std::pmr::unordered_map<std::uint64_t, UnpairedList> m_bySize;
    std::pmr::unordered_map<SizeAndName, UnpairedList, SizeAndNameHash> m_bySizeAndName;
    std::vector<UnpairedList*> m_sizeListOf, m_nameListOf;
    std::vector<std::size_t> m_indexBySize;
    std::vector<std::size_t> m_indexBySizeAndName;
};

// Fingerprints of the candidates that have a partner of their size on the other side, made on the
// pool: one small read per file tells most of them apart, and only files that share size and first
// block with a file on the other side are read whole.
class CandidatePrints {
public:
    CandidatePrints(const std::vector<Candidate>& left, const std::vector<Candidate>& right,
                    const std::filesystem::path& leftRoot, const std::filesystem::path& rightRoot,
                    const RightCandidates& candidates, std::pmr::memory_resource* arena);

    bool empty() const { return m_hashed.empty(); }
    // Reads what tells the candidates apart, taking what `readAhead` read.
    void read(ReadAhead* readAhead, std::pmr::memory_resource* arena) {
        std::vector<std::size_t> rightToRead, leftToRead;
        takeReadAhead(readAhead, arena, rightToRead, leftToRead);
        readFirstBlocks(rightToRead, leftToRead);
        hashWholeWhereShared();
        confirmLonePairs();
    }

    // Whether the left candidate `leftIndex` may pair at all: only a right file of the same size and
    // first block may be equal.
    bool mayPair(std::size_t leftIndex) const {
        const std::size_t file = m_leftHashed[leftIndex];
        return file != SIZE_MAX && (m_sidesOf[file] & 2);
    }
    // Whether the left candidate `leftIndex` (which may pair) holds what the right one at
    // `position` holds.
    bool match(std::size_t leftIndex, std::size_t position) const {
        const std::size_t leftFile = m_leftHashed[leftIndex];
        const std::size_t rightFile = m_rightHashed[position];
        if (!mayBeEqual(m_hashed[leftFile].fingerprint, m_hashed[rightFile].fingerprint)) return false;
        return m_confirmedRight[leftFile] == rightFile
                   ? m_confirmedEqual[leftFile] != 0
                   : MovedFileDetector::sameContents(m_hashed[leftFile].file.path(), m_hashed[rightFile].file.path());
    }

private:
    struct Hashed {
        CandidateFile file;
        std::uint64_t size;
        bool isLeft;
        Fingerprint fingerprint;
        // Where it was read ahead, if it was: its batch and its index on its side there.
        const ReadAhead::Batch* batch = nullptr;
        std::size_t inBatch = 0;
    };

    FirstKey firstKeyOf(std::size_t i) const {
        return FirstKey::of(m_hashed[i].size, *m_hashed[i].fingerprint.firstBlock);
    }
    // Finds the files read ahead; those not (fully) read go to the lists to read.
    void takeReadAhead(ReadAhead* readAhead, std::pmr::memory_resource* arena, std::vector<std::size_t>& rightToRead,
                       std::vector<std::size_t>& leftToRead);
    void readFirstBlocks(const std::vector<std::size_t>& rightToRead, std::vector<std::size_t>& leftToRead);
    void hashWholeWhereShared();
    void confirmLonePairs();

    Folders m_folders;
    std::vector<Hashed> m_hashed;  // the left files, then the right ones
    std::size_t m_leftCount = 0;
    std::vector<std::size_t> m_leftHashed;      // by left candidate; SIZE_MAX for none
    std::vector<std::size_t> m_rightHashed;     // by right candidate; SIZE_MAX for none
    std::vector<std::size_t> m_confirmedRight;  // by left file
    std::vector<char> m_confirmedEqual;
    // For every file, the sides of the files that share its size and first block: bit 1 the left,
    // bit 2 the right.
    std::vector<char> m_sidesOf;
    std::vector<std::pair<FirstKey, std::size_t>> m_byFirst;  // sorted
};

CandidatePrints::CandidatePrints(const std::vector<Candidate>& left, const std::vector<Candidate>& right,
                                 const std::filesystem::path& leftRoot, const std::filesystem::path& rightRoot,
                                 const RightCandidates& candidates, std::pmr::memory_resource* arena)
    : m_leftHashed(left.size(), SIZE_MAX), m_rightHashed(right.size(), SIZE_MAX) {
    std::pmr::unordered_set<std::uint64_t> leftSizes(arena);
    for (const Candidate& entry : left) leftSizes.insert(entry.node->left->size);
    m_hashed.reserve(left.size() + right.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
        std::uint64_t size = left[i].node->left->size;
        if (!candidates.hasSize(size)) continue;
        m_leftHashed[i] = m_hashed.size();
        const std::string& relative = left[i].node->relativePath;
        m_hashed.push_back({{&leftRoot, &relative, m_folders.add(leftRoot, relative), left[i].name.data(), size},
                            size,
                            true,
                            {},
                            nullptr,
                            0});
    }
    m_leftCount = m_hashed.size();
    for (std::size_t i = 0; i < right.size(); ++i) {
        std::uint64_t size = right[i].node->right->size;
        if (!leftSizes.count(size)) continue;
        m_rightHashed[i] = m_hashed.size();
        const std::string& relative = right[i].node->path(PaneSide::right);
        m_hashed.push_back({{&rightRoot, &relative, m_folders.add(rightRoot, relative), right[i].name.data(), size},
                            size,
                            false,
                            {},
                            nullptr,
                            0});
    }
}

void CandidatePrints::takeReadAhead(ReadAhead* readAhead, std::pmr::memory_resource* arena,
                                    std::vector<std::size_t>& rightToRead, std::vector<std::size_t>& leftToRead) {
    std::vector<Hashed>& hashed = m_hashed;
    const std::size_t leftCount = m_leftCount;
    rightToRead.reserve(hashed.size() - leftCount);
    if (readAhead) {
        // What was read ahead is taken as read, for the file of that path and listed size. The
        // files are found while the last batches are still being read.
        using Early = std::pmr::unordered_map<std::string_view, std::pair<const ReadAhead::Batch*, std::size_t>>;
        Early earlyRight(arena), earlyLeft(arena);
        for (const std::unique_ptr<ReadAhead::Batch>& batch : readAhead->added()) {
            auto addFiles = [&](Early& early, const ReadAhead::Batch::Side& side) {
                early.reserve(early.size() + side.files.size());
                for (std::size_t i = 0; i < side.files.size(); ++i)
                    early.try_emplace(side.files[i].relativePath, batch.get(), i);
            };
            addFiles(earlyRight, batch->right);
            addFiles(earlyLeft, batch->left);
        }
        auto find = [&](const Early& early, std::size_t i, auto sideOf) {
            auto found = early.empty() ? early.end() : early.find(*hashed[i].file.relativePath);
            if (found == early.end() || sideOf(*found->second.first).files[found->second.second].size != hashed[i].size)
                return;
            hashed[i].batch = found->second.first;
            hashed[i].inBatch = found->second.second;
        };
        auto rightOf = [](const ReadAhead::Batch& batch) -> const ReadAhead::Batch::Side& { return batch.right; };
        auto leftOf = [](const ReadAhead::Batch& batch) -> const ReadAhead::Batch::Side& { return batch.left; };
        for (std::size_t i = leftCount; i < hashed.size(); ++i) find(earlyRight, i, rightOf);
        for (std::size_t i = 0; i < leftCount; ++i) find(earlyLeft, i, leftOf);
        readAhead->finished();
    }
    for (std::size_t i = leftCount; i < hashed.size(); ++i) {
        Hashed& file = hashed[i];
        if (file.batch && file.batch->right.read[file.inBatch]) {
            file.fingerprint.firstBlock = file.batch->rightFirstBlocks[file.inBatch];
        } else {
            file.batch = nullptr;
            rightToRead.push_back(i);
        }
    }
    for (std::size_t i = 0; i < leftCount; ++i) {
        if (hashed[i].batch && !hashed[i].batch->left.read[hashed[i].inBatch]) hashed[i].batch = nullptr;
        if (!hashed[i].batch) leftToRead.push_back(i);
    }
}

void CandidatePrints::readFirstBlocks(const std::vector<std::size_t>& rightToRead,
                                      std::vector<std::size_t>& leftToRead) {
    std::vector<Hashed>& hashed = m_hashed;
    const std::size_t leftCount = m_leftCount;
    // The right files first, so that a small left file, read whole once, is hashed and compared
    // with the one small right file that shares its fingerprint while its bytes are at hand.
    forEachOnPool(rightToRead.size(), [&](std::size_t i) {
        hashed[rightToRead[i]].fingerprint.firstBlock = hashOf(m_folders, hashed[rightToRead[i]].file, kFirstBlock);
    });
    // Files are grouped by sorting their keys, each run of equal keys a group: for thousands of
    // files that is several times faster than tables of groups.
    SmallFiles smallRight;
    for (std::size_t i = leftCount; i < hashed.size(); ++i) {
        if (hashed[i].size <= kFirstBlock && hashed[i].fingerprint.firstBlock)
            smallRight.emplace_back(firstKeyOf(i), i);
    }
    std::sort(smallRight.begin(), smallRight.end());
    m_confirmedRight.assign(hashed.size(), SIZE_MAX);
    m_confirmedEqual.assign(hashed.size(), 0);
    auto rightFile = [&](std::size_t i) -> const CandidateFile& { return hashed[i].file; };
    auto confirm = [&](std::size_t i, const LeftLook& look) {
        hashed[i].fingerprint.firstBlock = look.firstBlock;
        if (!look.comparedWith) return;
        m_confirmedEqual[i] = look.equal;
        m_confirmedRight[i] = *look.comparedWith;
    };
    // A left file read ahead keeps its comparison when its level's look-alike is the tree's only one;
    // otherwise it is read again here.
    for (std::size_t i = 0; i < leftCount; ++i) {
        if (!hashed[i].batch) continue;
        const ReadAhead::Batch& batch = *hashed[i].batch;
        LeftLook look = batch.leftLooks[hashed[i].inBatch];
        if (look.readWhole && look.firstBlock) {
            const std::optional<std::size_t> only =
                onlyFileWith(smallRight, FirstKey::of(hashed[i].size, *look.firstBlock));
            const bool sameFile = only && look.comparedWith && hashed[*only].batch == &batch &&
                                  hashed[*only].inBatch == *look.comparedWith;
            if (only && !sameFile) {
                leftToRead.push_back(i);
                continue;
            }
            look.comparedWith = only;
        }
        confirm(i, look);
    }
    forEachOnPool(leftToRead.size(), [&](std::size_t i) {
        confirm(leftToRead[i], lookAtLeft(m_folders, hashed[leftToRead[i]].file, smallRight, rightFile));
    });
}

void CandidatePrints::hashWholeWhereShared() {
    std::vector<Hashed>& hashed = m_hashed;
    m_sidesOf.assign(hashed.size(), 0);
    m_byFirst.reserve(hashed.size());
    for (std::size_t i = 0; i < hashed.size(); ++i) {
        if (hashed[i].fingerprint.firstBlock) m_byFirst.emplace_back(firstKeyOf(i), i);
    }
    std::sort(m_byFirst.begin(), m_byFirst.end());
    forEachRun(m_byFirst, [&](std::span<const std::pair<FirstKey, std::size_t>> run) {
        char sides = 0;
        for (const auto& [key, i] : run) sides |= hashed[i].isLeft ? 1 : 2;
        for (const auto& [key, i] : run) m_sidesOf[i] = sides;
    });
    std::vector<std::size_t> wholeNeeded;
    for (std::size_t i = 0; i < hashed.size(); ++i) {
        if (hashed[i].size > kFirstBlock && m_sidesOf[i] == 3) wholeNeeded.push_back(i);
    }
    forEachOnPool(wholeNeeded.size(), [&](std::size_t i) {
        Fingerprint& fingerprint = hashed[wholeNeeded[i]].fingerprint;
        fingerprint.whole = hashOf(m_folders, hashed[wholeNeeded[i]].file, 0);
        fingerprint.wholeFailed = !fingerprint.whole;
    });
}

void CandidatePrints::confirmLonePairs() {
    std::vector<Hashed>& hashed = m_hashed;
    // A left file whose fingerprint just one right file shares is nearly always moved there; such
    // pairs are confirmed byte for byte on the pool beforehand rather than one after another while
    // pairing. The groups of whole fingerprints lie within those of first blocks, and only files
    // read whole tell one such group from another.
    std::vector<std::pair<std::size_t, std::size_t>> pairsToConfirm;
    std::vector<std::pair<PrintKey, std::size_t>> prints;
    forEachRun(m_byFirst, [&](std::span<const std::pair<FirstKey, std::size_t>> run) {
        prints.clear();
        for (const auto& [key, i] : run) {
            const Fingerprint& print = hashed[i].fingerprint;
            if (!print.wholeFailed) prints.emplace_back(PrintKey::of(hashed[i].size, print), i);
        }
        if (std::any_of(prints.begin(), prints.end(), [](const auto& print) { return print.first.hasWhole; }))
            std::sort(prints.begin(), prints.end());
        forEachRun(prints, [&](std::span<const std::pair<PrintKey, std::size_t>> group) {
            if (group.size() != 2 || hashed[group[0].second].isLeft == hashed[group[1].second].isLeft) return;
            const std::size_t leftFile = hashed[group[0].second].isLeft ? group[0].second : group[1].second;
            const std::size_t rightFile = hashed[group[0].second].isLeft ? group[1].second : group[0].second;
            if (m_confirmedRight[leftFile] != rightFile) pairsToConfirm.emplace_back(leftFile, rightFile);
        });
    });
    forEachOnPool(pairsToConfirm.size(), [&](std::size_t i) {
        auto [leftFile, rightFile] = pairsToConfirm[i];
        m_confirmedEqual[leftFile] =
            MovedFileDetector::sameContents(hashed[leftFile].file.path(), hashed[rightFile].file.path());
        m_confirmedRight[leftFile] = rightFile;
    });
}

// Pairs each left candidate, in walk order, with the first unpaired right one that holds the same.
std::vector<MovedFile> pairGreedily(const std::vector<Candidate>& left, const std::vector<Candidate>& right,
                                    RightCandidates& candidates, const CandidatePrints& prints) {
    std::vector<MovedFile> moved;
    // Room for every left file that may pair, made once: growing the list copies every move found
    // so far onto fresh pages.
    std::size_t pairable = 0;
    for (std::size_t i = 0; i < left.size(); ++i) pairable += prints.mayPair(i) ? 1 : 0;
    moved.reserve(pairable);
    for (std::size_t leftIndex = 0; leftIndex < left.size(); ++leftIndex) {
        if (!prints.mayPair(leftIndex)) continue;
        const Candidate& entry = left[leftIndex];
        candidates.visit(right, entry, entry.node->left->size, [&](std::size_t position) {
            checkCancellation();
            if (!prints.match(leftIndex, position)) return false;
            const FolderComparisonNode& candidate = *right[position].node;
            candidates.remove(position);
            moved.push_back({entry.node->relativePath, candidate.relativePath, *entry.node->left, *candidate.right});
            return true;
        });
    }
    return moved;
}

}  // namespace

std::vector<MovedFile> detect(const std::vector<FolderComparisonNode>& nodes, const std::filesystem::path& leftRoot,
                              const std::filesystem::path& rightRoot, ReadAhead* readAhead) {
    std::vector<Candidate> left;
    std::vector<Candidate> right;
    collect(nodes, left, right);
    if (left.empty() || right.empty()) return {};
    // The tables below live as long as this run, and many small entries go into them: one arena
    // holds them, which makes filling them, looking them up in order and dropping them cheap.
    std::pmr::monotonic_buffer_resource arena;
    RightCandidates candidates(left, right, &arena);
    CandidatePrints prints(left, right, leftRoot, rightRoot, candidates, &arena);
    if (prints.empty()) return {};
    prints.read(readAhead, &arena);
    return pairGreedily(left, right, candidates, prints);
}

}  // namespace brindleaf::MovedFileDetector
