#pragma once

// What looking for moved files reads, shared by the detection and its reading ahead: the
// candidates' folders and files, their fingerprints and the comparisons of small files.

#include <fcntl.h>
#include <xxhash.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/base/files.h"
#include "core/folders/moved_file_detector.h"
#include "core/folders/sliced_work.h"

namespace brindleaf::MovedFileDetector {

namespace Reading {

// The last component of a relative path, as a view of its tail (which ends in the string's zero).
const char* lastComponent(const std::string& relativePath);

// Whether two files hold the same bytes; a file that cannot be read is no match.
bool sameContents(const std::filesystem::path& a, const std::filesystem::path& b);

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

// As XXH128_isEqual, without a call into the library for every one of many comparisons.
inline bool sameHash(const XXH128_hash_t& a, const XXH128_hash_t& b) {
    return a.low64 == b.low64 && a.high64 == b.high64;
}

inline bool mayBeEqual(const Fingerprint& a, const Fingerprint& b) {
    if (!a.firstBlock || !b.firstBlock || !sameHash(*a.firstBlock, *b.firstBlock)) return false;
    if (a.wholeFailed || b.wholeFailed) return false;
    if (!a.whole || !b.whole) return true;
    return sameHash(*a.whole, *b.whole);
}

// What groups files by size and first block, in an order of its own.
struct FirstKey {
    std::uint64_t size;
    std::uint64_t low;
    std::uint64_t high;
    static FirstKey of(std::uint64_t size, const XXH128_hash_t& firstBlock) {
        return {size, firstBlock.low64, firstBlock.high64};
    }
    auto operator<=>(const FirstKey&) const = default;
};

// All of a fingerprint that `mayBeEqual` looks at: files with equal keys may be equal, files with
// different keys cannot.
struct PrintKey {
    FirstKey first;
    bool hasWhole;
    std::uint64_t wholeLow;
    std::uint64_t wholeHigh;
    static PrintKey of(std::uint64_t size, const Fingerprint& print) {
        const XXH128_hash_t whole = print.whole.value_or(XXH128_hash_t{});
        return {FirstKey::of(size, *print.firstBlock), print.whole.has_value(), whole.low64, whole.high64};
    }
    auto operator<=>(const PrintKey&) const = default;
};

// Runs `visit` on every run of equal keys in `sorted`, pairs of a key and an index sorted by key.
template <class Key, class Visit>
void forEachRun(const std::vector<std::pair<Key, std::size_t>>& sorted, Visit&& visit) {
    for (std::size_t begin = 0; begin < sorted.size();) {
        std::size_t end = begin + 1;
        while (end < sorted.size() && sorted[end].first == sorted[begin].first) ++end;
        visit(std::span<const std::pair<Key, std::size_t>>(sorted.data() + begin, end - begin));
        begin = end;
    }
}

// The folders of the candidates, each opened once, so that a file is opened by its name in its
// folder: walking each file's whole path again is much of the cost of reading many small files.
class Folders {
public:
    // The folder holding `relativePath` below `root`; both must outlive this.
    std::size_t add(const std::filesystem::path& root, const std::string& relativePath) {
        const std::size_t slash = relativePath.rfind('/');
        const std::string_view parent(relativePath.data(), slash == std::string::npos ? 0 : slash);
        // A folder's files are mostly listed one after another.
        if (!m_keys.empty() && m_keys[m_last] == Key{&root, parent}) return m_last;
        auto [found, added] = m_indices.try_emplace(Key{&root, parent}, m_keys.size());
        if (added) {
            m_keys.push_back({&root, parent});
            // Only searched, never listed: a folder that may not be read but may be searched (as
            // its files' full paths need) opens too.
            const std::string folder = parent.empty() ? root.native() : root.native() + "/" + std::string(parent);
            m_descriptors.emplace_back(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        }
        m_last = found->second;
        return m_last;
    }
    // -1 when the folder could not be opened, which opening a file in it then reports.
    int descriptor(std::size_t folder) const { return m_descriptors[folder].get(); }
    // Opens `name` in `folder` for reading. Reading leaves access times alone where the system lets
    // it (files of one's own): looking for moved files is not using them. Once refused (a file of
    // another user), that is not asked for again, so that such files cost one call each.
    int openForReading(std::size_t folder, const char* name) const {
        constexpr int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        if (!m_accessTimesRefused.load(std::memory_order_relaxed)) {
            const int fd = ::openat(descriptor(folder), name, flags | O_NOATIME);
            if (fd >= 0 || errno != EPERM) return fd;
            m_accessTimesRefused.store(true, std::memory_order_relaxed);
        }
        return ::openat(descriptor(folder), name, flags);
    }

private:
    struct Key {
        const std::filesystem::path* root;
        std::string_view parent;
        bool operator==(const Key&) const = default;
        bool operator<(const Key& other) const {
            return root != other.root ? std::less<>()(root, other.root) : parent < other.parent;
        }
    };
    std::map<Key, std::size_t> m_indices;
    std::vector<Key> m_keys;
    std::vector<files::FileDescriptor> m_descriptors;
    std::size_t m_last = 0;
    mutable std::atomic<bool> m_accessTimesRefused{false};
};

// A candidate file: where to open it, and its path for comparing whole files.
struct CandidateFile {
    const std::filesystem::path* root;
    const std::string* relativePath;
    std::size_t folder;
    const char* name;    // the tail of `relativePath`
    std::uint64_t size;  // as listed
    std::filesystem::path path() const { return *root / *relativePath; }
};

// The candidate opened for reading. Only a read to its end (`checked`) asks whether it is still a
// regular file: the listing said so, and a bounded read of whatever took its place since (a folder
// fails, a FIFO gives nothing) cannot hang, so the many small reads spare a call each.
std::optional<files::FileDescriptor> openCandidate(const Folders& folders, const CandidateFile& file, bool checked);

// Reads until `capacity` bytes or the end of the file; nothing on a read error. Having read
// `knownEnd` bytes, the size the listing told, it takes that for the end rather than asking once
// more: for many small files that last empty read is a quarter of the calls. A capacity past
// `knownEnd` still shows a file that has grown since.
std::optional<std::size_t> readUpTo(int fd, char* buffer, std::size_t capacity, std::size_t knownEnd = SIZE_MAX);

// Hashes the first `limit` bytes of a file (all of it when `limit` is 0); nothing when it
// cannot be read.
std::optional<XXH128_hash_t> hashOf(const Folders& folders, const CandidateFile& candidate, std::size_t limit);

// Reads a file of at most a first block whole: its bytes (one more than a first block when it has
// grown past one) and their number; nothing when it cannot be read, as `hashOf` tells.
std::optional<std::size_t> readSmall(const Folders& folders, const CandidateFile& candidate, std::vector<char>& bytes);

// Whether the file holds exactly `bytes`, as `sameContents` would find; a file that cannot be read
// holds nothing.
bool holds(const Folders& folders, const CandidateFile& candidate, std::string_view bytes);

// Runs `work(i)` for i in [0, count) on as many threads as the count is worth, in batches; passes
// cancellation on. A file read is some ten microseconds: a thread gets five hundred of them. Every
// file is closed within its item, so helpers keep their descriptors apart.
template <class Work>
void forEachOnPool(std::size_t count, Work&& work) {
    SlicedWork::run(
        count, /*slice=*/32, /*perThread=*/512,
        [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) work(i);
        },
        SlicedWork::Descriptors::ownTable);
}

// Small right files by size and first block, sorted: a left file's partner is one alone in its run.
using SmallFiles = std::vector<std::pair<FirstKey, std::size_t>>;

// The one file of `smallFiles` with `key`, if exactly one has it.
std::optional<std::size_t> onlyFileWith(const SmallFiles& smallFiles, const FirstKey& key);

// What reading a left candidate told: its first block's hash and, for a file of at most a first
// block read whole, the small right file that alone shares its size and first block, compared with
// it byte for byte while its bytes were at hand.
struct LeftLook {
    std::optional<XXH128_hash_t> firstBlock;
    bool readWhole = false;  // no longer than a first block, and still its listed size or less
    std::optional<std::size_t> comparedWith;
    bool equal = false;
};

// `rightFile(i)` is the candidate file of the index `smallRight` gives.
template <class RightFile>
LeftLook lookAtLeft(const Folders& folders, const CandidateFile& file, const SmallFiles& smallRight,
                    RightFile&& rightFile) {
    LeftLook look;
    if (file.size > kFirstBlock) {
        look.firstBlock = hashOf(folders, file, kFirstBlock);
        return look;
    }
    thread_local std::vector<char> bytes(kFirstBlock + 1);
    std::optional<std::size_t> length = readSmall(folders, file, bytes);
    if (!length) return look;
    look.firstBlock = XXH3_128bits(bytes.data(), std::min(*length, kFirstBlock));
    if (*length > kFirstBlock) return look;  // grown since it was listed: confirmed the usual way
    look.readWhole = true;
    look.comparedWith = onlyFileWith(smallRight, FirstKey::of(file.size, *look.firstBlock));
    if (look.comparedWith)
        look.equal = holds(folders, rightFile(*look.comparedWith), std::string_view(bytes.data(), *length));
    return look;
}

}  // namespace Reading

struct ReadAhead::Batch {
    struct Side {
        std::vector<File> files;
        std::vector<Reading::CandidateFile> candidates;
        std::vector<char> read;  // per file: it was read (or found unreadable)
    };
    Side right;
    std::vector<std::optional<XXH128_hash_t>> rightFirstBlocks;
    Side left;
    std::vector<Reading::LeftLook> leftLooks;  // `comparedWith` an index of `right`
    std::jthread thread;
};

}  // namespace brindleaf::MovedFileDetector
