/*
 * Exercises the row filters first as plain functions on small hand-built trees, then through a
 * FolderComparisonSession that combines them. The tree tests flatten each result with paths() and
 * compare strings, so one list shows both which nodes survived and in what order. Size and date
 * bounds are tested on single nodes, right at their edges. The day window depends on the process
 * time zone, so its test pins TZ and passes a fixed time as `now`. The session test also counts
 * row updates, because some setters skip a repeated value and others do not.
 */
#include "app/folder_session/folder_result_filters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "app/folder_session/folder_comparison_session.h"
#include "app/folder_session/folder_session_test_support.h"
#include "app/shell/app_test.h"

namespace brindleaf {
namespace {

using Status = FolderComparisonStatus;
using Strings = std::vector<std::string>;
using testing::fileNode;
using testing::folderNode;
using testing::paths;
using Clock = std::chrono::system_clock;

// The branches differ in how a folder relates to its children: `onlyid` is different though its
// only child is identical, `left` is one-sided throughout, and `both` exists on both sides while
// its only child does not. Tests address top-level entries by position, so inserting or reordering
// nodes shifts indexes such as sampleTree()[1], which is `mixed`.
std::vector<FolderComparisonNode> sampleTree() {
    return {
        folderNode("same", Status::identical, {fileNode("same/a.txt", Status::identical)}),
        folderNode("mixed", Status::different,
                   {fileNode("mixed/x.txt", Status::identical), fileNode("mixed/y.txt", Status::different)}),
        folderNode("onlyid", Status::different, {fileNode("onlyid/c.txt", Status::identical)}),
        folderNode("left", Status::leftOnly,
                   {fileNode("left/d.txt", Status::leftOnly, 1, std::nullopt),
                    folderNode("left/inner", Status::leftOnly, {})}),
        folderNode("both", Status::different, {fileNode("both/e.txt", Status::rightOnly, std::nullopt, 1)}),
        fileNode("f.txt", Status::different),
        fileNode("g.txt", Status::unreadable),
    };
}

TEST(FolderRowFiltersTest, ShowFiltersKeepTheTreeShape) {
    struct Case {
        FolderShowFilter filter;
        Strings rows;
    };
    // The unreadable g.txt goes with the differences: it is expected under `differences` and
    // `noOrphans`, but not under `matches` or `orphans`.
    const Case cases[] = {
        {FolderShowFilter::all, paths(sampleTree())},
        // A different folder whose children are all identical stays, empty.
        {FolderShowFilter::differences,
         {"mixed", "mixed/y.txt", "onlyid", "left", "left/d.txt", "left/inner", "both", "both/e.txt", "f.txt",
          "g.txt"}},
        // An identical folder stays whole; a different one only with the branches to matches.
        {FolderShowFilter::matches, {"same", "same/a.txt", "mixed", "mixed/x.txt", "onlyid", "onlyid/c.txt"}},
        // A one-sided folder stays whole, children that would not pass alone included.
        {FolderShowFilter::orphans, {"left", "left/d.txt", "left/inner", "both", "both/e.txt"}},
        // A folder on both sides whose children are all one-sided stays, empty.
        {FolderShowFilter::noOrphans,
         {"same", "same/a.txt", "mixed", "mixed/x.txt", "mixed/y.txt", "onlyid", "onlyid/c.txt", "both", "f.txt",
          "g.txt"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(paths(FolderRowFilters::shown(c.filter, sampleTree())), c.rows)
            << FolderShowFilters::rawValue(c.filter);
    }
    // Kept folders carry their other fields unchanged.
    const auto kept = FolderRowFilters::differencesOnly(sampleTree());
    // `same` is filtered out, so index 0 here is `mixed`, which is index 1 in the unfiltered tree,
    // and index 1 here is `onlyid`.
    EXPECT_EQ(kept[0].status, Status::different);
    // The child list must be present but empty; an absent list is how fileNode leaves a file.
    EXPECT_TRUE(kept[1].children && kept[1].children->empty());
    EXPECT_EQ(kept[0].left, sampleTree()[1].left);
}

TEST(FolderRowFiltersTest, SizeBoundsOnOneAndTwoSidedFiles) {
    struct Case {
        std::optional<std::uint64_t> left, right;
        FolderSizeFilter filter;
        bool passes;
    };
    const auto none = std::nullopt;
    // Both kinds of bound are strict and decimal: 10,000 bytes fails under10KB and 1,000,000 fails
    // over1MB, while 9,999 and 1,000,001 pass. With 5,000 on the left and 50,000,000 on the right,
    // a node passes under10KB by its left side and over10MB by its right, but neither side exceeds
    // 100,000,000.
    const Case cases[] = {
        {9'999, none, FolderSizeFilter::under10KB, true},      {10'000, none, FolderSizeFilter::under10KB, false},
        {none, 9'999, FolderSizeFilter::under10KB, true},      {1'000'000, 1'000'000, FolderSizeFilter::over1MB, false},
        {none, 1'000'001, FolderSizeFilter::over1MB, true},    {1'000'001, none, FolderSizeFilter::over1MB, true},
        {10'000'000, none, FolderSizeFilter::over10MB, false}, {100'000'001, none, FolderSizeFilter::over100MB, true},
        {500, none, FolderSizeFilter::under10KB, true},        {5'000, 50'000'000, FolderSizeFilter::under10KB, true},
        {5'000, 50'000'000, FolderSizeFilter::over10MB, true}, {5'000, 50'000'000, FolderSizeFilter::over100MB, false},
        {none, none, FolderSizeFilter::under10KB, false},      {none, none, FolderSizeFilter::any, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderSizeFilters::matches(c.filter, fileNode("a", Status::different, c.left, c.right)), c.passes)
            << c.left.value_or(0) << " " << c.right.value_or(0) << " " << FolderSizeFilters::rawValue(c.filter);
    }
}

TEST(FolderRowFiltersTest, ASizeFilterHidesFoldersWithoutAPassingFile) {
    // folderNode gives folders size 0, which is under the bound, yet `empty` and `big` must go: a
    // folder stays only for a passing file beneath it. `small/a` passes by its 5-byte left side
    // alone, while `small/b` has 50,000 on both sides and drops out.
    std::vector<FolderComparisonNode> tree = {
        folderNode("empty", Status::identical, {}),
        folderNode("big", Status::identical, {fileNode("big/a", Status::identical, 50'000, 50'000)}),
        folderNode("small", Status::different,
                   {fileNode("small/a", Status::different, 5, 50'000),
                    fileNode("small/b", Status::identical, 50'000, 50'000)}),
    };
    EXPECT_EQ(
        paths(FolderRowFilters::filesMatching(
            tree, [](const auto& node) { return FolderSizeFilters::matches(FolderSizeFilter::under10KB, node); })),
        (Strings{"small", "small/a"}));
}

// A time zone for the test's duration.
class PinnedZone {
public:
    // TZ belongs to the whole process, so the old value is copied into a string before setenv can
    // invalidate the pointer from getenv. tzset then makes the C library take up the new zone.
    explicit PinnedZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Runs on every exit from the test's scope, so later tests see the zone they would have had. A
    // variable that was not set before is removed again rather than given some value.
    ~PinnedZone() {
        if (m_old) {
            ::setenv("TZ", m_old->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    // Absent when TZ was not set at construction.
    std::optional<std::string> m_old;
};

// Builds an instant from UTC fields. timegm ignores TZ, so a pinned zone does not shift the result
// as mktime would.
Clock::time_point utc(int year, int month, int day, int hour, int minute, int second = 0) {
    std::tm parts{};
    // std::tm counts years from 1900 and months from 0: March 2026 is stored as 126 and 2.
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    return Clock::from_time_t(::timegm(&parts));
}

TEST(FolderRowFiltersTest, DateWindowsAndTheLocalDay) {
    // Berlin is an hour ahead of UTC in March: 00:01 there is 23:01 UTC the day before.
    PinnedZone zone("Europe/Berlin");
    // In Berlin this is 00:01 on 10 March, so the local day began at 23:00 UTC on 9 March, only a
    // minute before.
    const Clock::time_point now = utc(2026, 3, 9, 23, 1);
    using std::chrono::seconds;
    struct Case {
        const char* name;
        std::optional<FolderDate> left, right;
        FolderDateFilter filter;
        bool passes;
    };
    const std::optional<FolderDate> none;
    // The rolling windows include their start: 604,800 s is 7 × 86,400 and passes, one second more
    // fails. For `day`, 22:59 UTC is 23:59 local on the 9th and fails, though just two minutes
    // old; 23:00:30 UTC is 00:00:30 local on the 10th and passes. A window measured as the last 24
    // hours would get the first of these wrong.
    const Case cases[] = {
        {"week, exactly 604,800 s", now - seconds(604'800), none, FolderDateFilter::week, true},
        {"week, a second earlier", now - seconds(604'801), none, FolderDateFilter::week, false},
        {"week, right side", none, now - seconds(10), FolderDateFilter::week, true},
        {"month, 30 days", now - seconds(2'592'000), none, FolderDateFilter::month, true},
        {"month, a second earlier", now - seconds(2'592'001), none, FolderDateFilter::month, false},
        {"year, 365 days", now - seconds(31'536'000), none, FolderDateFilter::year, true},
        {"year, a second earlier", now - seconds(31'536'001), none, FolderDateFilter::year, false},
        {"future dates", now + seconds(86'400 * 400), none, FolderDateFilter::year, true},
        {"yesterday 23:59 at 00:01", utc(2026, 3, 9, 22, 59), none, FolderDateFilter::day, false},
        {"today 00:00:30", none, utc(2026, 3, 9, 23, 0, 30), FolderDateFilter::day, true},
        {"later today", utc(2026, 3, 10, 21, 0), none, FolderDateFilter::day, true},
        {"no dates, day", none, none, FolderDateFilter::day, false},
        {"no dates, week", none, none, FolderDateFilter::week, false},
        {"no dates, any", none, none, FolderDateFilter::any, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderDateFilters::matches(c.filter, fileNode("a", Status::different, 1, 1, c.left, c.right), now),
                  c.passes)
            << c.name;
    }
    // A side with no date at all never passes on its own.
    FolderComparisonNode oneSided = fileNode("a", Status::leftOnly, 1, std::nullopt, std::nullopt);
    // Unlike the "no dates" rows above, where both sides exist, the right side here is missing
    // altogether, so the filter must cope with an absent item as well as an absent date.
    EXPECT_FALSE(FolderDateFilters::matches(FolderDateFilter::year, oneSided, now));
}

TEST(FolderRowFiltersTest, NameFilterIgnoresCaseAndDiacriticsAndKeepsMatchingFolders) {
    // The byte escapes spell é in UTF-8. A hex escape takes in every hex digit that follows, so a
    // letter from a to f straight after one would need a split literal. `a/b.txt` sits at the top
    // level, so its path has a slash without any parent node.
    std::vector<FolderComparisonNode> tree = {
        folderNode(
            "docs", Status::different,
            {fileNode("docs/r\xC3\xA9sum\xC3\xA9.txt", Status::different), fileNode("docs/notes", Status::identical)}),
        folderNode(
            "archive", Status::identical,
            {folderNode("archive/Resumes", Status::identical, {fileNode("archive/Resumes/cv.pdf", Status::identical)}),
             fileNode("archive/other", Status::identical)}),
        fileNode("a/b.txt", Status::different),
    };
    struct Case {
        std::string query;
        Strings rows;
    };
    // "ReSUME" finds the accented file and also the folder `archive/Resumes`, which brings cv.pdf
    // along although that name does not match. `archive` stays only as the way there, so
    // `archive/other` is dropped.
    const Case cases[] = {
        {"ReSUME", {"docs", "docs/r\xC3\xA9sum\xC3\xA9.txt", "archive", "archive/Resumes", "archive/Resumes/cv.pdf"}},
        {"R\xC3\x89SUM",
         {"docs", "docs/r\xC3\xA9sum\xC3\xA9.txt", "archive", "archive/Resumes", "archive/Resumes/cv.pdf"}},
        // A folder whose own name matches keeps all its children.
        {"DOCS", {"docs", "docs/r\xC3\xA9sum\xC3\xA9.txt", "docs/notes"}},
        // Names only, never the relative path.
        {"a/", {}},
        {"b.TXT", {"a/b.txt"}},
        {"zzz", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(paths(FolderRowFilters::named(c.query, tree)), c.rows) << c.query;
}

class FolderRowsTest : public testing::AppTest {};

// Each step builds on the session state left by the one before, so the order of the calls matters.
TEST_F(FolderRowsTest, RowsFollowTheResultAndTheFilters) {
    FolderComparisonSession session;
    session.setShowFilter(FolderShowFilter::differences);
    EXPECT_TRUE(session.rows().empty());  // no result
    session.setShowFilter(FolderShowFilter::all);
    FolderComparisonResult result;
    result.nodes = sampleTree();
    session.setResult(result);
    session.updateRows();
    EXPECT_EQ(session.rows(), sampleTree());
    // A blank query filters nothing; a trimmed one matches as the bare text.
    session.setNameQuery(" \t ");
    EXPECT_EQ(session.rows(), sampleTree());
    // The surrounding blanks are trimmed and case is ignored, so only mixed/y.txt matches, with
    // `mixed` kept as its parent.
    session.setNameQuery("  Y.txt\t");
    EXPECT_EQ(paths(session.rows()), (Strings{"mixed", "mixed/y.txt"}));
    // Item filters run first, then the show filter, then the name.
    session.setNameQuery("");
    session.setShowFilter(FolderShowFilter::orphans);
    session.setSizeFilter(FolderSizeFilter::under10KB);
    // `left/inner` is an empty folder, so the size filter removes it even though its one-sided
    // parent would be kept whole. It returns below once the size filter is `any`.
    EXPECT_EQ(paths(session.rows()), (Strings{"left", "left/d.txt", "both", "both/e.txt"}));
    EXPECT_TRUE(session.hasItemFilter());
    session.setSizeFilter(FolderSizeFilter::any);
    EXPECT_FALSE(session.hasItemFilter());
    EXPECT_EQ(paths(session.rows()), (Strings{"left", "left/d.txt", "left/inner", "both", "both/e.txt"}));
    // The same query again does not recompute; the same size filter does.
    session.setNameQuery("e");
    // The counter is compared with this baseline, not with a fixed number, so the updates made by
    // earlier steps do not matter.
    const auto updates = session.rowUpdateCount();
    session.setNameQuery("e");
    session.setShowFilter(FolderShowFilter::orphans);
    EXPECT_EQ(session.rowUpdateCount(), updates);
    session.setSizeFilter(FolderSizeFilter::any);
    session.setDateFilter(FolderDateFilter::any);
    // One update for each of the two item filter setters, although the size filter was already
    // `any`; the repeated name query and show filter added none.
    EXPECT_EQ(session.rowUpdateCount(), updates + 2);
}

}  // namespace
}  // namespace brindleaf
