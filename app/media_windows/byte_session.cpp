/*
 * Turns two files into a comparison and the texts and row numbers a window shows. load() reads in
 * the background and stores the result once; until then the counts are zero and the summary is
 * empty. Rows are 16 bytes each, and the listing functions translate between a position in the
 * list and a row of the files, depending on whether only differing rows are listed. Searching and
 * stepping both rely on differingRows being in ascending order.
 */
#include "app/media_windows/byte_session.h"

#include <algorithm>
#include <cstdio>

#include "app/base/assign_property.h"
#include "app/base/latest_request.h"
#include "core/base/byte_count.h"
#include "core/base/error.h"
#include "core/base/locale_format.h"

namespace brindleaf {

namespace {

// The format must consume exactly one unsigned long long. Even 16 hex digits fit the buffer.
std::string hex(std::uint64_t value, const char* format) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, static_cast<unsigned long long>(value));
    return buffer;
}

}  // namespace

// The order of the cases matters: identical files leave first, then prefixes that agree under
// equal sizes. What remains has differing bytes, differing sizes or both. With agreeing prefixes
// of files of 40,000,000 and 41,000,000 bytes it gives "0 bytes differ in 0 rows", no first
// offset, and "sizes differ".
std::string ByteTexts::summary(const HexComparison& comparison, const std::string& locale) {
    if (comparison.isIdentical()) return "The files are identical";
    const bool sizesDiffer = comparison.leftSize != comparison.rightSize;
    // Agreeing prefixes say nothing about the bytes past them.
    if (comparison.differingByteCount == 0 && !sizesDiffer)
        return "No differences in the first " + formatByteCount(HexComparison::defaultLimit);
    std::string text = formatGroupedNumber(comparison.differingByteCount, locale) + " bytes differ in " +
                       formatGroupedNumber(static_cast<std::int64_t>(comparison.differingRows.size()), locale) +
                       " rows";
    if (std::optional<std::int64_t> first = comparison.firstDifferenceOffset()) {
        text += " \u00B7 first at 0x" + hex(static_cast<std::uint64_t>(*first), "%llX");
    }
    if (sizesDiffer) text += " \u00B7 sizes differ";
    return text;
}

// Always yields 49 characters, 16 cells of three and one extra space after column 7, even when the
// row is short or absent on this side. The view places the character column by that width.
std::string ByteTexts::byteText(const HexComparison& comparison, std::int64_t row, PaneSide side) {
    std::span<const std::uint8_t> bytes = comparison.bytes(row, side);
    std::string text;
    for (std::size_t column = 0; column < static_cast<std::size_t>(HexComparison::bytesPerRow); ++column) {
        text += column < bytes.size() ? hex(bytes[column], "%02llX") : "  ";
        text += column == 7 ? "  " : " ";
    }
    return text;
}

std::string ByteTexts::characterText(const HexComparison& comparison, std::int64_t row, PaneSide side) {
    std::span<const std::uint8_t> bytes = comparison.bytes(row, side);
    std::string text;
    for (std::size_t column = 0; column < static_cast<std::size_t>(HexComparison::bytesPerRow); ++column) {
        text += column < bytes.size() ? HexComparison::character(bytes[column]) : ' ';
    }
    return text;
}

std::string ByteTexts::accessibleText(const HexComparison& comparison, std::int64_t row) {
    const bool differs = std::binary_search(comparison.differingRows.begin(), comparison.differingRows.end(), row);
    return "Offset " + std::to_string(row * HexComparison::bytesPerRow) + (differs ? ", differs" : ", same");
}

// Row 1 starts at byte 16, written "00000010". Eight digits are a minimum, so larger offsets grow
// wider instead of being cut.
std::string ByteTexts::offsetText(std::int64_t row) {
    return hex(static_cast<std::uint64_t>(row * HexComparison::bytesPerRow), "%08llX");
}

ByteSession::ByteSession(std::optional<Path> left, std::optional<Path> right, QObject* parent)
    : QObject(parent), m_left(std::move(left)), m_right(std::move(right)) {}

void ByteSession::setOnlyDifferences(bool only) {
    assignProperty(this, m_onlyDifferences, only, &ByteSession::onlyDifferencesChanged);
}

// A single missing file leaves its side of the arrow empty, as in "x.bin ↔ ".
std::string ByteSession::title() const {
    if (!m_left && !m_right) return "Byte Comparison";
    auto name = [](const std::optional<Path>& path) { return path ? path->filename().string() : std::string(); };
    return name(m_left) + " \u2194 " + name(m_right);
}

std::string ByteSession::summary() const {
    return m_comparison ? ByteTexts::summary(*m_comparison) : std::string();
}

std::int64_t ByteSession::listedRowCount() const noexcept {
    if (!m_comparison) return 0;
    return m_onlyDifferences ? static_cast<std::int64_t>(m_comparison->differingRows.size()) : m_comparison->rowCount();
}

// Needs an index from 0 up to listedRowCount() - 1; nothing is checked here. With only differences
// listed and differing rows 1, 3 and 4, index 2 gives row 4.
std::int64_t ByteSession::listedRow(std::int64_t index) const noexcept {
    return m_onlyDifferences ? m_comparison->differingRows[static_cast<std::size_t>(index)] : index;
}

// The inverse of listedRow(). For differing rows 1, 3 and 4, row 4 gives 2 and row 0 gives none,
// as lower_bound() stops at 1. With every row listed, the row comes back without a range check.
std::optional<std::int64_t> ByteSession::listedIndex(std::int64_t row) const noexcept {
    if (!m_comparison) return std::nullopt;
    if (!m_onlyDifferences) return row;
    const auto& rows = m_comparison->differingRows;
    auto found = std::lower_bound(rows.begin(), rows.end(), row);
    if (found == rows.end() || *found != row) return std::nullopt;
    return found - rows.begin();
}

// Does nothing once a comparison is loaded, while a read is under way, or when a file is missing.
// After a failure the flag is cleared and there is still no comparison, so another call reads
// again.
QCoro::Task<> ByteSession::load() {
    if (m_comparison || m_isLoading || !hasFiles()) co_return;
    m_isLoading = true;
    std::optional<std::string> failure;
    // The work gets its own copies of the paths, since the session's members belong to the main
    // thread.
    auto task = m_loading.run<std::exception>(
        TaskPriority::userInitiated,
        [left = *m_left, right = *m_right] {
            return std::make_shared<const HexComparison>(HexComparison::load(left, right));
        },
        [&failure](const std::exception& error) {
            const auto* described = dynamic_cast<const Error*>(&error);
            failure = described ? described->description() : std::string(error.what());
        });
    RequestOutcome<std::shared_ptr<const HexComparison>> loaded = co_await std::move(task);
    // A dropped request leaves before it touches any member.
    if (loaded.isDropped()) co_return;
    m_isLoading = false;
    // A failure leaves no comparison to take, so it is handled before the result is read.
    if (failure) {
        assignProperty(this, m_errorMessage, std::move(failure), &ByteSession::errorMessageChanged);
        co_return;
    }
    // Stored before the signal, so listeners already see the new comparison.
    m_comparison = std::move(*loaded);
    emit comparisonChanged();
}

void ByteSession::step(int direction) {
    if (!canStep()) return;
    const std::vector<std::int64_t>& rows = m_comparison->differingRows;
    const auto size = static_cast<std::int64_t>(rows.size());
    std::int64_t next;
    // With no current row this is the end iterator, and the test below stops there before it reads
    // m_current.
    auto found = m_current ? std::lower_bound(rows.begin(), rows.end(), *m_current) : rows.end();
    if (found == rows.end() || *found != *m_current) {
        next = direction > 0 ? rows.front() : rows.back();
    } else {
        const std::int64_t position = found - rows.begin();
        // Adding size before the second remainder keeps the index from going negative. With rows
        // 1, 3 and 4, stepping back from row 1 gives (-1 % 3 + 3) % 3 = 2, row 4; stepping on from
        // row 4 gives 3 % 3 = 0, row 1.
        next = rows[static_cast<std::size_t>(((position + direction) % size + size) % size)];
    }
    assignProperty(this, m_current, std::optional<std::int64_t>(next), &ByteSession::currentChanged);
}

}  // namespace brindleaf
