/*
 * Loads a bounded prefix of two files, compares them once and answers the byte window's questions
 * from memory. `load` reads the left and then the right side, and the constructor works out the
 * differing rows and their byte count. The other methods use these results and the stored bytes
 * without touching the files again. The fields are public, so changing the bytes later would leave
 * rows and count out of date.
 */
#include "core/media/hex_comparison.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "core/base/files.h"

namespace brindleaf {

namespace {

// `size` is the length the file's status gave at opening, which the limit does not cut.
struct SideBytes {
    std::vector<std::uint8_t> bytes;
    std::uint64_t size = 0;
};

SideBytes readPrefix(const std::filesystem::path& path, std::size_t limit) {
    files::OpenedFile file = files::openForReading(path);
    // Refused before any read, as a pipe or device has no fixed length and could block. The status
    // belongs to the opened file, so a change of the path in between does not matter.
    if (S_ISDIR(file.status.st_mode)) files::throwSystemError(EISDIR, "Could not read", path);
    if (!S_ISREG(file.status.st_mode)) files::throwSystemError(EINVAL, "Could not read", path);

    SideBytes result;
    result.size = file.status.st_size > 0 ? static_cast<std::uint64_t>(file.status.st_size) : 0;
    // The minimum is taken in 64 bits before narrowing, so a huge size cannot wrap where `size_t`
    // is smaller.
    result.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(result.size, limit)));
    std::size_t filled = 0;
    // Read to the limit even when the size was stale: the file may have grown since fstat.
    for (;;) {
        // Fetched anew in each pass because `resize` may move the bytes.
        auto* buffer = reinterpret_cast<char*>(result.bytes.data());
        filled += files::readUpTo(file.fd.get(), buffer + filled, result.bytes.size() - filled, path);
        // A buffer not filled means the end of the file. A full one below the limit may hide more:
        // a reported size of 0 leads to a second pass with up to 65536 bytes.
        if (filled < result.bytes.size() || filled >= limit) break;
        result.bytes.resize(std::min(limit, std::max<std::size_t>(filled * 2, 65536)));
    }
    // Drops the unread tail, so the length is what was really read. A file that shrank then has
    // fewer bytes than `size` and counts as truncated.
    result.bytes.resize(filled);
    result.bytes.shrink_to_fit();
    return result;
}

std::span<const std::uint8_t> rowOf(const std::vector<std::uint8_t>& bytes, std::int64_t row) noexcept {
    if (row < 0) return {};
    // The row is compared by division first, so a huge one cannot overflow the multiplication.
    // With 40 bytes, row 2 covers 32 to 39 and row 3 is empty. The span points into the vector and
    // is valid only while that is unchanged.
    std::size_t n = bytes.size();
    std::size_t start = row > static_cast<std::int64_t>(n / HexComparison::bytesPerRow)
                            ? n
                            : std::min(n, static_cast<std::size_t>(row) * HexComparison::bytesPerRow);
    std::size_t end = std::min(start + HexComparison::bytesPerRow, n);
    return std::span<const std::uint8_t>(bytes.data() + start, end - start);
}

}  // namespace

HexComparison::HexComparison(std::vector<std::uint8_t> leftBytes, std::vector<std::uint8_t> rightBytes,
                             std::optional<std::uint64_t> leftFileSize, std::optional<std::uint64_t> rightFileSize)
    : left(std::move(leftBytes)), right(std::move(rightBytes)) {
    // Uses the members, since the parameters have been moved from.
    leftSize = leftFileSize.value_or(left.size());
    rightSize = rightFileSize.value_or(right.size());
    std::size_t common = std::min(left.size(), right.size());
    std::size_t longest = std::max(left.size(), right.size());
    for (std::size_t start = 0; start < longest; start += bytesPerRow) {
        std::size_t end = std::min(start + bytesPerRow, longest);
        std::int64_t inRow = 0;
        for (std::size_t offset = start; offset < end; ++offset) {
            // Offsets past the shorter side count as different, and testing that first keeps the
            // index in range. 20 bytes against their first 18 give two differing bytes, in row 1.
            if (offset >= common || left[offset] != right[offset]) ++inRow;
        }
        if (inRow > 0) {
            differingByteCount += inRow;
            differingRows.push_back(static_cast<std::int64_t>(start / bytesPerRow));
        }
    }
}

HexComparison HexComparison::load(const std::filesystem::path& leftPath, const std::filesystem::path& rightPath,
                                  std::size_t limit) {
    SideBytes l = readPrefix(leftPath, limit);
    SideBytes r = readPrefix(rightPath, limit);
    return HexComparison(std::move(l.bytes), std::move(r.bytes), l.size, r.size);
}

std::int64_t HexComparison::rowCount() const noexcept {
    std::size_t longest = std::max(left.size(), right.size());
    // Rounds up over the loaded bytes: 33 give 3 rows, none give 0.
    return static_cast<std::int64_t>((longest + bytesPerRow - 1) / bytesPerRow);
}

bool HexComparison::isTruncated() const noexcept {
    return left.size() < leftSize || right.size() < rightSize;
}

bool HexComparison::isIdentical() const noexcept {
    return differingByteCount == 0 && leftSize == rightSize && !isTruncated();
}

std::optional<std::string> HexComparison::truncationNote() const {
    if (!isTruncated()) return std::nullopt;
    // Only a side that was cut counts. If the left file's 100 bytes are complete and the right
    // stopped at 33,554,432, the note says "32 MiB".
    std::size_t compared = 0;
    if (left.size() < leftSize) compared = std::max(compared, left.size());
    if (right.size() < rightSize) compared = std::max(compared, right.size());
    constexpr std::size_t mebibyte = 1024 * 1024;
    // Whole mebibytes are shown as such, other amounts in bytes; zero is kept out of the first
    // form and reads "0 bytes".
    std::string amount = compared % mebibyte == 0 && compared > 0
                             ? std::to_string(compared / mebibyte) + " MiB"
                             : std::to_string(compared) + (compared == 1 ? " byte" : " bytes");
    return "Only the first " + amount + " of each file were compared.";
}

std::optional<std::int64_t> HexComparison::firstDifferenceOffset() const noexcept {
    if (differingRows.empty()) return std::nullopt;
    // Rows were added in ascending order, so the first one holds the earliest difference. Offsets
    // past both sides are harmless, as `differs` is false there.
    std::int64_t start = differingRows.front() * bytesPerRow;
    for (std::int64_t offset = start; offset < start + bytesPerRow; ++offset) {
        if (differs(offset)) return offset;
    }
    return std::nullopt;
}

bool HexComparison::differs(std::int64_t offset) const noexcept {
    if (offset < 0) return false;
    auto at = static_cast<std::uint64_t>(offset);
    bool inLeft = at < left.size();
    bool inRight = at < right.size();
    if (inLeft && inRight) return left[at] != right[at];
    // A byte that only one side has differs, one past both does not, in line with the
    // constructor's count.
    return inLeft != inRight;
}

std::span<const std::uint8_t> HexComparison::bytes(std::int64_t row, PaneSide side) const noexcept {
    return rowOf(side == PaneSide::left ? left : right, row);
}
std::span<const std::uint8_t> HexComparison::leftBytes(std::int64_t row) const noexcept {
    return rowOf(left, row);
}
std::span<const std::uint8_t> HexComparison::rightBytes(std::int64_t row) const noexcept {
    return rowOf(right, row);
}

char HexComparison::character(std::uint8_t byte) noexcept {
    // Each byte gives one character, so the two UTF-8 bytes of é show as two dots.
    return byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.';
}

}  // namespace brindleaf
