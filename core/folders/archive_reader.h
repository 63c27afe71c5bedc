#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brindleaf {

// Reading the members of a ZIP or tar archive in place, without expanding it to disk.
namespace ArchiveReader {

struct Member {
    std::string name;         // the path stored in the archive
    std::uint64_t size = 0;   // as declared by the archive
    bool isRegularFile = false;
    bool operator==(const Member&) const = default;
};

// Every member in archive order. Throws Error with libarchive's reason when the file cannot be
// read as an archive.
std::vector<Member> list(const std::filesystem::path& archive);

// The bytes of the first regular member named exactly `name`, or nothing when there is none.
// Reading stops past `sizeLimit` bytes actually decompressed (declared sizes can lie): the
// member is then refused with Error. Throws Error when the archive cannot be read.
std::optional<std::string> read(const std::filesystem::path& archive, const std::string& name,
                                std::uint64_t sizeLimit);

}  // namespace ArchiveReader

}  // namespace brindleaf
