/*
 * Turns an Excel package into named sheets of cell texts. Workbook::read opens the zip, checks its
 * declared size and hands parse a reader that draws every member from one byte budget. parse needs
 * the workbook part and takes relationships, shared strings and styles before the sheets, because
 * each SheetParser is built from them. The number, date and cell reference helpers at the end keep
 * no state. Archive errors become a Workbook::Failure, while a cancellation passes through.
 */
#include "core/media/workbook.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>

#include "core/base/cancellation.h"
#include "core/base/paths.h"
#include "core/base/unicode.h"
#include "core/media/worksheet_parsers.h"
#include "core/media/zip_package.h"

namespace brindleaf {

Workbook::Failure Workbook::Failure::notAWorkbook(const std::string& name) {
    return Failure(Kind::notAWorkbook, name,
                   "\u201C" + name +
                       "\u201D isn't an Excel workbook that Brindleaf can read. Only .xlsx files (Excel 2007 and "
                       "later) are supported; save older .xls files as .xlsx first.");
}

Workbook::Failure Workbook::Failure::tooLarge(const std::string& name) {
    return Failure(Kind::tooLarge, name, "\u201C" + name + "\u201D is too large to open as a table.");
}

Workbook::Failure Workbook::Failure::noSheets(const std::string& name) {
    return Failure(Kind::noSheets, name, "\u201C" + name + "\u201D has no worksheets.");
}

Workbook::Failure Workbook::Failure::unreadable(const std::string& name, const std::string& message) {
    return Failure(Kind::unreadable, name,
                   "\u201C" + name + "\u201D couldn't be opened as an archive. " +
                       (message.empty() ? std::string("It may be damaged.") : message));
}

const std::set<std::string>& Workbook::fileExtensions() {
    static const std::set<std::string> extensions = {"xlsx", "xlsm", "xltx", "xltm"};
    return extensions;
}

bool Workbook::isWorkbook(const std::filesystem::path& path) {
    return fileExtensions().count(unicode::lowercased(std::string_view(paths::pathExtension(path)))) > 0;
}

// --- Package parts

namespace {

struct SheetEntry {
    std::string name;
    std::string relationship;
    bool isHidden = false;
};

class WorkbookParser : public XmlEventReceiver {
public:
    std::vector<SheetEntry> sheets;
    bool uses1904 = false;

    void startElement(std::string_view name, const XmlAttributes& attributes) override {
        if (name == "sheet") {
            SheetEntry entry;
            const std::string* sheetName = attributes.find("name");
            // The number counts the sheet elements so far, chart sheets included, so a nameless
            // third element becomes "Sheet 3" even if the second is dropped later.
            entry.name = sheetName ? *sheetName : "Sheet " + std::to_string(sheets.size() + 1);
            const std::string* id = attributes.find("r:id");
            // The namespace prefix is the file's choice, so "x:id" serves when "r:id" is missing.
            // The length test asks for at least one character before ":id".
            for (const auto& [key, value] : attributes.items()) {
                if (id) break;
                if (key.size() > 3 && key.ends_with(":id")) id = &value;
            }
            if (!id) id = attributes.find("id");
            entry.relationship = id ? *id : std::string();
            const std::string* state = attributes.find("state");
            // A state other than "visible" hides the sheet, which covers "hidden" and
            // "veryHidden"; without the attribute it is shown.
            entry.isHidden = state && *state != "visible";
            sheets.push_back(std::move(entry));
        } else if (name == "workbookPr") {
            const std::string* flag = attributes.find("date1904");
            std::string lowered = flag ? unicode::lowercased(std::string_view(*flag)) : std::string();
            uses1904 = lowered == "1" || lowered == "true";
        }
    }
    void endElement(std::string_view) override {}
    void characters(std::string_view) override {}
};

class RelationshipParser : public XmlEventReceiver {
public:
    std::map<std::string, std::string> targets;

    void startElement(std::string_view name, const XmlAttributes& attributes) override {
        if (name != "Relationship") return;
        const std::string* id = attributes.find("Id");
        const std::string* target = attributes.find("Target");
        // A repeated Id keeps its last target. An element without Id or Target is left out, and a
        // sheet that refers to it is skipped by parse.
        if (id && target) targets[*id] = *target;
    }
    void endElement(std::string_view) override {}
    void characters(std::string_view) override {}
};

}  // namespace

std::string Workbook::resolve(std::string_view target) {
    if (target.starts_with('/')) return std::string(target.substr(1));
    // Relative targets start in the workbook part's folder: "../xl/worksheets/a.xml" pops "xl",
    // adds it again and gives "xl/worksheets/a.xml".
    std::vector<std::string> pieces = {"xl"};
    std::size_t start = 0;
    while (start <= target.size()) {
        std::size_t end = target.find('/', start);
        if (end == std::string_view::npos) end = target.size();
        std::string_view piece = target.substr(start, end - start);
        if (piece == "..") {
            // Surplus ".." pieces stop at the package root, so "../../../a.xml" gives "a.xml".
            if (!pieces.empty()) pieces.pop_back();
        } else if (!piece.empty() && piece != ".") {
            pieces.emplace_back(piece);
        }
        start = end + 1;
    }
    std::string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) joined += '/';
        joined += pieces[i];
    }
    return joined;
}

Workbook Workbook::parse(const std::string& name, const MemberReader& part, std::uint64_t cellLimit,
                         const MemberPosition& position) {
    std::optional<std::string> workbookPart = part("xl/workbook.xml");
    if (!workbookPart) throw Failure::notAWorkbook(name);
    WorkbookParser workbook;
    bool packageComplete = parseXmlEvents(*workbookPart, workbook);
    workbookPart.reset();

    RelationshipParser relationships;
    if (std::optional<std::string> bytes = part("xl/_rels/workbook.xml.rels")) {
        // The parse stands first in the expression: with packageComplete in front, an earlier
        // damaged part would make && skip it and leave the targets empty.
        packageComplete = parseXmlEvents(*bytes, relationships) && packageComplete;
    }
    SharedStringParser shared;
    if (std::optional<std::string> bytes = part("xl/sharedStrings.xml")) {
        packageComplete = parseXmlEvents(*bytes, shared) && packageComplete;
    }
    StyleParser::Styles styles;
    if (std::optional<std::string> bytes = part("xl/styles.xml")) {
        bool complete = true;
        styles = StyleParser::parse(*bytes, &complete);
        packageComplete = complete && packageComplete;
    }

    // The sheets' members, each read once in the order they lie in the package (one pass through
    // it), whatever order the workbook lists them in; entries naming the same member share it.
    struct MemberUse {
        std::string member;
        std::vector<std::size_t> entries;
        std::size_t order = 0;
    };
    std::vector<MemberUse> uses;
    std::map<std::string, std::size_t> useOf;
    for (std::size_t i = 0; i < workbook.sheets.size(); ++i) {
        auto target = relationships.targets.find(workbook.sheets[i].relationship);
        if (target == relationships.targets.end()) continue;
        if (target->second.find("worksheets/") == std::string::npos) continue;  // chart and dialog sheets
        std::string member = resolve(target->second);
        auto [it, inserted] = useOf.try_emplace(member, uses.size());
        if (inserted) {
            // Members the package lacks come last; their reads find nothing anyway.
            std::size_t order = position ? position(member).value_or(SIZE_MAX) : uses.size();
            uses.push_back(MemberUse{.member = std::move(member), .entries = {}, .order = order});
        }
        uses[it->second].entries.push_back(i);
    }
    // useOf holds indices from before the sort, so it must not be consulted after this point.
    // Stability keeps members without a known position, which all have SIZE_MAX, in workbook
    // order.
    std::stable_sort(uses.begin(), uses.end(),
                     [](const MemberUse& a, const MemberUse& b) { return a.order < b.order; });

    // One slot for each workbook entry lets members be parsed in package order while the sheets
    // land in workbook order; slots left empty are passed over at the end.
    std::vector<std::optional<Sheet>> sheets(workbook.sheets.size());
    std::uint64_t cellBudget = cellLimit;
    for (const MemberUse& use : uses) {
        std::optional<std::string> bytes = part(use.member);
        if (!bytes) continue;
        SheetParser parser(shared.strings, styles, workbook.uses1904);
        bool complete = parseXmlEvents(*bytes, parser);
        bytes.reset();
        // Counted before the records are made, so a sparse sheet can't fill the memory.
        const std::uint64_t cells = parser.cellCount();
        // Every entry is charged in full although the records are shared: with a budget of 50
        // cells, a 30-cell member named twice fails at its second entry, as 30 > 20. Comparing
        // before subtracting keeps the unsigned budget from wrapping.
        for (std::size_t k = 0; k < use.entries.size(); ++k) {
            if (cells > cellBudget) throw Failure::tooLarge(name);
            cellBudget -= cells;
        }
        TableRecords records = [&] {
            try {
                return parser.takeRecords();
            } catch (const TableRecords::TooLarge&) {
                throw Failure::tooLarge(name);
            }
        }();
        for (std::size_t k = 0; k < use.entries.size(); ++k) {
            const SheetEntry& entry = workbook.sheets[use.entries[k]];
            Sheet& sheet = sheets[use.entries[k]].emplace();
            sheet.name = entry.name;
            sheet.isHidden = entry.isHidden;
            // Sheets of one member share its records.
            sheet.records = records;
            // Damage to the workbook, relationship, string or style part marks every sheet, since
            // any of them may have lost something by it; damage to a sheet member marks just the
            // entries that share it.
            sheet.isIncomplete = !complete || !packageComplete;
        }
    }

    Workbook result;
    for (std::optional<Sheet>& sheet : sheets) {
        if (sheet) result.sheets.push_back(std::move(*sheet));
    }
    if (result.sheets.empty()) throw Failure::noSheets(name);
    return result;
}

Workbook Workbook::read(const std::filesystem::path& path, std::uint64_t sizeLimit) {
    const std::string name = paths::lastPathComponent(path);
    // An optional, because the package is built inside the try block and must outlive it. An error
    // while opening counts as notAWorkbook, while one from a later member read gives unreadable.
    std::optional<ZipPackage> package;
    try {
        package.emplace(path);
    } catch (const ZipPackage::ReadError&) {
        throw Failure::notAWorkbook(name);
    }
    if (!package->contains("xl/workbook.xml")) throw Failure::notAWorkbook(name);
    // A cheap refusal before any member is expanded. The budget below also limits what is really
    // read, whatever the package declares.
    if (package->declaredTotal() > sizeLimit) throw Failure::tooLarge(name);

    std::uint64_t budget = sizeLimit;
    auto member = [&](const std::string& member) -> std::optional<std::string> {
        if (!package->contains(member)) return std::nullopt;
        checkCancellation();
        try {
            return package->read(member, budget);
        } catch (const ZipPackage::ReadError& error) {
            throw Failure::unreadable(name, error.description());
        } catch (const ZipPackage::BudgetExceeded&) {
            throw Failure::tooLarge(name);
        }
    };
    return parse(name, member, maximumCellCount, [&](const std::string& member) { return package->position(member); });
}

// --- Cell texts

std::string Workbook::formatNumber(std::string_view value) {
    std::optional<double> number = parseDouble(value);
    if (!number || !std::isfinite(*number)) return std::string(value);
    double d = *number;
    char buffer[64];
    // Whole numbers below 1e15 are written without an exponent, so "2.0" gives "2". Within that
    // bound a double holds them exactly and the cast can't overflow.
    if (d == std::nearbyint(d) && std::fabs(d) < 1e15) {
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(d));
        return std::string(buffer, end);
    }
    // Fifteen significant digits hide binary rounding: "0.30000000000000004" gives "0.3", and
    // "2.50" gives "2.5".
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::general, 15);
    return std::string(buffer, end);
}

namespace {

// Days since 1970-01-01 to a proleptic Gregorian date.
void civilFromDays(std::int64_t z, std::int64_t& year, unsigned& month, unsigned& day) {
    // Moves day zero to 0000-03-01, so that a leap day ends its year and eras of 400 years, or
    // 146097 days, divide evenly. For z = 0, 719468 is day 135080 of era 4, year 369 of that era
    // and day 306 of a year starting in March; mp 10 gives 1 January, and 1969 becomes 1970.
    z += 719468;
    // Division truncates towards zero, so a negative z is lowered by 146096 first to land in the
    // era below.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    year = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    if (month <= 2) ++year;
}

// Days from 1970-01-01 to the epochs of the two date systems.
constexpr std::int64_t k1904 = -24107;       // 1904-01-01
constexpr std::int64_t k1899Dec31 = -25568;  // 1899-12-31
constexpr std::int64_t k1899Dec30 = -25569;  // 1899-12-30

}  // namespace

std::optional<std::string> Workbook::formatDate(double serial, bool uses1904) {
    // In the 1900 system 2958465 is 9999-12-31, the last day whose year has four digits.
    if (std::isnan(serial) || serial < 0 || serial >= 2'958'466) return std::nullopt;
    auto days = static_cast<std::int64_t>(std::floor(serial));
    auto seconds = static_cast<std::int64_t>(std::round((serial - static_cast<double>(days)) * 86400.0));
    // Rounding can reach a full day: 1.999999 gives 86400 seconds, which become day 2 at midnight
    // instead of the time 24:00:00.
    if (seconds >= 86400) {
        days += 1;
        seconds -= 86400;
    }
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    // Day 0 is a time without a date: 0.5 gives "12:00:00". The carry comes first, so 0.999999 is
    // already day 1.
    if (days == 0) return std::string(time);

    std::string date;
    if (!uses1904 && days == 60) {
        date = "1900-02-29";  // the day the 1900 system counts although it never was
    } else {
        // The extra 29 February shifts later serials by a day: 59 counted from 1899-12-31 is
        // 1900-02-28, and 61 counted from 1899-12-30 is 1900-03-01.
        std::int64_t epoch = uses1904 ? k1904 : days < 60 ? k1899Dec31 : k1899Dec30;
        std::int64_t year = 0;
        unsigned month = 0;
        unsigned day = 0;
        civilFromDays(epoch + days, year, month, day);
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(year), month, day);
        date = text;
    }
    if (seconds != 0) date += std::string(" ") + time;
    return date;
}

std::optional<std::int64_t> Workbook::columnIndex(std::string_view reference) {
    constexpr std::int64_t kLastColumn = 16'384;  // XFD
    std::int64_t count = 0;
    std::size_t letters = 0;
    for (char c : reference) {
        int value;
        if (c >= 'A' && c <= 'Z') {
            value = c - 'A' + 1;
        } else if (c >= 'a' && c <= 'z') {
            value = c - 'a' + 1;
        } else {
            break;
        }
        ++letters;
        // Letters are digits from 1 to 26 with no zero: "XFD" goes 24, 630, 16384 and gives index
        // 16383.
        count = count * 26 + value;
        // Past the last column nothing more can bring the count back, so stop before it overflows.
        if (count > kLastColumn) return std::nullopt;
    }
    if (letters == 0) return std::nullopt;
    return count - 1;
}

std::optional<std::int64_t> Workbook::rowNumber(std::string_view reference) {
    std::size_t index = 0;
    while (index < reference.size()) {
        auto lead = static_cast<unsigned char>(reference[index]);
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // A sequence cut off at the end is shortened, so that index can't pass the end and make
        // the last substr throw.
        length = std::min(length, reference.size() - index);
        std::u32string c = unicode::toUtf32(reference.substr(index, length));
        if (c.size() != 1 || !unicode::isLetter(c[0])) break;
        index += length;
    }
    return parseWholeNumber(reference.substr(index));
}

}  // namespace brindleaf
