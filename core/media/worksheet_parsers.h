#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/media/data_table.h"
#include "core/media/xml_events.h"

namespace brindleaf {

// Whole numbers of attributes and values: an optional sign and decimal digits, nothing else,
// within 64 bits.
std::optional<std::int64_t> parseWholeNumber(std::string_view text) noexcept;
// A number in the C locale's syntax, read as a whole; hexadecimal, "inf" and "nan" included.
std::optional<double> parseDouble(std::string_view text);
// Without leading and trailing spaces, tabs and other space separators; line breaks stay.
std::string trimSpaces(std::string_view text);

// Gathers runs of text ("t" elements), leaving out phonetic guides.
class TextCollector : public XmlEventReceiver {
protected:
    std::string m_text;
    bool m_inText = false;
    int m_phoneticDepth = 0;
};

// The shared-string table.
class SharedStringParser : public TextCollector {
public:
    void startElement(std::string_view name, const XmlAttributes& attributes) override;
    void endElement(std::string_view name) override;
    void characters(std::string_view text) override;

    std::vector<std::string> strings;
};

// The date flags of the cell formats.
class StyleParser : public XmlEventReceiver {
public:
    struct Styles {
        std::vector<bool> isDate;  // by style index
        bool operator==(const Styles&) const = default;
    };

    // Flags from the styles part; `complete` (when given) tells whether it parsed to its end.
    static Styles parse(std::string_view bytes, bool* complete = nullptr);
    static bool isDateFormat(std::string_view code);
    static bool isBuiltInDateFormat(std::int64_t identifier) noexcept;

    void startElement(std::string_view name, const XmlAttributes& attributes) override;
    void endElement(std::string_view name) override;
    void characters(std::string_view) override {}

private:
    std::map<std::int64_t, std::string> m_customFormats;
    std::vector<std::int64_t> m_styleFormats;
    bool m_inCellFormats = false;
};

// The records of one worksheet: one per row that holds text, each as long as its last text.
class SheetParser : public TextCollector {
public:
    SheetParser(const std::vector<std::string>& sharedStrings, const StyleParser::Styles& styles, bool uses1904)
        : m_sharedStrings(sharedStrings), m_styles(styles), m_uses1904(uses1904) {}

    static TableRecords parse(std::string_view bytes, const std::vector<std::string>& sharedStrings,
                              const StyleParser::Styles& styles, bool uses1904, bool* complete = nullptr);

    void startElement(std::string_view name, const XmlAttributes& attributes) override;
    void endElement(std::string_view name) override;
    void characters(std::string_view text) override;

    // The display text of the cell just read.
    std::string display() const;
    // The number of cells `takeRecords` gives, the empty ones before each row's last text included.
    std::uint64_t cellCount();
    // The records by row number, each cell at its column; the parser holds none afterwards.
    TableRecords takeRecords();

private:
    // The texts of one row by column. Rows and cells are kept as they come, which is in order in
    // every workbook we know; `sortRows` orders them otherwise, the last text of a cell winning.
    // A cell's text is a range of `m_cellTexts`, in which the texts are kept as they are read.
    struct CellText {
        std::int64_t column = 0;
        std::size_t offset = 0;
        std::size_t length = 0;
    };
    struct RowCells {
        std::int64_t number = 0;
        std::vector<CellText> cells;
    };
    void sortRows();

    const std::vector<std::string>& m_sharedStrings;
    const StyleParser::Styles& m_styles;
    bool m_uses1904;
    std::vector<RowCells> m_rows;
    std::u16string m_cellTexts;
    bool m_rowsInOrder = true;
    std::int64_t m_rowNumber = 0;
    std::int64_t m_nextColumn = 0;
    std::int64_t m_cellColumn = 0;
    std::string m_cellType = "n";
    std::int64_t m_cellStyle = 0;
    std::string m_value;
    bool m_inValue = false;
    bool m_inCell = false;
};

}  // namespace brindleaf
