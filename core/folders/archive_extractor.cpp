/*
 * Expands a ZIP or tar archive into a folder of its own by reading the archive twice: inspect goes
 * through the headers and writes nothing, then expandInto reads again and writes through
 * libarchive's disk writer. extract runs both, with the making of scratch/UUID/baseName between
 * them, and takes write permission away last, since read-only folders could not receive further
 * entries. If a step fails once that folder exists, it is removed before the exception goes on. No
 * changing state is kept between calls, so removeStale recognises old expansions by the form of
 * their names and their folder times.
 */
#include "core/folders/archive_extractor.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <stdexcept>

#include "core/base/byte_count.h"
#include "core/base/files.h"
#include "core/base/paths.h"
#include "core/base/unicode.h"
#include "core/base/uuid.h"
#include "core/base/xdg.h"
#include "core/folders/archive_support.h"

namespace brindleaf::ArchiveExtractor {

namespace {

namespace fs = std::filesystem;
using namespace archive_support;

const std::string kQuoteOpen = "\u201C";
const std::string kQuoteClose = "\u201D";

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Only `text` is folded, so `lowerSuffix` must already be lower case or it can never match. Bytes
// before the ending are not looked at, which makes invalid UTF-8 there harmless to the comparison.
bool endsWithIgnoringAsciiCase(const std::string& text, const std::string& lowerSuffix) {
    if (text.size() < lowerSuffix.size()) return false;
    std::size_t start = text.size() - lowerSuffix.size();
    for (std::size_t i = 0; i < lowerSuffix.size(); ++i) {
        char c = text[start + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerSuffix[i]) return false;
    }
    return true;
}

// Suffix lengths count characters, not bytes.
std::size_t characterCount(const std::string& text) {
    return unicode::toUtf32(std::string_view(text)).size();
}

bool endsWithSlash(const fs::path& path) {
    const std::string& text = path.native();
    return !text.empty() && text.back() == '/';
}

// An entry that would land outside the expansion folder.
bool isUnsafe(const std::string& entry) {
    if (!entry.empty() && entry.front() == '/') return true;
    std::size_t start = 0;
    // Goes through the components between slashes. The "<=" admits the empty component after a
    // final slash, and `start` then passes the size and ends the loop. "a/.." is refused at its
    // second component, while "a..b/c" passes because ".." must be a whole component.
    while (start <= entry.size()) {
        std::size_t slash = entry.find('/', start);
        if (slash == std::string::npos) slash = entry.size();
        if (entry.compare(start, slash - start, "..") == 0 && slash - start == 2) return true;
        start = slash + 1;
    }
    return false;
}

// removeStale deletes what passes here, so the form is strict: 36 characters, hyphens at 8, 13, 18
// and 23, and upper-case hexadecimal digits elsewhere. A lower-case UUID does not pass.
bool isExpansionName(const std::string& name) {
    if (name.size() != 36) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenPlace ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

// Every entry checked before anything is written: names first, then the declared total.
void inspect(const fs::path& archive, Formats formats, const std::string& name, std::uint64_t limit) {
    // Held for the whole function, because libarchive converts entry names by the current locale
    // when they are asked for.
    Utf8Locale utf8;
    ReadHandle handle;
    try {
        handle = openForReading(archive, formats);
    } catch (const std::runtime_error& error) {
        throw Failure::makeUnreadable(name, error.what());
    }
    std::uint64_t declared = 0;
    struct archive_entry* entry = nullptr;
    for (;;) {
        int status = archive_read_next_header(handle.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        // libarchive's codes fall as matters get worse (OK 0, WARN -20, FAILED -25, FATAL -30), so
        // warnings are let through and failures stop the reading. The same test is used throughout
        // expandInto.
        if (status < ARCHIVE_WARN) throw Failure::makeUnreadable(name, reason(handle.get()));
        const char* path = archive_entry_pathname(entry);
        // A name that cannot be read would silently leave its item out of the copy.
        if (!path) throw Failure::makeUnreadable(name, reason(handle.get()));
        std::string entryName = path;
        if (isUnsafe(entryName)) throw Failure::makeUnsafeEntry(name, entryName);
        if (const char* link = archive_entry_hardlink(entry); link && isUnsafe(link)) {
            throw Failure::makeUnsafeEntry(name, entryName);
        }
        // An entry may leave its size unset; it then adds nothing here, and the count of written
        // bytes in expandInto has to catch it.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0) {
            declared += static_cast<std::uint64_t>(archive_entry_size(entry));
        }
    }
    // Compared after the last entry, so the failure carries the full declared total, and an unsafe
    // name anywhere in the archive is reported in preference to the size.
    if (declared > limit) throw Failure::makeTooLarge(name, declared);
}

// Walks a tree without following links, running `visit` on every item (the root included) with
// its lstat; folders are visited before their contents.
template <class Visit>
void walk(const fs::path& path, Visit&& visit) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return;
    // The visit must come before opendir: remove uses it to give a closed folder back its read and
    // search permission, without which the listing below would fail and the contents be passed
    // over.
    visit(path, st);
    if (!S_ISDIR(st.st_mode)) return;
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return;
    // The names are gathered and the folder closed before going down, so a deep tree does not hold
    // one open descriptor per level.
    std::vector<std::string> names;
    while (struct dirent* child = ::readdir(dir)) {
        std::string childName = child->d_name;
        if (childName != "." && childName != "..") names.push_back(std::move(childName));
    }
    ::closedir(dir);
    for (const std::string& childName : names) walk(path / childName, visit);
}

void makeReadOnly(const fs::path& root) {
    walk(root, [](const fs::path& path, const struct stat& st) {
        // chmod follows links, so without this the target's mode would change, and the target may
        // lie outside the copy.
        if (S_ISLNK(st.st_mode)) return;
        // Keep the copy readable and, for folders, searchable whatever the archive said.
        mode_t mode = (st.st_mode & 07777 & ~07022) | (S_ISDIR(st.st_mode) ? 0500 : 0400);
        // A mode of 0644 ends as 0444 and 0755 as 0555; a mode of 0 ends as 0400 for a file and
        // 0500 for a folder.
        mode &= ~static_cast<mode_t>(0222);
        if (::chmod(path.c_str(), mode) != 0) files::throwSystemError(errno, "Could not protect", path);
    });
}

void expandInto(const fs::path& archive, Formats formats, const fs::path& destination, const std::string& name,
                std::uint64_t limit) {
    Utf8Locale utf8;
    ReadHandle reader;
    try {
        reader = openForReading(archive, formats);
    } catch (const std::runtime_error& error) {
        throw Failure::makeUnreadable(name, error.what());
    }
    WriteHandle writer(archive_write_disk_new());
    // Symbolic links may point anywhere and are kept as links, but SECURE_SYMLINKS refuses a later
    // entry whose path leads through one. SECURE_NOABSOLUTEPATHS cannot join these flags, because
    // the entry names are rewritten to absolute paths below.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                     ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_NO_OVERWRITE);
    archive_write_disk_set_standard_lookup(writer.get());
    std::uint64_t written = 0;
    struct archive_entry* entry = nullptr;
    for (;;) {
        int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status < ARCHIVE_WARN) throw Failure::makeUnreadable(name, reason(reader.get()));
        const char* path = archive_entry_pathname(entry);
        if (!path) throw Failure::makeUnreadable(name, reason(reader.get()));
        std::string entryName = path;
        // Checked again: the file may have changed since it was inspected.
        if (isUnsafe(entryName)) throw Failure::makeUnsafeEntry(name, entryName);
        // An empty name would join to the destination folder itself. Its data needs no reading,
        // since asking for the next header passes over what is left.
        if (entryName.empty()) continue;
        // From here on `path` must not be used, as setting the pathname replaces the text it
        // points to; `entryName` is a copy for that reason.
        archive_entry_set_pathname(entry, (destination / entryName).c_str());
        if (const char* link = archive_entry_hardlink(entry)) {
            if (isUnsafe(link)) throw Failure::makeUnsafeEntry(name, entryName);
            // The target is another entry of the archive, so it gets the same prefix as that entry
            // did: "./sub/a" is looked for under the destination and not under the working
            // directory.
            archive_entry_set_hardlink(entry, (destination / link).c_str());
        }
        // Owners and set-id bits are never taken from the archive.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
        if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN) {
            throw Failure::makeUnreadable(name, reason(writer.get()));
        }
        // Regular files are read even when the size is zero or unset, because the data may follow
        // without a declared length.
        if (archive_entry_size(entry) > 0 || archive_entry_filetype(entry) == AE_IFREG) {
            const void* buffer = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            for (;;) {
                int read = archive_read_data_block(reader.get(), &buffer, &size, &offset);
                if (read == ARCHIVE_EOF) break;
                if (read < ARCHIVE_WARN) throw Failure::makeUnreadable(name, reason(reader.get()));
                written += size;
                // `written` runs across all entries and is tested before the block goes to disk,
                // so no more than `limit` bytes of data are handed to the writer.
                if (written > limit) throw Failure::makeTooLarge(name, written);
                if (archive_write_data_block(writer.get(), buffer, size, offset) < ARCHIVE_WARN) {
                    throw Failure::makeUnreadable(name, reason(writer.get()));
                }
            }
        }
        if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) {
            throw Failure::makeUnreadable(name, reason(writer.get()));
        }
    }
    // libarchive sets the times and modes of folders only at the close, after their contents are
    // in. The close is made explicitly so that its failure can be reported.
    if (archive_write_close(writer.get()) < ARCHIVE_WARN) throw Failure::makeUnreadable(name, reason(writer.get()));
}

}  // namespace

const std::vector<std::string>& tarSuffixes() {
    static const std::vector<std::string> suffixes = {".tar", ".tar.gz", ".tgz",    ".tar.bz2",
                                                      ".tbz", ".tbz2",   ".tar.xz", ".txz"};
    return suffixes;
}

Failure Failure::makeTooLarge(std::string name, std::uint64_t bytes) {
    // Only the text uses the capped number; bytes() keeps the full one.
    std::uint64_t shown =
        std::min<std::uint64_t>(bytes, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
    std::string description =
        kQuoteOpen + name + kQuoteClose + " is too large to open (" + formatByteCount(shown) + " when expanded).";
    return Failure(tooLarge, std::move(name), bytes, "", std::move(description));
}

Failure Failure::makeUnsafeEntry(std::string name, std::string entry) {
    std::string description = kQuoteOpen + name + kQuoteClose +
                              " contains an item that would be written outside the archive (" + entry +
                              "), so it wasn't opened.";
    return Failure(unsafeEntry, std::move(name), 0, std::move(entry), std::move(description));
}

Failure Failure::makeUnreadable(std::string name, std::string message) {
    std::string description = kQuoteOpen + name + kQuoteClose + " couldn't be opened as an archive. " + message;
    return Failure(unreadable, std::move(name), 0, std::move(message), std::move(description));
}

std::optional<Kind> kind(const fs::path& path) {
    if (endsWithSlash(path)) return std::nullopt;
    std::string name = unicode::lowercased(std::string_view(paths::lastPathComponent(path)));
    // No length test here, so a file named just ".zip" is a ZIP archive, while the tar endings
    // below need at least one character before them and ".tar" alone has no kind.
    if (endsWith(name, ".zip")) return Kind::zip;
    std::size_t length = characterCount(name);
    for (const std::string& suffix : tarSuffixes()) {
        if (endsWith(name, suffix) && length > suffix.size()) return Kind::tar;
    }
    return std::nullopt;
}

bool isArchive(const fs::path& path) {
    if (!kind(path)) return false;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string baseName(const fs::path& archive) {
    std::string name = paths::lastPathComponent(archive);
    std::vector<std::string> suffixes = tarSuffixes();
    // Sorts a copy and leaves the shared list as it is. No ending is at present the tail of
    // another, so the order matters only if such an ending is added: the longer one must then be
    // tried first.
    std::stable_sort(suffixes.begin(), suffixes.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    suffixes.push_back(".zip");
    std::string base;
    bool cut = false;
    std::size_t length = characterCount(name);
    for (const std::string& suffix : suffixes) {
        // The endings are ASCII, so comparing the name's own last bytes without regard to ASCII case
        // finds them also after letters whose lower case is longer or shorter (such as "İ").
        if (endsWithIgnoringAsciiCase(name, suffix) && suffix.size() < length) {
            // Cutting by bytes is right because the endings are ASCII: "Photos.TAR.GZ" loses 7
            // bytes and keeps "Photos". "...zip" leaves "..", which is replaced further down.
            base = name.substr(0, name.size() - suffix.size());
            cut = true;
            break;
        }
    }
    // Reached when no known ending matches or when the name is nothing but the ending, such as
    // ".zip".
    if (!cut) base = paths::lastPathComponent(paths::deletingPathExtension(archive));
    // "...zip" would otherwise name the UUID folder itself (or its parent).
    if (base.empty() || base == "." || base == "..") return "Archive";
    return base;
}

fs::path scratchFolder() {
    return xdg::scratchFolder("Archives");
}

fs::path extract(const fs::path& archive, const fs::path& scratch, std::uint64_t limit) {
    std::string name = paths::lastPathComponent(archive);
    struct stat st;
    if (::stat(archive.c_str(), &st) != 0) throw Failure::makeUnreadable(name, files::errnoMessage(errno) + ".");
    if (!S_ISREG(st.st_mode)) throw Failure::makeUnreadable(name, "It isn't a file.");
    // A name without any kind is read as ZIP too; callers that want only archives by name ask
    // isArchive first.
    Formats formats = kind(archive) == Kind::tar ? Formats::tar : Formats::zip;
    // Runs before any folder is made, so an archive refused here leaves the scratch folder
    // untouched.
    inspect(archive, formats, name, limit);

    // The scratch folder is made on demand, closed to others.
    std::error_code ignored;
    // create_directories returns true only when it made something, so a scratch folder that
    // already exists keeps its mode. Its error is ignored because realpath fails next if the
    // folder is missing.
    if (fs::create_directories(scratch, ignored)) ::chmod(scratch.c_str(), 0700);
    // Extraction refuses to write through links, so the destination is named without any.
    char real[PATH_MAX];
    if (!::realpath(scratch.c_str(), real)) files::throwSystemError(errno, "Could not open", scratch);
    fs::path folder = fs::path(real) / Uuid::random().text();
    // mkdir fails on an existing name, so the folder is certain to be new. Its own UUID level lets
    // two archives with the same base name be expanded side by side.
    if (::mkdir(folder.c_str(), 0700) != 0) files::throwSystemError(errno, "Could not create", folder);
    fs::path destination = folder / baseName(archive);
    if (::mkdir(destination.c_str(), 0700) != 0) files::throwSystemError(errno, "Could not create", destination);
    try {
        expandInto(archive, formats, destination, name, limit);
        makeReadOnly(destination);
    } catch (...) {
        // The namespace must be written out: with a path argument, a plain remove would also find
        // std::filesystem::remove and be ambiguous. Only the inner folder goes; the empty UUID
        // folder stays until removeStale takes it.
        ArchiveExtractor::remove(destination);
        throw;
    }
    return destination;
}

fs::path contentRoot(const fs::path& expanded) {
    DIR* dir = ::opendir(expanded.c_str());
    if (!dir) return expanded;
    std::vector<std::string> names;
    while (struct dirent* child = ::readdir(dir)) {
        std::string childName = child->d_name;
        if (childName == "." || childName == ".." || childName == "__MACOSX" || childName == ".DS_Store") continue;
        names.push_back(std::move(childName));
    }
    ::closedir(dir);
    // An empty expansion and one with several items both stay at the expansion folder.
    if (names.size() != 1) return expanded;
    struct stat st;
    fs::path only = expanded / names.front();
    // lstat keeps a single top item that is a link to a folder from being taken as the root.
    if (::lstat(only.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return only;
    return expanded;
}

void remove(const fs::path& expanded) noexcept {
    struct stat st;
    if (::lstat(expanded.c_str(), &st) != 0) return;
    try {
        // Deleting an item needs write permission on its folder, not on the item, so only folders
        // are changed: 0555 becomes 0755.
        walk(expanded, [](const fs::path& path, const struct stat& item) {
            if (S_ISDIR(item.st_mode)) ::chmod(path.c_str(), (item.st_mode & 07777) | 0700);
        });
    } catch (const std::exception&) {
        // Write permission comes back as far as it can; the removal below takes what it then may.
    }
    std::error_code ignored;
    fs::remove_all(expanded, ignored);
}

void removeStale(std::chrono::seconds age, const fs::path& scratch) noexcept {
    struct stat st;
    if (::lstat(scratch.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return;
    DIR* dir = ::opendir(scratch.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (struct dirent* child = ::readdir(dir)) {
        std::string childName = child->d_name;
        if (isExpansionName(childName)) names.push_back(std::move(childName));
    }
    ::closedir(dir);
    auto cutoff = std::chrono::system_clock::now() - age;
    for (const std::string& childName : names) {
        fs::path child = scratch / childName;
        struct stat item;
        if (::lstat(child.c_str(), &item) != 0 || !S_ISDIR(item.st_mode) || item.st_uid != ::geteuid()) continue;
        // st_mtim counts from the Unix epoch, and so must system_clock for this comparison to
        // hold.
        auto modified =
            std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(item.st_mtim.tv_sec) + std::chrono::nanoseconds(item.st_mtim.tv_nsec)));
        // `child` is the UUID folder, whose time changes when the expansion in it is made or
        // removed, not when something deeper changes. `age` must therefore be longer than an
        // expansion stays in use.
        if (modified < cutoff) ArchiveExtractor::remove(child);
    }
}

}  // namespace brindleaf::ArchiveExtractor
