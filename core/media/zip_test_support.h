#pragma once

// Helpers for tests and benchmarks only (header-only, not part of the library).

#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace brindleaf::testing {

// A package member's name and bytes.
using ZipMembers = std::vector<std::pair<std::string, std::string>>;

// Writes a ZIP package with the given members through the archive library; false when any step
// fails, so a test can assert on the fixture it stands on.
inline bool writeZipPackage(const std::filesystem::path& path, const ZipMembers& members) {
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    bool written = archive_write_open_filename(a, path.c_str()) == ARCHIVE_OK;
    for (const auto& [member, bytes] : members) {
        if (!written) break;
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, member.c_str());
        archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        written = archive_write_header(a, entry) == ARCHIVE_OK &&
                  archive_write_data(a, bytes.data(), bytes.size()) == static_cast<la_ssize_t>(bytes.size());
        archive_entry_free(entry);
    }
    written = archive_write_close(a) == ARCHIVE_OK && written;
    archive_write_free(a);
    return written;
}

}  // namespace brindleaf::testing
