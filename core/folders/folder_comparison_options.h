#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/base/pane_side.h"
#include "core/diff/diff_options.h"
#include "core/folders/folder_compare_method.h"
#include "core/folders/folder_item.h"
#include "core/folders/folder_rule.h"

namespace brindleaf {

// How two folders are compared. An aggregate: build it with designated initializers.
struct FolderComparisonOptions {
    FolderCompareMethod method = FolderCompareMethod::contents;
    // Seconds; the largest date difference that still counts as equal. A negative or not-a-number
    // tolerance counts as 0.
    double dateTolerance = 0;
    bool ignoreLineEndings = false;
    std::vector<std::string> excludedPatterns = {};
    std::optional<DiffOptions> textOptions = std::nullopt;
    bool followsSymbolicLinks = false;
    bool skipsPackages = false;
    bool comparesTags = false;
    bool comparesResourceForks = false;
    FolderRuleSet exclusionRules = {};

    // ".DS_Store", ".git", ".svn", ".hg", ".Trash" and "Icon\r", in this order.
    static const std::vector<std::string>& defaultExcludedPatterns();

    // The short form: contents or size and date, everything else off.
    static FolderComparisonOptions make(bool compareContents, std::vector<std::string> excludedPatterns,
                                        std::optional<DiffOptions> textOptions = std::nullopt);

    bool compareContents() const noexcept { return method == FolderCompareMethod::contents; }
    void setCompareContents(bool contents) noexcept {
        method = contents ? FolderCompareMethod::contents : FolderCompareMethod::sizeAndDate;
    }

    // Whether an entry with this name is left out on both sides.
    bool isExcluded(const std::string& name) const;
    // Whether two modification dates count as equal under the tolerance.
    bool datesMatch(const std::optional<FolderDate>& first, const std::optional<FolderDate>& second) const noexcept;
    // The text rules files are compared with, or absent when files are compared by the method alone.
    std::optional<DiffOptions> textComparison() const;

    nlohmann::ordered_json toJson() const;
    // Every key is optional; a wrongly typed value or an unknown method throws DecodingError.
    static FolderComparisonOptions fromJson(const nlohmann::ordered_json& json);

    bool operator==(const FolderComparisonOptions&) const = default;
};

}  // namespace brindleaf

template <>
struct std::hash<brindleaf::FolderComparisonOptions> {
    std::size_t operator()(const brindleaf::FolderComparisonOptions& options) const {
        nlohmann::ordered_json json = options.toJson();
        // -0 equals 0 but is written differently.
        if (options.dateTolerance == 0) json["dateTolerance"] = 0.0;
        return std::hash<std::string>()(json.dump());
    }
};
