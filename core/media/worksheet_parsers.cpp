/*
 * Turns the XML of a workbook's shared strings, styles and worksheets into strings, date flags and
 * table records. The XML reader drives each parser through element and character events, and flags
 * such as m_inCell tell where the characters belong. A sheet parser holds references to the shared
 * strings and styles, so both must be read first and outlive it. A cell becomes text in display()
 * when its end tag arrives; rows are sorted only if something came out of order, and takeRecords()
 * then fills the gaps with empty cells.
 */
#include "core/media/worksheet_parsers.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/base/c_locale.h"
#include "core/base/unicode.h"
#include "core/media/workbook.h"

namespace brindleaf {

std::optional<std::int64_t> parseWholeNumber(std::string_view text) noexcept {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // Stops before the next step could wrap. From the limit of 1844674407370955160 the result
        // is at most 18446744073709551609, which still fits; the signed range is checked after the
        // loop.
        if (magnitude > (UINT64_MAX - 9) / 10) return std::nullopt;
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (negative) {
        if (magnitude > static_cast<std::uint64_t>(INT64_MAX) + 1) return std::nullopt;
        // The magnitude 9223372036854775808 has no positive int64 form, so negating it would
        // overflow; INT64_MIN is returned directly.
        return magnitude == static_cast<std::uint64_t>(INT64_MAX) + 1 ? INT64_MIN
                                                                      : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

std::optional<double> parseDouble(std::string_view text) {
    if (text.empty() || text.size() > 4096) return std::nullopt;
    // strtod would skip leading white space; the whole text must be the number.
    unsigned char first = static_cast<unsigned char>(text.front());
    if (first == ' ' || (first >= '\t' && first <= '\r')) return std::nullopt;
    return cLocale::parseDouble(text);
}

std::string trimSpaces(std::string_view text) {
    std::u32string s = unicode::toUtf32(text);
    // A tab is a control character, not a space separator, so it is named separately. A no-break
    // space counts as a separator; a line feed is neither and stops the trimming.
    auto trims = [](char32_t c) { return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR; };
    std::size_t start = 0;
    std::size_t end = s.size();
    while (start < end && trims(s[start])) ++start;
    while (end > start && trims(s[end - 1])) --end;
    if (start == 0 && end == s.size()) return std::string(text);
    return unicode::utf8FromUtf32(std::u32string_view(s).substr(start, end - start));
}

// --- Shared strings

void SharedStringParser::startElement(std::string_view name, const XmlAttributes&) {
    if (name == "si") {
        m_text.clear();
    } else if (name == "t") {
        if (m_phoneticDepth == 0) m_inText = true;
    } else if (name == "rPh") {
        ++m_phoneticDepth;
    }
}

void SharedStringParser::endElement(std::string_view name) {
    if (name == "si") {
        // An empty si is stored too, because cells refer to strings by position and a skipped
        // entry would shift the later ones.
        strings.push_back(m_text);
    } else if (name == "t") {
        m_inText = false;
    } else if (name == "rPh") {
        --m_phoneticDepth;
    }
}

void SharedStringParser::characters(std::string_view text) {
    if (m_inText) m_text.append(text);
}

// --- Styles

bool StyleParser::isBuiltInDateFormat(std::int64_t id) noexcept {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// Reads only the section before the first semicolon and looks for a year, day, hour or second
// letter outside quotes, brackets and escapes. The letter m alone does not count: "mm" gives
// false, while "[h]:mm:ss" is a date through its s.
bool StyleParser::isDateFormat(std::string_view code) {
    std::string_view section = code.substr(0, code.find(';'));
    bool escaped = false;
    bool quoted = false;
    bool bracketed = false;
    for (char c : section) {
        if (escaped) {
            escaped = false;
        } else if (c == '\\') {
            escaped = true;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == '[') {
            // A bracket inside quotes is literal text. Without the check, "["d would count as
            // bracketed to its end and the d would be missed.
            if (!quoted) bracketed = true;
        } else if (c == ']') {
            if (!quoted) bracketed = false;
        } else if (!quoted && !bracketed) {
            switch (c) {
                case 'y':
                case 'd':
                case 'h':
                case 's':
                case 'Y':
                case 'D':
                case 'H':
                case 'S': return true;
                default: break;
            }
        }
    }
    return false;
}

void StyleParser::startElement(std::string_view name, const XmlAttributes& attributes) {
    if (name == "numFmt") {
        const std::string* id = attributes.find("numFmtId");
        const std::string* code = attributes.find("formatCode");
        if (!id || !code) return;
        if (std::optional<std::int64_t> number = parseWholeNumber(*id)) m_customFormats[*number] = *code;
    } else if (name == "cellXfs") {
        // Other lists, such as cellStyleXfs, can hold xf elements too; counting those would shift
        // the style indexes.
        m_inCellFormats = true;
    } else if (name == "xf" && m_inCellFormats) {
        const std::string* id = attributes.find("numFmtId");
        // An xf adds an entry even when its identifier is missing or unreadable, since its
        // position is the style index that cells use. The fallback 0 lies outside the built-in
        // date ranges.
        m_styleFormats.push_back(id ? parseWholeNumber(*id).value_or(0) : 0);
    }
}

void StyleParser::endElement(std::string_view name) {
    if (name == "cellXfs") m_inCellFormats = false;
}

StyleParser::Styles StyleParser::parse(std::string_view bytes, bool* complete) {
    StyleParser parser;
    bool ok = parseXmlEvents(bytes, parser);
    if (complete) *complete = ok;
    Styles styles;
    styles.isDate.reserve(parser.m_styleFormats.size());
    for (std::int64_t id : parser.m_styleFormats) {
        // Formats are looked up only after reading ends, so the order of numFmts and cellXfs
        // doesn't matter. A custom code wins over the built-in meaning: 14 redefined as 0.0 is no
        // date.
        auto custom = parser.m_customFormats.find(id);
        styles.isDate.push_back(custom != parser.m_customFormats.end() ? isDateFormat(custom->second)
                                                                       : isBuiltInDateFormat(id));
    }
    return styles;
}

// --- Worksheets

void SheetParser::startElement(std::string_view name, const XmlAttributes& attributes) {
    if (name == "row") {
        const std::string* r = attributes.find("r");
        std::optional<std::int64_t> number = r ? parseWholeNumber(*r) : std::nullopt;
        // A missing or unreadable number continues from the last row, starting at 1 because
        // m_rowNumber begins at 0. After row 4, a row without r is row 5.
        if (number) {
            m_rowNumber = *number;
        } else if (m_rowNumber < INT64_MAX) {
            ++m_rowNumber;  // a row after the largest number stays on it rather than overflowing
        }
        m_nextColumn = 0;
    } else if (name == "c") {
        m_inCell = true;
        const std::string* r = attributes.find("r");
        std::optional<std::int64_t> column = r ? Workbook::columnIndex(*r) : std::nullopt;
        m_cellColumn = column.value_or(m_nextColumn);
        if (r) {
            // The cell's own row overrides that of its row element and stays in force for the
            // cells after it: after A2 inside row 1, a cell without r goes to B2.
            if (std::optional<std::int64_t> row = Workbook::rowNumber(*r)) m_rowNumber = *row;
        }
        const std::string* t = attributes.find("t");
        m_cellType = t ? *t : "n";
        const std::string* s = attributes.find("s");
        m_cellStyle = s ? parseWholeNumber(*s).value_or(0) : 0;
        m_value.clear();
        m_text.clear();
    } else if (m_inCell && name == "v") {
        m_inValue = true;
    } else if (m_inCell && name == "t") {
        if (m_phoneticDepth == 0) m_inText = true;
    } else if (m_inCell && name == "rPh") {
        ++m_phoneticDepth;
    }
}

void SheetParser::endElement(std::string_view name) {
    if (name == "v") {
        m_inValue = false;
    } else if (m_inCell && name == "t") {
        m_inText = false;
    } else if (m_inCell && name == "rPh") {
        --m_phoneticDepth;
    } else if (name == "c") {
        m_inCell = false;
        // The largest column is XFD, so the next one can't overflow.
        m_nextColumn = m_cellColumn + 1;
        std::string text = display();
        // m_nextColumn has already moved on, so a cell that shows nothing adds no text but still
        // takes up its column.
        if (text.empty()) return;
        if (m_rows.empty() || m_rows.back().number != m_rowNumber) {
            if (!m_rows.empty() && m_rows.back().number > m_rowNumber) m_rowsInOrder = false;
            // A row is added only together with a text, so its cells are never empty and back() is
            // valid in cellCount() and takeRecords().
            m_rows.push_back(RowCells{.number = m_rowNumber, .cells = {}});
        }
        auto& cells = m_rows.back().cells;
        // An equal column counts as out of order too, as sortRows() is what drops the earlier
        // duplicate.
        if (!cells.empty() && cells.back().column >= m_cellColumn) m_rowsInOrder = false;
        // The place is kept as an offset rather than a view, because m_cellTexts may move its
        // buffer as it grows. Offsets and lengths are in UTF-16 units.
        const std::size_t offset = m_cellTexts.size();
        m_cellTexts += unicode::toUtf16(text);
        cells.push_back(CellText{.column = m_cellColumn, .offset = offset, .length = m_cellTexts.size() - offset});
    }
}

void SheetParser::characters(std::string_view text) {
    if (m_inValue) {
        m_value.append(text);
    } else if (m_inCell && m_inText) {
        m_text.append(text);
    }
}

std::string SheetParser::display() const {
    if (m_cellType == "s") {
        std::optional<std::int64_t> index = parseWholeNumber(trimSpaces(m_value));
        if (index && *index >= 0 && static_cast<std::uint64_t>(*index) < m_sharedStrings.size()) {
            return m_sharedStrings[static_cast<std::size_t>(*index)];
        }
        return {};
    }
    if (m_cellType == "inlineStr") return m_text;
    if (m_cellType == "b") {
        if (m_value == "1") return "TRUE";
        if (m_value == "0") return "FALSE";
        return m_value;
    }
    if (m_cellType == "str" || m_cellType == "e" || m_cellType == "d") return m_value;

    std::string v = trimSpaces(m_value);
    if (v.empty()) return {};
    if (m_cellStyle >= 0 && static_cast<std::uint64_t>(m_cellStyle) < m_styles.isDate.size() &&
        m_styles.isDate[static_cast<std::size_t>(m_cellStyle)]) {
        // A value that isn't a number, or a serial that formatDate() refuses, such as -1, falls
        // through and is shown like a number without a date style.
        if (std::optional<double> serial = parseDouble(v)) {
            if (std::optional<std::string> date = Workbook::formatDate(*serial, m_uses1904)) return *date;
        }
    }
    return Workbook::formatNumber(v);
}

void SheetParser::sortRows() {
    if (m_rowsInOrder) return;
    m_rowsInOrder = true;
    // This sort and the one by column must be stable: equal entries keep their reading order,
    // which is how the last text given to a cell ends up last.
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [](const RowCells& a, const RowCells& b) { return a.number < b.number; });
    std::vector<RowCells> merged;
    for (RowCells& row : m_rows) {
        if (merged.empty() || merged.back().number != row.number) {
            merged.push_back(std::move(row));
        } else {
            auto& cells = merged.back().cells;
            cells.insert(cells.end(), std::make_move_iterator(row.cells.begin()),
                         std::make_move_iterator(row.cells.end()));
        }
    }
    for (RowCells& row : merged) {
        auto& cells = row.cells;
        std::stable_sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a.column < b.column; });
        // Of the texts given to one cell, the last one read stays.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // Skips a cell while the next one has the same column, leaving the last of each run.
            // Columns A, A, B with texts x, z, y become z, y; the dropped x merely stays unused in
            // m_cellTexts.
            if (i + 1 < cells.size() && cells[i + 1].column == cells[i].column) continue;
            if (kept != i) cells[kept] = std::move(cells[i]);
            ++kept;
        }
        cells.resize(kept);
    }
    m_rows = std::move(merged);
}

std::uint64_t SheetParser::cellCount() {
    sortRows();
    std::uint64_t count = 0;
    for (const RowCells& row : m_rows) count += static_cast<std::uint64_t>(row.cells.back().column) + 1;
    return count;
}

TableRecords SheetParser::takeRecords() {
    sortRows();
    std::size_t length = 0;
    std::size_t cells = 0;
    for (const RowCells& row : m_rows) {
        cells += static_cast<std::size_t>(row.cells.back().column + 1);
        for (const CellText& cell : row.cells) length += cell.length;
    }
    TableRecords::Builder builder;
    builder.reserve(length, cells, m_rows.size());
    const std::u16string_view texts(m_cellTexts);
    for (const RowCells& row : m_rows) {
        std::int64_t column = 0;
        for (const CellText& cell : row.cells) {
            // The columns before a text are empty cells.
            for (; column < cell.column; ++column) builder.endCell();
            builder.appendCell(texts.substr(cell.offset, cell.length));
            ++column;
        }
        builder.endRecord();
    }
    m_rows.clear();
    std::u16string().swap(m_cellTexts);
    return std::move(builder).finish();
}

TableRecords SheetParser::parse(std::string_view bytes, const std::vector<std::string>& sharedStrings,
                                const StyleParser::Styles& styles, bool uses1904, bool* complete) {
    SheetParser parser(sharedStrings, styles, uses1904);
    bool ok = parseXmlEvents(bytes, parser);
    if (complete) *complete = ok;
    // Taken even when the XML broke off, so the cells closed before the damage are kept.
    return parser.takeRecords();
}

}  // namespace brindleaf
