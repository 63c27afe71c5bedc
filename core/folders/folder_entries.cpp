#include "core/folders/folder_entries.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/base/paths.h"
#include "core/base/unicode.h"
#include "core/folders/sliced_work.h"

namespace brindleaf::FolderComparer::Entries {

namespace {

FolderDate dateOf(const struct timespec& time) {
    return FolderDate(std::chrono::duration_cast<FolderDate::duration>(std::chrono::seconds(time.tv_sec) +
                                                                       std::chrono::nanoseconds(time.tv_nsec)));
}

std::string linkDestination(int dirFd, const char* name, std::size_t sizeHint) {
    std::string buffer(std::max<std::size_t>(sizeHint, 64) + 1, '\0');
    for (;;) {
        ssize_t n = ::readlinkat(dirFd, name, buffer.data(), buffer.size());
        if (n < 0) return "";
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string listingMessage(int code, const fs::path& folder) {
    return "The folder \u201C" + paths::lastPathComponent(folder) +
           "\u201D couldn't be read: " + files::errnoMessage(code) + ".";
}

// Entries described in one go, and per thread of a wide folder's listing (about a millisecond of
// file-system calls each). Describing opens nothing that outlives an entry, so helpers keep their
// descriptors apart.
constexpr std::size_t kDescribeSlice = 256;
constexpr std::size_t kDescribedPerThread = 1024;

// The excluded patterns split once per folder: most are plain names, which match only themselves.
class ExcludedNames {
public:
    explicit ExcludedNames(const FolderComparisonOptions& options) : m_options(options) {
        for (const std::string& pattern : options.excludedPatterns) {
            if (pattern.find_first_of("*?[\\") != std::string::npos) m_wildcards = true;
        }
    }
    bool contains(std::string_view name) const {
        if (m_options.excludedPatterns.empty()) return false;
        if (m_wildcards) return m_options.isExcluded(std::string(name));
        return std::any_of(m_options.excludedPatterns.begin(), m_options.excludedPatterns.end(),
                           [&](const std::string& pattern) { return pattern == name; });
    }

private:
    const FolderComparisonOptions& m_options;
    bool m_wildcards = false;
};

// The first eight bytes of a name as a number that orders as they do; a name holds no zero byte,
// so names with equal prefixes are equal or both longer than the prefix.
std::uint64_t prefixOf(std::string_view name) {
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < 8; ++i)
        prefix = prefix << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
    return prefix;
}

}  // namespace

// The item for `name` in the folder open as `dirFd` (AT_FDCWD with a full path works too). When its
// attributes cannot be read, `error` (if given) gets the error number.
FolderItem describe(int dirFd, const char* name, const fs::path& fullPath, bool readingTags, int* error) {
    struct stat st;
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (error) *error = errno;
        return FolderItem(FolderItem::Kind::other, 0, std::nullopt);
    }
    std::optional<FolderDate> date = dateOf(st.st_mtim);
    if (S_ISREG(st.st_mode)) {
        std::optional<std::vector<std::string>> tags;
        if (readingTags) tags = readTags(fullPath);
        return FolderItem(FolderItem::Kind::file, static_cast<std::uint64_t>(st.st_size), date, std::move(tags));
    }
    if (S_ISLNK(st.st_mode)) {
        return FolderItem(
            FolderItem::Kind::makeSymlink(linkDestination(dirFd, name, static_cast<std::size_t>(st.st_size))), 0, date);
    }
    if (S_ISDIR(st.st_mode)) return FolderItem(FolderItem::Kind::folder, 0, date);
    return FolderItem(FolderItem::Kind::other, 0, date);
}

std::optional<fs::path> resolved(const fs::path& location) {
    char buffer[PATH_MAX];
    if (!::realpath(location.c_str(), buffer)) return std::nullopt;
    return fs::path(buffer);
}

// The folder open for listing, its names not read yet.
std::variant<ListedNames, ListingError> openFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return ListingError{listingMessage(errno, folder)};
    ListedNames listed;
    listed.dir = files::FileDescriptor(fd);
    struct stat status;
    if (::fstat(fd, &status) == 0) listed.folderBytes = static_cast<std::uint64_t>(status.st_size);
    return listed;
}

std::optional<ListingError> readNames(ListedNames& listed, const fs::path& folder,
                                      const FolderComparisonOptions& options) {
    const ExcludedNames excluded(options);
    // Read straight from the system in large blocks: a wide folder takes a few calls instead of one
    // for every few hundred names. A folder's size is about what its entries take.
    const std::size_t capacity =
        static_cast<std::size_t>(std::clamp<std::uint64_t>(listed.folderBytes, 32 * 1024, 1024 * 1024));
    std::unique_ptr<char[]> buffer(new char[capacity]);
    const int fd = listed.dir.get();
    for (;;) {
        const ssize_t filled = ::getdents64(fd, buffer.get(), capacity);
        if (filled < 0) {
            if (errno == EINTR) continue;
            return ListingError{listingMessage(errno, folder)};
        }
        if (filled == 0) break;
        for (ssize_t offset = 0; offset < filled;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer.get() + offset);
            offset += entry->d_reclen;
            const std::string_view name(entry->d_name);
            if (name == "." || name == ".." || excluded.contains(name)) continue;
            // No item is a package here, so skipping packages drops nothing.
            listed.names.push_back({listed.bytes.add(name, entry->d_type)});
        }
    }
    // Sorted by prefixes first: comparing whole strings is most of the time of a wide folder's sort.
    struct Keyed {
        std::uint64_t prefix;
        std::uint32_t index;
        std::uint32_t length;
    };
    std::vector<Keyed> keyed(listed.names.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        const std::string_view name = listed.names[i].view();
        keyed[i] = {prefixOf(name), static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(name.size())};
    }
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        const std::string_view x(listed.names[a.index].bytes, a.length);
        const std::string_view y(listed.names[b.index].bytes, b.length);
        return x.substr(std::min<std::size_t>(8, x.size())) < y.substr(std::min<std::size_t>(8, y.size()));
    });
    // Put in that order in place, one cycle of the permutation at a time: a sorted copy would hold
    // the list twice.
    constexpr std::uint32_t kPlaced = UINT32_MAX;
    for (std::size_t start = 0; start < keyed.size(); ++start) {
        if (keyed[start].index == kPlaced) continue;
        ListedName held = listed.names[start];
        for (std::size_t at = start;;) {
            const std::size_t from = keyed[at].index;
            keyed[at].index = kPlaced;
            if (from == start) {
                listed.names[at] = held;
                break;
            }
            listed.names[at] = listed.names[from];
            at = from;
        }
    }
    return std::nullopt;
}

std::variant<ListedNames, ListingError> listNames(const fs::path& folder, const FolderComparisonOptions& options) {
    auto listed = openFolder(folder);
    if (auto* opened = std::get_if<ListedNames>(&listed)) {
        if (std::optional<ListingError> error = readNames(*opened, folder, options)) return std::move(*error);
    }
    return listed;
}

// Fills in the entries of one or two folders. Describing an entry is a file-system call or more:
// wide folders are described in slices on a few threads, the two sides of a level together, so
// that they share the threads; a narrow folder is described here.
void describeNames(std::span<NamesToDescribe> folders, const FolderComparisonOptions& options,
                   const AncestorSet& ancestors) {
    // The side in the top bit and the index below it: one of these per entry of a wide level.
    using Wanted = std::uint32_t;
    constexpr Wanted kRightSide = Wanted(1) << 31;
    std::vector<Wanted> wanted;
    wanted.reserve(folders.size() == 2 ? folders[0].listed.names.size() + folders[1].listed.names.size()
                                       : folders[0].listed.names.size());
    for (NamesToDescribe& side : folders) {
        side.entries.reserve(side.listed.names.size());
        for (const ListedName& named : side.listed.names) {
            FolderItem::Kind kind = named.type() == DT_REG   ? FolderItem::Kind::file
                                    : named.type() == DT_LNK ? FolderItem::Kind::makeSymlink("")
                                                             : FolderItem::Kind::other;
            side.entries.push_back(WalkEntry{named.bytes, FolderItem(std::move(kind), 0, std::nullopt), nullptr});
        }
        for (std::size_t i = 0; i < side.entries.size(); ++i) {
            if (!side.described || (*side.described)[i])
                wanted.push_back(static_cast<Wanted>(i) | (&side == &folders[0] ? 0 : kRightSide));
        }
        // The entries point at the names' bytes, which stay: the list of names goes.
        std::vector<ListedName>().swap(side.listed.names);
    }
    auto describeEntry = [&](NamesToDescribe& side, std::size_t index) {
        WalkEntry& entry = side.entries[index];
        // Tags are read by path.
        const fs::path location = options.comparesTags ? entry.location(side.folder) : fs::path();
        int error = 0;
        entry.item = describe(side.listed.dir.get(), entry.listedName, location, options.comparesTags, &error);
        if (error) entry.rare = std::make_unique<WalkEntry::Rare>(WalkEntry::Rare{error, std::nullopt});
        if (options.followsSymbolicLinks && entry.item.isSymlink()) {
            if (std::optional<fs::path> target = resolved(entry.location(side.folder))) {
                FolderItem targetItem = FolderComparer::item(*target, options.comparesTags);
                bool loops = targetItem.isFolder() && ancestors.count(target->string());
                if (!loops && !targetItem.isSymlink()) {
                    entry.item = std::move(targetItem);
                    entry.rare = std::make_unique<WalkEntry::Rare>(WalkEntry::Rare{0, std::move(*target)});
                }
            }
        }
    };
    SlicedWork::run(
        wanted.size(), kDescribeSlice, kDescribedPerThread,
        [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                describeEntry(folders[wanted[i] & kRightSide ? 1 : 0], wanted[i] & ~kRightSide);
        },
        SlicedWork::Descriptors::ownTable);
}

// Which names of two listings must be described when only statuses are wanted: those with a
// partner (an exact one, or possibly a canonically equivalent one: a non-ASCII name, or an ASCII
// name that is the normal form of a non-ASCII name on the other side, as K is the Kelvin sign's),
// folders, links to follow and whatever the listing did not tell.
std::pair<std::vector<bool>, std::vector<bool>> namesToDescribe(const ListedNames& left, const ListedNames& right,
                                                                const FolderComparisonOptions& options) {
    auto needsItem = [&](const ListedName& named) {
        return named.type() == DT_DIR || named.type() == DT_UNKNOWN ||
               (named.type() == DT_LNK && options.followsSymbolicLinks) || !isAscii(named.view());
    };
    std::vector<bool> leftNeeded(left.names.size()), rightNeeded(right.names.size());
    std::size_t l = 0, r = 0;
    while (l < left.names.size() || r < right.names.size()) {
        int order = l == left.names.size()    ? 1
                    : r == right.names.size() ? -1
                                              : left.names[l].view().compare(right.names[r].view());
        if (order < 0) {
            leftNeeded[l] = needsItem(left.names[l]);
            ++l;
        } else if (order > 0) {
            rightNeeded[r] = needsItem(right.names[r]);
            ++r;
        } else {
            leftNeeded[l++] = true;
            rightNeeded[r++] = true;
        }
    }
    auto markKeysOf = [&](const ListedNames& from, const ListedNames& to, std::vector<bool>& toNeeded) {
        std::vector<std::string> keys;
        for (const ListedName& named : from.names) {
            if (isAscii(named.view()) || !unicode::isValidUtf8(named.view())) continue;
            std::string key = unicode::nfc(named.view());
            if (isAscii(key)) keys.push_back(std::move(key));
        }
        if (keys.empty()) return;
        std::sort(keys.begin(), keys.end());
        for (std::size_t i = 0; i < to.names.size(); ++i) {
            if (std::binary_search(keys.begin(), keys.end(), to.names[i].view())) toNeeded[i] = true;
        }
    };
    markKeysOf(left, right, rightNeeded);
    markKeysOf(right, left, leftNeeded);
    return {std::move(leftNeeded), std::move(rightNeeded)};
}

}  // namespace brindleaf::FolderComparer::Entries
