#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindleaf {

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
    // A match that runs past the time limit (a runaway pattern) counts as no match on that line.
    std::u16string removingMatches(std::u16string_view line) const;

    // Why a pattern cannot be used, for the ignore-rules sheet, or nothing.
    static std::optional<std::string> problem(std::string_view pattern);

    // The matcher time limit, in the regular-expression engine's time units (each some millions of
    // steps, about a millisecond), for one pattern on one line.
    static constexpr std::int32_t kMatchTimeLimit = 50;

private:
    struct Compiled;
    struct Matchers;
    std::shared_ptr<const Compiled> m_compiled;
    mutable std::unique_ptr<Matchers> m_matchers;
};

}  // namespace brindleaf
