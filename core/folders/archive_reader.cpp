/*
 * Lists the members of an archive, or extracts the bytes of one into memory, in a single forward
 * pass over the headers. Both entry points first switch the thread to a UTF-8 locale and then open
 * a handle of their own, so a call shares no position with an earlier one and starts at the first
 * header. Failures to open, to read a header or to read data all leave through one function, which
 * puts the archive's name in front of the reason.
 */
#include "core/folders/archive_reader.h"

#include <stdexcept>

#include "core/base/error.h"
#include "core/base/paths.h"
#include "core/folders/archive_support.h"

namespace brindleaf::ArchiveReader {

namespace {

using namespace archive_support;

[[noreturn]] void fail(const std::filesystem::path& archive, const std::string& message) {
    throw Error("\u201C" + paths::lastPathComponent(archive) + "\u201D couldn't be opened as an archive. " + message);
}

// The shared opener throws a runtime_error holding only a reason; it is turned here into the Error
// that callers are promised.
ReadHandle open(const std::filesystem::path& archive) {
    try {
        return openForReading(archive, Formats::any);
    } catch (const std::runtime_error& error) {
        fail(archive, error.what());
    }
}

}  // namespace

std::vector<Member> list(const std::filesystem::path& archive) {
    // Declared before the handle, so that the earlier locale comes back only after the handle is
    // freed.
    Utf8Locale utf8;
    ReadHandle handle = open(archive);
    std::vector<Member> members;
    struct archive_entry* entry = nullptr;
    for (;;) {
        int status = archive_read_next_header(handle.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        // libarchive's codes fall as they get worse: an entry with a mere warning (-20) is still
        // listed, while a failed (-25) or fatal (-30) header ends the whole listing.
        if (status < ARCHIVE_WARN) fail(archive, reason(handle.get()));
        const char* name = archive_entry_pathname(entry);
        Member member;
        member.name = name ? name : "";
        la_int64_t size = archive_entry_size(entry);
        // A negative size would wrap to a huge unsigned one, so it is stored as 0.
        member.size = size > 0 ? static_cast<std::uint64_t>(size) : 0;
        member.isRegularFile = archive_entry_filetype(entry) == AE_IFREG;
        members.push_back(std::move(member));
    }
    return members;
}

std::optional<std::string> read(const std::filesystem::path& archive, const std::string& name, std::uint64_t sizeLimit) {
    Utf8Locale utf8;
    ReadHandle handle = open(archive);
    struct archive_entry* entry = nullptr;
    for (;;) {
        int status = archive_read_next_header(handle.get(), &entry);
        if (status == ARCHIVE_EOF) return std::nullopt;
        if (status < ARCHIVE_WARN) fail(archive, reason(handle.get()));
        const char* entryName = archive_entry_pathname(entry);
        // Data of a member passed over needs no reading: the next header call skips it.
        if (!entryName || name != entryName || archive_entry_filetype(entry) != AE_IFREG) continue;
        std::string bytes;
        char buffer[65536];
        for (;;) {
            la_ssize_t n = archive_read_data(handle.get(), buffer, sizeof buffer);
            if (n < 0) fail(archive, reason(handle.get()));
            if (n == 0) break;
            // Tested before appending, so the result never outgrows the limit. With a limit of
            // 100000, a first block of 65536 is kept and a second would make 131072, which is
            // refused; a member of exactly the limit passes.
            if (bytes.size() + static_cast<std::size_t>(n) > sizeLimit) {
                fail(archive, "\u201C" + name + "\u201D is too large.");
            }
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        return bytes;
    }
}

}  // namespace brindleaf::ArchiveReader
