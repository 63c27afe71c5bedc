/*
 * Splits delimited text into records and turns them into a table with a header. `parse` settles
 * the delimiter, `records` runs a `Reader` over the text and feeds cells to a `Builder`, and
 * `fromRecords` takes or makes the header. The builder keeps one text with two offset lists, each
 * opening with a 0, so that item k lies between entries k and k + 1. A record must be closed with
 * `endRecord` before `finish`, which drops an open one and freezes the storage that the resulting
 * tables share.
 */
#include "core/media/data_table.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "core/base/enum_table.h"
#include "core/base/unicode.h"

namespace brindleaf {

namespace Delimiters {

namespace {

// Each raw text is one ASCII character; `rawValue` reads just the first and `fromRawValue` looks
// up just one.
constexpr auto kDelimiters = makeEnumTable<DataTable::Delimiter>({
    {DataTable::Delimiter::comma, ",", "Comma"},
    {DataTable::Delimiter::tab, "\t", "Tab"},
    {DataTable::Delimiter::semicolon, ";", "Semicolon"},
    {DataTable::Delimiter::pipe, "|", "Vertical bar"},
});

}  // namespace

char16_t rawValue(DataTable::Delimiter delimiter) noexcept {
    std::string_view raw = kDelimiters.raw(delimiter);
    return raw.empty() ? u',' : static_cast<char16_t>(raw.front());
}

std::optional<DataTable::Delimiter> fromRawValue(char16_t character) noexcept {
    // Without this test the narrowing below would confuse characters: U+012C would be cut to 2C, a
    // comma.
    if (character >= 0x80) return std::nullopt;
    const char c = static_cast<char>(character);
    return kDelimiters.fromRaw(std::string_view(&c, 1));
}

std::string title(DataTable::Delimiter delimiter) {
    return std::string(kDelimiters.title(delimiter));
}

}  // namespace Delimiters

namespace {

// The text is read as user-perceived characters, so a delimiter, quote or line end counts only as
// a character of its own. For these ASCII characters that means: no prepended character before a
// non-control one, and no extending mark after it. CR LF is one character.
int32_t breakProperty(char32_t c) {
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
}

// At the end of the text there is nothing to extend, so callers may pass `index + 1` unchecked.
bool extendsPrevious(std::u16string_view text, std::size_t index) {
    if (index >= text.size()) return false;
    int32_t p = breakProperty(unicode::codePointAt(text, index));
    return p == U_GCB_EXTEND || p == U_GCB_ZWJ || p == U_GCB_SPACING_MARK;
}

bool joinsNext(std::u16string_view text, std::size_t index) {
    if (index == 0) return false;
    return breakProperty(unicode::codePointAt(text, unicode::previousIndex(text, index))) == U_GCB_PREPEND;
}

// Whether the ASCII character at `index` (not CR or LF) stands alone as a character.
bool standsAlone(std::u16string_view text, std::size_t index) {
    return !extendsPrevious(text, index + 1) && !joinsNext(text, index);
}

enum class Kind { quote, delimiter, lineEnd, other };

struct Character {
    Kind kind;
    std::size_t start;
    std::size_t end;
};

// Cuts the text into consecutive pieces, each starting where the last one ended. `records` relies
// on this to join neighbouring pieces into one range.
class Reader {
public:
    Reader(std::u16string_view text, char16_t delimiter) : m_text(text), m_delimiter(delimiter) {}

    bool atEnd() const noexcept { return m_index >= m_text.size(); }

    // Call only while `atEnd()` is false. Each call moves forward by at least one code unit.
    Character next() {
        std::size_t start = m_index;
        char16_t c = m_text[start];
        if (c == u'\r') {
            // CR LF is consumed as one line end, so it isn't read as a line followed by an empty
            // one.
            m_index = start + 1 < m_text.size() && m_text[start + 1] == u'\n' ? start + 2 : start + 1;
            return {Kind::lineEnd, start, m_index};
        }
        if (c == u'\n') {
            m_index = start + 1;
            return {Kind::lineEnd, start, m_index};
        }
        // A quote or delimiter carrying a combining mark fails this test and falls through to
        // ordinary text.
        if ((c == u'"' || c == m_delimiter) && standsAlone(m_text, start)) {
            m_index = start + 1;
            return {c == u'"' ? Kind::quote : Kind::delimiter, start, m_index};
        }
        // Any other code point is ordinary text; its marks follow as ordinary text too.
        m_index = unicode::nextIndex(m_text, start);
        return {Kind::other, start, m_index};
    }

private:
    std::u16string_view m_text;
    char16_t m_delimiter;
    std::size_t m_index = 0;
};

}  // namespace

// --- Records

const std::shared_ptr<const TableRecords::Storage>& TableRecords::emptyStorage() {
    // One storage serves the default-constructed tables. Its offset lists hold their leading 0, so
    // iteration and `longest` need no null check.
    static const std::shared_ptr<const Storage> empty = std::make_shared<const Storage>();
    return empty;
}

std::vector<std::u16string> TableRecords::Record::strings() const {
    return std::vector<std::u16string>(begin(), end());
}

bool TableRecords::Record::operator==(const Record& other) const noexcept {
    return std::equal(begin(), end(), other.begin(), other.end());
}

bool TableRecords::Record::operator==(const std::vector<std::u16string>& cells) const noexcept {
    return std::equal(begin(), end(), cells.begin(), cells.end());
}

TableRecords::Builder::Builder() : m_storage(std::make_shared<Storage>()) {}

void TableRecords::Builder::reserve(std::size_t textLength, std::size_t cells, std::size_t records) {
    m_storage->text.reserve(textLength);
    // One more than the count in both lists, for the leading 0.
    m_storage->ends.reserve(cells + 1);
    m_storage->starts.reserve(records + 1);
}

// `index` must be below `openCellCount()`. The view lasts only until the text next changes, since
// appending may move it.
std::u16string_view TableRecords::Builder::openCell(std::size_t index) const noexcept {
    const Offset* ends = m_storage->ends.data() + m_storage->starts.back() + index;
    return std::u16string_view(m_storage->text).substr(ends[0], ends[1] - ends[0]);
}

void TableRecords::Builder::discardRecord() {
    // Returns to the state after the last `endRecord`. With `starts` {0, 2} and `ends` {0, 1, 2,
    // 4}, `ends` is cut to three entries and the text to 2 units. The offsets go first because
    // their new last entry gives the text's length.
    m_storage->ends.resize(m_storage->starts.back() + 1);
    m_storage->text.resize(m_storage->ends.back());
}

TableRecords TableRecords::Builder::finish() && {
    discardRecord();
    // Room reserved on a guess and left over is given back when it is a good part of the whole.
    auto fit = [](auto& items) {
        // With 100 items, a capacity of 125 is kept and one of 126 is shrunk.
        if (items.capacity() - items.size() > items.size() / 4) items.shrink_to_fit();
    };
    fit(m_storage->text);
    fit(m_storage->ends);
    fit(m_storage->starts);
    const std::size_t count = m_storage->starts.size() - 1;
    // The storage moves out, so the builder can't be used afterwards.
    return TableRecords(std::move(m_storage), 0, count);
}

TableRecords::TableRecords(const std::vector<std::vector<std::u16string>>& records) {
    Builder builder;
    // The first pass only adds up sizes, so the second appends into room already reserved. A
    // record without cells is kept here, unlike a blank line in parsed text.
    std::size_t length = 0;
    std::size_t cells = 0;
    for (const auto& record : records) {
        cells += record.size();
        for (const std::u16string& cell : record) length += cell.size();
    }
    builder.reserve(length, cells, records.size());
    for (const auto& record : records) {
        for (const std::u16string& cell : record) builder.appendCell(cell);
        builder.endRecord();
    }
    *this = std::move(builder).finish();
}

TableRecords TableRecords::droppingFirst(std::size_t count) const {
    // Clamping keeps the subtraction below from wrapping; dropping more than there are leaves no
    // records.
    count = std::min(count, m_count);
    return TableRecords(m_storage, m_first + count, m_count - count);
}

std::size_t TableRecords::longest() const noexcept {
    std::size_t longest = 0;
    const Offset* starts = m_storage->starts.data() + m_first;
    // A record's cell count is the distance between neighbouring starts. Without records the
    // result is 0.
    for (std::size_t r = 0; r < m_count; ++r) longest = std::max<std::size_t>(longest, starts[r + 1] - starts[r]);
    return longest;
}

std::vector<std::vector<std::u16string>> TableRecords::strings() const {
    std::vector<std::vector<std::u16string>> out;
    out.reserve(m_count);
    for (Record record : *this) out.push_back(record.strings());
    return out;
}

bool TableRecords::operator==(const TableRecords& other) const noexcept {
    // Two ranges of one storage with the same start differ only in length, so no text is read.
    // Different starts may still hold equal texts and are compared.
    if (m_storage == other.m_storage && m_first == other.m_first) return m_count == other.m_count;
    return std::equal(begin(), end(), other.begin(), other.end());
}

bool TableRecords::operator==(const std::vector<std::vector<std::u16string>>& records) const noexcept {
    return std::equal(begin(), end(), records.begin(), records.end());
}

// --- Parsing

namespace {

// About how much room the records of the text take, counted in one quick pass that reads a quote
// as opening or closing a section and ignores what characters combine: right for ordinary files,
// and a list that needs more room still grows.
struct RecordsSize {
    std::size_t textLength = 0;
    std::size_t cells = 0;
    std::size_t records = 0;
};

// Follows the parser's rules loosely. A wrong estimate costs memory or a reallocation, never a
// wrong record.
RecordsSize estimateSize(std::u16string_view text, char16_t delimiter) {
    std::size_t separators = 0;  // delimiters, line ends and quotes outside the texts
    std::size_t cells = 0;
    std::size_t records = 0;
    bool quoted = false;
    bool lineHasText = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'"') {
            quoted = !quoted;
            // A doubled quote inside a section is one quote of the text.
            if (quoted && i > 0 && text[i - 1] == u'"') continue;
            ++separators;
            lineHasText = true;
        } else if (quoted) {
            continue;
        } else if (c == delimiter) {
            ++separators;
            ++cells;
            lineHasText = true;
        } else if (c == u'\n' || c == u'\r') {
            ++separators;
            // A blank line adds nothing, and neither does the LF after a CR.
            if (lineHasText) {
                ++cells;
                ++records;
            }
            lineHasText = false;
        } else {
            lineHasText = true;
        }
    }
    // The last line may lack a line end.
    if (lineHasText) {
        ++cells;
        ++records;
    }
    return {.textLength = text.size() - std::min(separators, text.size()), .cells = cells, .records = records};
}

}  // namespace

TableRecords DataTable::records(std::u16string_view text, Delimiter delimiter) {
    // Checked before anything is reserved.
    if (text.size() > TableRecords::maximumLength) throw TableRecords::TooLarge();
    TableRecords::Builder builder;
    // Room for the records made at once, so that no list grows by doubling.
    const RecordsSize size = estimateSize(text, Delimiters::rawValue(delimiter));
    builder.reserve(size.textLength, size.cells, size.records);

    // The cell's text runs as a range of the source until a quote breaks it.
    std::size_t runStart = 0;
    std::size_t runEnd = 0;
    bool cellHasText = false;
    // Set once the field has text or an opening quote; from then on a quote outside a section is
    // literal.
    bool started = false;
    bool quoted = false;

    auto append = [&](std::size_t start, std::size_t end) {
        // A gap means a quote or separator was skipped. In "ab"c, with those quotes, a and b
        // extend one run, while c starts past the closing quote, so ab is flushed and a new run
        // begins.
        if (start != runEnd) {
            builder.appendText(text.substr(runStart, runEnd - runStart));
            runStart = start;
        }
        runEnd = end;
        cellHasText = true;
    };
    auto appendQuote = [&] {
        // The run goes out first to keep the quote in its place. The run left behind is empty.
        builder.appendText(text.substr(runStart, runEnd - runStart));
        runStart = runEnd;
        builder.appendText(u'"');
        cellHasText = true;
    };
    // Runs for a field without text too, so a,,b yields three cells.
    auto endField = [&] {
        builder.appendText(text.substr(runStart, runEnd - runStart));
        runStart = runEnd;
        builder.endCell();
        cellHasText = false;
        started = false;
    };
    auto endRecord = [&] {
        endField();
        // A blank line shows up as a single empty cell and is dropped, as is a line holding just
        // an empty quoted section. A line with only a delimiter has two cells and stays.
        if (builder.openCellCount() == 1 && builder.openCell(0).empty()) {
            builder.discardRecord();
        } else {
            builder.endRecord();
        }
    };

    Reader reader(text, Delimiters::rawValue(delimiter));
    // Holds the one character read ahead past a closing quote. The loop tests it as well as the
    // reader, which may already be at its end.
    std::optional<Character> pending;
    while (pending || !reader.atEnd()) {
        Character c = pending ? *pending : reader.next();
        pending.reset();
        if (quoted) {
            // Inside a section, delimiters and line ends are plain text.
            if (c.kind != Kind::quote) {
                append(c.start, c.end);
                continue;
            }
            // The closing quote ends the text; `started` is still set, so the record is closed
            // after the loop.
            if (reader.atEnd()) {
                quoted = false;
                break;
            }
            Character after = reader.next();
            // A doubled quote stands for one and the section goes on.
            if (after.kind == Kind::quote) {
                appendQuote();
                continue;
            }
            quoted = false;
            pending = after;  // handled outside the section, with the field already started
            continue;
        }
        switch (c.kind) {
            case Kind::quote:
                // A quote opens a section only at the start of a field: a"b keeps its quote.
                if (!started) {
                    quoted = true;
                    started = true;
                } else {
                    appendQuote();
                }
                break;
            case Kind::delimiter: endField(); break;
            case Kind::lineEnd: endRecord(); break;
            case Kind::other:
                append(c.start, c.end);
                started = true;
                break;
        }
    }
    // Closes a last record without a line end, including an unclosed section. The open cell count
    // matters for a text ending in "a,", which still owes an empty second cell. After a line end
    // none of the three holds, so no extra record appears.
    if (cellHasText || builder.openCellCount() > 0 || started) endRecord();
    return std::move(builder).finish();
}

DataTable DataTable::fromRecords(const TableRecords& records, bool hasHeader) {
    DataTable table;
    // With a header wanted but no records, the code below yields an empty header and no rows.
    if (hasHeader && !records.empty()) {
        table.header = records.front().strings();
        table.rows = records.droppingFirst();
        return table;
    }
    const std::size_t longest = records.longest();
    table.header.reserve(longest);
    // Numbering starts at 1 and runs to the longest record, so each cell has a named column.
    for (std::size_t i = 1; i <= longest; ++i) table.header.push_back(u"Column " + unicode::toUtf16(std::to_string(i)));
    table.rows = records;
    return table;
}

DataTable DataTable::parse(std::u16string_view text, std::optional<Delimiter> delimiter, bool hasHeader) {
    return fromRecords(records(text, delimiter.value_or(detectDelimiter(text))), hasHeader);
}

DataTable::Delimiter DataTable::detectDelimiter(std::u16string_view text) {
    constexpr std::size_t kLines = 20;
    // Counts per kept line, for each delimiter in order.
    std::vector<std::array<std::size_t, 4>> counts;
    std::array<std::size_t, 4> current{};
    bool lineHasText = false;
    std::size_t i = 0;
    auto endLine = [&] {
        // Blank lines don't use up the line limit.
        if (lineHasText) counts.push_back(current);
        current = {};
        lineHasText = false;
    };
    while (i < text.size() && counts.size() < kLines) {
        char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            i += (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
            endLine();
            continue;
        }
        lineHasText = true;
        if (std::optional<Delimiter> d = Delimiters::fromRawValue(c); d && standsAlone(text, i)) {
            ++current[static_cast<std::size_t>(*d)];
        }
        ++i;
    }
    // A last line without a line end still has to be counted.
    if (counts.size() < kLines) endLine();
    if (counts.empty()) return Delimiter::comma;

    Delimiter best = Delimiter::comma;
    std::optional<std::size_t> bestScore;
    for (Delimiter d : Delimiters::allCases) {
        auto k = static_cast<std::size_t>(d);
        // The first kept line sets the expected count; a delimiter missing there is ruled out.
        std::size_t first = counts.front()[k];
        if (first == 0) continue;
        std::size_t agreeing = static_cast<std::size_t>(
            std::count_if(counts.begin(), counts.end(), [&](const auto& line) { return line[k] == first; }));
        // Agreement between lines outweighs the count while that stays below 1000. One comma on
        // each of three lines scores 3001 and beats two semicolons on only two of them, 2002.
        std::size_t score = agreeing * 1000 + first;
        // On a tie the delimiter earlier in `allCases` stays.
        if (!bestScore || score > *bestScore) {
            best = d;
            bestScore = score;
        }
    }
    return best;
}

std::size_t DataTable::columnCount() const noexcept {
    // Rows aren't padded or cut, so either side may be the wider one.
    return std::max(header.size(), rows.longest());
}

}  // namespace brindleaf
