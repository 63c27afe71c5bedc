#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"

namespace brindleaf {

// An ignored pattern that needs more matching work than a comparison allows. A line it timed out
// on would otherwise count as unmatched and give a wrong verdict, so the comparison stops instead.
class SlowPatternError : public Error {
public:
    explicit SlowPatternError(std::string pattern);
    const std::string& pattern() const noexcept { return m_pattern; }

private:
    std::string m_pattern;
};

// The user's ignored regular expressions (ICU syntax, no flags), compiled once per comparison.
// Matching reuses one matcher per expression, so a value must not be used by two threads at once;
// copies share the compiled patterns and make their own matchers.
class IgnoreRules {
public:
    IgnoreRules();
    // Patterns that do not compile are skipped without a report; the others keep their order.
    explicit IgnoreRules(const std::vector<std::string>& patterns);
    IgnoreRules(const IgnoreRules& other);
    IgnoreRules& operator=(const IgnoreRules& other);
    IgnoreRules(IgnoreRules&&) noexcept;
    IgnoreRules& operator=(IgnoreRules&&) noexcept;
    ~IgnoreRules();

    bool isEmpty() const noexcept;
    std::size_t count() const noexcept;

    // Applies the expressions in order, each removing all of its matches from the previous result.
    // Throws `SlowPatternError` when a pattern runs past its limit on one line or its budget for
    // all the lines this value has matched.
    std::u16string removingMatches(std::u16string_view line) const;

    // Why a pattern cannot be used, for the ignore-rules sheet, or nothing.
    static std::optional<std::string> problem(std::string_view pattern);

    // Matching work limits, in the regular-expression engine's time units (10,000 steps each, about
    // a tenth of a millisecond). One pattern on one line may take `kMatchTimeLimit` units plus one
    // for every `kUnitsPerTimeUnit` units of the line, so that long lines are not refused for their
    // length alone; over the whole comparison, `kComparisonTimeLimit` plus the same share of every
    // line matched.
    static constexpr std::int32_t kMatchTimeLimit = 50;
    static constexpr std::int64_t kComparisonTimeLimit = 2'000;
    static constexpr std::int64_t kUnitsPerTimeUnit = 100;

private:
    struct Compiled;
    struct Matchers;
    std::shared_ptr<const Compiled> m_compiled;
    mutable std::unique_ptr<Matchers> m_matchers;
};

}  // namespace brindleaf
