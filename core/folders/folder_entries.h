#pragma once

// The entries of the folders a comparison walks: listing a folder's names, each kept once, and
// describing the entries they name.

#include <dirent.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/files.h"
#include "core/folders/folder_comparer.h"

namespace brindleaf::FolderComparer::Entries {

namespace fs = std::filesystem;

// The item for `name` in the folder open as `dirFd` (AT_FDCWD with a full path works too). When its
// attributes cannot be read, `error` (if given) gets the error number.
FolderItem describe(int dirFd, const char* name, const fs::path& fullPath, bool readingTags, int* error = nullptr);

// The location with every link resolved; nothing when it cannot be resolved.
std::optional<fs::path> resolved(const fs::path& location);

// Whether every byte of a name is ASCII: such a name is its own normal form.
inline bool isAscii(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// One listed name: its bytes, which end in a zero, after the byte of the kind the listing tells
// (DT_UNKNOWN where it tells none). Eight bytes, as a wide folder lists one per name.
struct ListedName {
    const char* bytes;
    std::string_view view() const noexcept { return bytes; }
    unsigned char type() const noexcept { return static_cast<unsigned char>(bytes[-1]); }
};

// The bytes of a folder's names, each kept once, one after another in blocks that never move: a
// string per name took forty bytes and more for a name of fifteen. Blocks grow from small ones, as
// most folders hold a few names.
class NameBytes {
public:
    // The name's bytes, after its kind.
    const char* add(std::string_view name, unsigned char type) {
        const std::size_t needed = name.size() + 2;
        if (m_room < needed) {
            const std::size_t size = std::max(m_nextBlock, needed);
            m_blocks.emplace_back(new char[size]);
            m_free = m_blocks.back().get();
            m_room = size;
            m_nextBlock = std::min(m_nextBlock * 2, kLargestBlock);
        }
        m_free[0] = static_cast<char>(type);
        char* at = m_free + 1;
        std::memcpy(at, name.data(), name.size());
        at[name.size()] = '\0';
        m_free += needed;
        m_room -= needed;
        return at;
    }

private:
    static constexpr std::size_t kLargestBlock = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_free = nullptr;
    std::size_t m_room = 0;
    std::size_t m_nextBlock = 256;
};

// An open folder and the names it lists, excluded ones dropped, in the order of their bytes. The
// names are read with getdents64 from the descriptor itself: a directory stream's buffer would add
// some thirty kilobytes for every folder open on the way down.
struct ListedNames {
    files::FileDescriptor dir;
    std::vector<ListedName> names;  // their bytes in `bytes`
    NameBytes bytes;
    std::uint64_t folderBytes = 0;  // the folder's own size, which grows with its names
};

// The folder open for listing, its names not read yet.
std::variant<ListedNames, ListingError> openFolder(const fs::path& folder);

// Reads the names of a folder that `openFolder` opened, sorted, excluded ones dropped.
std::optional<ListingError> readNames(ListedNames& listed, const fs::path& folder,
                                      const FolderComparisonOptions& options);

// Opens a folder and reads its names.
std::variant<ListedNames, ListingError> listNames(const fs::path& folder, const FolderComparisonOptions& options);

// One listed entry while a level is compared. Its location is made from its folder's and its name
// when something reads it: a path held for every entry is most of a wide level's memory.
struct WalkEntry {
    const char* listedName;  // in the listing's name bytes, which outlive the entries
    FolderItem item;
    // What few entries have, held apart: a wide level holds an entry per name.
    struct Rare {
        int attributesError = 0;  // as in FolderEntry
        // Where a followed link leads; absent for an entry at its folder's location and name.
        std::optional<fs::path> target;
    };
    std::unique_ptr<Rare> rare;

    std::string_view name() const noexcept { return listedName; }
    int attributesError() const noexcept { return rare ? rare->attributesError : 0; }

    fs::path location(const fs::path& folder) const {
        if (rare && rare->target) return *rare->target;
        // Made from one string, as `folder / name` would make it: appending to a copy of the
        // folder's path copies all of its components first.
        const std::string& parent = folder.native();
        std::string path;
        path.reserve(parent.size() + 1 + std::strlen(listedName));
        path.append(parent);
        if (!parent.empty() && parent.back() != '/') path += '/';
        path.append(name());
        return fs::path(std::move(path));
    }
};
using WalkListing = std::vector<WalkEntry>;

// One folder's listed names to describe. With `described`, only names it accepts are described;
// the others get the kind the listing told, no size and no date, which is all that the status of
// an entry on one side only needs.
struct NamesToDescribe {
    ListedNames& listed;  // its name bytes stay where they are: the entries refer to them; its list goes
    const fs::path& folder;
    const std::vector<bool>* described = nullptr;
    WalkListing entries;
};

// Fills in the entries of one or two folders. Describing an entry is a file-system call or more:
// wide folders are described in slices on a few threads, the two sides of a level together, so
// that they share the threads; a narrow folder is described here.
void describeNames(std::span<NamesToDescribe> folders, const FolderComparisonOptions& options,
                   const AncestorSet& ancestors);

// Which names of two listings must be described when only statuses are wanted: those with a
// partner (an exact one, or possibly a canonically equivalent one: a non-ASCII name, or an ASCII
// name that is the normal form of a non-ASCII name on the other side, as K is the Kelvin sign's),
// folders, links to follow and whatever the listing did not tell.
std::pair<std::vector<bool>, std::vector<bool>> namesToDescribe(const ListedNames& left, const ListedNames& right,
                                                                const FolderComparisonOptions& options);

}  // namespace brindleaf::FolderComparer::Entries
