/*
 * Checks how FolderComparer judges two files when text rules apply, using small files that each
 * test writes into its own temporary folder. Two tests run tables of cases, where a row names two
 * paths, the options and the expected outcome, and the loop turns the row into
 * FolderComparisonOptions and FolderEntry values for compareFiles. The others call textsMatch
 * directly with a pair of paths. One table sends its rows through both functions, which ties the
 * status compareFiles reports to the plain yes or no of textsMatch.
 */
#include <gtest/gtest.h>

#include "core/base/test_support.h"
#include "core/folders/folder_comparer.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using Status = FolderComparisonStatus;

DiffOptions ignoringAllWhitespace() {
    DiffOptions options;
    options.whitespace = WhitespaceComparison::ignoreAll;
    return options;
}

TEST(FolderTextComparisonTest, FallbackByMethodAndOptions) {
    testing::TemporaryFolder temp;
    // The spaced files hold 8 and 9 bytes, yet both read "abc" and "d" once all whitespace is
    // dropped, so size and text rules give opposite answers.
    fs::path spacedL = temp.write("spaced/L", "a b c\nd\n");
    fs::path spacedR = temp.write("spaced/R", "abc\n   d\n");
    fs::path crlfL = temp.write("crlf/L", "one\ntwo\n");
    fs::path crlfR = temp.write("crlf/R", "one\r\ntwo\r\n");
    // The length is passed because the literal starts with a null byte, which would otherwise end
    // the string at once. 6 and 7 count the literal's own terminating null too.
    fs::path binaryL = temp.write("binary/L", std::string("\0\1\2 x", 6));
    fs::path binaryR = temp.write("binary/R", std::string("\0\1\2  y", 7));
    struct Case {
        const char* label;
        fs::path left, right;
        FolderCompareMethod method;
        // Empty and DiffOptions() are different inputs: the first sets no text rules, the second
        // sets rules that are all at their defaults.
        std::optional<DiffOptions> textOptions;
        bool ignoreLineEndings;
        Status::Type expected;
    };
    // The size rows show when text rules override a size difference. The crlf files have 8 and 10
    // bytes: ignoring line endings alone leaves them different by size, but with DiffOptions()
    // also set they are identical. DiffOptions() without ignored line endings still finds the
    // spaced pair different.
    const Case cases[] = {
        {"whitespace, contents", spacedL, spacedR, FolderCompareMethod::contents, ignoringAllWhitespace(), false,
         Status::identical},
        {"binary, contents", binaryL, binaryR, FolderCompareMethod::contents, ignoringAllWhitespace(), false,
         Status::different},
        {"line endings, contents", crlfL, crlfR, FolderCompareMethod::contents, std::nullopt, true, Status::identical},
        {"line endings, size", crlfL, crlfR, FolderCompareMethod::size, std::nullopt, true, Status::different},
        {"whitespace, size", spacedL, spacedR, FolderCompareMethod::size, ignoringAllWhitespace(), false,
         Status::identical},
        {"default text options, size", spacedL, spacedR, FolderCompareMethod::size, DiffOptions(), false,
         Status::different},
        {"default text options with line endings, size", crlfL, crlfR, FolderCompareMethod::size, DiffOptions(), true,
         Status::identical},
        {"name method", spacedL, spacedR, FolderCompareMethod::name, ignoringAllWhitespace(), false, Status::identical},
        {"no text rules, contents", spacedL, spacedR, FolderCompareMethod::contents, std::nullopt, false,
         Status::different},
    };
    for (const Case& c : cases) {
        FolderComparisonOptions options;
        options.method = c.method;
        options.textOptions = c.textOptions;
        options.ignoreLineEndings = c.ignoreLineEndings;
        FolderEntry left{c.left, FolderComparer::item(c.left, false)};
        FolderEntry right{c.right, FolderComparer::item(c.right, false)};
        EXPECT_EQ(FolderComparer::compareFiles(left, right, options).type, c.expected) << c.label;
    }
}

TEST(FolderTextComparisonTest, CommentsAreCutByEachFilesLanguage) {
    testing::TemporaryFolder temp;
    // The left file has a comment-only line with no counterpart on the right, so a match needs the
    // emptied line to be disregarded as well as the changed comment.
    fs::path left = temp.write("L/main.c", "int x = 1; /* old */\n// removed note\nint y;\n");
    fs::path right = temp.write("R/main.c", "int x = 1; /* new */\nint y;\n");
    // These names have no extension, and the files differ only after the slashes.
    fs::path plainLeft = temp.write("L/notes", "text // a\n");
    fs::path plainRight = temp.write("R/notes", "text // b\n");
    DiffOptions options;
    options.ignoreComments = true;
    options.whitespace = WhitespaceComparison::ignoreTrailing;
    EXPECT_TRUE(FolderComparer::textsMatch(left, right, options, /*ignoreLineEndings=*/false));
    // no language, comments count
    EXPECT_FALSE(FolderComparer::textsMatch(plainLeft, plainRight, options, /*ignoreLineEndings=*/false));
    // Only this flag changes, which proves that the earlier match came from ignoring comments and
    // not from the whitespace rule.
    options.ignoreComments = false;
    EXPECT_FALSE(FolderComparer::textsMatch(left, right, options, /*ignoreLineEndings=*/false));
}

// Under text options the form of a file still counts as it does for two files: an encoding or
// mark always, line endings unless they are ignored or trailing whitespace is dropped.
TEST(FolderTextComparisonTest, LineEndingsAndEncodingCountUnderTextOptions) {
    testing::TemporaryFolder temp;
    // The capital O makes rows against this file depend on ignoreCase; the lower file serves rows
    // where line endings must be the sole difference.
    fs::path lf = temp.write("lf", "One\ntwo\n");
    fs::path lower = temp.write("lower", "one\ntwo\n");
    fs::path crlf = temp.write("crlf", "one\r\ntwo\r\n");
    fs::path unterminated = temp.write("unterminated", "one\ntwo");
    // A hex escape takes in every hex digit that follows, so text placed right after \xBF must not
    // begin with 0-9 or a-f; the o of "one" ends it.
    fs::path marked = temp.write("marked", "\xEF\xBB\xBFone\ntwo\n");
    // Both files spell the same word, with the last letter as two bytes in UTF-8 and one in
    // Latin-1, so only the encoding differs.
    fs::path utf8 = temp.write("utf8", "caf\xC3\xA9\n");
    fs::path latin = temp.write("latin", "caf\xE9\n");
    auto with = [](WhitespaceComparison whitespace, bool ignoreCase) {
        return DiffOptions{.whitespace = whitespace, .ignoreCase = ignoreCase};
    };
    using W = WhitespaceComparison;
    struct Case {
        const char* label;
        fs::path left, right;
        DiffOptions options;
        bool ignoreLineEndings;
        bool expected;
    };
    // A carriage return sits at the end of its line, so dropping trailing whitespace hides it and
    // dropping indentation does not. The pattern "x" occurs in neither file, so it cannot hide the
    // difference. A missing final newline counts as a line-ending difference.
    const Case cases[] = {
        {"case, line endings", lf, crlf, with(W::exact, true), false, false},
        {"case, line endings ignored", lf, crlf, with(W::exact, true), true, true},
        {"case and all whitespace", lf, crlf, with(W::ignoreAll, true), false, true},
        {"case and whitespace changes", lf, crlf, with(W::ignoreChanges, true), false, true},
        {"case and trailing whitespace", lf, crlf, with(W::ignoreTrailing, true), false, true},
        {"case and indentation", lf, crlf, with(W::ignoreLeading, true), false, false},
        {"blank lines, line endings", lower, crlf, DiffOptions{.ignoreBlankLines = true}, false, false},
        {"patterns, line endings", lower, crlf, DiffOptions{.ignoredPatterns = {"x"}}, false, false},
        {"case, final line end", lf, unterminated, with(W::exact, true), false, false},
        {"case, final line end ignored", lf, unterminated, with(W::exact, true), true, true},
        {"byte-order mark, all whitespace", marked, crlf, with(W::ignoreAll, true), false, false},
        {"byte-order mark, line endings ignored", marked, lf, with(W::exact, true), true, false},
        {"encoding, all whitespace", utf8, latin, with(W::ignoreAll, false), true, false},
    };
    for (const Case& c : cases) {
        // Both expectations below report this label on failure.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(FolderComparer::textsMatch(c.left, c.right, c.options, c.ignoreLineEndings), c.expected);
        FolderComparisonOptions options{.ignoreLineEndings = c.ignoreLineEndings, .textOptions = c.options};
        FolderEntry left{c.left, FolderComparer::item(c.left, false)};
        FolderEntry right{c.right, FolderComparer::item(c.right, false)};
        EXPECT_EQ(FolderComparer::compareFiles(left, right, options).type,
                  c.expected ? Status::identical : Status::different);
    }
}

TEST(FolderTextComparisonTest, FilesThatCannotLoadAsTextNeverMatch) {
    testing::TemporaryFolder temp;
    fs::path small = temp.write("small", "x\n");
    // A readable file matches itself, so the failures below come from the missing path, tried on
    // either side.
    EXPECT_TRUE(FolderComparer::textsMatch(small, small, DiffOptions(), /*ignoreLineEndings=*/false));
    EXPECT_FALSE(FolderComparer::textsMatch(small, temp / "missing", DiffOptions(), /*ignoreLineEndings=*/false));
    EXPECT_FALSE(FolderComparer::textsMatch(temp / "missing", small, DiffOptions(), /*ignoreLineEndings=*/false));
    // This is 64 MiB of one letter plus a newline. The file is compared with itself, so a false
    // result cannot come from differing contents.
    fs::path huge = temp.write("huge", std::string(67108864, 'a') + "\n");
    EXPECT_FALSE(FolderComparer::textsMatch(huge, huge, DiffOptions(), /*ignoreLineEndings=*/false));
}

}  // namespace
}  // namespace brindleaf
