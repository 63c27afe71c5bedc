/*
 * Holds the two sides of a table comparison, fills them from files or pasted text, and keeps one
 * comparison in step with them and the options. Reading, splitting and comparing run as background
 * requests, and a result is stored only if its request has not been replaced, so the latest one
 * wins. Storing a new side or setting an option that affects the result leads to compare(), which
 * clears the comparison or starts a new run. runComparison() stores the compared tables before it
 * announces the comparison, then drops keys that no longer apply, which can start one more run.
 */
#include "app/media_windows/table_session.h"

#include <algorithm>
#include <chrono>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QMimeDatabase>

#include "app/base/assign_property.h"
#include "app/base/latest_request.h"
#include "app/base/system_beep.h"
#include "app/requests/window_opener.h"
#include "app/shell/app_defaults.h"
#include "app/shell/file_panels.h"
#include "app/shell/recent_items.h"
#include "app/requests/window_opener.h"
#include "core/base/error.h"
#include "core/base/unicode.h"
#include "core/text/line_ending.h"
#include "core/text/text_file_loader.h"

namespace brindleaf {

namespace {

// The position of a side in the arrays kept per side.
std::size_t index(PaneSide side) {
    return side == PaneSide::left ? 0 : 1;
}

// Takes the exception by reference so that the cast still sees its real type; a copy as
// std::exception would have lost it.
std::string describe(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Error*>(&error)) return own->description();
    return error.what();
}

std::string utf8(const std::u16string& text) {
    return QString::fromStdU16String(text).toStdString();
}

std::string joined(const std::vector<std::u16string>& names) {
    std::string text;
    for (const std::u16string& name : names) text += (text.empty() ? "" : ", ") + utf8(name);
    return text;
}

// Counts the bytes the text would take in UTF-8 without building it, so that pasted text can be
// held to a limit in bytes. For "aé€" it gives 1 + 2 + 3 = 6.
std::uint64_t utf8Length(std::u16string_view text) {
    std::uint64_t length = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c < 0x80) {
            length += 1;
        } else if (c < 0x800) {
            length += 2;
        } else if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
            length += 4;
            // The second half is already part of the 4 bytes; counted again, one emoji would come
            // to 7.
            ++i;
        } else {
            // Also taken by a high surrogate at the very end of the text, where no second half can
            // follow.
            length += 3;
        }
    }
    return length;
}

// A side's text split into records once: the header choice only decides which record heads the table.
std::shared_ptr<const TableRecords> splitRecords(std::u16string_view text) {
    // Shared and constant, so copying a Side into a background task doesn't copy its records.
    return std::make_shared<const TableRecords>(DataTable::records(text, DataTable::detectDelimiter(text)));
}

// What reading a file gives: the side, or the message of a binary file.
struct ReadOutcome {
    // One of the two is set on return. A binary file is an ordinary outcome with a message, while
    // a failed read leaves as an exception.
    std::optional<TableSession::Side> side;
    std::optional<std::string> binaryMessage;
};

}  // namespace

// The header choice is applied on each call, so switching it needs no new reading of the file. A
// sheet index outside the workbook falls through to the records, and a side without these gives
// nothing.
std::optional<DataTable> TableSession::Side::table(bool hasHeader) const {
    if (workbook && sheetIndex >= 0 && sheetIndex < static_cast<std::int64_t>(workbook->sheets.size())) {
        return workbook->sheets[static_cast<std::size_t>(sheetIndex)].table(hasHeader);
    }
    if (records) return DataTable::fromRecords(*records, hasHeader);
    return std::nullopt;
}

TableSession::TableSession(QObject* parent) : QObject(parent), m_comparer(TableComparer::compare) {}

TableSession::~TableSession() {
    // After its wait, runComparison() relies on a dropped outcome to keep away from the members,
    // so the run has to be cancelled before they are destroyed.
    m_comparisonRun.cancel();
}

void TableSession::attach(QWidget* window) {
    m_windowGuard = new WindowCloseGuard(window, [] { return true; });
}

QWidget* TableSession::window() const {
    // There is no window until attach() has been called.
    return m_windowGuard ? m_windowGuard->window() : nullptr;
}

void TableSession::beep() const {
    if (m_beeper) {
        m_beeper();
    } else {
        systemBeep();
    }
}

void TableSession::setErrorMessage(std::optional<std::string> message) {
    assignProperty(this, m_errorMessage, std::move(message), &TableSession::errorMessageChanged);
}

void TableSession::setComparing(bool comparing) {
    assignProperty(this, m_isComparing, comparing, &TableSession::isComparingChanged);
}

void TableSession::setComparisonFailed(bool failed) {
    assignProperty(this, m_comparisonFailed, failed, &TableSession::comparisonFailedChanged);
}

void TableSession::setHasHeader(bool hasHeader) {
    assignProperty(this, m_hasHeader, hasHeader, &TableSession::hasHeaderChanged);
    // Runs even if the value was already set, as the result of assignProperty() isn't consulted
    // here.
    compare();
}

void TableSession::setIgnoreCase(bool ignoreCase) {
    assignProperty(this, m_ignoreCase, ignoreCase, &TableSession::ignoreCaseChanged);
    compare();
}

void TableSession::setTrimWhitespace(bool trimWhitespace) {
    assignProperty(this, m_trimWhitespace, trimWhitespace, &TableSession::trimWhitespaceChanged);
    compare();
}

void TableSession::setKeyColumns(std::vector<std::u16string> columns) {
    // Compares only after a real change. runComparison() ends by calling this with the keys still
    // valid; without the condition, each comparison would start the next.
    if (assignProperty(this, m_keyColumns, std::move(columns), &TableSession::keyColumnsChanged)) compare();
}

void TableSession::setShowsOnlyDifferences(bool only) {
    // Filters which rows visibleRowPositions() lists and leaves the comparison as it is, so
    // nothing has to run again.
    assignProperty(this, m_showsOnlyDifferences, only, &TableSession::showsOnlyDifferencesChanged);
}

// Stores and signals but doesn't compare, which lets selectSheet() change both sides and compare
// once.
void TableSession::storeSide(PaneSide side, Side value) {
    assignProperty(this, m_sides[index(side)], std::move(value),
                   side == PaneSide::left ? &TableSession::leftChanged : &TableSession::rightChanged);
}

// Keeps a message per side and shows that of the side that failed last. If the left side fails and
// then the right, the right message shows; once the right side holds a table, the left message
// comes back. Clearing a message doesn't change which side counts as the last to fail.
void TableSession::setSideError(PaneSide side, std::optional<std::string> message) {
    if (message) m_lastFailedSide = side;
    m_sideErrors[index(side)] = std::move(message);
    const std::optional<std::string>& latest = m_sideErrors[index(m_lastFailedSide)];
    setErrorMessage(latest ? latest : m_sideErrors[index(PaneSides::opposite(m_lastFailedSide))]);
}

void TableSession::setSide(PaneSide side, Side value) {
    // The other side's failure stands until that side holds a table.
    setSideError(side, std::nullopt);
    storeSide(side, std::move(value));
    // Comes last, because compare() reads both sides as stored.
    compare();
}

// A side without content still gets a name once the other has some: with only a.csv open on the
// left, the title is "a.csv ↔ No Table".
std::string TableSession::title() const {
    if (!left().hasContent() && !right().hasContent()) return "Table Comparison";
    auto name = [](const Side& side) -> std::string {
        if (side.isPasted) return "Pasted table";
        if (side.url && side.hasContent()) return side.url->filename().string();
        return "No Table";
    };
    return name(left()) + " \u2194 " + name(right());
}

std::string TableSession::summary() const {
    using Status = TableComparer::Row::Status;
    // Without a comparison the reasons are tested in order: a side is missing, the last run
    // failed, or a run is still under way.
    if (!m_comparison) {
        if (!left().hasContent() || !right().hasContent()) return "Open or paste a table on each side";
        return m_comparisonFailed ? "The tables couldn't be compared" : "Comparing…";
    }
    const TableComparer::TableComparison& comparison = *m_comparison;
    if (comparison.isIdentical()) {
        return "The tables are identical (" + std::to_string(comparison.rows.size()) + " rows)";
    }
    std::vector<std::string> parts;
    std::size_t total = 0;
    // Names only the kinds that occur, and the noun follows the total: "1 changed, 2 added rows",
    // but "1 removed row".
    for (auto [status, word] : {std::pair{Status::changed, " changed"}, std::pair{Status::added, " added"},
                                std::pair{Status::removed, " removed"}}) {
        std::size_t count = comparison.count(status);
        total += count;
        if (count > 0) parts.push_back(std::to_string(count) + word);
    }
    std::string text;
    if (parts.empty()) {
        // The tables aren't identical although no row counts as different, so the text states the
        // match before it goes on to the columns.
        text = "Rows match";
    } else {
        for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
        text += total == 1 ? " row" : " rows";
    }
    if (auto added = comparison.addedColumns(); !added.empty()) text += " \u00B7 new columns: " + joined(added);
    if (auto removed = comparison.removedColumns(); !removed.empty()) {
        text += " \u00B7 removed columns: " + joined(removed);
    }
    return text;
}

// Offers only columns that both tables have. The empty list without a comparison doesn't mean that
// the chosen keys are wrong, which is why runComparison() leaves them alone in that case.
std::vector<std::u16string> TableSession::keyCandidates() const {
    std::vector<std::u16string> names;
    if (!m_comparison) return names;
    for (const TableComparer::Column& column : m_comparison->columns) {
        if (column.left && column.right) names.push_back(column.name);
    }
    return names;
}

std::vector<TableComparer::Row> TableSession::visibleRows() const {
    std::vector<TableComparer::Row> rows;
    // Without a comparison the list of positions is empty, so m_comparison is not dereferenced.
    for (std::uint32_t position : visibleRowPositions()) rows.push_back(m_comparison->rows[position]);
    return rows;
}

// The positions ascend and index the rows of the current comparison; they lose their meaning once
// it is replaced.
std::vector<std::uint32_t> TableSession::visibleRowPositions() const {
    std::vector<std::uint32_t> positions;
    if (!m_comparison) return positions;
    const std::vector<TableComparer::Row>& rows = m_comparison->rows;
    // Space for all rows is taken only if all are listed, as the number of differing rows isn't
    // known beforehand.
    if (!m_showsOnlyDifferences) positions.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!m_showsOnlyDifferences || rows[i].status != TableComparer::Row::Status::same) {
            positions.push_back(static_cast<std::uint32_t>(i));
        }
    }
    return positions;
}

// Prefers the sheet named like the one chosen on the other side, even a hidden one, and then the
// first sheet that isn't hidden. With "Q1" chosen there, a workbook of "Notes" and "Q1" starts at
// 1.
std::int64_t TableSession::initialSheet(const Workbook& workbook, const Side& otherSide) {
    if (otherSide.workbook && otherSide.sheetIndex >= 0 &&
        otherSide.sheetIndex < static_cast<std::int64_t>(otherSide.workbook->sheets.size())) {
        const std::string& name = otherSide.workbook->sheets[static_cast<std::size_t>(otherSide.sheetIndex)].name;
        for (std::size_t i = 0; i < workbook.sheets.size(); ++i) {
            if (workbook.sheets[i].name == name) return static_cast<std::int64_t>(i);
        }
    }
    for (std::size_t i = 0; i < workbook.sheets.size(); ++i) {
        if (!workbook.sheets[i].isHidden) return static_cast<std::int64_t>(i);
    }
    // Reached when all sheets are hidden or there are none; in the second case Side::table() finds
    // 0 out of range.
    return 0;
}

// Reads the file in the background, then waits for `earlier` if there is one, and only then stores
// the side. That order lets the earlier side come in first, so that a workbook can start on the
// matching sheet.
QCoro::Task<> TableSession::open(Path url, PaneSide side, std::optional<QCoro::Task<>> earlier) {
    LatestRequest& opening = m_opens[index(side)];
    // Taken before the first wait, so a later open or paste of the same side outdates this one.
    // Each side has its own requests, and opening one doesn't drop the other's.
    const LatestRequest::Ticket ticket = opening.begin();
    // The session may be destroyed during a wait. The pointer is then null, and it is tested
    // before any member is used again.
    QPointer<TableSession> self(this);
    const bool isWorkbook = Workbook::isWorkbook(url);
    // Lives in the coroutine's frame, so the error handler can write to it while this function is
    // suspended.
    std::optional<std::string> failure;
    auto task = opening.run<std::exception>(
        ticket, TaskPriority::userInitiated,
        [url, isWorkbook, gate = m_readGate] {
            if (gate) gate(url);
            ReadOutcome read;
            if (isWorkbook) {
                read.side = Side{
                    .url = url, .records = nullptr, .workbook = std::make_shared<const Workbook>(Workbook::read(url))};
                return read;
            }
            LoadedFile loaded = TextFileLoader::load(url, kSizeLimit);
            if (loaded.content.isBinary()) {
                read.binaryMessage = "\u201C" + url.filename().string() + "\u201D is a binary file, not a table.";
                return read;
            }
            // The text is present because binary content was ruled out above. Splitting it here
            // keeps that work in the background too.
            read.side = Side{.url = url, .records = splitRecords(loaded.content.text()->text), .workbook = nullptr};
            return read;
        },
        [&failure](const std::exception& error) { failure = describe(error); });
    RequestOutcome<ReadOutcome> outcome = co_await std::move(task);
    if (earlier) co_await std::move(*earlier);
    // A later open or paste of this side owns it now (also while the earlier side came in).
    if (outcome.isDropped() || !self || !m_opens[index(side)].isCurrent(ticket)) co_return;
    // A failed read changes only the message; the table the side held before stays and remains
    // compared.
    if (failure || outcome->binaryMessage) {
        setSideError(side, failure ? std::move(failure) : std::move(outcome->binaryMessage));
        co_return;
    }
    Side opened = std::move(*outcome->side);
    // The other side is read as late as this, after `earlier` has finished, because its sheet
    // decides which one matches.
    if (opened.workbook) opened.sheetIndex = initialSheet(*opened.workbook, this->side(PaneSides::opposite(side)));
    setSide(side, std::move(opened));
    // A pasted side has no path, so only a pair of files is added to the recent items.
    if (left().url && right().url) {
        RecentItems::add(RecentItem{.kind = RecentItem::Kind::tables,
                                    .paths = {left().url->string(), right().url->string()},
                                    .date = std::chrono::system_clock::now()},
                         AppDefaults::shared());
    }
}

QCoro::Task<> TableSession::paste(PaneSide side) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    std::optional<std::u16string> text;
    // The clipboard owns the data and may change it at any time, so the text is taken out before
    // the first wait.
    if (data && data->hasText()) text = data->text().toStdU16String();
    co_await paste(std::move(text), side);
}

QCoro::Task<> TableSession::paste(std::optional<std::u16string> text, PaneSide side) {
    // No text at all is answered with a beep; an empty text goes on like any other.
    if (!text) {
        beep();
        co_return;
    }
    // Measured, normalised and split in the background: a pasted table may be as large as a file.
    // Nothing in it fails with a message; anything else passes through.
    auto task = m_opens[index(side)].run(TaskPriority::userInitiated,
                                         [text = std::move(*text)]() mutable -> std::shared_ptr<const TableRecords> {
                                             // Null stands for a text that is too large. It is
                                             // distinct from an empty outcome, which leads to a
                                             // silent return below.
                                             if (utf8Length(text) > kSizeLimit) return nullptr;
                                             return splitRecords(LineEndingConverter::normalize(std::move(text)));
                                         },
                                         {});
    RequestOutcome<std::shared_ptr<const TableRecords>> pasted = co_await std::move(task);
    if (!pasted) co_return;
    std::shared_ptr<const TableRecords> records = std::move(*pasted);
    if (!records) {
        setSideError(side, "The pasted table is too large (more than 64 MiB).");
        co_return;
    }
    setSide(side, Side{.url = std::nullopt, .records = std::move(records), .isPasted = true, .workbook = nullptr});
}

void TableSession::choose(PaneSide side) {
    OpenPanelRequest request{
        .message = std::string("Choose the ") + std::string(PaneSides::rawValue(side)) + " table (Excel, CSV or TSV).",
        // Old .xls workbooks too: choosing one says what to do with it.
        .mimeTypes = {"text/csv", "text/tab-separated-values", "text/plain", "application/vnd.ms-excel"}};
    // The types are looked up by a made-up file name and its extension alone, so no such file has
    // to exist. An unknown extension yields the database's default type, which says nothing about
    // tables and is left out.
    QMimeDatabase database;
    for (const std::string& extension : Workbook::fileExtensions()) {
        QMimeType type =
            database.mimeTypeForFile(QString::fromStdString("table." + extension), QMimeDatabase::MatchExtension);
        if (type.isValid() && !type.isDefault()) request.mimeTypes.push_back(type.name().toStdString());
    }
    // The panel's answer can arrive after the session is gone; the pointer is then null and the
    // choice is ignored.
    QPointer<TableSession> self(this);
    FilePanels::shared().chooseToOpen(window(), request).then([self, side](std::vector<Path> chosen) {
        if (self && !chosen.empty()) (void)self->open(chosen.front(), side);
    });
}

// A single file goes to the side it was dropped on. With more, the first two go left and right
// whatever `side` says, and the rest are ignored. False means that the drop held no files.
bool TableSession::handleDrop(const std::vector<Path>& urls, PaneSide side) {
    std::vector<Path> files = DroppedItems::split(urls).files;
    if (files.empty()) return false;
    if (files.size() == 1) {
        (void)open(files.front(), side);
    } else {
        (void)openInOrder({files[0], files[1]});
    }
    return true;
}

// Needs at least two paths. The left side has been stored or has failed before the right one is
// read, so a right workbook can start on the sheet named like the left one's.
QCoro::Task<> TableSession::openInOrder(std::vector<Path> urls) {
    co_await open(urls[0], PaneSide::left);
    co_await open(urls[1], PaneSide::right);
}

void TableSession::selectSheet(std::int64_t sheet, PaneSide side) {
    Side chosen = this->side(side);
    if (!chosen.workbook || sheet < 0 || sheet >= static_cast<std::int64_t>(chosen.workbook->sheets.size())) return;
    chosen.sheetIndex = sheet;
    const std::string& name = chosen.workbook->sheets[static_cast<std::size_t>(sheet)].name;
    const PaneSide otherSide = PaneSides::opposite(side);
    Side other = this->side(otherSide);
    // The other workbook follows to the sheet of the same name, so choosing "Q2" on the left also
    // moves the right side to its "Q2". Without such a sheet it stays where it is.
    if (other.workbook) {
        for (std::size_t i = 0; i < other.workbook->sheets.size(); ++i) {
            if (other.workbook->sheets[i].name == name) {
                other.sheetIndex = static_cast<std::int64_t>(i);
                break;
            }
        }
    }
    storeSide(side, std::move(chosen));
    storeSide(otherSide, std::move(other));
    // Once for both sides, after the two are stored, so no run sees just one of them moved.
    compare();
}

void TableSession::compare() {
    // A run over the former sides or options must not deliver its result any more.
    m_comparisonRun.cancel();
    setComparisonFailed(false);
    if (!left().hasContent() || !right().hasContent()) {
        // Emptied before the signal below, so that receivers don't find the tables of a comparison
        // that is gone.
        m_comparedTables = {};
        assignProperty(this, m_comparison, std::optional<TableComparer::TableComparison>{},
                       &TableSession::comparisonChanged);
        return;
    }
    ++m_comparisonsStarted;
    // The former comparison stays in place meanwhile, so views keep showing it until the new
    // result arrives.
    setComparing(true);
    (void)runComparison(
        left(), right(), m_hasHeader,
        TableComparer::Options{
            .keyColumns = m_keyColumns, .ignoreCase = m_ignoreCase, .trimWhitespace = m_trimWhitespace});
}

// Takes the sides and options by value, so the session can change while the background run works
// on a fixed state.
QCoro::Task<> TableSession::runComparison(Side left, Side right, bool hasHeader, TableComparer::Options options) {
    // A failed comparison shows as failed, without a message.
    auto task = m_comparisonRun.run<std::exception>(
        TaskPriority::userInitiated,
        [left = std::move(left), right = std::move(right), hasHeader, options = std::move(options),
         comparer = m_comparer]() -> std::optional<Compared> {
            std::optional<DataTable> leftTable = left.table(hasHeader);
            std::optional<DataTable> rightTable = right.table(hasHeader);
            // A side that yields no table counts as a failed comparison, just like an exception
            // from the comparer.
            if (!leftTable || !rightTable) return std::nullopt;
            TableComparer::TableComparison comparison = comparer(*leftTable, *rightTable, options);
            return Compared{std::move(*leftTable), std::move(*rightTable), std::move(comparison)};
        },
        {});
    RequestOutcome<std::optional<Compared>> outcome = co_await std::move(task);
    // A newer comparison owns the state now.
    if (outcome.isDropped()) co_return;
    std::optional<Compared> result = outcome ? std::move(*outcome) : std::nullopt;
    std::optional<TableComparer::TableComparison> comparison;
    std::array<std::optional<DataTable>, 2> tables;
    if (result) {
        tables = {std::move(result->left), std::move(result->right)};
        comparison = std::move(result->comparison);
    }
    // Has to be worked out before the new tables are moved into place. With case ignored, a cell
    // going from "a" to "A" can leave the comparison equal while the text to show has changed.
    const bool tablesChanged = tables != m_comparedTables;
    // Stored before comparisonChanged is emitted, since receivers read the cells' values from
    // these tables.
    m_comparedTables = std::move(tables);
    if (!assignProperty(this, m_comparison, std::move(comparison), &TableSession::comparisonChanged) && tablesChanged) {
        // Equal rows over other tables: the cells shown still differ.
        emit comparisonChanged();
    }
    setComparisonFailed(!m_comparison);
    // Comes after the result and the failure flag are set, so whoever reacts to the end of the run
    // finds both up to date.
    setComparing(false);
    // Keys no longer on both sides are dropped, which runs once more; without a comparison there
    // is nothing to prune against.
    if (!m_comparison) co_return;
    std::vector<std::u16string> candidates = keyCandidates();
    std::vector<std::u16string> kept;
    for (const std::u16string& key : m_keyColumns) {
        if (std::find(candidates.begin(), candidates.end(), key) != candidates.end()) kept.push_back(key);
    }
    // Keeps the order of the remaining keys. With {id, old} and only id on both sides, {id} is set
    // and compared again; if nothing was dropped, the list is equal and no further run starts.
    setKeyColumns(std::move(kept));
}

}  // namespace brindleaf
