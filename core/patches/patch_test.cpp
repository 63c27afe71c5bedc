/*
 * Feeds patch texts held in literals to `Patch::parse` and checks the `FilePatch` and `Hunk`
 * values that come back, with no files written. The parsing tests go from whole sections, classic
 * and git style, down to single hunk headers, hunk bodies and newline markers. Path cleaning is
 * tested directly through `PatchPaths`, and reversal is tested on parsed patches, where reversing
 * twice must give back the original. Many tests are tables of cases run through one loop, so a new
 * form of input usually needs just one more row.
 */
#include "core/patches/patch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "core/base/unicode.h"

namespace brindleaf {

// Found by the test framework through argument-dependent lookup, so failures show readable lines.
void PrintTo(const Hunk::Line& line, std::ostream* out) {
    // Indexed by the numeric value of `line.kind`, so the names must stay in the order of the
    // enumerators.
    static const char* const kinds[] = {"context", "removed", "added"};
    *out << kinds[int(line.kind)] << "(\"" << unicode::toUtf8(line.text) << "\")";
}

namespace {

using Line = Hunk::Line;
using ::testing::ElementsAre;

// An absent path with the same type as the path fields, ready to use in comparisons and in tables
// of cases.
std::optional<std::string> none() {
    return std::nullopt;
}

TEST(PatchParser, ClassicUnifiedDiffWithTimestamps) {
    Patch patch =
        Patch::parse(std::string_view("--- a/src/main.c\t2024-01-02 10:00:00.000000000 +0100\n"
                                      "+++ b/src/main.c\t2024-01-02 10:05:00.000000000 +0100\n"
                                      "@@ -1,3 +1,3 @@\n"
                                      " one\n"
                                      "-two\n"
                                      "+TWO\n"
                                      " three\n"));
    // The timestamps are separated from the paths by a tab; neither they nor the tab may end up in
    // the paths checked below.
    ASSERT_EQ(patch.files.size(), 1u);
    const FilePatch& file = patch.files[0];
    EXPECT_EQ(file.id, 0);
    EXPECT_EQ(file.oldPath, "a/src/main.c");
    EXPECT_EQ(file.newPath, "b/src/main.c");
    // The display path drops the first component, here the `b/` prefix, while the stored paths
    // keep it.
    EXPECT_EQ(file.displayPath(), "src/main.c");
    ASSERT_EQ(file.hunks.size(), 1u);
    const Hunk& hunk = file.hunks[0];
    // Comparing the four numbers as one vector shows all of them in a failure message.
    EXPECT_EQ((std::vector<std::int64_t>{hunk.oldStart, hunk.oldCount, hunk.newStart, hunk.newCount}),
              (std::vector<std::int64_t>{1, 3, 1, 3}));
    EXPECT_THAT(hunk.lines, ElementsAre(Line::context(u"one"), Line::removed(u"two"), Line::added(u"TWO"),
                                        Line::context(u"three")));
    // The old side is the context plus the removed lines, and the new side the context plus the
    // added ones. Both have 3 lines here, matching the counts in the header.
    EXPECT_THAT(hunk.oldLines(), ElementsAre(u"one", u"two", u"three"));
    EXPECT_THAT(hunk.newLines(), ElementsAre(u"one", u"TWO", u"three"));
    EXPECT_EQ(file.addedLineCount(), 1);
    EXPECT_EQ(file.removedLineCount(), 1);
    EXPECT_FALSE(file.isNewFile());
    EXPECT_FALSE(file.isDeletion());
}

// `diff -N` writes a file that is absent on one side under its own name, dated at the epoch, with
// an empty range on that side: it is a new or a deleted file, not an edit of an empty one.
TEST(PatchParser, EpochDatedSidesOfDiffNAreAbsent) {
    // `body` carries the hunk whose ranges decide, together with the dates, whether a side counts
    // as absent.
    struct Case {
        const char* name;
        const char* oldHeader;
        const char* newHeader;
        const char* body;
        std::optional<std::string> oldPath, newPath;
    };
    // Neither sign is enough alone. The file filled just now has an empty old range but a current
    // date, so it existed; the last case has the epoch date but one line on each side. The date is
    // taken with its zone: 19:00 on 31 December 1969 at -0500 is midnight UTC on 1 January 1970.
    const Case cases[] = {
        {"created", "orig/add.txt\t1970-01-01 00:00:00.000000000 +0000", "new/add.txt\t2026-12-27 22:05:45.4 +0000",
         "@@ -0,0 +1 @@\n+fresh\n", none(), "new/add.txt"},
        {"deleted", "orig/del.txt\t2026-12-27 22:05:45.4 +0000", "new/del.txt\t1970-01-01 00:00:00.000000000 +0000",
         "@@ -1 +0,0 @@\n-gone\n", "orig/del.txt", none()},
        {"created, dated in a zone west of Greenwich", "orig/add.txt\t1969-12-31 19:00:00.000000000 -0500",
         "new/add.txt\t2026-12-27 17:05:45.4 -0500", "@@ -0,0 +1 @@\n+fresh\n", none(), "new/add.txt"},
        {"an empty file filled, dated now", "orig/e.txt\t2026-12-27 22:05:45.4 +0000",
         "new/e.txt\t2026-12-27 22:06:00.0 +0000", "@@ -0,0 +1 @@\n+text\n", "orig/e.txt", "new/e.txt"},
        {"epoch date over an edit", "orig/a.txt\t1970-01-01 00:00:00 +0000", "new/a.txt\t1970-01-01 00:00:00 +0000",
         "@@ -1 +1 @@\n-a\n+b\n", "orig/a.txt", "new/a.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The headers are put together at run time, so a case states just the part after `---` or
        // `+++`.
        Patch patch = Patch::parse(std::string("--- ") + c.oldHeader + "\n+++ " + c.newHeader + "\n" + c.body);
        ASSERT_EQ(patch.files.size(), 1u);
        EXPECT_EQ(patch.files[0].oldPath, c.oldPath);
        EXPECT_EQ(patch.files[0].newPath, c.newPath);
    }
}

// Sections as `git diff -M -C` writes them.
TEST(PatchParser, GitExtendedHeaders) {
    Patch patch =
        Patch::parse(std::string_view("diff --git a/old name.txt b/new name.txt\n"
                                      "similarity index 100%\n"
                                      "rename from old name.txt\n"
                                      "rename to new name.txt\n"
                                      "diff --git a/copy.txt b/copy2.txt\n"
                                      "similarity index 100%\n"
                                      "copy from copy.txt\n"
                                      "copy to copy2.txt\n"
                                      "diff --git a/script.sh b/script.sh\n"
                                      "old mode 100644\n"
                                      "new mode 100755\n"
                                      "diff --git a/empty.txt b/empty.txt\n"
                                      "new file mode 100644\n"
                                      "index 0000000..e69de29\n"
                                      "diff --git a/gone.txt b/gone.txt\n"
                                      "deleted file mode 100644\n"
                                      "index 257cc56..0000000\n"
                                      "--- a/gone.txt\n"
                                      "+++ /dev/null\n"
                                      "@@ -1 +0,0 @@\n"
                                      "-foo\n"
                                      "diff --git a/image.png b/image.png\n"
                                      "index 1111111..2222222 100644\n"
                                      "Binary files a/image.png and b/image.png differ\n"
                                      "diff --git a/blob.bin b/blob.bin\n"
                                      "new file mode 100644\n"
                                      "index 0000000..3333333\n"
                                      "GIT binary patch\n"
                                      "literal 3\n"
                                      "KcmZ>Y%>V!Z1ONd4\n"
                                      "\n"
                                      "literal 0\n"
                                      "HcmV?d00001\n"
                                      "\n"
                                      "diff --git a/new.txt b/new.txt\n"
                                      "new file mode 100644\n"
                                      "index 0000000..5716ca5\n"
                                      "--- /dev/null\n"
                                      "+++ b/new.txt\n"
                                      "@@ -0,0 +1 @@\n"
                                      "+bar\n"));
    // Each "diff --git" line starts a section, also where the one before it has no hunks.
    ASSERT_EQ(patch.files.size(), 8u);

    const FilePatch& rename = patch.files[0];
    // The "rename from" line gives the path without a prefix, yet the parsed path has `a/`.
    // Renames can thus be stripped by the same number of levels as the other files.
    EXPECT_EQ(rename.oldPath, "a/old name.txt");
    EXPECT_EQ(rename.newPath, "b/new name.txt");
    EXPECT_TRUE(rename.isRename);
    EXPECT_TRUE(rename.hunks.empty());

    // A copy without hunks is kept (it still makes a file), and so is a change of mode alone.
    const FilePatch& copy = patch.files[1];
    EXPECT_EQ(copy.oldPath, "a/copy.txt");
    EXPECT_EQ(copy.newPath, "b/copy2.txt");
    EXPECT_TRUE(copy.isCopy);
    EXPECT_FALSE(copy.isRename);
    EXPECT_TRUE(copy.hunks.empty());
    EXPECT_FALSE(rename.isCopy);

    const FilePatch& mode = patch.files[2];
    EXPECT_EQ(mode.displayPath(), "script.sh");
    // Git writes modes as octal digits, so "100644" is read in base 8 and compared with an octal
    // literal, marked by its leading zero.
    EXPECT_EQ(mode.oldMode, 0100644u);
    EXPECT_EQ(mode.newMode, 0100755u);
    EXPECT_TRUE(mode.changesModeOnly());
    // Reversing swaps the two modes and keeps the section a change of mode alone.
    EXPECT_TRUE(mode.reversed().changesModeOnly());
    EXPECT_EQ(mode.reversed().newMode, 0100644u);

    const FilePatch& empty = patch.files[3];
    // Ids follow the order of the sections from 0, so they equal the index in `files`.
    EXPECT_EQ(empty.id, 3);
    // The "diff --git" line names the file on both sides; "new file mode" is what makes the old
    // side absent.
    EXPECT_EQ(empty.oldPath, none());
    EXPECT_EQ(empty.newPath, "b/empty.txt");
    EXPECT_TRUE(empty.isNewFile());

    const FilePatch& gone = patch.files[4];
    EXPECT_EQ(gone.oldPath, "a/gone.txt");
    // Here the new side is `/dev/null`, which stands for no file, so the display path has to come
    // from the old side.
    EXPECT_EQ(gone.newPath, none());
    EXPECT_TRUE(gone.isDeletion());
    EXPECT_EQ(gone.displayPath(), "gone.txt");
    ASSERT_EQ(gone.hunks.size(), 1u);
    EXPECT_EQ(gone.hunks[0].oldCount, 1);
    EXPECT_EQ(gone.hunks[0].newStart, 0);
    EXPECT_EQ(gone.hunks[0].newCount, 0);

    // Both ways git reports binary content are covered: the single "Binary files" line, and the
    // "GIT binary patch" block of the next section.
    EXPECT_TRUE(patch.files[5].isBinary);
    EXPECT_EQ(patch.files[5].oldPath, "a/image.png");
    EXPECT_TRUE(patch.files[6].isBinary);
    EXPECT_TRUE(patch.files[6].isNewFile());
    EXPECT_EQ(patch.files[6].newPath, "b/blob.bin");

    // The encoded lines of the binary block must be passed over without swallowing the section
    // that follows, which this last file shows.
    const FilePatch& added = patch.files[7];
    EXPECT_EQ(added.id, 7);
    EXPECT_TRUE(added.isNewFile());
    EXPECT_EQ(added.newPath, "b/new.txt");
    ASSERT_EQ(added.hunks.size(), 1u);
    EXPECT_THAT(added.hunks[0].lines, ElementsAre(Line::added(u"bar")));
}

TEST(PatchParser, QuotedAndEscapedPaths) {
    // Git quotes names with special bytes and escapes non-ASCII ones in octal.
    Patch patch =
        Patch::parse(std::string_view("diff --git \"a/caf\\303\\251.txt\" \"b/caf\\303\\251.txt\"\n"
                                      "new file mode 100644\n"
                                      "diff --git \"a/with \\\"quote\\\"\" \"b/with \\\"quote\\\"\"\n"
                                      "deleted file mode 100644\n"
                                      "diff --git \"a/tab\\there\" \"b/tab\\there\"\n"
                                      "--- \"a/tab\\there\"\n"
                                      "+++ \"b/tab\\there\"\n"
                                      "@@ -1 +1 @@\n"
                                      "-x\n"
                                      "+y\n"
                                      "diff --git a/x b/y z\n"
                                      "new file mode 100644\n"));
    // The backslashes are doubled for C++. The parser sees `\303\251`, two octal escapes for the
    // bytes C3 and A9, which form one accented letter in UTF-8.
    ASSERT_EQ(patch.files.size(), 4u);
    EXPECT_EQ(patch.files[0].newPath, "b/caf\xc3\xa9.txt");
    EXPECT_EQ(patch.files[1].oldPath, "a/with \"quote\"");
    // The same quoted name appears in the "diff --git", `---` and `+++` lines, and its `\t`
    // becomes a real tab. That tab is part of the name and must not be taken for the start of a
    // timestamp.
    EXPECT_EQ(patch.files[2].oldPath, "a/tab\there");
    EXPECT_EQ(patch.files[2].displayPath(), "tab\there");
    // Without quotes a space may separate the paths or belong to one. The line is split before
    // `b/`, so the new path keeps its own space.
    EXPECT_EQ(patch.files[3].newPath, "b/y z");
}

TEST(PatchPaths, Unquote) {
    struct Case {
        std::string quoted;
        std::string plain;
    };
    // Octal digits are worked out in base 8: `\101` is 64 + 1 = 65, the letter A, and in `\1012`
    // the fourth digit is already plain text. `\777` is 511, of which the low eight bits are 255.
    const Case cases[] = {
        {R"("a b")", "a b"},
        {R"("caf\303\251")", "caf\xc3\xa9"},
        {R"("\n\r\t")", "\n\r\t"},
        {R"("back\\slash \"q\"")", "back\\slash \"q\""},
        {R"("\101\1012")", "AA2"},    // at most three octal digits
        {R"("\777")", "\xff"},        // low eight bits, kept though not UTF-8
        {R"("caf\351")", "caf\xe9"},  // a Latin-1 name keeps its bytes
        {R"("\x")", "x"},
        {"\"end\\", "end\\"},          // a final backslash stays
        {R"("cut" trailing)", "cut"},  // from the last quote on, everything goes
        {R"("\000")", std::string(1, '\0')},
    };
    for (const Case& c : cases) EXPECT_EQ(PatchPaths::unquote(c.quoted), c.plain) << c.quoted;
}

TEST(PatchPaths, CleanAndStrip) {
    // A tab ends the path, and what follows is dropped before the remaining text is looked at.
    // That is why `/dev/null` with a date still counts as absent.
    EXPECT_EQ(PatchPaths::clean("a/x.txt\t2020-01-01"), "a/x.txt");
    EXPECT_EQ(PatchPaths::clean("  a/x.txt  "), "a/x.txt");
    EXPECT_EQ(PatchPaths::clean("/dev/null"), none());
    EXPECT_EQ(PatchPaths::clean("/dev/null\t1970-01-01"), none());
    EXPECT_EQ(PatchPaths::clean(""), none());
    // Quotes are taken off before the check for emptiness, so an empty quoted name is absent too.
    EXPECT_EQ(PatchPaths::clean("\"\""), none());
    // The bytes are U+3000 in front and U+00A0 behind, which are trimmed like ordinary spaces.
    EXPECT_EQ(PatchPaths::clean("\xe3\x80\x80name\xc2\xa0"), "name");  // other space separators

    EXPECT_EQ(PatchPaths::strip("a/b/c", 0), "a/b/c");
    EXPECT_EQ(PatchPaths::strip("a/b/c", 1), "b/c");
    EXPECT_EQ(PatchPaths::strip("a/b/c", 2), "c");
    // Stripping as many components as there are leaves no path, which is reported as absent and
    // not as an empty string.
    EXPECT_EQ(PatchPaths::strip("a/b/c", 3), none());
    // Leading, doubled and trailing slashes make no components of their own, so the result is the
    // two names joined by one slash.
    EXPECT_EQ(PatchPaths::strip("/abs//path/", 0), "abs/path");
    EXPECT_EQ(PatchPaths::strip("one", 1), none());
    EXPECT_EQ(PatchPaths::strip("", 0), none());

    FilePatch single;
    single.newPath = "b/";
    EXPECT_EQ(single.displayPath(), "b/");  // a single component keeps its prefix
    single.newPath.reset();
    // With neither path set, the display path is empty.
    EXPECT_EQ(single.displayPath(), "");
}

TEST(PatchParser, HunkHeaders) {
    struct Case {
        std::string header;
        bool valid;
        std::int64_t oldStart, oldCount, newStart, newCount;
    };
    const Case cases[] = {
        {"@@ -1,3 +1,4 @@", true, 1, 3, 1, 4},
        {"@@ -5 +7 @@", true, 5, 1, 7, 1},
        {"@@ -1,2 +1,2", true, 1, 2, 1, 2},                    // no closing marker
        {"@@  -1,2   +1,2  @@ int main()", true, 1, 2, 1, 2},  // runs of spaces
        {"@@ -1,2,9 +3,4,x @@", true, 1, 2, 3, 4},             // further pieces ignored
        {"@@ --2,1 ++3,1 @@", true, -2, 1, 3, 1},              // signed numbers
        {"@@ -9223372036854775807,1 +1 @@", true, INT64_MAX, 1, 1, 1},
        {"@@ -9223372036854775808,1 +1 @@", false, 0, 0, 0, 0},  // does not fit in 64 bits
        {"@@ -99999999999999999999999 +1 @@", false, 0, 0, 0, 0},
        {"@@ -a,1 +1 @@", false, 0, 0, 0, 0},
        {"@@ -1, +1 @@", false, 0, 0, 0, 0},  // an empty count is no number
        {"@@ 1,1 +1 @@", false, 0, 0, 0, 0},
        {"@@ -1 -1 @@", false, 0, 0, 0, 0},
        {"@@ -1", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // No body follows the header, so a valid one gives a hunk with its numbers but without the
        // lines it promises.
        Patch patch = Patch::parse("--- a/f\n+++ b/f\n" + c.header + "\n");
        if (!c.valid) {
            // The bad header is the only one in the text, and a section left without a hunk is not
            // recorded.
            EXPECT_TRUE(patch.files.empty()) << c.header;
            continue;
        }
        ASSERT_EQ(patch.files.size(), 1u) << c.header;
        ASSERT_EQ(patch.files[0].hunks.size(), 1u) << c.header;
        const Hunk& hunk = patch.files[0].hunks[0];
        EXPECT_EQ((std::vector<std::int64_t>{hunk.oldStart, hunk.oldCount, hunk.newStart, hunk.newCount}),
                  (std::vector<std::int64_t>{c.oldStart, c.oldCount, c.newStart, c.newCount}))
            << c.header;
    }
}

TEST(PatchParser, HunkBodies) {
    // A "--- " line inside a hunk with old lines left is a removed line; an empty line is context.
    Patch patch =
        Patch::parse(std::string_view("--- a/f\n+++ b/f\n"
                                      "@@ -1,4 +1,4 @@\n"
                                      " a\n"
                                      "\n"
                                      "--- b\n"
                                      "+++ c\n"
                                      " d\n"));
    ASSERT_EQ(patch.files.size(), 1u);
    EXPECT_THAT(patch.files[0].hunks[0].lines,
                ElementsAre(Line::context(u"a"), Line::context(u""), Line::removed(u"-- b"), Line::added(u"++ c"),
                            Line::context(u"d")));

    // A header promising more than follows keeps what was read; a foreign line ends the hunk.
    patch = Patch::parse(std::string_view("--- a/f\n+++ b/f\n@@ -1,5 +1,5 @@\n x\n-y\nnot a hunk line\n"));
    ASSERT_EQ(patch.files.size(), 1u);
    // The count stays as the header gave it, 5, though just two old lines were read, so it must
    // not be relied on as the number of lines present.
    EXPECT_EQ(patch.files[0].hunks[0].oldCount, 5);
    EXPECT_THAT(patch.files[0].hunks[0].lines, ElementsAre(Line::context(u"x"), Line::removed(u"y")));

    // A used-up counter ends the hunk.
    patch = Patch::parse(std::string_view("--- a/f\n+++ b/f\n@@ -1 +1 @@\n-a\n-b\n+c\n"));
    // `-a` uses up the single old line, so `-b` no longer fits and ends the hunk. `+c` is not
    // picked up either, although a new line was still due.
    EXPECT_THAT(patch.files[0].hunks[0].lines, ElementsAre(Line::removed(u"a")));

    // An invalid header's body is then skipped line by line by the main loop.
    patch = Patch::parse(std::string_view("--- a/f\n+++ b/f\n@@ -x +1 @@\n-a\n+b\n@@ -3 +3 @@\n-c\n+d\n"));
    ASSERT_EQ(patch.files.size(), 1u);
    // The bad header is dropped without ending the file's section, so the next valid hunk still
    // belongs to it.
    ASSERT_EQ(patch.files[0].hunks.size(), 1u);
    EXPECT_EQ(patch.files[0].hunks[0].oldStart, 3);

    // CRLF line ends are taken off, a lone CR stays in the text.
    patch = Patch::parse(std::string_view("--- a/f\r\n+++ b/f\r\n@@ -1 +1 @@\r\n-a\r\n+b\r\r\n"));
    // The second line ends in CR CR LF: the last two characters are its line end, and the first CR
    // is content.
    EXPECT_THAT(patch.files[0].hunks[0].lines, ElementsAre(Line::removed(u"a"), Line::added(u"b\r")));
}

TEST(PatchParser, MissingNewlineMarkers) {
    struct Case {
        std::string body;
        bool oldMissing, newMissing;
    };
    // A marker speaks for the line above it: after a removed line the old side lacks its final
    // newline, after an added line the new side. The backslash at the start is what counts, not
    // the words behind it.
    const Case cases[] = {
        {"-a\n\\ No newline at end of file\n+a\n", true, false},
        {"-a\n+a\n\\ No newline at end of file\n", false, true},
        {"-a\n\\ No newline at end of file\n+a\n\\ No newline at end of file\n", true, true},
        {"\\ anything\n-a\n+a\n", true, true},  // first line of the hunk: as after context
    };
    for (const Case& c : cases) {
        Patch patch = Patch::parse("--- a/f\n+++ b/f\n@@ -1 +1 @@\n" + c.body);
        ASSERT_EQ(patch.files.size(), 1u) << c.body;
        const Hunk& hunk = patch.files[0].hunks[0];
        EXPECT_EQ(hunk.oldMissingNewline, c.oldMissing) << c.body;
        EXPECT_EQ(hunk.newMissingNewline, c.newMissing) << c.body;
        // The marker sets flags and is not itself stored as a line.
        EXPECT_EQ(hunk.lines.size(), 2u) << c.body;
    }
    Patch patch = Patch::parse(std::string_view("--- a/f\n+++ b/f\n@@ -1,2 +1,2 @@\n-a\n+b\n c\n\\ No newline\n"));
    // A context line belongs to both sides, so a marker after it sets both flags.
    EXPECT_TRUE(patch.files[0].hunks[0].oldMissingNewline);
    EXPECT_TRUE(patch.files[0].hunks[0].newMissingNewline);
}

TEST(PatchParser, TextsWithoutPatches) {
    // None of these texts describes a change: a hunk has no file above it, a git section has no
    // hunk and no extended header that matters, a lone `---` has no partner, and a pair of headers
    // has no hunk.
    for (std::string_view text :
         {std::string_view(""), std::string_view("Just some prose.\nAnd more.\n"),
          std::string_view("@@ -1 +1 @@\n-a\n+b\n"), std::string_view("diff --git a/x b/x\nindex 1..2\n"),
          std::string_view("--- only the old line\n"), std::string_view("--- a/f\n+++ b/f\n")})
        EXPECT_TRUE(Patch::parse(text).files.empty()) << text;
}

TEST(PatchParser, SectionsAndIds) {
    // Two classic sections in a row, text between them, and a "diff --git" line whose
    // "---"/"+++" lines belong to it.
    Patch patch = Patch::parse(std::string_view(
        "Commit message\n\n"
        "--- a/one\n+++ b/one\n@@ -1 +1 @@\n-1\n+2\n"
        "Only in x: y\n"
        "--- a/two\n+++ b/two\n@@ -1 +1 @@\n-1\n+2\n"
        "diff --git a/three b/three\nindex 1..2 100644\n--- a/three\n+++ b/three\n@@ -1 +1 @@\n-1\n+2\n"
        "@@ -5 +5 @@\n-5\n+6\n"));
    // The prose and the "Only in" line are passed over. The `---` and `+++` lines after "diff
    // --git" fill in that section and do not open a fourth one.
    ASSERT_EQ(patch.files.size(), 3u);
    EXPECT_EQ(patch.files[1].id, 1);
    EXPECT_EQ(patch.files[1].oldPath, "a/two");
    EXPECT_EQ(patch.files[2].id, 2);
    // A further hunk header without new file headers continues the same file.
    EXPECT_EQ(patch.files[2].hunks.size(), 2u);
}

// A recursive diff reports a binary file with a line of its own, after the text sections before it:
// that line does not make the section it follows binary.
TEST(PatchParser, ABinaryFilesLineAfterHunksLeavesTheirSectionText) {
    Patch patch = Patch::parse(std::string_view(
        "diff a/one.txt b/one.txt\n--- a/one.txt\n+++ b/one.txt\n@@ -1 +1 @@\n-1\n+2\n"
        "Binary files /l/image.png and /r/image.png differ\n"
        "--- a/two.txt\n+++ b/two.txt\n@@ -1 +1 @@\n-1\n+2\n"
        "Only in /l: gone.txt\n"
        "diff --git a/pic.png b/pic.png\nindex 1..2 100644\nBinary files a/pic.png and b/pic.png differ\n"));
    // The image under `/l` and `/r` has no section of its own and gets no entry, so the three
    // files are the two texts and `pic.png`.
    ASSERT_EQ(patch.files.size(), 3u);
    EXPECT_FALSE(patch.files[0].isBinary);
    EXPECT_EQ(patch.files[0].hunks.size(), 1u);
    EXPECT_FALSE(patch.files[1].isBinary);
    // Here the line follows a "diff --git" section without hunks, so it does describe that
    // section.
    EXPECT_TRUE(patch.files[2].isBinary);
}

TEST(PatchParser, GitLinePathForms) {
    struct Case {
        std::string rest;
        std::optional<std::string> oldPath, newPath;
    };
    // Equal names on both sides may contain spaces and still be split correctly, paths need no
    // prefix, and a lone name counts as the old path. A quote that is never closed gives neither
    // path.
    const Case cases[] = {
        {"a/x b/x", "a/x", "b/x"},
        {"a/with space b/with space", "a/with space", "b/with space"},
        {"x y", "x", "y"},
        {"single", "single", none()},
        {"\"a/q q\" \"b/q q\"", "a/q q", "b/q q"},
        {"\"unterminated", none(), none()},
    };
    // One parse shows one side: "new file mode" leaves the new path alone, and "deleted file mode"
    // the old one. The same line is therefore parsed twice when both are expected, and as a
    // deletion alone when no new path is.
    for (const Case& c : cases) {
        Patch patch = Patch::parse("diff --git " + c.rest + "\nnew file mode 100644\n");
        if (!c.newPath) {
            // A new file needs a new path to be recorded; use a rename to see both paths.
            patch = Patch::parse("diff --git " + c.rest + "\ndeleted file mode 100644\n");
            // With neither side readable there is no file to name, so the section is dropped.
            if (!c.oldPath) {
                EXPECT_TRUE(patch.files.empty()) << c.rest;
                continue;
            }
            ASSERT_EQ(patch.files.size(), 1u) << c.rest;
            EXPECT_EQ(patch.files[0].oldPath, c.oldPath) << c.rest;
            continue;
        }
        ASSERT_EQ(patch.files.size(), 1u) << c.rest;
        EXPECT_EQ(patch.files[0].newPath, c.newPath) << c.rest;
        patch = Patch::parse("diff --git " + c.rest + "\ndeleted file mode 100644\n");
        EXPECT_EQ(patch.files[0].oldPath, c.oldPath) << c.rest;
    }
}

TEST(FilePatch, Reversed) {
    Patch patch = Patch::parse(
        std::string_view("--- /dev/null\n+++ b/new\n@@ -0,0 +1,2 @@\n+a\n+b\n\\ No newline at end of file\n"));
    const FilePatch& file = patch.files[0];
    FilePatch reversed = file.reversed();
    EXPECT_EQ(reversed.oldPath, "b/new");
    EXPECT_EQ(reversed.newPath, none());
    EXPECT_TRUE(reversed.isDeletion());
    const Hunk& hunk = reversed.hunks[0];
    // The ranges change places: `-0,0 +1,2` becomes `-1,2 +0,0`.
    EXPECT_EQ((std::vector<std::int64_t>{hunk.oldStart, hunk.oldCount, hunk.newStart, hunk.newCount}),
              (std::vector<std::int64_t>{1, 2, 0, 0}));
    EXPECT_THAT(hunk.lines, ElementsAre(Line::removed(u"a"), Line::removed(u"b")));
    // The marker followed an added line, so its flag was on the new side and moves to the old side
    // with the lines.
    EXPECT_TRUE(hunk.oldMissingNewline);
    EXPECT_FALSE(hunk.newMissingNewline);
    // Nothing may be lost on the way there and back, since the comparison is of the whole value.
    EXPECT_EQ(reversed.reversed(), file);
}

// Undoing a copy removes the copy, which is checked against the file it was made from.
TEST(FilePatch, ReversedCopy) {
    Patch patch = Patch::parse(
        std::string_view("diff --git a/src.txt b/dup.txt\nsimilarity index 80%\ncopy from src.txt\ncopy to dup.txt\n"
                         "--- a/src.txt\n+++ b/dup.txt\n@@ -1,2 +1,2 @@\n a\n-b\n+B\n"));
    ASSERT_EQ(patch.files.size(), 1u);
    const FilePatch& copy = patch.files[0];
    EXPECT_TRUE(copy.isCopy);
    EXPECT_TRUE(copy.createsCopy());
    EXPECT_EQ(copy.displayPath(), "dup.txt");
    FilePatch undo = copy.reversed();
    // The undo is both a copy and a deletion: its new path is absent, and the file the copy came
    // from moves to `copySource`. Code that asks `isDeletion()` first will therefore also meet
    // undone copies.
    EXPECT_TRUE(undo.isCopy);
    EXPECT_TRUE(undo.removesCopy());
    EXPECT_TRUE(undo.isDeletion());
    EXPECT_EQ(undo.oldPath, "b/dup.txt");
    EXPECT_EQ(undo.copySource, "a/src.txt");
    EXPECT_EQ(undo.displayPath(), "dup.txt");
    // Lines change their kind but keep their places, so the added `b` now comes before the removed
    // `B`, the other way round from what diff programs usually write.
    EXPECT_THAT(undo.hunks[0].lines, ElementsAre(Line::context(u"a"), Line::added(u"b"), Line::removed(u"B")));
    // The second reversal has to bring the source back from `copySource` into the old path.
    EXPECT_EQ(undo.reversed(), copy);
}

TEST(PatchParser, GitModeLines) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::uint32_t> oldMode, newMode;
    };
    const std::string body = "--- a/f\n+++ b/f\n@@ -1 +1 @@\n-x\n+y\n";
    // Just the mode lines count: the mode at the end of an "index" line is not taken over. A mode
    // that is not octal to its last digit, such as `10075x`, is left unset and not read in part,
    // while the section itself is kept.
    const Case cases[] = {
        {"new executable file", "diff --git a/f b/f\nnew file mode 100755\n--- /dev/null\n+++ b/f\n@@ -0,0 +1 @@\n+x\n",
         std::nullopt, 0100755},
        {"deleted file", "diff --git a/f b/f\ndeleted file mode 100644\n--- a/f\n+++ /dev/null\n@@ -1 +0,0 @@\n-x\n",
         0100644, std::nullopt},
        {"mode change with an edit", "diff --git a/f b/f\nold mode 100644\nnew mode 100755\n" + body, 0100644, 0100755},
        {"renamed and made plain",
         "diff --git a/f b/g\nold mode 100755\nnew mode 100644\nsimilarity index 100%\n"
         "rename from f\nrename to g\n",
         0100755, 0100644},
        {"no mode lines", "diff --git a/f b/f\nindex 1..2 100644\n" + body, std::nullopt, std::nullopt},
        {"unreadable mode", "diff --git a/f b/f\nold mode rwx\nnew mode 10075x\n" + body, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Patch patch = Patch::parse(std::string_view(c.text));
        ASSERT_EQ(patch.files.size(), 1u);
        EXPECT_EQ(patch.files[0].oldMode, c.oldMode);
        EXPECT_EQ(patch.files[0].newMode, c.newMode);
        // Swapping the modes means that undoing a deletion knows the mode the file had, as it
        // becomes the new mode of a created file.
        FilePatch undo = patch.files[0].reversed();
        EXPECT_EQ(undo.oldMode, c.newMode);
        EXPECT_EQ(undo.newMode, c.oldMode);
    }
    // Modes stay with their own section.
    Patch two = Patch::parse(std::string_view("diff --git a/f b/f\nold mode 100644\nnew mode 100755\n" + body +
                                              "diff --git a/f b/f\n" + body));
    // Both sections name the same file, and the second must not inherit the modes of the first.
    ASSERT_EQ(two.files.size(), 2u);
    EXPECT_EQ(two.files[1].oldMode, std::nullopt);
    EXPECT_EQ(two.files[1].newMode, std::nullopt);
}

TEST(Patch, IsPatchFile) {
    // The extension decides, in either case of letters. A bare `patch` has none, and in `.diff`
    // the leading dot makes it the whole name of a hidden file and not an extension.
    EXPECT_TRUE(Patch::isPatchFile("/x/fix.diff"));
    EXPECT_TRUE(Patch::isPatchFile("/x/fix.PATCH"));
    EXPECT_FALSE(Patch::isPatchFile("/x/patch"));
    EXPECT_FALSE(Patch::isPatchFile("/x/fix.txt"));
    EXPECT_FALSE(Patch::isPatchFile("/x/.diff"));
}

}  // namespace
}  // namespace brindleaf
