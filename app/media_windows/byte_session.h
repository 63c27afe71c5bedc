#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>
#include <QObject>

#include "app/base/latest_request.h"
#include "core/base/pane_side.h"
#include "core/media/hex_comparison.h"

namespace brindleaf {

// The texts of a byte comparison: its summary, the rows' columns and their accessible texts.
namespace ByteTexts {
// "The files are identical", "No differences in the first 33.6 MB" for agreeing truncated
// prefixes of equal sizes, else "1 bytes differ in 1 rows · first at 0x1F" and " · sizes differ".
std::string summary(const HexComparison& comparison, const std::string& locale = {});
// One side's byte text ("0A 1B … 07  08 …", a double space after the eighth byte, two spaces per
// missing byte) and character text (printable ASCII, "." for the rest, a space per missing byte).
std::string byteText(const HexComparison& comparison, std::int64_t row, PaneSide side);
std::string characterText(const HexComparison& comparison, std::int64_t row, PaneSide side);
// "Offset 16, differs" or "Offset 16, same".
std::string accessibleText(const HexComparison& comparison, std::int64_t row);
// "00000010".
std::string offsetText(std::int64_t row);
}  // namespace ByteTexts

// The model of one byte comparison window: the two files, their loaded comparison or the load's
// error, the rows shown and the current differing row. Reading runs in the background. Main
// thread only.
class ByteSession final : public QObject {
    Q_OBJECT

public:
    using Path = std::filesystem::path;

    explicit ByteSession(std::optional<Path> left, std::optional<Path> right, QObject* parent = nullptr);

    const std::optional<Path>& leftURL() const noexcept { return m_left; }
    const std::optional<Path>& rightURL() const noexcept { return m_right; }
    // Both files are named, so there is something to read.
    bool hasFiles() const noexcept { return m_left && m_right; }
    const std::shared_ptr<const HexComparison>& comparison() const noexcept { return m_comparison; }
    const std::optional<std::string>& errorMessage() const noexcept { return m_errorMessage; }
    bool onlyDifferences() const noexcept { return m_onlyDifferences; }
    void setOnlyDifferences(bool only);
    const std::optional<std::int64_t>& current() const noexcept { return m_current; }

    std::string title() const;
    // The summary once loaded, else empty.
    std::string summary() const;
    // The rows listed: every row, or only the differing ones.
    std::int64_t listedRowCount() const noexcept;
    std::int64_t listedRow(std::int64_t index) const noexcept;
    // The listed position of a row, or none when it is not listed.
    std::optional<std::int64_t> listedIndex(std::int64_t row) const noexcept;

    // Reads both files (at most 32 MiB each) once; a failure becomes `errorMessage`.
    QCoro::Task<> load();
    // Moves the current row to the next (+1) or previous (−1) differing row, wrapping around;
    // from none, to the first or the last.
    void step(int direction);
    bool canStep() const noexcept { return m_comparison && !m_comparison->differingRows.empty(); }

signals:
    void comparisonChanged();
    void errorMessageChanged();
    void onlyDifferencesChanged();
    void currentChanged();

private:
    std::optional<Path> m_left;
    std::optional<Path> m_right;
    std::shared_ptr<const HexComparison> m_comparison;
    std::optional<std::string> m_errorMessage;
    bool m_onlyDifferences = false;
    std::optional<std::int64_t> m_current;
    bool m_isLoading = false;
    LatestRequest m_loading{this};
};

}  // namespace brindleaf
