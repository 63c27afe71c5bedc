#pragma once

#include <filesystem>
#include <string_view>

namespace brindleaf {

// The prepared sample comparisons the welcome sheet offers: two versions of a small source file
// and two versions of a small web site, below a root folder.
namespace SampleFiles {

struct Locations {
    std::filesystem::path leftFile;
    std::filesystem::path rightFile;
    std::filesystem::path leftFolder;
    std::filesystem::path rightFolder;
    bool operator==(const Locations&) const = default;
};

// "Samples" in the application's data folder.
std::filesystem::path defaultRoot();

// The locations below `root`.
Locations locations(const std::filesystem::path& root);

// Writes every sample entry that is missing, or an empty file (a write cut short), each atomically;
// anything else already there is kept as it is, so the user's edits survive. Returns the locations.
// Throws the first failure (files::SystemError); entries written before it stay.
Locations prepare(const std::filesystem::path& root);

// The exact content of the left and right sample files.
std::string_view leftFileText() noexcept;
std::string_view rightFileText() noexcept;

}  // namespace SampleFiles

}  // namespace brindleaf
