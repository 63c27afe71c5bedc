/*
 * Lists the members of a ZIP file once and then reads single members by name from a forward-only
 * pass over the archive. The constructor fills the table of names and positions; read() looks a
 * name up there and moves the pass forward to it, or starts the pass again when the member lies
 * behind. The pass and its next position are shared state, so read() changes the object even
 * though it only returns bytes.
 */
#include "core/media/zip_package.h"

#include <archive_entry.h>
#include <unistd.h>

#include "core/base/cancellation.h"

namespace brindleaf {

namespace {

std::string messageOf(archive* a) {
    const char* text = archive_error_string(a);
    return text ? std::string(text) : std::string();
}

// The next header of the pass; false at the end of the package.
bool nextHeader(archive* a, archive_entry*& entry) {
    // A warning still leaves a usable header, so it counts as success; only the end of the archive
    // is told apart from the remaining failures, which throw.
    int status = archive_read_next_header(a, &entry);
    if (status == ARCHIVE_OK || status == ARCHIVE_WARN) return true;
    if (status == ARCHIVE_EOF) return false;
    throw ZipPackage::ReadError(messageOf(a));
}

}  // namespace

void ZipPackage::ArchiveCloser::operator()(archive* a) const noexcept {
    archive_read_free(a);
}

ZipPackage::ZipPackage(const std::filesystem::path& path) {
    try {
        files::OpenedFile opened = files::openForReading(path);
        if (!S_ISREG(opened.status.st_mode)) throw ReadError("");
        m_fd = std::move(opened.fd);
    } catch (const files::SystemError&) {
        throw ReadError("");
    }
    rewind();
    archive_entry* entry = nullptr;
    // The position also advances for a member without a name, so that it stays in step with the
    // headers read() counts in m_next.
    for (std::size_t position = 0; nextHeader(m_archive.get(), entry); ++position) {
        const char* name = archive_entry_pathname(entry);
        if (!name) continue;
        std::uint64_t size = archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0
                                 ? static_cast<std::uint64_t>(archive_entry_size(entry))
                                 : 0;
        // A repeated name means its first member, as a lookup by name finds it.
        auto [it, inserted] = m_members.try_emplace(name, Member{.position = position, .declaredSize = size});
        if (inserted) m_declaredTotal += size;
    }
    // The listing pass stands at its end, so the first read() has to open a new one.
    m_archive.reset();
}

ZipPackage::~ZipPackage() = default;

void ZipPackage::rewind() {
    m_archive.reset();
    m_next = 0;
    // The earlier pass left the shared descriptor somewhere in the file. m_archive is empty by
    // now, so after a failure here the next read() tries again.
    if (::lseek(m_fd.get(), 0, SEEK_SET) != 0) throw ReadError("The file can't be read from its start.");
    std::unique_ptr<archive, ArchiveCloser> a(archive_read_new());
    if (!a) throw ReadError("");
    // The central directory is the package's own list of members.
    archive_read_support_format_zip_seekable(a.get());
    if (archive_read_open_fd(a.get(), m_fd.get(), 65536) != ARCHIVE_OK) throw ReadError(messageOf(a.get()));
    m_archive = std::move(a);
}

std::optional<std::size_t> ZipPackage::position(const std::string& name) const {
    auto it = m_members.find(name);
    if (it == m_members.end()) return std::nullopt;
    return it->second.position;
}

std::optional<std::string> ZipPackage::read(const std::string& name, std::uint64_t& budget) {
    auto member = m_members.find(name);
    if (member == m_members.end()) return std::nullopt;
    const std::size_t wanted = member->second.position;
    // After member 2 was read m_next is 3: asking for 5 passes headers 3, 4 and 5, while asking
    // for 2 again starts over.
    if (!m_archive || wanted < m_next) rewind();
    archive_entry* entry = nullptr;
    while (m_next <= wanted) {
        if (!nextHeader(m_archive.get(), entry)) {
            // The package changed since it was listed.
            m_archive.reset();
            return std::nullopt;
        }
        ++m_next;
    }
    const char* entryName = archive_entry_pathname(entry);
    if (!entryName || name != entryName) {
        m_archive.reset();
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    for (std::size_t chunks = 1;; ++chunks) {
        la_ssize_t got = archive_read_data(m_archive.get(), buffer, sizeof buffer);
        if (got < 0) {
            // The message is copied first because its text belongs to the archive being freed.
            std::string message = messageOf(m_archive.get());
            m_archive.reset();
            throw ReadError(message);
        }
        if (got == 0) break;
        // The declared sizes may lie: what is actually expanded counts.
        if (static_cast<std::uint64_t>(got) > budget) throw BudgetExceeded();
        budget -= static_cast<std::uint64_t>(got);
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (chunks % 64 == 0) checkCancellation();  // every 4 MiB
    }
    return bytes;
}

}  // namespace brindleaf
