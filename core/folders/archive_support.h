#pragma once

// libarchive plumbing shared by the extractor and the member reader (not a public interface).

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <filesystem>
#include <memory>
#include <string>

namespace brindleaf::archive_support {

struct ReadCloser {
    void operator()(struct archive* a) const noexcept { archive_read_free(a); }
};
using ReadHandle = std::unique_ptr<struct archive, ReadCloser>;

struct WriteCloser {
    void operator()(struct archive* a) const noexcept { archive_write_free(a); }
};
using WriteHandle = std::unique_ptr<struct archive, WriteCloser>;

// libarchive converts entry names to the calling thread's locale and hands out no name at all
// when that fails, so under the "C" locale every non-ASCII name of a UTF-8 archive would be lost.
// Hold one of these while reading or writing archives: it makes the thread's locale UTF-8.
class Utf8Locale {
public:
    Utf8Locale() noexcept;
    ~Utf8Locale();
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

private:
    locale_t m_previous = nullptr;
};

enum class Formats { zip, tar, any };

// An archive opened for reading with the gzip, bzip2 and xz filters. Throws std::runtime_error with
// libarchive's reason when it cannot be opened.
ReadHandle openForReading(const std::filesystem::path& path, Formats formats);

// libarchive's reason for the last failure, trimmed; "It may be damaged." when it gives none.
std::string reason(struct archive* a);

}  // namespace brindleaf::archive_support
