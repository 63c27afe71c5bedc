/*
 * Decides whether a compared item matches a set of rules on its name, path, size or modification
 * day, and turns those rules into JSON and back. An incomplete rule matches nothing by itself and
 * is left out of a set. FolderRuleMatcher parses size limits and rule days once, when it is built,
 * and then runs only the comparison for each entry; text rules go through FolderRule::matches.
 * Both ways share the same comparison helpers, so a rule gives the same answer alone and in a set.
 * Compiled expressions are kept per thread, and text and calendar work avoids the process's
 * locale.
 */
#include "core/folders/folder_rule.h"

#include <fnmatch.h>
#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include <unicode/regex.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "core/base/c_locale.h"
#include "core/base/decoding_error.h"
#include "core/base/enum_table.h"
#include "core/base/unicode.h"
#include "core/base/uuid.h"
#include "core/diff/ignore_rules.h"
#include "core/folders/folder_comparison_error.h"

namespace brindleaf {

namespace {

using Field = FolderRule::Field;
using Comparison = FolderRule::Comparison;
using SizeUnit = FolderRule::SizeUnit;
using Json = nlohmann::ordered_json;

// Each row holds the value, the word written to JSON and the title for display. Titles can be
// reworded, but a changed JSON word makes decodeRaw refuse rules saved earlier.
constexpr auto kFields = makeEnumTable<Field>({
    {Field::name, "name", "Name"},
    {Field::nameIgnoringCase, "nameIgnoringCase", "Name (Ignore Case)"},
    {Field::path, "path", "Path"},
    {Field::pathIgnoringCase, "pathIgnoringCase", "Path (Ignore Case)"},
    {Field::size, "size", "File Size"},
    {Field::modificationDate, "modificationDate", "Modification Date"},
});

// Titles as most fields show them; a date rule says "is on" and "is not on".
constexpr auto kComparisons = makeEnumTable<Comparison>({
    {Comparison::contains, "contains", "contains"},
    {Comparison::beginsWith, "beginsWith", "begins with"},
    {Comparison::endsWith, "endsWith", "ends with"},
    {Comparison::is, "is", "is"},
    {Comparison::isNot, "isNot", "is not"},
    {Comparison::isLike, "isLike", "is like (* and ?)"},
    {Comparison::matchesRegex, "matchesRegex", "matches regular expression"},
    {Comparison::lessThan, "lessThan", "is less than"},
    {Comparison::greaterThan, "greaterThan", "is greater than"},
    {Comparison::before, "before", "is before"},
    {Comparison::after, "after", "is after"},
});

// KB, MB and GB are decimal here, in step with factor(): 1 KB is 1000 bytes.
constexpr auto kSizeUnits = makeEnumTable<SizeUnit>({
    {SizeUnit::bytes, "bytes", "bytes"},
    {SizeUnit::kilobytes, "kilobytes", "KB"},
    {SizeUnit::megabytes, "megabytes", "MB"},
    {SizeUnit::gigabytes, "gigabytes", "GB"},
});

// Zs includes the no-break space, which often comes along with pasted numbers. Line breaks are
// control characters and so not part of it.
bool isTrimmedSpace(char32_t c) {
    return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

// Leading and trailing tabs and Zs characters removed; line breaks stay.
std::string trimmedSizeText(const std::string& text) {
    // Works on whole code points, because a space such as U+00A0 takes two bytes in UTF-8 and
    // can't be recognised byte by byte. Text made only of spaces ends up empty, which readNumber
    // refuses.
    std::u32string scalars = unicode::toUtf32(std::string_view(text));
    std::size_t begin = 0;
    std::size_t end = scalars.size();
    while (begin < end && isTrimmedSpace(scalars[begin])) ++begin;
    while (end > begin && isTrimmedSpace(scalars[end - 1])) --end;
    return unicode::utf8FromUtf32(std::u32string_view(scalars).substr(begin, end - begin));
}

// The whole text as a finite number in the C locale's syntax. Infinity and not-a-number are
// refused: a size rule on "nan" would otherwise be complete and compare false against every size.
std::optional<double> readNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    unsigned char first = static_cast<unsigned char>(text.front());
    // Callers trim spaces and tabs first, so in practice this turns away a leading line break or
    // feed: " 5" is a number, "\n5" is not.
    if (first == ' ' || first == '\t' || first == '\n' || first == '\r' || first == '\v' || first == '\f') {
        return std::nullopt;
    }
    std::optional<double> value = cLocale::parseDouble(text);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// Compiled patterns kept per thread, so a rule's expression is compiled once and not on every
// entry; invalid patterns are remembered as null.
const icu::RegexPattern* compiledPattern(const std::string& text, bool ignoringCase) {
    // One cache per thread needs no lock. The case flag is part of the key, since the same text
    // compiles to a different pattern with and without it.
    thread_local std::map<std::pair<bool, std::string>, std::unique_ptr<icu::RegexPattern>> cache;
    auto key = std::make_pair(ignoringCase, text);
    auto found = cache.find(key);
    if (found != cache.end()) return found->second.get();
    // Emptied as a whole on the first new pattern after 129 entries. That destroys the patterns
    // handed out earlier, so a returned pointer must be used before the next call on the same
    // thread and never stored.
    if (cache.size() > 128) cache.clear();
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> pattern(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(text), ignoringCase ? UREGEX_CASE_INSENSITIVE : 0, parseError, status));
    if (U_FAILURE(status)) pattern.reset();
    // Read before the move, after which the local pointer is empty. The pattern itself stays at
    // the same address inside the cache.
    const icu::RegexPattern* result = pattern.get();
    cache.emplace(std::move(key), std::move(pattern));
    return result;
}

bool regexMatches(const std::string& text, bool ignoringCase, std::string_view value) {
    const icu::RegexPattern* pattern = compiledPattern(text, ignoringCase);
    if (!pattern) return false;
    icu::UnicodeString subject =
        icu::UnicodeString::fromUTF8(icu::StringPiece(value.data(), static_cast<int32_t>(value.size())));
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to subject and doesn't copy it, so subject has to be declared first and
    // outlive it.
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(subject, status));
    if (U_FAILURE(status)) return false;
    // The ignore rules' limit, so a pathological pattern cannot hold a comparison past Stop; a
    // match that runs out counts as no match.
    matcher->setTimeLimit(IgnoreRules::kMatchTimeLimit, status);
    // Looks for a match anywhere in the value, so "txt" matches "a.txt"; a rule for the whole name
    // needs ^ and $. Status carries over from the time limit call, and running out of time sets it
    // to an error.
    bool found = matcher->find(status);
    return U_SUCCESS(status) && found;
}

bool textMatches(Comparison comparison, std::string value, std::string text, bool ignoringCase) {
    if (comparison == Comparison::isLike) {
        if (ignoringCase) {
            value = unicode::lowercased(std::string_view(value));
            text = unicode::lowercased(std::string_view(text));
        }
        // With no flags, * also covers slashes and leading dots, so "*.txt" matches the path
        // "docs/a.txt". Brackets and backslash escapes keep their usual wildcard meaning.
        return fnmatchInCLocale(text, value, 0);
    }
    // Lowering comes before composing, because lowering can itself produce a letter followed by a
    // combining mark. Composing last brings both sides to one form.
    if (ignoringCase) {
        value = unicode::lowercased(std::string_view(value));
        text = unicode::lowercased(std::string_view(text));
    }
    // Canonically equivalent spellings compare equal.
    value = unicode::nfc(std::string_view(value));
    text = unicode::nfc(std::string_view(text));
    switch (comparison) {
        case Comparison::contains: return value.find(text) != std::string::npos;
        case Comparison::beginsWith: return value.compare(0, text.size(), text) == 0 && value.size() >= text.size();
        case Comparison::endsWith:
            // The length check must come first: for a value shorter than the text the subtraction
            // would wrap around, and compare would throw for a position past the end.
            return value.size() >= text.size() && value.compare(value.size() - text.size(), text.size(), text) == 0;
        case Comparison::is: return value == text;
        case Comparison::isNot: return value != text;
        // Reached by a comparison meant for sizes or dates. fromJson can produce such a pair,
        // since it reads field and comparison separately; the rule then matches nothing.
        default: return false;
    }
}

// ICU counts time in milliseconds since 1970, so nanoseconds are divided by a million.
double toUDate(FolderDate date) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(date.time_since_epoch()).count()) /
           1e6;
}

// The day number of a date's local calendar day in `zone`, as a Gregorian calendar's Julian day
// field gives it, worked out from the zone's offset alone: the zone is read-only here, so one zone
// serves every entry and thread of a comparison.
std::optional<std::int32_t> julianDay(const icu::TimeZone& zone, FolderDate date) {
    constexpr double kDay = 86'400'000.0;
    constexpr double kEpochAsJulianDay = 2'440'588.0;
    double time = toUDate(date);
    std::int32_t rawOffset = 0;
    std::int32_t dstOffset = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The time is UTC, hence local is false. Both offsets are needed: the zone's standard one and
    // the daylight saving added to it.
    zone.getOffset(time, /*local=*/false, rawOffset, dstOffset, status);
    if (U_FAILURE(status)) return std::nullopt;
    // Rounds down, not toward zero, so times before 1970 get the right day. One hour before the
    // epoch in GMT is -3,600,000 ms, which gives day -1 and so 2,440,587; cutting off the fraction
    // would give 2,440,588, the day after.
    double day = std::floor((time + rawOffset + dstOffset) / kDay) + kEpochAsJulianDay;
    // Keeps the cast below within range; written as a negated test so that a not-a-number result
    // is refused too.
    if (!(day > INT32_MIN && day < INT32_MAX)) return std::nullopt;
    return static_cast<std::int32_t>(day);
}

// Works on whole days: two times on the same local day are equal, and the rule's own day counts as
// neither before nor after.
bool compareDays(Comparison comparison, std::int32_t itemDay, std::int32_t ruleDay) {
    switch (comparison) {
        case Comparison::is: return itemDay == ruleDay;
        case Comparison::isNot: return itemDay != ruleDay;
        case Comparison::before: return itemDay < ruleDay;
        case Comparison::after: return itemDay > ruleDay;
        default: return false;
    }
}

bool compareSizes(Comparison comparison, const FolderItem& item, double limit) {
    // Whatever isn't a file matches no size rule, not even "is not".
    if (!item.isFile()) return false;
    double size = static_cast<double>(item.size);
    switch (comparison) {
        case Comparison::is: return size == limit;
        case Comparison::isNot: return size != limit;
        case Comparison::lessThan: return size < limit;
        case Comparison::greaterThan: return size > limit;
        default: return false;
    }
}

// Finds the value whose JSON word equals the stored text exactly, including case. An unknown word
// throws instead of falling back to a default, so a rule is never loaded with a changed meaning.
template <class E>
E decodeRaw(const Json& json, const char* key, const std::vector<E>& cases) {
    auto found = json.find(key);
    if (found == json.end()) throw DecodingError(std::string("No value for the key \u201C") + key + "\u201D.");
    if (!found->is_string()) throw DecodingError(std::string("Expected text for the key \u201C") + key + "\u201D.");
    const std::string& raw = found->get_ref<const std::string&>();
    for (E value : cases) {
        if (FolderRule::rawValue(value) == raw) return value;
    }
    throw DecodingError("Cannot initialize from invalid value \u201C" + raw + "\u201D.");
}

}  // namespace

bool fnmatchInCLocale(const std::string& pattern, const std::string& value, int flags) {
    // uselocale affects only the calling thread, so other threads keep their locale. The previous
    // one must be put back before returning, or later code on this thread would run in the C
    // locale.
    locale_t previous = uselocale(cLocale::get());
    int result = ::fnmatch(pattern.c_str(), value.c_str(), flags);
    uselocale(previous);
    // An error from fnmatch is also nonzero and so counts as no match.
    return result == 0;
}

double secondsSinceReferenceDate(FolderDate date) {
    // 978,307,200 seconds are 11,323 days, the span from the start of 1970 to the start of 2001 in
    // UTC. A date written as 0 is therefore 1 January 2001, and earlier dates are negative.
    constexpr double kReferenceOffset = 978307200.0;
    auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(date.time_since_epoch()).count();
    return static_cast<double>(nanoseconds) / 1e9 - kReferenceOffset;
}

FolderDate dateFromSecondsSinceReferenceDate(double seconds) {
    constexpr double kReferenceOffset = 978307200.0;
    // For present-day dates a double this large moves in steps of 256 ns, so a date written and
    // read back can shift by a fraction of a microsecond. Rules compare whole days, where this
    // hardly matters.
    double nanoseconds = std::round((seconds + kReferenceOffset) * 1e9);
    // Stored dates far outside what the clock can hold are pinned to its ends.
    constexpr double kLimit = 9.2e18;
    // The negated test also catches not-a-number, which lands on the lower end. Converting such a
    // value or one out of range to an integer would be undefined; the limit lies just inside what
    // 64 bits hold.
    if (!(nanoseconds > -kLimit)) nanoseconds = -kLimit;
    if (nanoseconds > kLimit) nanoseconds = kLimit;
    return FolderDate(std::chrono::duration_cast<FolderDate::duration>(
        std::chrono::nanoseconds(static_cast<std::int64_t>(nanoseconds))));
}

// fromJson accepts only the values listed here, so a new field has to be added to this list as
// well as to kFields. The same goes for the comparisons and size units below.
const std::vector<Field>& FolderRule::allFields() {
    static const std::vector<Field> fields = {Field::name, Field::nameIgnoringCase,
                                              Field::path, Field::pathIgnoringCase,
                                              Field::size, Field::modificationDate};
    return fields;
}

const std::vector<Comparison>& FolderRule::allComparisons() {
    static const std::vector<Comparison> all = {
        Comparison::contains,    Comparison::beginsWith, Comparison::endsWith,     Comparison::is,
        Comparison::isNot,       Comparison::isLike,     Comparison::matchesRegex, Comparison::lessThan,
        Comparison::greaterThan, Comparison::before,     Comparison::after};
    return all;
}

const std::vector<SizeUnit>& FolderRule::allSizeUnits() {
    static const std::vector<SizeUnit> units = {SizeUnit::bytes, SizeUnit::kilobytes, SizeUnit::megabytes,
                                                SizeUnit::gigabytes};
    return units;
}

std::string_view FolderRule::title(Field field) noexcept {
    return kFields.title(field);
}

bool FolderRule::isText(Field field) noexcept {
    // A field counts as text unless it is named here, in line with comparisons(), which falls back
    // to the text list in the same way.
    return field != Field::size && field != Field::modificationDate;
}

// The first entry of each list matters, because make() falls back to it: "contains" for text, "is"
// for sizes and dates.
const std::vector<Comparison>& FolderRule::comparisons(Field field) {
    static const std::vector<Comparison> text = {Comparison::contains,    Comparison::beginsWith, Comparison::endsWith,
                                                 Comparison::is,          Comparison::isNot,      Comparison::isLike,
                                                 Comparison::matchesRegex};
    static const std::vector<Comparison> size = {Comparison::is, Comparison::isNot, Comparison::lessThan,
                                                 Comparison::greaterThan};
    static const std::vector<Comparison> date = {Comparison::is, Comparison::isNot, Comparison::before,
                                                 Comparison::after};
    if (field == Field::size) return size;
    if (field == Field::modificationDate) return date;
    return text;
}

std::string_view FolderRule::title(Comparison comparison, Field field) noexcept {
    if (field == Field::modificationDate && comparison == Comparison::is) return "is on";
    if (field == Field::modificationDate && comparison == Comparison::isNot) return "is not on";
    return kComparisons.title(comparison);
}

std::string_view FolderRule::title(SizeUnit unit) noexcept {
    return kSizeUnits.title(unit);
}

double FolderRule::factor(SizeUnit unit) noexcept {
    switch (unit) {
        case SizeUnit::bytes: return 1;
        case SizeUnit::kilobytes: return 1e3;
        case SizeUnit::megabytes: return 1e6;
        case SizeUnit::gigabytes: return 1e9;
    }
    // Reached only by a value outside the enum; the size is then taken as bytes.
    return 1;
}

std::string_view FolderRule::rawValue(Field field) noexcept {
    return kFields.raw(field);
}

std::string_view FolderRule::rawValue(Comparison comparison) noexcept {
    return kComparisons.raw(comparison);
}

std::string_view FolderRule::rawValue(SizeUnit unit) noexcept {
    return kSizeUnits.raw(unit);
}

FolderRule FolderRule::make(Field field, Comparison comparison, std::string text, SizeUnit sizeUnit, FolderDate date) {
    FolderRule rule;
    rule.id = Uuid::random().text();
    rule.field = field;
    const std::vector<Comparison>& offered = comparisons(field);
    bool isOffered = false;
    for (Comparison c : offered) isOffered = isOffered || c == comparison;
    // A comparison the field doesn't offer is replaced, not refused: "contains" asked for a size
    // rule becomes "is". This keeps a rule usable when its field changes and the old comparison is
    // passed along.
    rule.comparison = isOffered ? comparison : offered.front();
    rule.text = std::move(text);
    rule.sizeUnit = sizeUnit;
    rule.date = date;
    return rule;
}

bool FolderRule::isComplete() const {
    switch (field) {
        case Field::modificationDate: return true;
        case Field::size: return readNumber(trimmedSizeText(text)).has_value();
        default:
            // Empty text would be found in every name, so the rule waits until something is typed.
            // Spaces count as text here and are not trimmed, unlike in a size rule.
            if (text.empty()) return false;
            return comparison != Comparison::matchesRegex || !problem();
    }
}

std::optional<std::string> FolderRule::problem() const {
    if (field == Field::size) {
        // Empty text is merely unfinished, so there is nothing to report yet, although isComplete
        // is already false.
        if (!text.empty() && !readNumber(trimmedSizeText(text))) return "Not a number";
        return std::nullopt;
    }
    if (isText(field) && comparison == Comparison::matchesRegex && !text.empty()) {
        // Has to be worked out as in matches(), so that the check and the later match share one
        // cache entry.
        bool ignoringCase = field == Field::nameIgnoringCase || field == Field::pathIgnoringCase;
        if (!compiledPattern(text, ignoringCase)) return "This isn't a valid regular expression.";
    }
    return std::nullopt;
}

bool FolderRule::matches(std::string_view name, std::string_view path, const FolderItem& item,
                         const icu::TimeZone& zone) const {
    // Without this check an unfinished rule could match through "is not", since nearly every name
    // differs from an empty text.
    if (!isComplete()) return false;
    switch (field) {
        case Field::name:
        case Field::nameIgnoringCase:
        case Field::path:
        case Field::pathIgnoringCase: {
            bool ignoringCase = field == Field::nameIgnoringCase || field == Field::pathIgnoringCase;
            std::string_view value = (field == Field::name || field == Field::nameIgnoringCase) ? name : path;
            if (comparison == Comparison::matchesRegex) return regexMatches(text, ignoringCase, value);
            return textMatches(comparison, std::string(value), text, ignoringCase);
        }
        case Field::size: {
            std::optional<double> number = readNumber(trimmedSizeText(text));
            // "1.5" with megabytes gives a limit of 1,500,000 bytes. The parsed number is scaled,
            // not the item's size, so the size is compared in full bytes.
            return number && compareSizes(comparison, item, *number * factor(sizeUnit));
        }
        case Field::modificationDate: {
            // Folders and files without a date match no date rule, not even "is not on".
            if (!item.isFile() || !item.modificationDate) return false;
            std::optional<std::int32_t> itemDay = julianDay(zone, *item.modificationDate);
            std::optional<std::int32_t> ruleDay = julianDay(zone, date);
            return itemDay && ruleDay && compareDays(comparison, *itemDay, *ruleDay);
        }
    }
    return false;
}

// Writes every member, including those the field doesn't use, because fromJson requires all six
// keys.
Json FolderRule::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["field"] = std::string(rawValue(field));
    json["comparison"] = std::string(rawValue(comparison));
    json["text"] = text;
    json["sizeUnit"] = std::string(rawValue(sizeUnit));
    json["date"] = secondsSinceReferenceDate(date);
    return json;
}

FolderRule FolderRule::fromJson(const Json& json) {
    if (!json.is_object()) throw DecodingError("Expected an object for a rule.");
    FolderRule rule;
    auto id = json.find("id");
    if (id == json.end() || !id->is_string()) throw DecodingError("Expected a UUID for the key \u201Cid\u201D.");
    const std::string& idText = id->get_ref<const std::string&>();
    std::optional<Uuid> parsed = Uuid::fromText(idText);
    if (!parsed) throw DecodingError("Attempted to decode UUID from invalid UUID string.");
    // Takes the id as Uuid writes it and not as it stood in the JSON, so differently written forms
    // of one id end up the same.
    rule.id = parsed->text();
    rule.field = decodeRaw(json, "field", allFields());
    // Checked against all comparisons, not against those the field offers, and no replacement
    // takes place as in make().
    rule.comparison = decodeRaw(json, "comparison", allComparisons());
    auto text = json.find("text");
    if (text == json.end() || !text->is_string()) throw DecodingError("Expected text for the key \u201Ctext\u201D.");
    rule.text = text->get<std::string>();
    rule.sizeUnit = decodeRaw(json, "sizeUnit", allSizeUnits());
    auto date = json.find("date");
    if (date == json.end() || !date->is_number())
        throw DecodingError("Expected a number for the key \u201Cdate\u201D.");
    rule.date = dateFromSecondsSinceReferenceDate(date->get<double>());
    return rule;
}

// Copies the complete rules in their order and leaves the set itself unchanged.
std::vector<FolderRule> FolderRuleSet::activeRules() const {
    std::vector<FolderRule> active;
    for (const FolderRule& rule : rules) {
        if (rule.isComplete()) active.push_back(rule);
    }
    return active;
}

bool FolderRuleSet::hasActiveRules() const {
    for (const FolderRule& rule : rules) {
        if (rule.isComplete()) return true;
    }
    return false;
}

bool FolderRuleSet::matches(std::string_view name, std::string_view path, const FolderItem& item) const {
    // Builds a new matcher for each call, which parses the rules and may look up the host's zone
    // again. To test many entries, build one FolderRuleMatcher and keep it.
    return FolderRuleMatcher(*this).matches(name, path, item);
}

FolderRuleMatcher::FolderRuleMatcher(const FolderRuleSet& set) : FolderRuleMatcher(set, nullptr) {}

// The zone is kept by address and not copied, so it must outlive the matcher.
FolderRuleMatcher::FolderRuleMatcher(const FolderRuleSet& set, const icu::TimeZone& zone)
    : FolderRuleMatcher(set, &zone) {}

FolderRuleMatcher::FolderRuleMatcher(const FolderRuleSet& set, const icu::TimeZone* zone) : m_match(set.match) {
    for (const FolderRule& rule : set.rules) {
        if (!rule.isComplete()) continue;
        Prepared prepared{rule, 0, std::nullopt};
        if (rule.field == Field::size) {
            // The number is there to dereference because isComplete has just read the same text
            // successfully.
            prepared.sizeLimit = *readNumber(trimmedSizeText(rule.text)) * FolderRule::factor(rule.sizeUnit);
        } else if (rule.field == Field::modificationDate) {
            // The user's zone is looked up once, when the comparison starts, and only for date rules.
            if (!zone && !m_zone) m_zone.reset(icu::TimeZone::detectHostTimeZone());
            // Stays empty when the day can't be worked out, and matches() then treats the rule as
            // not matched.
            prepared.ruleDay = julianDay(zone ? *zone : *m_zone, rule.date);
        }
        m_rules.push_back(std::move(prepared));
    }
    // Stays null when no zone was given and the set has no date rule. matches() reads it only for
    // date rules, and the loop above has found a zone if there is one.
    m_dayZone = zone ? zone : m_zone.get();
}

FolderRuleMatcher::~FolderRuleMatcher() = default;

bool FolderRuleMatcher::matches(std::string_view name, std::string_view path, const FolderItem& item) const {
    for (const Prepared& prepared : m_rules) {
        bool matched = false;
        const FolderRule& rule = prepared.rule;
        if (rule.field == Field::size) {
            matched = compareSizes(rule.comparison, item, prepared.sizeLimit);
        } else if (rule.field == Field::modificationDate) {
            if (item.isFile() && item.modificationDate && prepared.ruleDay) {
                std::optional<std::int32_t> day = julianDay(*m_dayZone, *item.modificationDate);
                matched = day && compareDays(rule.comparison, *day, *prepared.ruleDay);
            }
        } else {
            // Only text rules get here, and they ignore the zone; GMT just fills the parameter.
            matched = rule.matches(name, path, item, *icu::TimeZone::getGMT());
        }
        // "Any" is settled by the first match and "all" by the first miss, so the remaining rules
        // are not evaluated.
        if (m_match == FolderRuleSet::Match::any && matched) return true;
        if (m_match == FolderRuleSet::Match::all && !matched) return false;
    }
    // Reaching the end means that no rule matched under "any", or that none missed under "all". A
    // set without complete rules gives false in both modes, so under "all" an empty set doesn't
    // match everything.
    return !m_rules.empty() && m_match == FolderRuleSet::Match::all;
}

Json FolderRuleSet::toJson() const {
    Json json = Json::object();
    // The title doubles as the stored word here, so it has to stay "any" or "all", the only two
    // that fromJson accepts.
    json["match"] = std::string(title(match));
    Json list = Json::array();
    for (const FolderRule& rule : rules) list.push_back(rule.toJson());
    json["rules"] = std::move(list);
    return json;
}

FolderRuleSet FolderRuleSet::fromJson(const Json& json) {
    if (!json.is_object()) throw DecodingError("Expected an object for the rules.");
    FolderRuleSet set;
    auto match = json.find("match");
    if (match == json.end() || !match->is_string()) throw DecodingError("Expected text for the key \u201Cmatch\u201D.");
    const std::string& raw = match->get_ref<const std::string&>();
    if (raw == "any") {
        set.match = Match::any;
    } else if (raw == "all") {
        set.match = Match::all;
    } else {
        throw DecodingError("Cannot initialize from invalid value \u201C" + raw + "\u201D.");
    }
    auto rules = json.find("rules");
    if (rules == json.end() || !rules->is_array())
        throw DecodingError("Expected a list for the key \u201Crules\u201D.");
    // A single invalid rule throws and fails the whole set, so a set is never loaded with some of
    // its rules silently dropped.
    for (const Json& rule : *rules) set.rules.push_back(FolderRule::fromJson(rule));
    return set;
}

}  // namespace brindleaf
