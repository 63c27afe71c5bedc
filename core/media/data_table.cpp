#include "core/media/data_table.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "core/base/enum_table.h"
#include "core/base/unicode.h"

namespace brindleaf {

namespace Delimiters {

namespace {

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

class Reader {
public:
    Reader(std::u16string_view text, char16_t delimiter) : m_text(text), m_delimiter(delimiter) {}

    bool atEnd() const noexcept { return m_index >= m_text.size(); }

    Character next() {
        std::size_t start = m_index;
        char16_t c = m_text[start];
        if (c == u'\r') {
            m_index = start + 1 < m_text.size() && m_text[start + 1] == u'\n' ? start + 2 : start + 1;
            return {Kind::lineEnd, start, m_index};
        }
        if (c == u'\n') {
            m_index = start + 1;
            return {Kind::lineEnd, start, m_index};
        }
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

std::vector<std::vector<std::u16string>> DataTable::records(std::u16string_view text, Delimiter delimiter) {
    std::vector<std::vector<std::u16string>> records;
    std::vector<std::u16string> fields;
    std::u16string field;
    bool started = false;
    bool quoted = false;

    auto endField = [&] {
        fields.push_back(std::move(field));
        field.clear();
        started = false;
    };
    // Records of one table mostly have the same length, so each starts with room for as many
    // fields as the last one: a doubling vector would leave up to half its room unused.
    std::size_t lastLength = 0;
    auto endRecord = [&] {
        endField();
        if (!(fields.size() == 1 && fields.front().empty())) {
            lastLength = fields.size();
            if (fields.capacity() > lastLength) fields.shrink_to_fit();
            records.push_back(std::move(fields));
        }
        fields = {};
        fields.reserve(lastLength);
    };

    Reader reader(text, Delimiters::rawValue(delimiter));
    std::optional<Character> pending;
    while (pending || !reader.atEnd()) {
        Character c = pending ? *pending : reader.next();
        pending.reset();
        if (quoted) {
            if (c.kind != Kind::quote) {
                field.append(text.substr(c.start, c.end - c.start));
                continue;
            }
            if (reader.atEnd()) {
                quoted = false;
                break;
            }
            Character after = reader.next();
            if (after.kind == Kind::quote) {
                field.push_back(u'"');
                continue;
            }
            quoted = false;
            pending = after;  // handled outside the section, with the field already started
            continue;
        }
        switch (c.kind) {
            case Kind::quote:
                if (!started) {
                    quoted = true;
                    started = true;
                } else {
                    field.push_back(u'"');
                }
                break;
            case Kind::delimiter: endField(); break;
            case Kind::lineEnd: endRecord(); break;
            case Kind::other:
                field.append(text.substr(c.start, c.end - c.start));
                started = true;
                break;
        }
    }
    if (!field.empty() || !fields.empty() || started) endRecord();
    return records;
}

DataTable DataTable::fromRecords(std::vector<std::vector<std::u16string>> records, bool hasHeader) {
    DataTable table;
    if (hasHeader && !records.empty()) {
        table.header = std::move(records.front());
        // Shifted in place rather than moved to a second list of the same size.
        records.erase(records.begin());
        table.rows = std::move(records);
        return table;
    }
    std::size_t longest = 0;
    for (const auto& record : records) longest = std::max(longest, record.size());
    table.header.reserve(longest);
    for (std::size_t i = 1; i <= longest; ++i) table.header.push_back(u"Column " + unicode::toUtf16(std::to_string(i)));
    table.rows = std::move(records);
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
    if (counts.size() < kLines) endLine();
    if (counts.empty()) return Delimiter::comma;

    Delimiter best = Delimiter::comma;
    std::optional<std::size_t> bestScore;
    for (Delimiter d : Delimiters::allCases) {
        auto k = static_cast<std::size_t>(d);
        std::size_t first = counts.front()[k];
        if (first == 0) continue;
        std::size_t agreeing = static_cast<std::size_t>(
            std::count_if(counts.begin(), counts.end(), [&](const auto& line) { return line[k] == first; }));
        std::size_t score = agreeing * 1000 + first;
        if (!bestScore || score > *bestScore) {
            best = d;
            bestScore = score;
        }
    }
    return best;
}

std::size_t DataTable::columnCount() const noexcept {
    std::size_t count = header.size();
    for (const auto& row : rows) count = std::max(count, row.size());
    return count;
}

}  // namespace brindleaf
