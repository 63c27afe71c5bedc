#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>

#include "app/base/latest_request.h"
#include "app/shell/window_helpers.h"
#include "core/base/pane_side.h"
#include "core/media/data_table.h"
#include "core/media/table_comparer.h"
#include "core/media/workbook.h"

class QWidget;

namespace brindleaf {

// The model of one table comparison window: two tables (from text files, pasted text or one sheet
// of a workbook), the comparison options, and the latest comparison with the texts drawn from it.
// Views read its state (one change signal per property; an equal write does not notify) and call
// its operations. Reading, parsing and comparing run in the background. Main thread only.
class TableSession final : public QObject {
    Q_OBJECT

public:
    using Path = std::filesystem::path;

    // The largest table text read or pasted.
    static constexpr std::uint64_t kSizeLimit = 67'108'864;

    // One side's source. Records and workbook are shared, not copied, by the comparisons that read them.
    struct Side {
        std::optional<Path> url;
        // The records of the side's text (normalised to "\n", the delimiter detected from it), split
        // once when the text is read; the text itself is not kept. None for a workbook.
        std::shared_ptr<const TableRecords> records;
        bool isPasted = false;
        std::shared_ptr<const Workbook> workbook;
        std::int64_t sheetIndex = 0;

        bool hasContent() const noexcept { return records || workbook; }
        std::optional<DataTable> table(bool hasHeader) const;
        bool operator==(const Side&) const = default;
    };

    // Called in the background before a file is read; tests hold a read back with it.
    using ReadGate = std::function<void(const Path&)>;
    // Compares the two tables in the background; `TableComparer::compare` unless a test fails it.
    using Comparer = std::function<TableComparer::TableComparison(const DataTable&, const DataTable&,
                                                                  const TableComparer::Options&)>;

    explicit TableSession(QObject* parent = nullptr);
    ~TableSession() override;

    // The window the open panels are sheets of; nothing is left unsaved, so it always closes.
    void attach(QWidget* window);
    QWidget* window() const;
    void setBeeper(std::function<void()> beeper) { m_beeper = std::move(beeper); }
    void beep() const;
    void setReadGate(ReadGate gate) { m_readGate = std::move(gate); }
    void setComparer(Comparer comparer) { m_comparer = std::move(comparer); }

    // --- State
    const Side& left() const noexcept { return m_sides[0]; }
    const Side& right() const noexcept { return m_sides[1]; }
    const Side& side(PaneSide side) const noexcept { return m_sides[side == PaneSide::left ? 0 : 1]; }
    const std::optional<TableComparer::TableComparison>& comparison() const noexcept { return m_comparison; }
    // The tables each row of `comparison` refers to.
    const std::optional<DataTable>& comparedTable(PaneSide side) const noexcept {
        return m_comparedTables[side == PaneSide::left ? 0 : 1];
    }
    const std::optional<std::string>& errorMessage() const noexcept { return m_errorMessage; }
    void setErrorMessage(std::optional<std::string> message);
    bool isComparing() const noexcept { return m_isComparing; }
    // The last comparison failed (none is held, none is running).
    bool comparisonFailed() const noexcept { return m_comparisonFailed; }
    bool hasHeader() const noexcept { return m_hasHeader; }
    const std::vector<std::u16string>& keyColumns() const noexcept { return m_keyColumns; }
    bool ignoreCase() const noexcept { return m_ignoreCase; }
    bool trimWhitespace() const noexcept { return m_trimWhitespace; }
    bool showsOnlyDifferences() const noexcept { return m_showsOnlyDifferences; }
    // These three re-compare on every assignment, also of the value held.
    void setHasHeader(bool hasHeader);
    void setIgnoreCase(bool ignoreCase);
    void setTrimWhitespace(bool trimWhitespace);
    // Re-compares only when the list differs.
    void setKeyColumns(std::vector<std::u16string> columns);
    void setShowsOnlyDifferences(bool only);

    std::string title() const;
    std::string summary() const;
    std::vector<std::u16string> keyCandidates() const;
    std::vector<TableComparer::Row> visibleRows() const;
    // Where the visible rows stand in the comparison's rows: what the grid lists, without copying them.
    std::vector<std::uint32_t> visibleRowPositions() const;
    // Comparisons started so far (each `compare()` with both sides holding a table).
    std::int64_t comparisonsStarted() const noexcept { return m_comparisonsStarted; }

    // The first sheet of a newly read workbook: the one named as the other side's selected sheet,
    // else the first visible one, else 0.
    static std::int64_t initialSheet(const Workbook& workbook, const Side& otherSide);

    // --- Operations
    // Reads the file into the side (a workbook by its extension, any other file as text). An open
    // that a later open or paste of the same side superseded changes nothing. `earlier`, an open of
    // the other side started before this one, is awaited once the file is read and before the side
    // is set, so that two sides read at once arrive in the order they were asked for.
    QCoro::Task<> open(Path url, PaneSide side, std::optional<QCoro::Task<>> earlier = std::nullopt);
    // The clipboard's text becomes the side's table; without text, a beep.
    QCoro::Task<> paste(PaneSide side);
    QCoro::Task<> paste(std::optional<std::u16string> text, PaneSide side);
    void choose(PaneSide side);
    bool handleDrop(const std::vector<Path>& urls, PaneSide side);
    void selectSheet(std::int64_t index, PaneSide side);
    void compare();

signals:
    void leftChanged();
    void rightChanged();
    void comparisonChanged();
    void errorMessageChanged();
    void isComparingChanged();
    void comparisonFailedChanged();
    void hasHeaderChanged();
    void keyColumnsChanged();
    void ignoreCaseChanged();
    void trimWhitespaceChanged();
    void showsOnlyDifferencesChanged();

private:
    struct Compared {
        DataTable left;
        DataTable right;
        TableComparer::TableComparison comparison;
    };
    QCoro::Task<> runComparison(Side left, Side right, bool hasHeader, TableComparer::Options options);
    QCoro::Task<> openInOrder(std::vector<Path> urls);
    void storeSide(PaneSide side, Side value);
    void setSide(PaneSide side, Side value);
    void setSideError(PaneSide side, std::optional<std::string> message);
    void setComparing(bool comparing);
    void setComparisonFailed(bool failed);

    std::array<Side, 2> m_sides;
    std::optional<TableComparer::TableComparison> m_comparison;
    std::array<std::optional<DataTable>, 2> m_comparedTables;
    std::optional<std::string> m_errorMessage;
    // Each side's failed open or paste, until that side holds a table; the message is the latest.
    std::array<std::optional<std::string>, 2> m_sideErrors;
    PaneSide m_lastFailedSide = PaneSide::left;
    bool m_isComparing = false;
    bool m_comparisonFailed = false;
    bool m_hasHeader = true;
    std::vector<std::u16string> m_keyColumns;
    bool m_ignoreCase = false;
    bool m_trimWhitespace = true;
    bool m_showsOnlyDifferences = false;
    LatestRequest m_comparisonRun{this};
    std::int64_t m_comparisonsStarted = 0;
    // The latest open or paste of each side; an older one that finishes later is dropped.
    std::array<LatestRequest, 2> m_opens{LatestRequest(this), LatestRequest(this)};
    std::function<void()> m_beeper;
    ReadGate m_readGate;
    Comparer m_comparer;
    QPointer<WindowCloseGuard> m_windowGuard;  // owned by the window
};

}  // namespace brindleaf
