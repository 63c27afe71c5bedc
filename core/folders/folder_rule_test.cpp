/*
 * Checks which entries exclusion rules match, alone and combined in a set, and what survives
 * storage as JSON. Small builders make file and folder entries and fixed dates. Most single-rule
 * cases pass UTC explicitly so the machine's zone cannot change the result, while the set cases
 * that depend on the user's zone set TZ for their scope. Date results are also compared with ICU's
 * own calendar, both through a rule and through a prepared matcher, since the two must agree.
 */
#include "core/folders/folder_rule.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <memory>

#include "core/base/decoding_error.h"

namespace brindleaf {
namespace {

using Field = FolderRule::Field;
using Comparison = FolderRule::Comparison;
using SizeUnit = FolderRule::SizeUnit;
using Json = nlohmann::ordered_json;

// Without a date argument the item carries no modification date, which is how the date cases get
// an entry that no day comparison may match.
FolderItem fileItem(std::uint64_t size, std::optional<FolderDate> date = std::nullopt) {
    FolderItem item;
    item.kind = FolderItem::Kind::file;
    item.size = size;
    item.modificationDate = date;
    return item;
}

// Only the kind is set. The cases below expect size and date rules not to match such an entry,
// while name rules still do.
FolderItem folderItem() {
    FolderItem item;
    item.kind = FolderItem::Kind::folder;
    return item;
}

// 10 March 2026 at the given time, UTC.
FolderDate march(int day, int hour, int minute) {
    // Counts from the 10th, so march(9, 12, 0) is day 20521 plus 43200 seconds. Hours and minutes
    // are added as UTC, whatever zone the process runs in.
    std::int64_t days = 20522 + (day - 10);  // 2026-03-10 is day 20522 since 1970
    return FolderDate(std::chrono::seconds(days * 86400 + hour * 3600 + minute * 60));
}

bool matchesUtc(const FolderRule& rule, const std::string& name, const std::string& path, const FolderItem& item) {
    // createTimeZone hands ownership to the caller. The zone only has to live through the one
    // call, because the rule takes it by reference.
    std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
    return rule.matches(name, path, item, *utc);
}

TEST(FolderRuleTest, TitlesAndOfferedComparisons) {
    EXPECT_EQ(FolderRule::title(Field::nameIgnoringCase), "Name (Ignore Case)");
    EXPECT_EQ(FolderRule::title(Comparison::is, Field::modificationDate), "is on");
    EXPECT_EQ(FolderRule::title(Comparison::isNot, Field::name), "is not");
    EXPECT_EQ(FolderRule::title(Comparison::isLike, Field::path), "is like (* and ?)");
    EXPECT_EQ(FolderRule::title(SizeUnit::megabytes), "MB");
    // Size offers just four of the comparisons, and contains is not among them. That is why the
    // rule made below with contains ends up with is, the first one offered.
    EXPECT_EQ(FolderRule::comparisons(Field::size).size(), 4u);
    EXPECT_FALSE(FolderRule::isText(Field::modificationDate));
    FolderRule rule = FolderRule::make(Field::size, Comparison::contains, "1");
    EXPECT_EQ(rule.comparison, Comparison::is);
    // 32 hexadecimal digits and 4 hyphens make 36 characters.
    EXPECT_EQ(rule.id.size(), 36u);
    // Rules with the same content still get different ids. Equality covers the id too, so two
    // separately made rules do not compare equal.
    EXPECT_NE(rule.id, FolderRule::make(Field::size, Comparison::is, "1").id);
}

// Being incomplete and having a problem are separate answers: an empty name or size is incomplete
// but reports nothing, because nothing has been typed yet.
TEST(FolderRuleTest, CompletenessAndProblems) {
    struct Case {
        Field field;
        Comparison comparison;
        std::string text;
        bool complete;
        std::optional<std::string> problem;
    };
    const std::optional<std::string> none;
    // Text for a name counts as typed, so a single space is a complete rule. Text for a size must
    // be one finite number: spaces and tabs around it are accepted, a leading line feed, a unit or
    // a decimal comma is not. A date rule needs no text at all.
    const Case cases[] = {
        {Field::name, Comparison::is, " ", true, none},
        {Field::name, Comparison::is, "", false, none},
        {Field::size, Comparison::is, " ", false, "Not a number"},
        {Field::size, Comparison::is, "", false, none},
        {Field::size, Comparison::is, " 1.5\t", true, none},
        {Field::size, Comparison::is, "1,5", false, "Not a number"},
        {Field::size, Comparison::is, "10MB", false, "Not a number"},
        {Field::size, Comparison::is, "-3", true, none},
        {Field::size, Comparison::is, "1e3", true, none},
        {Field::size, Comparison::is, "0x10", true, none},
        {Field::size, Comparison::is, "\n5", false, "Not a number"},
        {Field::size, Comparison::is, "nan", false, "Not a number"},
        {Field::size, Comparison::is, "inf", false, "Not a number"},
        {Field::size, Comparison::is, "-infinity", false, "Not a number"},
        {Field::name, Comparison::matchesRegex, "(", false, "This isn't a valid regular expression."},
        {Field::name, Comparison::matchesRegex, "a+", true, none},
        {Field::modificationDate, Comparison::is, "", true, none},
    };
    for (const Case& c : cases) {
        FolderRule rule = FolderRule::make(c.field, c.comparison, c.text);
        EXPECT_EQ(rule.isComplete(), c.complete) << c.text;
        EXPECT_EQ(rule.problem(), c.problem) << c.text;
    }
}

TEST(FolderRuleTest, SizeRules) {
    // Units are decimal: 1.5 MB is 1,500,000 bytes. The comparison is strict, so exactly that size
    // does not match and one byte more does.
    FolderRule greater = FolderRule::make(Field::size, Comparison::greaterThan, "1.5", SizeUnit::megabytes);
    EXPECT_TRUE(matchesUtc(greater, "a", "a", fileItem(1500001)));
    EXPECT_FALSE(matchesUtc(greater, "a", "a", fileItem(1500000)));
    EXPECT_FALSE(matchesUtc(greater, "a", "a", folderItem()));
    // The limit has to stay negative when compared with the unsigned file size. No size is below
    // -1, so even an empty file must not match; a limit wrapped to a large unsigned value would
    // match it.
    FolderRule negative = FolderRule::make(Field::size, Comparison::lessThan, "-1");
    EXPECT_FALSE(matchesUtc(negative, "a", "a", fileItem(0)));
    // 2 kB is 2000 bytes, so a file of 2048 bytes is a different size.
    FolderRule exact = FolderRule::make(Field::size, Comparison::is, "2", SizeUnit::kilobytes);
    EXPECT_TRUE(matchesUtc(exact, "a", "a", fileItem(2000)));
    EXPECT_FALSE(matchesUtc(exact, "a", "a", fileItem(2048)));
}

TEST(FolderRuleTest, DateRulesCompareDays) {
    // The rule's time of day must not count. 00:01 on the 10th is earlier than 23:59 on the 10th
    // by the clock, yet it is the same day and so not before it.
    FolderRule before =
        FolderRule::make(Field::modificationDate, Comparison::before, "", SizeUnit::bytes, march(10, 23, 59));
    EXPECT_TRUE(matchesUtc(before, "a", "a", fileItem(1, march(9, 12, 0))));
    EXPECT_FALSE(matchesUtc(before, "a", "a", fileItem(1, march(10, 0, 1))));
    // A rule set at noon covers the whole day, from 00:00 up to but not including 00:00 on the
    // 11th.
    FolderRule on = FolderRule::make(Field::modificationDate, Comparison::is, "", SizeUnit::bytes, march(10, 12, 0));
    EXPECT_TRUE(matchesUtc(on, "a", "a", fileItem(1, march(10, 0, 0))));
    EXPECT_TRUE(matchesUtc(on, "a", "a", fileItem(1, march(10, 23, 59))));
    EXPECT_FALSE(matchesUtc(on, "a", "a", fileItem(1, march(11, 0, 0))));
    EXPECT_FALSE(matchesUtc(on, "a", "a", fileItem(1)));  // no date
    FolderRule after =
        FolderRule::make(Field::modificationDate, Comparison::after, "", SizeUnit::bytes, march(10, 0, 0));
    EXPECT_TRUE(matchesUtc(after, "a", "a", fileItem(1, march(11, 0, 0))));
    EXPECT_FALSE(matchesUtc(after, "a", "a", folderItem()));
    // Days follow the calendar's time zone: 23:30 UTC on the 10th is already the 11th in Berlin.
    std::unique_ptr<icu::TimeZone> berlin(icu::TimeZone::createTimeZone("Europe/Berlin"));
    // The rule's own noon is 13:00 in Berlin, still the 10th, so only the entry changes day and
    // the two no longer agree.
    EXPECT_FALSE(on.matches("a", "a", fileItem(1, march(10, 23, 30)), *berlin));
}

TEST(FolderRuleTest, TextRules) {
    struct Case {
        Field field;
        Comparison comparison;
        std::string text, name, path;
        bool matches;
    };
    // In like patterns the star also crosses slashes and matches a leading dot. A regular
    // expression need only match part of the value, as ^README does in readme.md. The two
    // spellings of é, one code point or e with a combining accent, count as equal, so isNot must
    // fail for them. A comparison meant for another kind of field, such as lessThan on a name,
    // matches nothing.
    const Case cases[] = {
        {Field::name, Comparison::isLike, "*.log", "x.log", "x.log", true},
        {Field::name, Comparison::isLike, "*.log", "x.LOG", "x.LOG", false},
        {Field::nameIgnoringCase, Comparison::isLike, "*.log", "x.LOG", "x.LOG", true},
        {Field::path, Comparison::isLike, "build/*", "o", "build/deep/er/o", true},
        {Field::path, Comparison::isLike, "build/*", "o", "src/o", false},
        {Field::name, Comparison::isLike, "*", ".hidden", ".hidden", true},
        {Field::nameIgnoringCase, Comparison::matchesRegex, "^README", "readme.md", "readme.md", true},
        {Field::name, Comparison::matchesRegex, "^README", "readme.md", "readme.md", false},
        {Field::name, Comparison::contains, "tmp", "a.tmp.b", "a.tmp.b", true},
        {Field::name, Comparison::beginsWith, "a.", "a.tmp", "a.tmp", true},
        {Field::name, Comparison::endsWith, ".tmp", "tmp", "tmp", false},
        {Field::name, Comparison::is, "caf\xC3\xA9", "cafe\xCC\x81", "", true},
        {Field::name, Comparison::isNot, "caf\xC3\xA9", "cafe\xCC\x81", "", false},
        {Field::nameIgnoringCase, Comparison::is, "STRASSE", "strasse", "", true},
        {Field::pathIgnoringCase, Comparison::contains, "DOCS/", "a", "docs/a", true},
        {Field::name, Comparison::lessThan, "x", "x", "x", false},
    };
    for (const Case& c : cases) {
        // The comparison is assigned afterwards because make would replace lessThan on a name with
        // one that the field offers.
        FolderRule rule = FolderRule::make(c.field, Comparison::contains, c.text);
        rule.comparison = c.comparison;  // also reach comparisons a field does not offer
        EXPECT_EQ(matchesUtc(rule, c.name, c.path, fileItem(1)), c.matches) << c.text << " " << c.name;
    }
}

TEST(FolderRuleTest, ARegularExpressionThatRunsOutOfTimeIsNoMatch) {
    // Nested repetition backtracks through every split of the a's before failing at the "b":
    // without a limit this runs for days; with it the match gives up and counts as no match.
    FolderRule rule = FolderRule::make(Field::name, Comparison::matchesRegex, "^(a+)+$");
    // A run of 40 letters can be cut into groups in 2^39 ways, about 550 billion, and the final b
    // makes each of them fail.
    const std::string name = std::string(40, 'a') + "b";
    EXPECT_FALSE(matchesUtc(rule, name, name, fileItem(1)));
    // The limit leaves ordinary patterns alone.
    const std::string plain(40, 'a');
    // Here the first attempt takes all 40 letters and reaches the end without backtracking. The
    // match also shows that the pattern itself is accepted, so the failure above does not come
    // from an invalid rule.
    EXPECT_TRUE(matchesUtc(rule, plain, plain, fileItem(1)));
}

// The day of a date in a zone as ICU's Gregorian calendar counts it.
std::int32_t calendarDay(const icu::TimeZone& zone, FolderDate date) {
    // ICU calls do nothing once the status holds an error, so the single check at the end covers
    // every call here.
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(zone, status);
    calendar.setTime(
        static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count()),
        status);
    // This field changes at local midnight in the calendar's zone, not at noon. It counts from a
    // different start than days since 1970, which does not matter because results are only
    // compared with each other.
    std::int32_t day = calendar.get(UCAL_JULIAN_DAY, status);
    // An EXPECT is needed here, as the ASSERT forms can only be used in functions that return
    // void.
    EXPECT_TRUE(U_SUCCESS(status));
    return day;
}

TEST(FolderRuleTest, DaysAgreeWithTheCalendarInEveryZone) {
    // Times before 1970 check that days are rounded down. In UTC, -1 second belongs to day -1;
    // dividing by 86400 and dropping the fraction would give day 0, the same day as second 0.
    // Neighbouring pairs such as 1,773,100,799 and 1,773,100,800 lie on either side of a midnight
    // or a clock change.
    const std::int64_t seconds[] = {
        0,
        -1,
        -86'400 * 365LL * 250,  // 1720
        1'711'846'799,
        1'711'846'800,  // around the spring change in Berlin, 2024
        1'730'595'600,
        1'730'595'599,  // and the autumn change in New York
        1'773'100'799,
        1'773'100'800,
        1'773'142'200,   // around midnight of 10 March 2026, UTC
        -2'208'988'800,  // 1900
    };
    // Several zones have offsets that are not whole hours. 1,773,100,799 is 23:59:59 on 9 March in
    // UTC but 05:29:59 on the 10th in Kolkata, so the same pair of times can share a day in one
    // zone and not in the other.
    for (const char* zoneName :
         {"UTC", "Europe/Berlin", "America/New_York", "Asia/Kolkata", "Pacific/Chatham", "Australia/Lord_Howe"}) {
        std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(zoneName));
        for (std::int64_t ruleSeconds : seconds) {
            for (std::int64_t itemSeconds : seconds) {
                // Only the entry's time is shifted, so equal base times also meet across a
                // midnight: 1,773,100,799 plus 1800 is 00:29:59 on the 10th in UTC.
                for (std::int64_t shift : {0LL, 1800LL, -1800LL, 43'200LL}) {
                    SCOPED_TRACE(std::string(zoneName) + " rule " + std::to_string(ruleSeconds) + " item " +
                                 std::to_string(itemSeconds + shift));
                    FolderDate ruleDate{std::chrono::seconds(ruleSeconds)};
                    FolderDate itemDate{std::chrono::seconds(itemSeconds + shift)};
                    std::int32_t ruleDay = calendarDay(*zone, ruleDate);
                    std::int32_t itemDay = calendarDay(*zone, itemDate);
                    for (Comparison comparison : {Comparison::is, Comparison::before, Comparison::after}) {
                        bool expected = comparison == Comparison::is       ? itemDay == ruleDay
                                        : comparison == Comparison::before ? itemDay < ruleDay
                                                                           : itemDay > ruleDay;
                        FolderRule rule =
                            FolderRule::make(Field::modificationDate, comparison, {}, SizeUnit::bytes, ruleDate);
                        EXPECT_EQ(rule.matches("a", "a", fileItem(1, itemDate), *zone), expected);
                        // With a single rule the set's result is the rule's own, so the prepared
                        // matcher can be held to the same expectation.
                        FolderRuleSet set{FolderRuleSet::Match::any, {rule}};
                        EXPECT_EQ(FolderRuleMatcher(set, *zone).matches("a", "a", fileItem(1, itemDate)), expected);
                    }
                }
            }
        }
    }
}

// Sets TZ for one scope.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        // The old value is copied before the change, because setenv may invalidate the pointer
        // that getenv returned.
        if (const char* old = ::getenv("TZ")) m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        // A variable that was not set before is removed again rather than left empty, and tzset
        // then makes the C library read the restored state.
        if (m_old) {
            ::setenv("TZ", m_old->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::optional<std::string> m_old;
};

TEST(FolderRuleSetTest, AMatcherLooksTheUsersZoneUpOnceAndKeepsIt) {
    FolderRuleSet set;
    // Noon UTC on the 11th falls on the 11th in both zones used here, so only the entry's day
    // depends on the zone.
    set.rules = {FolderRule::make(Field::modificationDate, Comparison::is, {}, SizeUnit::bytes, march(11, 12, 0))};
    const FolderItem lateOnTheTenth = fileItem(1, march(10, 23, 30));  // the eleventh in Berlin
    ScopedTimeZone berlin("Europe/Berlin");
    FolderRuleMatcher matcher(set);
    EXPECT_TRUE(matcher.hasActiveRules());
    EXPECT_TRUE(matcher.matches("a", "a", lateOnTheTenth));
    EXPECT_TRUE(set.matches("a", "a", lateOnTheTenth));
    // Changes TZ while the matcher is alive. The scopes unwind in reverse order, so this one puts
    // Berlin back before the outer one restores the original value.
    ScopedTimeZone utc("UTC");
    EXPECT_TRUE(matcher.matches("a", "a", lateOnTheTenth));
    // A new matcher and the set itself look the zone up again and now see the 10th, whereas the
    // older matcher keeps the zone from its construction.
    EXPECT_FALSE(FolderRuleMatcher(set).matches("a", "a", lateOnTheTenth));
    EXPECT_FALSE(set.matches("a", "a", lateOnTheTenth));
}

TEST(FolderRuleSetTest, AnyAllAndIncompleteRules) {
    FolderRuleSet set;
    // Both rules are incomplete, one for lack of text and one because x is not a number, so no
    // active rule is left.
    set.rules = {FolderRule::make(Field::name, Comparison::is, ""), FolderRule::make(Field::size, Comparison::is, "x")};
    EXPECT_TRUE(set.isEmpty());
    EXPECT_FALSE(set.matches("a", "a", fileItem(1)));
    // A plain "all rules match" over no rules would be true and exclude every entry. Without
    // active rules nothing may be excluded, whichever way they are combined.
    set.match = FolderRuleSet::Match::all;
    EXPECT_FALSE(set.matches("a", "a", fileItem(1)));

    FolderRuleSet both;
    both.match = FolderRuleSet::Match::all;
    both.rules = {FolderRule::make(Field::name, Comparison::is, "cache"),
                  FolderRule::make(Field::size, Comparison::greaterThan, "0")};
    EXPECT_EQ(both.activeRules().size(), 2u);
    EXPECT_TRUE(both.matches("cache", "cache", fileItem(10)));
    // The name matches, but a folder does not meet a size rule, so all fails here and any succeeds
    // below.
    EXPECT_FALSE(both.matches("cache", "cache", folderItem()));
    both.match = FolderRuleSet::Match::any;
    EXPECT_TRUE(both.matches("cache", "cache", folderItem()));
    EXPECT_TRUE(both.matches("other", "other", fileItem(10)));
    EXPECT_FALSE(both.matches("other", "other", folderItem()));
}

TEST(FolderRuleSetTest, JsonRoundTripAndStrictReading) {
    FolderRuleSet set;
    set.match = FolderRuleSet::Match::all;
    set.rules = {FolderRule::make(Field::modificationDate, Comparison::after, "", SizeUnit::bytes, march(10, 1, 2)),
                 FolderRule::make(Field::size, Comparison::is, "3", SizeUnit::gigabytes)};
    Json json = set.toJson();
    // The ordered JSON type keeps keys in the order they were inserted, so the order of the
    // written keys can be checked as well.
    EXPECT_EQ(json.begin().key(), "match");
    std::vector<std::string> keys;
    for (auto it = json["rules"][0].begin(); it != json["rules"][0].end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "field", "comparison", "text", "sizeUnit", "date"}));
    // 01:02 is 3720 seconds, and 978,307,200 seconds lie between 1970 and 2001, which gives
    // 794,797,320.
    EXPECT_DOUBLE_EQ(json["rules"][0]["date"].get<double>(), 20522 * 86400.0 + 3720 - 978307200.0);
    // Goes through text rather than the JSON object alone. Equality includes the ids, so they must
    // be read back and not made anew.
    EXPECT_EQ(FolderRuleSet::fromJson(Json::parse(json.dump())), set);

    // Reading keeps a known comparison even if the field does not offer it, unlike make, which
    // replaces it. Such a rule counts as complete but matches nothing.
    Json lessThanName = json;
    lessThanName["rules"][0]["field"] = "name";
    lessThanName["rules"][0]["comparison"] = "lessThan";
    lessThanName["rules"][0]["text"] = "x";
    FolderRuleSet read = FolderRuleSet::fromJson(lessThanName);
    EXPECT_TRUE(read.rules[0].isComplete());
    EXPECT_FALSE(matchesUtc(read.rules[0], "x", "x", fileItem(1)));

    // Each key is required even when the rule's field ignores it, such as the text of a date rule.
    // Every pass erases one key from a new copy, so exactly one is missing at a time.
    for (const char* key : {"id", "field", "comparison", "text", "sizeUnit", "date"}) {
        Json missing = json;
        missing["rules"][0].erase(key);
        EXPECT_THROW(FolderRuleSet::fromJson(missing), DecodingError) << key;
    }
    Json badMatch = json;
    badMatch["match"] = "some";
    EXPECT_THROW(FolderRuleSet::fromJson(badMatch), DecodingError);
    Json badUnit = json;
    // Stored units are raw values, and a short form like KB is refused rather than replaced by a
    // default.
    badUnit["rules"][1]["sizeUnit"] = "KB";
    EXPECT_THROW(FolderRuleSet::fromJson(badUnit), DecodingError);
    Json badId = json;
    badId["rules"][1]["id"] = "not-a-uuid";
    EXPECT_THROW(FolderRuleSet::fromJson(badId), DecodingError);
    // A set without its list of rules is refused too, not read as an empty set.
    EXPECT_THROW(FolderRuleSet::fromJson(Json::parse(R"({"match":"any"})")), DecodingError);
}

}  // namespace
}  // namespace brindleaf
