/*
 * Reads candidate files for move detection and boils them down to hashes or yes/no answers.
 * Hashing and small reads share one route: a candidate is opened through its folder's descriptor,
 * then read by a bounded loop that retries interrupted calls. A file that can't be opened or read
 * gives an empty result or false, while cancellation is thrown on to the caller. Buffers and hash
 * state are kept per thread, so pool workers don't share them.
 */
#include "core/folders/moved_file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "core/base/cancellation.h"
#include "core/base/error.h"
#include "core/folders/file_content_comparer.h"

namespace brindleaf::MovedFileDetector::Reading {

const char* lastComponent(const std::string& relativePath) {
    std::size_t slash = relativePath.rfind('/');
    // Points into the caller's string, which must outlive the result: "a/report.txt" has its slash
    // at 1, so the name starts at offset 2.
    return relativePath.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

bool sameContents(const std::filesystem::path& a, const std::filesystem::path& b) {
    try {
        return FileContentComparer::contentsEqual(a, b, FileContentComparer::kChunkSize);
    } catch (const CancellationError&) {
        // Rethrown so that a stop request isn't taken for a mismatch.
        throw;
    } catch (const Error&) {
        return false;  // a file that cannot be read is no match
    }
}

std::optional<files::FileDescriptor> openCandidate(const Folders& folders, const CandidateFile& file, bool checked) {
    files::FileDescriptor fd(folders.openForReading(file.folder, file.name));
    if (!fd) return std::nullopt;
    struct stat status;
    if (checked && (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))) return std::nullopt;
    return fd;
}

std::optional<std::size_t> readUpTo(int fd, char* buffer, std::size_t capacity, std::size_t knownEnd) {
    std::size_t filled = 0;
    // With a listed size of 3 and room for 4097, a read of 3 bytes ends the loop at once; had the
    // file grown to 10, the same read may pass 3, and the loop goes on to the real end. The
    // `filled > 0` test makes a file listed as empty still get one read.
    while (filled < capacity && !(filled > 0 && filled == knownEnd)) {
        ssize_t n = ::read(fd, buffer + filled, capacity - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    return filled;
}

std::optional<XXH128_hash_t> hashOf(const Folders& folders, const CandidateFile& candidate, std::size_t limit) {
    // Not filled in beforehand: a helper that only reads first blocks touches a page of it, and
    // every fresh page costs.
    thread_local std::unique_ptr<char[]> buffer(new char[FileContentComparer::kChunkSize]);
    try {
        checkCancellation();
        std::optional<files::FileDescriptor> file = openCandidate(folders, candidate, limit == 0);
        if (!file) return std::nullopt;
        thread_local std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t*)> state(XXH3_createState(),
                                                                                           XXH3_freeState);
        if (!state) return std::nullopt;
        // Unseeded, so the digest equals the one-shot `XXH3_128bits` in `lookAtLeft`; left and
        // right first blocks are matched on that.
        XXH3_128bits_reset(state.get());
        std::size_t total = 0;
        for (bool first = true;; first = false) {
            if (!first) checkCancellation();
            const std::size_t room = FileContentComparer::kChunkSize;
            std::size_t want = limit ? std::min(room, limit - total) : room;
            // A first block ends at the listed size, as a small file's whole read does.
            std::optional<std::size_t> got =
                readUpTo(file->get(), buffer.get(), want, limit ? candidate.size : SIZE_MAX);
            if (!got) return std::nullopt;  // an unreadable file pairs with nothing
            XXH3_128bits_update(state.get(), buffer.get(), *got);
            total += *got;
            // A short read means the end was reached. A whole file that exactly fills its last
            // chunk takes one more round, which adds no bytes.
            if (*got < want || (limit && total == limit)) break;
        }
        return XXH3_128bits_digest(state.get());
    } catch (const CancellationError&) {
        throw;
    } catch (const Error&) {
        return std::nullopt;
    }
}

std::optional<std::size_t> readSmall(const Folders& folders, const CandidateFile& candidate, std::vector<char>& bytes) {
    checkCancellation();
    std::optional<files::FileDescriptor> file = openCandidate(folders, candidate, false);
    if (!file) return std::nullopt;
    return readUpTo(file->get(), bytes.data(), bytes.size(), candidate.size);
}

bool holds(const Folders& folders, const CandidateFile& candidate, std::string_view bytes) {
    thread_local std::vector<char> buffer;
    // The spare byte exposes a longer file: against "data", a file holding "data and more" fills 5
    // bytes, not 4.
    buffer.resize(bytes.size() + 1);
    std::optional<std::size_t> length = readSmall(folders, candidate, buffer);
    return length && *length == bytes.size() && std::memcmp(buffer.data(), bytes.data(), bytes.size()) == 0;
}

std::optional<std::size_t> onlyFileWith(const SmallFiles& smallFiles, const FirstKey& key) {
    // Index 0 sorts before any other with this key, so the search lands on the start of its run.
    auto first = std::lower_bound(smallFiles.begin(), smallFiles.end(), std::pair<FirstKey, std::size_t>(key, 0));
    if (first == smallFiles.end() || first->first != key) return std::nullopt;
    if (first + 1 != smallFiles.end() && (first + 1)->first == key) return std::nullopt;
    return first->second;
}

}  // namespace brindleaf::MovedFileDetector::Reading
