/*
 * Prepares what reading an archive needs: a UTF-8 locale on the calling thread for the life of a
 * guard object, and a handle that accepts only the chosen formats. When opening fails, the reason
 * is copied out of the handle before unwinding frees it.
 */
#include "core/folders/archive_support.h"

#include <stdexcept>

namespace brindleaf::archive_support {

namespace {

locale_t utf8Locale() noexcept {
    // Made once, by the first guard, and shared by all threads. It stays null when the system has
    // neither locale, and guards then leave the thread's locale alone.
    static locale_t locale = [] {
        locale_t made = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return made ? made : newlocale(LC_ALL_MASK, "en_US.UTF-8", static_cast<locale_t>(nullptr));
    }();
    return locale;
}

}  // namespace

Utf8Locale::Utf8Locale() noexcept {
    if (locale_t locale = utf8Locale()) m_previous = uselocale(locale);
}

Utf8Locale::~Utf8Locale() {
    // A locale belongs to a thread, so a guard must end on the thread that made it, and nested
    // guards in reverse order.
    if (m_previous) uselocale(m_previous);
}

std::string reason(struct archive* a) {
    const char* text = a ? archive_error_string(a) : nullptr;
    std::string message = text ? text : "";
    const char* space = " \t\r\n";
    std::size_t begin = message.find_first_not_of(space);
    if (begin == std::string::npos) return "It may be damaged.";
    std::size_t end = message.find_last_not_of(space);
    // For " bad\n", begin is 1 and end is 3, so three characters are kept.
    return message.substr(begin, end - begin + 1);
}

ReadHandle openForReading(const std::filesystem::path& path, Formats formats) {
    ReadHandle handle(archive_read_new());
    if (!handle) throw std::runtime_error("Out of memory.");
    struct archive* a = handle.get();
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_bzip2(a);
    archive_read_support_filter_xz(a);
    // Formats::any passes both tests and so enables ZIP and tar together.
    if (formats != Formats::tar) archive_read_support_format_zip(a);
    if (formats != Formats::zip) {
        archive_read_support_format_tar(a);
        archive_read_support_format_gnutar(a);
    }
    if (archive_read_open_filename(a, path.c_str(), 65536) != ARCHIVE_OK) throw std::runtime_error(reason(a));
    return handle;
}

}  // namespace brindleaf::archive_support
