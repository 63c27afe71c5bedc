#include "core/diff/ignore_rules.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "core/base/unicode.h"

namespace brindleaf {

SlowPatternError::SlowPatternError(std::string pattern)
    : Error("\u201C" + pattern + "\u201D takes too long to match; simplify the pattern."),
      m_pattern(std::move(pattern)) {}

struct IgnoreRules::Compiled {
    std::vector<std::unique_ptr<icu::RegexPattern>> patterns;
    std::vector<std::string> sources;  // the pattern texts, for messages
};

namespace {

// The work of one pattern: the engine calls `tick` once per time unit of a match in progress.
struct Budget {
    std::int64_t lineLimit = 0;  // time units for the line being matched
    std::int64_t spent = 0;      // time units over all lines
    std::int64_t allowed = IgnoreRules::kComparisonTimeLimit;
    bool exceeded = false;

    static UBool tick(const void* context, int32_t steps) {
        auto* budget = static_cast<Budget*>(const_cast<void*>(context));
        ++budget->spent;
        if (steps >= budget->lineLimit || budget->spent > budget->allowed) {
            budget->exceeded = true;
            return false;
        }
        return true;
    }
};

}  // namespace

struct IgnoreRules::Matchers {
    std::vector<std::unique_ptr<icu::RegexMatcher>> matchers;
    std::vector<std::unique_ptr<Budget>> budgets;  // fixed addresses: the matchers hold them
};

namespace {

std::unique_ptr<icu::RegexPattern> compile(std::string_view pattern) {
    std::u16string text = unicode::toUtf16(pattern);
    icu::UnicodeString source(reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(source, 0, parseError, status));
    if (U_FAILURE(status)) return nullptr;
    return compiled;
}

}  // namespace

IgnoreRules::IgnoreRules() : m_compiled(std::make_shared<Compiled>()) {}

IgnoreRules::IgnoreRules(const std::vector<std::string>& patterns) {
    auto compiled = std::make_shared<Compiled>();
    for (const std::string& pattern : patterns) {
        if (auto expression = compile(pattern)) {
            compiled->patterns.push_back(std::move(expression));
            compiled->sources.push_back(pattern);
        }
    }
    m_compiled = std::move(compiled);
}

IgnoreRules::IgnoreRules(const IgnoreRules& other) : m_compiled(other.m_compiled) {}
IgnoreRules& IgnoreRules::operator=(const IgnoreRules& other) {
    if (this != &other) {
        m_compiled = other.m_compiled;
        m_matchers.reset();
    }
    return *this;
}
IgnoreRules::IgnoreRules(IgnoreRules&&) noexcept = default;
IgnoreRules& IgnoreRules::operator=(IgnoreRules&&) noexcept = default;
IgnoreRules::~IgnoreRules() = default;

bool IgnoreRules::isEmpty() const noexcept {
    return !m_compiled || m_compiled->patterns.empty();
}
std::size_t IgnoreRules::count() const noexcept {
    return m_compiled ? m_compiled->patterns.size() : 0;
}

std::u16string IgnoreRules::removingMatches(std::u16string_view line) const {
    std::u16string current(line);
    if (isEmpty()) return current;
    if (!m_matchers) {
        m_matchers = std::make_unique<Matchers>();
        for (const auto& pattern : m_compiled->patterns) {
            auto budget = std::make_unique<Budget>();
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(status));
            if (U_SUCCESS(status)) matcher->setMatchCallback(&Budget::tick, budget.get(), status);
            if (U_FAILURE(status)) matcher.reset();
            m_matchers->matchers.push_back(std::move(matcher));
            m_matchers->budgets.push_back(std::move(budget));
        }
    }
    const auto share = static_cast<std::int64_t>(line.size()) / kUnitsPerTimeUnit;
    for (std::size_t k = 0; k < m_matchers->matchers.size(); ++k) {
        icu::RegexMatcher* matcher = m_matchers->matchers[k].get();
        // A pattern without a matcher (out of memory) cannot be applied; refusing beats a wrong verdict.
        if (!matcher) throw SlowPatternError(m_compiled->sources[k]);
        Budget& budget = *m_matchers->budgets[k];
        budget.lineLimit = kMatchTimeLimit + share;
        budget.allowed += share;
        // A read-only alias: the matcher only reads the input while it runs.
        icu::UnicodeString input(false, reinterpret_cast<const UChar*>(current.data()),
                                 static_cast<int32_t>(current.size()));
        matcher->reset(input);
        UErrorCode status = U_ZERO_ERROR;
        // Empty strings built out of line: the inline default constructor refers to ICU's vtable,
        // which the core cannot reach before ICU is loaded (cmake/DeferredFunctions.cmake).
        icu::UnicodeString replaced(u"", 0);
        const icu::UnicodeString nothing(u"", 0);
        while (matcher->find(status) && U_SUCCESS(status)) matcher->appendReplacement(replaced, nothing, status);
        if (U_SUCCESS(status)) matcher->appendTail(replaced);
        matcher->reset(nothing);
        // Past the limit, or the engine's backtracking stack exhausted: either way the line's key
        // would be wrong.
        if (budget.exceeded || U_FAILURE(status)) throw SlowPatternError(m_compiled->sources[k]);
        current.assign(reinterpret_cast<const char16_t*>(replaced.getBuffer()),
                       static_cast<std::size_t>(replaced.length()));
    }
    return current;
}

std::optional<std::string> IgnoreRules::problem(std::string_view pattern) {
    if (pattern.empty()) return std::string("The pattern is empty.");
    if (!compile(pattern)) return std::string("This isn't a valid regular expression.");
    return std::nullopt;
}

}  // namespace brindleaf
