#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/media/data_table.h"

namespace brindleaf {

// The cell texts of an Excel workbook (an Office Open XML package), read in process without
// unpacking anything to disk.
struct Workbook {
    struct Sheet {
        std::string name;
        bool isHidden = false;  // hidden or very hidden
        TableRecords records;
        // A part this sheet depends on was damaged: what parsed is shown, but cells may be missing.
        bool isIncomplete = false;

        DataTable table(bool hasHeader) const { return DataTable::fromRecords(records, hasHeader); }
        bool operator==(const Sheet&) const = default;
    };

    class Failure : public Error {
    public:
        // `unreadable` is a package that lists but whose members can't be read (damaged,
        // encrypted); its message is the archive reader's own.
        enum class Kind { notAWorkbook, tooLarge, noSheets, unreadable };

        static Failure notAWorkbook(const std::string& name);
        static Failure tooLarge(const std::string& name);
        static Failure noSheets(const std::string& name);
        static Failure unreadable(const std::string& name, const std::string& message);

        Kind kind() const noexcept { return m_kind; }
        const std::string& name() const noexcept { return m_name; }
        bool operator==(const Failure& other) const noexcept {
            return m_kind == other.m_kind && m_name == other.m_name && description() == other.description();
        }

    private:
        Failure(Kind kind, std::string name, std::string description)
            : Error(std::move(description)), m_kind(kind), m_name(std::move(name)) {}
        Kind m_kind;
        std::string m_name;
    };

    // A member's bytes by exact name, or nothing when the package has no such member.
    using MemberReader = std::function<std::optional<std::string>(const std::string& name)>;
    // Where a member lies in the package, or nothing when unknown; the sheets are read in this order.
    using MemberPosition = std::function<std::optional<std::size_t>(const std::string& name)>;

    static constexpr std::uint64_t maximumExpandedSize = 512'000'000;
    // The most cells the sheets' records may hold together. Records are padded with empty cells up
    // to their last text, so one text in the last column makes 16,384 cells out of a few bytes.
    static constexpr std::uint64_t maximumCellCount = 50'000'000;

    std::vector<Sheet> sheets;

    static const std::set<std::string>& fileExtensions();
    static bool isWorkbook(const std::filesystem::path& path);

    // Reads the package; `sizeLimit` caps the bytes its members expand to, as declared and as
    // actually read. Throws Failure or CancellationError (checked before each member and while a
    // large member expands or parses).
    static Workbook read(const std::filesystem::path& path, std::uint64_t sizeLimit = maximumExpandedSize);
    // Builds the workbook from its members; the reader's errors pass through. Sheets that would
    // hold more than `cellLimit` cells together fail with tooLarge. Each sheet member is read
    // once, in the order `position` gives (the workbook's order without it); the sheets keep the
    // workbook's order.
    static Workbook parse(const std::string& name, const MemberReader& part, std::uint64_t cellLimit = maximumCellCount,
                          const MemberPosition& position = {});
    // A relationship target as a member name ("/xl/a.xml" and "worksheets/a.xml" are rooted
    // differently).
    static std::string resolve(std::string_view target);

    // Cell texts.
    static std::string formatNumber(std::string_view value);
    static std::optional<std::string> formatDate(double serial, bool uses1904);
    static std::optional<std::int64_t> columnIndex(std::string_view reference);
    static std::optional<std::int64_t> rowNumber(std::string_view reference);

    bool operator==(const Workbook&) const = default;
};

}  // namespace brindleaf
