#include "core/media/zip_package.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace brindleaf {

namespace {

struct ArchiveCloser {
    void operator()(archive* a) const noexcept { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveCloser>;

std::string messageOf(archive* a) {
    const char* text = archive_error_string(a);
    return text ? std::string(text) : std::string();
}

ArchivePtr openArchive(int fd) {
    if (::lseek(fd, 0, SEEK_SET) != 0) throw ZipPackage::Error{"The file can't be read from its start."};
    ArchivePtr a(archive_read_new());
    if (!a) throw ZipPackage::Error{""};
    // The central directory is the package's own list of members.
    archive_read_support_format_zip_seekable(a.get());
    if (archive_read_open_fd(a.get(), fd, 65536) != ARCHIVE_OK) throw ZipPackage::Error{messageOf(a.get())};
    return a;
}

}  // namespace

ZipPackage::ZipPackage(const std::filesystem::path& path) {
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0) throw Error{""};
    struct stat info {};
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(m_fd);
        throw Error{""};
    }
    try {
        ArchivePtr a = openArchive(m_fd);
        archive_entry* entry = nullptr;
        int status;
        while ((status = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK || status == ARCHIVE_WARN) {
            const char* name = archive_entry_pathname(entry);
            if (!name) continue;
            std::uint64_t size = archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0
                                     ? static_cast<std::uint64_t>(archive_entry_size(entry))
                                     : 0;
            auto [it, inserted] = m_declaredSizes.emplace(name, size);
            if (inserted) m_declaredTotal += size;
        }
        if (status != ARCHIVE_EOF) throw Error{messageOf(a.get())};
    } catch (...) {
        ::close(m_fd);
        throw;
    }
}

ZipPackage::~ZipPackage() {
    if (m_fd >= 0) ::close(m_fd);
}

std::optional<std::string> ZipPackage::read(const std::string& name, std::uint64_t& budget) const {
    if (!contains(name)) return std::nullopt;
    ArchivePtr a = openArchive(m_fd);
    archive_entry* entry = nullptr;
    int status;
    while ((status = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK || status == ARCHIVE_WARN) {
        const char* entryName = archive_entry_pathname(entry);
        if (!entryName || name != entryName) continue;
        std::string bytes;
        char buffer[65536];
        for (;;) {
            la_ssize_t got = archive_read_data(a.get(), buffer, sizeof buffer);
            if (got < 0) throw Error{messageOf(a.get())};
            if (got == 0) break;
            // The declared sizes may lie: what is actually expanded counts.
            if (static_cast<std::uint64_t>(got) > budget) throw BudgetExceeded{};
            budget -= static_cast<std::uint64_t>(got);
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        return bytes;
    }
    if (status != ARCHIVE_EOF) throw Error{messageOf(a.get())};
    return std::nullopt;
}

}  // namespace brindleaf
