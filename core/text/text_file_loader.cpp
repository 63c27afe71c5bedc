/*
 * Reads a regular file into one bounded buffer and turns it into text or a binary marker. `load`
 * gets its bytes from `readBytes`, which follows links, checks the file's type before and after
 * opening it, and lets `readBounded` do the reading. The snapshot comes from the opened file,
 * before the first byte is read. System error codes pass through `map`, and errors name the path
 * the caller gave, not the resolved one.
 */
#include "core/text/text_file_loader.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include "core/base/files.h"
#include "core/text/large_buffer.h"
#include "core/text/text_decoding.h"

namespace brindleaf::TextFileLoader {

namespace {

constexpr const char* kNotRegular = "It is not a regular file.";

// `realpath` allocates its result with `malloc` when given a null buffer, hence the `free`
// deleter. A dangling link fails here with ENOENT and so becomes "not found".
std::filesystem::path resolved(const std::filesystem::path& path) {
    std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), &::free);
    if (!real) throw map(errno, path);
    return std::filesystem::path(real.get());
}

// Reads at most `limit` + 1 bytes: enough to tell that a file grew past the limit after its
// size was checked, never more. The buffer is not zero-filled first; it is the only copy.
FileBytes readBounded(int fd, std::uint64_t expected, std::uint64_t limit, const std::filesystem::path& path) {
    // Adding 1 to UINT64_MAX would wrap to 0, and the loop would then stop before reading
    // anything.
    const std::uint64_t cap = limit == UINT64_MAX ? limit : limit + 1;
    // The spare byte lets a file of unchanged size finish in one pass: 100 expected bytes get room
    // for 101, the read returns 100, and the short count ends the loop.
    std::size_t capacity = static_cast<std::size_t>(std::min(expected, limit)) + 1;
    FileBytes bytes{std::make_unique_for_overwrite<char[]>(capacity), 0, {}};
    adviseLargeBuffer(bytes.data.get(), capacity);
    for (;;) {
        // Tested before growing, since at the cap a new buffer could be no larger and the room
        // left would be 0.
        if (bytes.size >= cap) break;
        if (bytes.size == capacity) {
            // The file grew while it was read.
            const std::size_t grown = static_cast<std::size_t>(
                std::min<std::uint64_t>(cap, std::max<std::uint64_t>(capacity * 2ull, capacity + (1u << 20))));
            auto larger = std::make_unique_for_overwrite<char[]>(grown);
            std::memcpy(larger.get(), bytes.data.get(), bytes.size);
            bytes.data = std::move(larger);
            capacity = grown;
        }
        const std::size_t room =
            static_cast<std::size_t>(std::min<std::uint64_t>(capacity - bytes.size, cap - bytes.size));
        std::size_t n = 0;
        try {
            n = files::readUpTo(fd, bytes.data.get() + bytes.size, room, path);
        } catch (const files::SystemError& error) {
            throw map(error.code(), path);
        }
        bytes.size += n;
        if (n < room) break;  // the end of the file
    }
    if (bytes.size > limit) {
        struct ::stat now;
        // At least `limit` + 1 bytes were read, so this stays above the limit even when the system
        // reports a size of 0.
        std::uint64_t size = bytes.size;
        if (::fstat(fd, &now) == 0 && now.st_size > 0) size = std::max(size, static_cast<std::uint64_t>(now.st_size));
        throw FileOperationError::fileTooLarge(path, size, limit);
    }
    return bytes;
}

}  // namespace

FileOperationError map(int errorCode, const std::filesystem::path& path) {
    switch (errorCode) {
        case ENOENT:
        // A path that runs through a regular file as if it were a folder names nothing that
        // exists.
        case ENOTDIR: return FileOperationError::notFound(path);
        case EACCES:
        case EPERM: return FileOperationError::permissionDenied(path);
        default: return FileOperationError::readFailed(path, files::errnoMessage(errorCode) + ".");
    }
}

FileBytes readBytes(const std::filesystem::path& from, std::uint64_t sizeLimit) {
    const std::filesystem::path target = resolved(from);

    // Look before opening: opening a FIFO for reading would wait for a writer.
    struct ::stat status;
    if (::stat(target.c_str(), &status) != 0) throw map(errno, from);
    if (S_ISDIR(status.st_mode)) throw FileOperationError::isDirectory(from);
    if (!S_ISREG(status.st_mode)) throw FileOperationError::readFailed(from, kNotRegular);

    files::OpenedFile file;
    try {
        file = files::openForReading(target);
    } catch (const files::SystemError& error) {
        throw map(error.code(), from);
    }
    const int fd = file.fd.get();
    // The item may have been swapped since it was looked at; what counts is what was opened.
    status = file.status;
    if (S_ISDIR(status.st_mode)) throw FileOperationError::isDirectory(from);
    if (!S_ISREG(status.st_mode)) throw FileOperationError::readFailed(from, kNotRegular);

    const FileSnapshot snapshot = FileSnapshot::fromStatus(status);
    // Refused before a buffer is allocated. A file of exactly `sizeLimit` bytes passes.
    if (snapshot.size > sizeLimit) throw FileOperationError::fileTooLarge(from, snapshot.size, sizeLimit);

    FileBytes bytes = readBounded(fd, snapshot.size, sizeLimit, from);
    // `readBounded` leaves the snapshot at its default, so it has to be filled in here.
    bytes.snapshot = snapshot;
    return bytes;
}

LoadedFile load(const std::filesystem::path& from, std::uint64_t sizeLimit, std::optional<StringEncoding> encoding) {
    const FileBytes bytes = readBytes(from, sizeLimit);
    // Only a view into `bytes`, which must stay alive until decoding is done.
    const std::string_view data = bytes.view();

    LoadedFile loaded{from, bytes.snapshot, {}};
    // With a chosen encoding there is no fallback to binary: bytes that do not fit it are an
    // error.
    if (encoding) {
        std::optional<DecodedText> decoded = TextDecoding::decode(data, *encoding);
        if (!decoded) throw FileOperationError::notDecodable(from, displayName(*encoding));
        loaded.content.value = TextFileContent(std::move(decoded->text), decoded->encoding);
        return loaded;
    }
    DecodedContent decoded = TextDecoding::decode(data);
    // Null means binary. Otherwise it points into `decoded`, so the text can be moved out.
    if (DecodedText* text = decoded.text()) {
        loaded.content.value = TextFileContent(std::move(text->text), text->encoding);
    } else {
        loaded.content.value = LoadedFile::Binary{static_cast<std::int64_t>(data.size())};
    }
    return loaded;
}

}  // namespace brindleaf::TextFileLoader
