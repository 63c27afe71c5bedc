#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>
#include <nlohmann/json.hpp>

#include "core/folders/folder_item.h"

namespace U_ICU_NAMESPACE {
class TimeZone;
}

namespace brindleaf {

// One user exclusion rule over name, relative path, file size or modification date. Every rule
// carries all fields; those its field does not use are kept but ignored.
struct FolderRule {
    enum class Field { name, nameIgnoringCase, path, pathIgnoringCase, size, modificationDate };
    enum class Comparison {
        contains,
        beginsWith,
        endsWith,
        is,
        isNot,
        isLike,
        matchesRegex,
        lessThan,
        greaterThan,
        before,
        after
    };
    enum class SizeUnit { bytes, kilobytes, megabytes, gigabytes };

    std::string id;  // upper-case hyphenated UUID text
    Field field = Field::name;
    Comparison comparison = Comparison::contains;
    std::string text;
    SizeUnit sizeUnit = SizeUnit::bytes;
    FolderDate date{};

    // A rule with a fresh id; a comparison the field does not offer becomes the field's first one.
    static FolderRule make(Field field, Comparison comparison, std::string text = {},
                           SizeUnit sizeUnit = SizeUnit::bytes, FolderDate date = {});

    bool isComplete() const;
    // What is wrong with the rule as typed, for the rule editor; absent when nothing is.
    std::optional<std::string> problem() const;
    // Whether the rule matches an entry; days are taken in `zone`.
    bool matches(std::string_view name, std::string_view path, const FolderItem& item,
                 const U_ICU_NAMESPACE::TimeZone& zone) const;

    nlohmann::ordered_json toJson() const;
    // Throws DecodingError when a key is missing, wrongly typed or an unknown raw value.
    static FolderRule fromJson(const nlohmann::ordered_json& json);

    static const std::vector<Field>& allFields();
    static const std::vector<Comparison>& allComparisons();
    static const std::vector<SizeUnit>& allSizeUnits();
    static std::string_view title(Field field) noexcept;
    static bool isText(Field field) noexcept;
    static const std::vector<Comparison>& comparisons(Field field);
    static std::string_view title(Comparison comparison, Field field) noexcept;
    static std::string_view title(SizeUnit unit) noexcept;
    static double factor(SizeUnit unit) noexcept;
    static std::string_view rawValue(Field field) noexcept;
    static std::string_view rawValue(Comparison comparison) noexcept;
    static std::string_view rawValue(SizeUnit unit) noexcept;

    bool operator==(const FolderRule&) const = default;
};

// The user's exclusion rules: an entry is excluded when any (or all) of the active rules match.
struct FolderRuleSet {
    enum class Match { any, all };

    Match match = Match::any;
    std::vector<FolderRule> rules;

    // The complete rules in stored order; only these take part.
    std::vector<FolderRule> activeRules() const;
    bool hasActiveRules() const;
    bool isEmpty() const { return !hasActiveRules(); }
    // Whether an entry is excluded, with days in the user's current time zone.
    bool matches(std::string_view name, std::string_view path, const FolderItem& item) const;

    static std::string_view title(Match match) noexcept { return match == Match::any ? "any" : "all"; }

    nlohmann::ordered_json toJson() const;
    static FolderRuleSet fromJson(const nlohmann::ordered_json& json);

    bool operator==(const FolderRuleSet&) const = default;
};

// The active rules of a set made ready for testing many entries: the time zone is looked up, and
// each date rule's day and each size rule's limit worked out, once rather than per entry. May be
// shared by the threads of one comparison; it must not outlive the zone it was given.
class FolderRuleMatcher {
public:
    // Days in the user's current time zone, as it is now.
    explicit FolderRuleMatcher(const FolderRuleSet& set);
    FolderRuleMatcher(const FolderRuleSet& set, const U_ICU_NAMESPACE::TimeZone& zone);
    ~FolderRuleMatcher();
    FolderRuleMatcher(const FolderRuleMatcher&) = delete;
    FolderRuleMatcher& operator=(const FolderRuleMatcher&) = delete;

    bool hasActiveRules() const noexcept { return !m_rules.empty(); }
    // Whether an entry is excluded, as `FolderRuleSet::matches` says.
    bool matches(std::string_view name, std::string_view path, const FolderItem& item) const;

private:
    FolderRuleMatcher(const FolderRuleSet& set, const U_ICU_NAMESPACE::TimeZone* zone);

    struct Prepared {
        FolderRule rule;
        double sizeLimit;
        std::optional<std::int32_t> ruleDay;
    };
    FolderRuleSet::Match m_match;
    std::vector<Prepared> m_rules;
    std::unique_ptr<U_ICU_NAMESPACE::TimeZone> m_zone;
    const U_ICU_NAMESPACE::TimeZone* m_dayZone = nullptr;
};

// Shared with the options: `fnmatch` under the C locale, so every process agrees.
bool fnmatchInCLocale(const std::string& pattern, const std::string& value, int flags);

// Seconds since 1 January 2001 UTC, the stored form of dates, and back.
double secondsSinceReferenceDate(FolderDate date);
FolderDate dateFromSecondsSinceReferenceDate(double seconds);

}  // namespace brindleaf
