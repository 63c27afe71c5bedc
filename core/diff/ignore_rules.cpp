#include "core/diff/ignore_rules.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "core/base/unicode.h"

namespace brindleaf {

struct IgnoreRules::Compiled {
    std::vector<std::unique_ptr<icu::RegexPattern>> patterns;
};

struct IgnoreRules::Matchers {
    std::vector<std::unique_ptr<icu::RegexMatcher>> matchers;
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
        if (auto expression = compile(pattern)) compiled->patterns.push_back(std::move(expression));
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

bool IgnoreRules::isEmpty() const noexcept { return !m_compiled || m_compiled->patterns.empty(); }
std::size_t IgnoreRules::count() const noexcept { return m_compiled ? m_compiled->patterns.size() : 0; }

std::u16string IgnoreRules::removingMatches(std::u16string_view line) const {
    std::u16string current(line);
    if (isEmpty()) return current;
    if (!m_matchers) {
        m_matchers = std::make_unique<Matchers>();
        for (const auto& pattern : m_compiled->patterns) {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(status));
            if (U_FAILURE(status)) matcher.reset();
            if (matcher) matcher->setTimeLimit(kMatchTimeLimit, status);
            m_matchers->matchers.push_back(std::move(matcher));
        }
    }
    for (const auto& matcher : m_matchers->matchers) {
        if (!matcher) continue;
        // A read-only alias: the matcher only reads the input while replaceAll runs.
        icu::UnicodeString input(false, reinterpret_cast<const UChar*>(current.data()),
                                 static_cast<int32_t>(current.size()));
        matcher->reset(input);
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString replaced = matcher->replaceAll(icu::UnicodeString(), status);
        matcher->reset(icu::UnicodeString());
        if (U_FAILURE(status)) continue;  // time limit or stack overflow: treated as no match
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
