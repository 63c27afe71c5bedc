/*
 * Feeds hand-built git output to the static parsers of GitClient and compares the records they
 * return, so no repository or git process is needed. Small builders write one well-formed record
 * each, NUL bytes included; the tests join these records, cut them short or mix them with literal
 * bytes. The builders must keep to the field counts and hash lengths the parsers demand, because a
 * record that breaks them is skipped without an error and shows up only as a missing result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "core/base/unicode.h"
#include "core/git/git_client.h"

namespace brindleaf {
namespace {

using namespace std::string_literals;
using std::chrono::system_clock;
using Kind = GitChange::Kind;

// An ordinary changed entry as "status --porcelain=v2 -z" writes it.
std::string ordinary(std::string_view xy, std::string_view path) {
    // The path must be the ninth space-separated field, since parseStatus joins everything from
    // index 8 on. An empty `xy` still leaves two spaces in a row, which split into an empty field,
    // so the count holds. The NUL is added as a char because a "\0" literal would append nothing.
    return "1 "s.append(xy) + " N... 100644 100644 100644 " + std::string(40, 'a') + " " + std::string(40, 'b') + " " +
           std::string(path) + '\0';
}

// The similarity field "R100" pushes the path to index 9, and the old path follows as a NUL-ended
// piece of its own. The new path comes first here, the reverse of the order in name-status output.
std::string renamedEntry(std::string_view xy, std::string_view path, std::string_view from) {
    return "2 "s.append(xy) + " N... 100644 100644 100644 " + std::string(40, 'a') + " " + std::string(40, 'b') +
           " R100 " + std::string(path) + '\0' + std::string(from) + '\0';
}

std::string unmerged(std::string_view path) {
    // Four modes and three hashes put the path at index 10, so a record needs at least 11 fields
    // to be read as a conflict.
    return "u UU N... 100644 100644 100644 100644 " + std::string(40, 'a') + " " + std::string(40, 'b') + " " +
           std::string(40, 'c') + " " + std::string(path) + '\0';
}

system_clock::time_point at(int y, unsigned m, unsigned d, int h, int min, int s) {
    using namespace std::chrono;
    // The fields are taken as UTC. The sum counts whole seconds, and the cast brings it to the
    // clock's own duration.
    return time_point_cast<system_clock::duration>(sys_days(year(y) / month(m) / day(d)) + hours(h) + minutes(min) +
                                                   seconds(s));
}

TEST(GitStatusParsing, StatusLettersGiveKindAndFlags) {
    struct Case {
        const char* xy;
        Kind kind;
        bool staged;
        bool unstaged;
    };
    // In the "AD" row both the added and the deleted flag are set, and added wins because
    // changedEntry tests it first. "T" sets neither flag, so it ends as modified.
    const Case cases[] = {
        {"M.", Kind::modified(), true, false},
        {".M", Kind::modified(), false, true},
        {"MM", Kind::modified(), true, true},
        {"A.", Kind::added(), true, false},
        {".D", Kind::deleted(), false, true},
        {"AD", Kind::added(), true, true},
        {"D.", Kind::deleted(), true, false},
        {".T", Kind::modified(), false, true},
        // git always writes two letters; a missing one counts as unchanged.
        {"M", Kind::modified(), true, false},
        {"", Kind::modified(), false, false},
    };
    for (const Case& c : cases) {
        // The rows share one assertion, so the trace is what tells which of them failed.
        SCOPED_TRACE(c.xy);
        EXPECT_EQ(GitClient::parseStatus(ordinary(c.xy, "f.txt")),
                  (std::vector<GitChange>{{"f.txt", c.kind, c.staged, c.unstaged}}));
    }
}

TEST(GitStatusParsing, ReadsEveryKindOfRecord) {
    // The `s` suffix keeps the NUL bytes inside the literals; a string made from a plain char
    // pointer would end at the first one. The double space in "two  spaces.txt" checks that split
    // keeps the empty piece between the spaces and join puts it back. Records starting with "#" or
    // "!" match no branch and are stepped over.
    std::string output = "# branch.oid 0123\0# branch.head main\0"s + ordinary(".M", "two  spaces.txt") +
                         renamedEntry("R.", "new name.txt", "old name.txt") + unmerged("both changed.txt") +
                         "? new dir/file.txt\0"s + "! ignored.log\0"s + "1 M. too few fields\0"s +
                         "2 R. N... 100644 100644 100644 a b R100\0dropped\0"s;
    std::vector<GitChange> expected = {
        {"both changed.txt", Kind::conflicted(), false, false},
        {"dropped", Kind::modified(), false, false},
        {"new dir/file.txt", Kind::untracked(), false, false},
        {"new name.txt", Kind::renamed("old name.txt"), true, false},
        {"two  spaces.txt", Kind::modified(), false, true},
    };
    // "dropped" was the source piece of a "2" record with too few fields, so it is read on its own
    // and skipped as an unknown record: it must not appear.
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(GitClient::parseStatus(output), expected);
}

TEST(GitStatusParsing, RenameAsLastRecordWithoutSource) {
    std::string output = renamedEntry(".R", "moved.txt", "");
    output.resize(output.size() - 1);  // no source piece at all
    // One NUL is left, so split gives the record and an empty piece after it, and that piece is
    // taken as the source. An empty source still counts as a rename; the entry does not turn into
    // a modification.
    EXPECT_EQ(GitClient::parseStatus(output), (std::vector<GitChange>{{"moved.txt", Kind::renamed(""), false, true}}));
}

TEST(GitStatusParsing, SortsLikeTheFileManager) {
    std::string output = "? readme2\0? file10\0? README\0? file2\0? Zeta/a\0? alpha\0"s;
    std::vector<std::string> paths;
    for (const GitChange& change : GitClient::parseStatus(output)) paths.push_back(change.path);
    // Byte order would put "README" and "Zeta/a" first and "file10" before "file2". The expected
    // order ignores case at first and compares runs of digits as numbers.
    EXPECT_EQ(paths, (std::vector<std::string>{"alpha", "file2", "file10", "README", "readme2", "Zeta/a"}));
}

// The sort works on collation keys; it must give the order of the pairwise comparison, including
// names that collate equal and are then ordered by their bytes.
TEST(GitStatusParsing, SortOrderMatchesThePairwiseComparison) {
    const std::vector<std::string> names = {
        "b",    "A",    "a",   "Ã¤",           "Ã",    "aÌ",   "Item 10",      "item 2", "Item 2", "x9y",
        "x10y", "x09y", "",    "dir/sub/file", "dir-sub", "dir sub", "æ¥æ¬", "Zeta",   "zeta",   "_x",
        "1",    "01",   "001", "ï¿½",          "cafÃ©",   "cafe",    "CAFE",         "a.b",    "a_b",    "ab",
    };
    std::string output;
    // The empty name becomes the piece "? ", which is not empty itself, so it is kept as an
    // untracked entry with an empty path and the two lists stay equally long.
    for (const std::string& name : names) output += "? " + name + '\0';
    std::vector<std::string> expected = names;
    // This side compares the names directly, without sort keys. The lists are matched element by
    // element, so a tie settled differently by the parser fails the test.
    std::stable_sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
        return unicode::localizedStandardCompare(a, b) < 0;
    });
    std::vector<std::string> paths;
    for (const GitChange& change : GitClient::parseStatus(output)) paths.push_back(change.path);
    EXPECT_EQ(paths, expected);
}

TEST(GitStatusParsing, UnusualNames) {
    // A name that starts with a combining mark, one with a line feed, and bytes that are not UTF-8.
    std::string output = "? \xcc\x81x.txt\0? line\nbreak\0"s + ordinary("M.", "bad\xff.txt");
    // The byte 0xFF is not valid UTF-8 and comes back as the replacement character, EF BF BD. The
    // line feed stays in its name because only NUL bytes separate status records.
    EXPECT_EQ(GitClient::parseStatus(output), (std::vector<GitChange>{
                                                  {"bad\xef\xbf\xbd.txt", Kind::modified(), true, false},
                                                  {"line\nbreak", Kind::untracked(), false, false},
                                                  {"\xcc\x81x.txt", Kind::untracked(), false, false},
                                              }));
}

TEST(GitStatusParsing, EmptyAndHeaderOnlyOutput) {
    EXPECT_TRUE(GitClient::parseStatus("").empty());
    // Two NUL bytes split into three empty pieces, and parseStatus passes over each of them.
    EXPECT_TRUE(GitClient::parseStatus("\0\0"s).empty());
    // "1" must be a character of its own: with a combining mark it is not a record kind.
    EXPECT_TRUE(GitClient::parseStatus("1\xcc\x81" + ordinary("M.", "x").substr(1)).empty());
}

TEST(GitNameStatusParsing, ReadsEachStatusLetter) {
    std::string output =
        "M\0b.txt\0R087\0old.txt\0new.txt\0C075\0src.c\0copy.c\0T\0link\0U\0conflict\0D\0gone\0A\0added\0X\0odd\0"s;
    // "U" and "X" give no entry but still use up two tokens. Stepping by one would read "conflict"
    // as a status and swallow the "D" after it, losing "gone". Only the first character of a
    // status counts, so the scores in "R087" and "C075" have no effect, and a copy is listed as
    // added without its source.
    EXPECT_EQ(GitClient::parseNameStatus(output), (std::vector<GitChange>{
                                                      {"added", Kind::added(), false, false},
                                                      {"b.txt", Kind::modified(), false, false},
                                                      {"copy.c", Kind::added(), false, false},
                                                      {"gone", Kind::deleted(), false, false},
                                                      {"link", Kind::modified(), false, false},
                                                      {"new.txt", Kind::renamed("old.txt"), false, false},
                                                  }));
}

TEST(GitNameStatusParsing, RecordsCutShortEndTheParse) {
    struct Case {
        std::string output;
        std::size_t count;
    };
    // A rename needs two tokens after its status and a deletion needs one. In the first row "R100"
    // is token 2 of 4, so its new path would be token 4, which does not exist; parsing stops and
    // keeps the entry for "a".
    const Case cases[] = {
        {"M\0a\0R100\0old\0"s, 1},
        {"M\0a\0C100\0"s, 1},
        {"M\0a\0D"s, 1},
        {"R100\0old\0new"s, 1},  // a missing final NUL still ends the last path
        {""s, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.output));
        EXPECT_EQ(GitClient::parseNameStatus(c.output).size(), c.count);
    }
}

// A commit as "log -z --format=%H%x00%h%x00%s%x00%an%x00%aI" writes it.
std::string logRecord(char digit, std::string_view subject, std::string_view author, std::string_view date) {
    // Parentheses matter here: with braces the two values would become a string of two characters.
    // `digit` must be a lower-case hex digit, or parseLog rejects the hash.
    const std::string hash(40, digit);
    return hash + '\0' + hash.substr(0, 7) + '\0' + std::string(subject) + '\0' + std::string(author) + '\0' +
           std::string(date) + '\0';
}

// The forged text is split into adjacent literals because a hex escape takes in every hex digit
// that follows it: in "\x1fF" the "F" would belong to the escape.
TEST(GitLogParsing, ReadsNulSeparatedRecordsWhateverTheSubjectHolds) {
    // The old separators inside a subject and a name, laid out as a whole commit record would be.
    const std::string forged = "evil\x1e" + std::string(40, 'f') + "\x1f" +
                               "fffffff\x1f"
                               "Forged\x1fMallory\x1f" +
                               "2024-01-01T00:00:00Z\x1e";
    std::string output = logRecord('1', "First", "Ann", "2024-03-05T14:07:09+01:00") +
                         logRecord('2', forged, "Bob\x1f\x1e", "2024-03-05T14:07:09Z") +
                         logRecord('4', "", "Dee", "yesterday");
    std::vector<GitCommit> commits = GitClient::parseLog(output);
    // This has to be an ASSERT, which leaves the test, because the lines below index into the
    // vector.
    ASSERT_EQ(commits.size(), 3u);
    EXPECT_EQ(commits[0], (GitCommit{std::string(40, '1'), "1111111", "First", "Ann", at(2024, 3, 5, 13, 7, 9)}));
    EXPECT_EQ(commits[1],
              (GitCommit{std::string(40, '2'), "2222222", forged, "Bob\x1f\x1e", at(2024, 3, 5, 14, 7, 9)}));
    // An empty subject is still a token of its own, so the later fields keep their places. A date
    // that can't be read leaves only the date empty and does not drop the commit.
    EXPECT_EQ(commits[2], (GitCommit{std::string(40, '4'), "4444444", "", "Dee", std::nullopt}));
    // Without -z, git's old layout reads as nothing rather than as commits.
    EXPECT_TRUE(GitClient::parseLog(std::string(40, 'a') + "\x1f" + "aaaaaaa\x1fs\x1f" + "a\x1f" + "d\x1e\n").empty());
    EXPECT_TRUE(GitClient::parseLog("").empty());
    // Six NUL bytes make seven empty tokens, enough for the loop to run, but none of them is a
    // full hash.
    EXPECT_TRUE(GitClient::parseLog("\0\0\0\0\0\0"s).empty());
}

TEST(GitLogParsing, ARecordStartsOnlyAtAFullHashAndItsAbbreviation) {
    const std::string sha256(64, 'c');
    struct Case {
        std::string output;
        std::vector<std::string> hashes;
    };
    // The row with an empty abbreviation needs its own check in the parser, because every string
    // starts with the empty string. The date "d" is unreadable, which does not stop the valid rows
    // from being read.
    const Case cases[] = {
        {logRecord('a', "s", "a", "d"), {std::string(40, 'a')}},
        {sha256 + '\0' + "ccccccc\0s\0a\0d\0"s, {sha256}},
        // Not an object name: too short, upper case, not hex, or an abbreviation that isn't its own.
        {std::string(39, 'a') + "\0aaaaaaa\0s\0a\0d\0"s, {}},
        {std::string(40, 'A') + "\0AAAAAAA\0s\0a\0d\0"s, {}},
        {std::string(40, 'g') + "\0ggggggg\0s\0a\0d\0"s, {}},
        {std::string(40, 'a') + "\0bbbbbbb\0s\0a\0d\0"s, {}},
        {std::string(40, 'a') + "\0\0s\0a\0d\0"s, {}},
        // Cut short at the end: no commit of four fields.
        {std::string(40, 'a') + "\0aaaaaaa\0s\0a"s, {}},
        // Stray bytes before a record are stepped over; the record after them is read.
        {"junk\0\0"s + logRecord('b', "s", "a", "d"), {std::string(40, 'b')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.output));
        std::vector<std::string> hashes;
        for (const GitCommit& commit : GitClient::parseLog(c.output)) hashes.push_back(commit.hash);
        EXPECT_EQ(hashes, c.hashes);
    }
}

TEST(GitLogParsing, ReadsInternetDates) {
    struct Case {
        const char* text;
        std::optional<system_clock::time_point> date;
    };
    // An offset is subtracted to reach UTC: 14:07:09 at -0530 is 19:37:09. The colon in it may be
    // left out, but a time without an offset, a fraction of a second or a one-digit offset hour
    // gives no date. 29 February is accepted for 2024 and refused for 2023.
    const Case cases[] = {
        {"2024-03-05T14:07:09Z", at(2024, 3, 5, 14, 7, 9)},
        {"2024-03-05T14:07:09+01:00", at(2024, 3, 5, 13, 7, 9)},
        {"2024-03-05T14:07:09-0530", at(2024, 3, 5, 19, 37, 9)},
        {"2024-02-29T00:00:00+00:00", at(2024, 2, 29, 0, 0, 0)},
        {"2023-02-29T00:00:00+00:00", std::nullopt},
        {"2024-13-05T14:07:09Z", std::nullopt},
        {"2024-03-05T24:07:09Z", std::nullopt},
        {"2024-03-05T14:07:09.25Z", std::nullopt},
        {"2024-03-05 14:07:09Z", std::nullopt},
        {"2024-03-05T14:07:09", std::nullopt},
        {"2024-03-05T14:07:09+1:00", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<GitCommit> commits = GitClient::parseLog(logRecord('e', "subject", "author", c.text));
        ASSERT_EQ(commits.size(), 1u);
        EXPECT_EQ(commits[0].date, c.date);
    }
}

TEST(GitReferencesParsing, DropsOnlyDefaultBranchPointers) {
    // The test is for the ending "/HEAD", slash included, so a plain "HEAD" and "HEADER-fix" stay.
    // The blank line and the empty piece after the last line feed are dropped.
    EXPECT_EQ(GitClient::parseReferences("main\nHEADER-fix\norigin/HEAD\norigin/main\n\nv1.0\nHEAD\n"),
              (std::vector<std::string>{"main", "HEADER-fix", "origin/main", "v1.0", "HEAD"}));
}

// A full hash that starts with a short name, so that the tests read as names.
std::string fullHash(std::string_view name) {
    // `name` must be at most 40 characters, as the subtraction is unsigned, and made of lower-case
    // hex digits for the parser to accept the result. "c3" is followed by 38 zeros and abbreviates
    // to "c300000".
    return std::string(name) + std::string(40 - name.size(), '0');
}

// A history record as "log -z --name-status --format=%x1e%H%x00%h%x00%s%x00%an%x00%aI" writes it.
std::string historyRecord(std::string_view name, std::string_view subject, std::string_view change) {
    const std::string hash = fullHash(name);
    std::string record = "\x1e" + hash + '\0' + hash.substr(0, 7) + '\0' + std::string(subject) + '\0' + "Ann" + '\0' +
                         "2024-03-05T14:07:09Z" + '\0';
    // The line feed is what marks the next token as a change entry. Without a change it must be
    // absent, so that the next commit's header follows directly.
    if (!change.empty()) record += "\n" + std::string(change);
    return record;
}

TEST(GitHistoryParsing, FollowsARename) {
    // The records run from newest to oldest, and parseHistory carries the path backwards: after
    // the rename in "c2" it looks for the old name. "c1" lists no change, so its path can only
    // come from that carried value.
    std::string output = historyRecord("c3", "edit", "M\0new name.txt\0"s) +
                         historyRecord("c2", "rename", "R100\0R\xc3\xa9sum\xc3\xa9.txt\0new name.txt\0"s) +
                         historyRecord("c1", "merge\x1e\x1f", "") +  // a commit git lists without a change
                         historyRecord("c0", "add", "A\0R\xc3\xa9sum\xc3\xa9.txt\0"s);
    std::vector<GitFileRevision> revisions = GitClient::parseHistory(output, "new name.txt");
    ASSERT_EQ(revisions.size(), 4u);
    auto expect = [&](std::size_t i, const char* hash, const char* path, const char* previous,
                      GitFileRevision::Change change) {
        // The four calls below share these assertions, so the index is needed to tell them apart
        // in a failure.
        SCOPED_TRACE(i);
        EXPECT_EQ(revisions[i].commit.hash, fullHash(hash));
        EXPECT_EQ(revisions[i].path, path);
        EXPECT_EQ(revisions[i].previousPath, previous);
        EXPECT_EQ(revisions[i].change, change);
    };
    expect(0, "c3", "new name.txt", "new name.txt", GitFileRevision::Change::modified);
    expect(1, "c2", "new name.txt", "R\xc3\xa9sum\xc3\xa9.txt", GitFileRevision::Change::renamed);
    expect(2, "c1", "R\xc3\xa9sum\xc3\xa9.txt", "R\xc3\xa9sum\xc3\xa9.txt", GitFileRevision::Change::modified);
    expect(3, "c0", "R\xc3\xa9sum\xc3\xa9.txt", "R\xc3\xa9sum\xc3\xa9.txt", GitFileRevision::Change::added);
    EXPECT_EQ(revisions[0].commit.date, at(2024, 3, 5, 14, 7, 9));
    EXPECT_EQ(revisions[1].parentRevision(), fullHash("c2") + "^");
    EXPECT_EQ(revisions[2].commit.subject, "merge\x1e\x1f");
}

TEST(GitHistoryParsing, StatusLettersAndOddRecords) {
    struct Case {
        std::string change;
        std::string path;
        std::string previous;
        GitFileRevision::Change kind;
    };
    // A copy counts as added yet keeps its source as the previous path. The name starting with
    // 0x1E is not taken for a header, because the "M" before it has already claimed the next token
    // as its path. In the "M\0" row the token after the status is empty, which ends the search for
    // paths.
    const Case cases[] = {
        {"C090\0orig.c\0copy.c\0"s, "copy.c", "orig.c", GitFileRevision::Change::added},
        {"D\0gone.txt\0"s, "gone.txt", "gone.txt", GitFileRevision::Change::deleted},
        {"T\0link\0"s, "link", "link", GitFileRevision::Change::modified},
        {"M\0tab\tand\nline.txt\0"s, "tab\tand\nline.txt", "tab\tand\nline.txt", GitFileRevision::Change::modified},
        {"M\0\x1estarts with a separator\0"s, "\x1estarts with a separator", "\x1estarts with a separator",
         GitFileRevision::Change::modified},
        // A rename cut short keeps its one path as a modification; a status without a path falls back.
        {"R100\0only.txt\0"s, "only.txt", "only.txt", GitFileRevision::Change::modified},
        {"M\0"s, "asked.txt", "asked.txt", GitFileRevision::Change::modified},
        {"M"s, "asked.txt", "asked.txt", GitFileRevision::Change::modified},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        std::vector<GitFileRevision> revisions =
            GitClient::parseHistory(historyRecord("c1", "s", c.change), "asked.txt");
        ASSERT_EQ(revisions.size(), 1u);
        EXPECT_EQ(revisions[0].path, c.path);
        EXPECT_EQ(revisions[0].previousPath, c.previous);
        EXPECT_EQ(revisions[0].change, c.kind);
    }
}

TEST(GitHistoryParsing, MalformedHeaderIsSkippedAndKeepsTheTrackedPath) {
    // Not a full hash, one whose abbreviation isn't its own, and git's older layout of one field.
    std::string output =
        "\x1e"
        "bad\0b\0s\0a\0d\0\nR100\0old.txt\0asked.txt\0"s +
        "\x1e" + fullHash("a") + "\0b\0s\0a\0d\0\nR100\0old.txt\0asked.txt\0"s + "\x1e" + fullHash("a") + "\x1f" +
        "a\x1fs\x1f" + "a\x1f" + "d\0\nR100\0old.txt\0asked.txt\0"s + historyRecord("c1", "s", "");
    // None of the three bad records may move the tracked path to "old.txt". In the first two, the
    // leftover fields and the rename are stepped over one token at a time. In the third, the
    // rename directly follows the header, so it is read as a change entry and then discarded
    // because there is no commit. The last record has no change of its own and therefore shows
    // which path was kept.
    std::vector<GitFileRevision> revisions = GitClient::parseHistory(output, "asked.txt");
    ASSERT_EQ(revisions.size(), 1u);
    EXPECT_EQ(revisions[0].commit.hash, fullHash("c1"));
    EXPECT_EQ(revisions[0].path, "asked.txt");
    EXPECT_TRUE(GitClient::parseHistory("", "a").empty());
    EXPECT_TRUE(GitClient::parseHistory("\0\0\n"s, "a").empty());
}

}  // namespace
}  // namespace brindleaf
