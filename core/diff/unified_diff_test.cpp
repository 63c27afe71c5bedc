/*
 * Checks the patch writers in two ways: against exact expected text for small cases, and by
 * applying patches of random inputs with GNU patch and git apply. The exact cases pin ranges, hunk
 * joining, line endings, label quoting and the no-newline note. The random cases collect the
 * patches of many files into one, run each tool on its own copy of the old files and compare the
 * results with the new bytes. For byte patches, the number of changed lines is also measured
 * against a separately computed minimum.
 */
#include "core/diff/unified_diff.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/test_support.h"
#include "core/base/unicode.h"

namespace brindleaf {
namespace {

using unicode::toUtf16;
using namespace std::string_literals;

// Builds a side with defaults for what a test does not care about.
UnifiedDiff::Side side(std::u16string text, std::string label = "A", std::string lineEnding = "\n") {
    return UnifiedDiff::Side{std::move(text), std::move(label), std::move(lineEnding)};
}

// A byte text's lines, each with its line feed.
std::vector<std::string> modelLines(const std::string& bytes) {
    // Splits without the code under test, so it can serve as an independent measure: "a\nb" gives
    // "a\n" and "b", and an empty text gives no line at all.
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t feed = bytes.find('\n', start);
        const std::size_t end = feed == std::string::npos ? bytes.size() : feed + 1;
        lines.push_back(bytes.substr(start, end - start));
        start = end;
    }
    return lines;
}

// Fixes the labels to A and B, which is why the expected patches start with "--- A" and "+++ B".
std::string patch(std::u16string from, std::u16string to, std::int64_t context = 3) {
    return UnifiedDiff::patch(side(std::move(from), "A"), side(std::move(to), "B"), context);
}

TEST(UnifiedDiffTest, SmallPatches) {
    struct Case {
        std::u16string from, to;
        std::int64_t context;
        std::string patch;
    };
    const std::vector<Case> cases = {
        {u"", u"", 3, ""},
        {u"a\nb\n", u"a\nb\n", 3, ""},
        {u"a\n", u"a", 3, "--- A\n+++ B\n@@ -1 +1 @@\n-a\n+a\n\\ No newline at end of file\n"},
        {u"", u"x\n", 3, "--- A\n+++ B\n@@ -0,0 +1 @@\n+x\n"},
        {u"x\n", u"", 3, "--- A\n+++ B\n@@ -1 +0,0 @@\n-x\n"},
        {u"a\nb\nc", u"a\nB\nc", 3, "--- A\n+++ B\n@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n\\ No newline at end of file\n"},
        {u"1\n2\n3\n4\n5\n", u"x\n2\n3\n4\n5\n", 3, "--- A\n+++ B\n@@ -1,4 +1,4 @@\n-1\n+x\n 2\n 3\n 4\n"},
        {u"1\n2\n3\n4\n5\n", u"1\n2\n3\n4\nx\n", 3, "--- A\n+++ B\n@@ -2,4 +2,4 @@\n 2\n 3\n 4\n-5\n+x\n"},
        {u"1\n2\n3\n", u"1\n3\n", 0, "--- A\n+++ B\n@@ -2 +1,0 @@\n-2\n"},
        {u"1\n2\n3\n", u"1\nx\n2\n3\n", 0, "--- A\n+++ B\n@@ -1,0 +2 @@\n+x\n"},
        {u"1\n2\n3\n4\n", u"x\n2\n3\ny\n", 0, "--- A\n+++ B\n@@ -1 +1 @@\n-1\n+x\n@@ -4 +4 @@\n-4\n+y\n"},
        {u"1\n2\n3\n", u"x\ny\n3\n", 0, "--- A\n+++ B\n@@ -1,2 +1,2 @@\n-1\n-2\n+x\n+y\n"},
        // Re-normalised text is a change in a patch (NFC against NFD).
        {u"caf\u00E9\n", u"cafe\u0301\n", 3, "--- A\n+++ B\n@@ -1 +1 @@\n-caf\xC3\xA9\n+cafe\xCC\x81\n"},
        // A line ending in U+0000 is not mistaken for an unterminated line.
        {std::u16string(u"a\0\n", 3), u"a", 3, "--- A\n+++ B\n@@ -1 +1 @@\n-a\0\n+a\n\\ No newline at end of file\n"s},
    };
    for (const Case& c : cases) EXPECT_EQ(patch(c.from, c.to, c.context), c.patch);
}

TEST(UnifiedDiffTest, HunksJoinAcrossAtMostTwiceTheContext) {
    // Writes the numbers from 1 to `count`, one per line, with "x" in place of the two changed
    // ones. Lines count from 1, so passing 0 changes nothing.
    auto numbered = [](int count, int changed1, int changed2) {
        std::u16string text;
        for (int i = 1; i <= count; ++i)
            text += (i == changed1 || i == changed2) ? u"x\n" : toUtf16(std::to_string(i)) + u"\n";
        return text;
    };
    const std::u16string base = numbered(20, 0, 0);
    // Six unchanged lines between the changes: one hunk; seven: two.
    const std::string six = patch(base, numbered(20, 5, 12));
    const std::string seven = patch(base, numbered(20, 5, 13));
    // Each hunk header holds four "@" and nothing else in these patches holds one, so 4 means one
    // hunk and 8 means two.
    EXPECT_EQ(std::count(six.begin(), six.end(), '@'), 4);
    EXPECT_EQ(std::count(seven.begin(), seven.end(), '@'), 8);
    EXPECT_NE(six.find("@@ -2,14 +2,14 @@\n"), std::string::npos);
}

TEST(UnifiedDiffTest, LineEndingsComeFromTheirSides) {
    // The context line "a" takes the ending of the old side. The new side's "\r" appears nowhere,
    // because the one line written from it is the last and has no ending.
    const std::string result = UnifiedDiff::patch(side(u"a\nb\n", "L", "\r\n"), side(u"a\nc", "R", "\r"), 3);
    EXPECT_EQ(result, "--- L\n+++ R\n@@ -1,2 +1,2 @@\n a\r\n-b\r\n+c\n\\ No newline at end of file\n");
    const std::string crlf = UnifiedDiff::patch(side(u"a\nb\n", "L", "\r\n"), side(u"a\nc\n", "R", "\r\n"), 3);
    EXPECT_EQ(crlf, "--- L\n+++ R\n@@ -1,2 +1,2 @@\n a\r\n-b\r\n+c\r\n");
}

TEST(UnifiedDiffTest, LabelsWithControlCharactersAreQuoted) {
    EXPECT_EQ(UnifiedDiff::quotedLabel("a/x\ny"), "\"a/x\\ny\"");
    // Covers the short escapes together with the octal form, here \001 for the byte 0x01.
    EXPECT_EQ(UnifiedDiff::quotedLabel("a/say \"hi\"\\\t\x01"), "\"a/say \\\"hi\\\"\\\\\\t\\001\"");
    // Neither a space nor bytes above 0x7F call for quotes.
    EXPECT_EQ(UnifiedDiff::quotedLabel("a/caf\xC3\xA9 x"), "a/caf\xC3\xA9 x");
    // Each label holds a line feed followed by text that looks like a line of a patch. Quoted, it
    // stays inside its own header line, so the real hunk header still comes third.
    const std::string result = UnifiedDiff::patch(side(u"a\n", "a/x\n+++ b/evil"), side(u"b\n", "b/x\n@@ -1 +1 @@"), 3);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // patch begins with the text.
    EXPECT_EQ(result.rfind("--- \"a/x\\n+++ b/evil\"\n+++ \"b/x\\n@@ -1 +1 @@\"\n@@ -1 +1 @@\n", 0), 0u);
}

TEST(UnifiedDiffTest, NamesWithSpacesEndWithATab) {
    struct Case {
        std::string label, header;
    };
    const Case cases[] = {
        {"a/plain.txt", "--- a/plain.txt\n"},
        {"a/with space.txt", "--- a/with space.txt\t\n"},
        {"a/caf\xC3\xA9 x", "--- a/caf\xC3\xA9 x\t\n"},
        // A quoted name has its own end.
        {"a/tab\there x", "--- \"a/tab\\there x\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Both sides have the same label, but only the "---" line is compared, as it comes first.
        // The text and byte writers are checked alike because they share the header code.
        EXPECT_EQ(UnifiedDiff::patch(side(u"a\n", c.label), side(u"b\n", c.label), 3).rfind(c.header, 0), 0u);
        EXPECT_EQ(UnifiedDiff::patchBytes({"a\n", c.label}, {"b\n", c.label}, 3).rfind(c.header, 0), 0u);
    }
}

TEST(UnifiedDiffTest, BytePatchesKeepEveryByteOfTheirLines) {
    struct Case {
        std::string from, to, patch;
    };
    // The patches are given without their two header lines, which the loop adds. The literals with
    // the mark are split after \xBF, because the "c" that follows is a hex digit and would be read
    // as part of the escape.
    const Case cases[] = {
        {"", "", ""},
        {"a\r\nb\r\n", "a\r\nb\r\n", ""},
        // The ending is part of the line: context keeps its own, the changed line has the new one.
        {"a\r\nb\r\nc\r\n", "a\r\nB\nc\r\n", "@@ -1,3 +1,3 @@\n a\r\n-b\r\n+B\n c\r\n"},
        {"a\r\n", "a\n", "@@ -1 +1 @@\n-a\r\n+a\n"},
        // Lines end at line feeds only; a lone carriage return stays inside its line.
        {"a\rb\r", "a\rc\r",
         "@@ -1 +1 @@\n-a\rb\r\n\\ No newline at end of file\n+a\rc\r\n\\ No newline at end of file\n"},
        // Any bytes, the mark included, as they are.
        {"\xEF\xBB\xBF"
         "caf\xE9\n",
         "caf\xE9\n",
         "@@ -1 +1 @@\n-\xEF\xBB\xBF"
         "caf\xE9\n+caf\xE9\n"},
        {"\xFF\n", "\xFF", "@@ -1 +1 @@\n-\xFF\n+\xFF\n\\ No newline at end of file\n"},
        {std::string("x\0y\n", 4), "x\n", "@@ -1 +1 @@\n-x\0y\n+x\n"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from + " / " + c.to);
        const std::string result = UnifiedDiff::patchBytes({c.from, "A"}, {c.to, "B"}, 3);
        // An empty expectation means no output at all, not a header without hunks.
        EXPECT_EQ(result, c.patch.empty() ? "" : "--- A\n+++ B\n" + c.patch);
    }
}

TEST(UnifiedDiffTest, BytePatchesWrittenInPiecesAreTheWholePatch) {
    std::string longFrom, longTo;
    // Every seventh line changes, which leaves six unchanged lines between changes. That is twice
    // the context of 3, so the hunks join and the patch holds all 60,000 lines. At roughly 700,000
    // bytes it is more than one piece can take.
    for (int i = 0; i < 60'000; ++i) {
        longFrom += "line " + std::to_string(i) + "\n";
        longTo += (i % 7 == 0 ? "LINE " : "line ") + std::to_string(i) + "\n";
    }
    struct Case {
        std::string from, to;
        std::size_t pieces;  // at least
    };
    const Case cases[] = {
        {"", "", 0},
        {"a\r\nb\r\n", "a\r\nb\r\n", 0},
        {"a\n", "b", 1},
        {longFrom, longTo, 2},
        // A line longer than a piece.
        {"a\n" + std::string(600'000, 'x') + "\nb\n", "a\nb\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.substr(0, 20) + " / " + c.to.substr(0, 20));
        std::vector<std::string> pieces;
        UnifiedDiff::writePatchBytes({c.from, "a/x y"}, {c.to, "b/x y"}, 3,
                                     [&](std::string_view piece) { pieces.emplace_back(piece); });
        std::string joined;
        for (const std::string& piece : pieces) {
            EXPECT_FALSE(piece.empty());
            joined += piece;
        }
        // The single-string form serves as the reference: joining the pieces in the order they
        // arrived must give the same bytes.
        EXPECT_EQ(joined, UnifiedDiff::patchBytes({c.from, "a/x y"}, {c.to, "b/x y"}, 3));
        EXPECT_GE(pieces.size(), c.pieces);
        if (c.pieces == 0) {
            EXPECT_TRUE(pieces.empty());
        }
    }
}

// Applies patches with GNU patch and git apply in a temporary folder and checks the results.
class PatchToolsTest : public ::testing::Test {
protected:
    // Gives the bytes of the file that a text stands for, with each line feed replaced by the
    // chosen ending. Every code unit is converted by itself, so the text must not hold surrogate
    // pairs; the pieces used below have none.
    static std::string encode(const std::u16string& text, const std::string& lineEnding) {
        std::string out;
        for (char16_t c : text) {
            if (c == u'\n')
                out += lineEnding;
            else
                out += unicode::toUtf8(std::u16string_view(&c, 1));
        }
        return out;
    }
};

TEST_F(PatchToolsTest, PatchesApplyWithGnuPatchAndGitApply) {
    // The fixed seed makes every run use the same texts, so a failing index can be looked at
    // again.
    std::mt19937 random(2024);
    // Includes an empty line, inner spaces and tabs, and the same accented letter both composed
    // and decomposed, which must count as different lines.
    const std::vector<std::u16string> pieces = {u"a", u"b", u"c", u"", u" ", u"d e", u"\u00E9", u"e\u0301", u"x\ty"};
    auto makeText = [&] {
        std::u16string text;
        const int lines = static_cast<int>(random() % 14);
        for (int i = 0; i < lines; ++i) {
            if (i > 0) text += u'\n';
            text += pieces[random() % pieces.size()];
        }
        // About one text in three ends without a line feed, so the no-newline note is exercised on
        // either side.
        if (lines > 0 && random() % 3 != 0) text += u'\n';
        // One empty line without a line feed would be the same as no text, so it is given its line
        // feed.
        if (lines == 1 && text.empty()) text = u"\n";
        return text;
    };
    testing::TemporaryFolder folder;
    std::string gnuPatch, gitPatch;
    struct Pair {
        std::string name;
        std::string expected;
    };
    std::vector<Pair> pairs;
    for (int i = 0; i < 300; ++i) {
        // The ending repeats every 4 files and the context every 5, so each ending meets each
        // context from 0 to 4 within 20 files.
        const std::string lineEnding = i % 4 == 3 ? "\r\n" : "\n";
        const std::u16string from = makeText();
        const std::u16string to = i % 10 == 0 ? makeText() + makeText() : makeText();
        const std::string name = "f" + std::to_string(i);
        const std::string oldBytes = encode(from, lineEnding), newBytes = encode(to, lineEnding);
        // Each tool changes files in place, so each gets its own copy of the old bytes.
        folder.write("gnu/" + name, oldBytes);
        folder.write("git/" + name, oldBytes);
        const std::string text = UnifiedDiff::patch(UnifiedDiff::Side{from, "a/" + name, lineEnding},
                                                    UnifiedDiff::Side{to, "b/" + name, lineEnding}, i % 5);
        if (oldBytes == newBytes) {
            EXPECT_EQ(text, "");
        } else {
            EXPECT_NE(text, "") << i;
        }
        gnuPatch += text;
        gitPatch += text;
        pairs.push_back({name, newBytes});
    }
    const auto patchFile = folder.write("all.patch", gnuPatch);
    // Stripping one path component turns "a/f0" and "b/f0" into "f0" inside the tool's folder. All
    // patches go through in one run, so a single rejected hunk fails the whole command.
    const std::string gnu = "cd '" + (folder / "gnu").string() + "' && patch -s -p1 --no-backup-if-mismatch -i '" +
                            patchFile.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(gnu.c_str()), 0);
    // Every fifth patch has no context lines, and git apply refuses such hunks unless it is told
    // to expect them.
    const std::string git = "cd '" + (folder / "git").string() + "' && git apply -p1 --unidiff-zero '" +
                            patchFile.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(git.c_str()), 0);
    for (const Pair& pair : pairs) {
        for (const char* tool : {"gnu/", "git/"}) {
            const auto path = folder / (std::string(tool) + pair.name);
            // A file that is absent after the tool has run counts as empty, so either outcome is
            // accepted for an empty new text.
            const std::string actual = std::filesystem::exists(path) ? testing::readFile(path) : std::string();
            EXPECT_EQ(actual, pair.expected) << tool << pair.name;
        }
    }
}

// Random byte texts with every kind of line ending, marks, bytes of no encoding, repeated lines and
// missing last line feeds: each patch rebuilds the new text through GNU patch and git apply, and
// changes no more lines than a shortest edit script (a brute-force longest common subsequence).
TEST_F(PatchToolsTest, BytePatchesApplyAndAreShortest) {
    std::mt19937 random(99);
    // Repeated short lines give the differ many possible matches. The lone \xE9 is not valid
    // UTF-8, and the carriage return in "a\rb" must not split its line.
    const std::vector<std::string> pieces = {"a",
                                             "b",
                                             "}",
                                             "",
                                             " ",
                                             "x\ty",
                                             "caf\xE9",
                                             "\xC3\xA9",
                                             "a\rb",
                                             "\xEF\xBB\xBF"
                                             "m",
                                             std::string(80, 'w')};
    // The two common endings are listed twice, so each comes up twice as often as "\r\r\n".
    const std::vector<std::string> endings = {"\n", "\r\n", "\n", "\r\n", "\r\r\n"};
    auto makeLines = [&](std::size_t count) {
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < count; ++i)
            lines.push_back(pieces[random() % pieces.size()] + endings[random() % endings.size()]);
        // For a line made only of its ending, nothing is found and npos + 1 wraps to 0, so the
        // whole line is erased. The next statement then makes it "z", because an empty last line
        // would not exist in the joined bytes and could not be asked for its last character.
        if (!lines.empty() && random() % 4 == 0) lines.back().erase(lines.back().find_last_not_of("\r\n") + 1);
        if (!lines.empty() && lines.back().empty()) lines.back() = "z";
        return lines;
    };
    auto join = [](const std::vector<std::string>& lines) {
        std::string out;
        for (const std::string& line : lines) out += line;
        return out;
    };
    auto shortestChanges = [](const std::vector<std::string>& a, const std::vector<std::string>& b) {
        // Each cell holds the length of the longest common subsequence of the lines from `i` on in
        // `a` and from `j` on in `b`. The additional row and column stay zero for the empty tails,
        // and both loops run downwards because a cell needs its neighbours at `i + 1` and `j + 1`.
        std::vector<std::vector<std::size_t>> common(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
        for (std::size_t i = a.size(); i-- > 0;)
            for (std::size_t j = b.size(); j-- > 0;)
                common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
        // Every line outside the common part is removed or added once. Two lines on each side with
        // one in common give 2 + 2 - 2 = 2 changes.
        return a.size() + b.size() - 2 * common[0][0];
    };
    testing::TemporaryFolder folder;
    std::string all;
    std::vector<std::pair<std::string, std::string>> expected;
    for (int i = 0; i < 200; ++i) {
        const std::vector<std::string> from = makeLines(random() % 25);
        std::vector<std::string> to;
        // Every third pair is unrelated; the others are edits of the old lines.
        if (i % 3 == 0) {
            to = makeLines(random() % 25);
        } else {
            // Mostly the same lines, some changed, removed or added.
            for (const std::string& line : from) {
                // Rolls 0 to 5 keep the line, 6 and 7 replace it with a new one, 8 repeats some
                // line of the old text, and 9 drops it. The new and repeated lines may lack their
                // line feed, which the loop after this one puts right for all but the last.
                const unsigned roll = random() % 10;
                if (roll < 6)
                    to.push_back(line);
                else if (roll < 8)
                    to.push_back(makeLines(1).front());
                else if (roll < 9)
                    to.push_back(from[random() % from.size()]);
            }
        }
        // A line without its line feed can only be the last one.
        for (std::size_t k = 0; k + 1 < to.size(); ++k)
            if (to[k].back() != '\n') to[k] += "\n";
        const std::string name = "f" + std::to_string(i);
        const std::string oldBytes = join(from), newBytes = join(to);
        folder.write("gnu/" + name, oldBytes);
        folder.write("git/" + name, oldBytes);
        const std::string text = UnifiedDiff::patchBytes({oldBytes, "a/" + name}, {newBytes, "b/" + name}, i % 4);
        SCOPED_TRACE(name + ": " + text);
        // Stops at the first wrong answer, as the later steps rely on an empty patch meaning equal
        // files.
        ASSERT_EQ(text.empty(), oldBytes == newBytes);
        std::size_t changed = 0;
        // Visits the start of each line after the first. The "---" header is thus never seen, and
        // the "+++" header is ruled out by its marker; no piece begins with a dash or plus that
        // could be confused with one. The no-newline note starts with a backslash and is not
        // counted.
        for (std::size_t at = text.find('\n'); at != std::string::npos && at + 1 < text.size();
             at = text.find('\n', at + 1)) {
            if ((text[at + 1] == '-' || text[at + 1] == '+') && text.compare(at + 1, 4, "--- ") != 0 &&
                text.compare(at + 1, 4, "+++ ") != 0)
                ++changed;
        }
        // The lines are split again from the joined bytes, so the minimum is taken over what the
        // writer was really given.
        EXPECT_EQ(changed, shortestChanges(modelLines(oldBytes), modelLines(newBytes)));
        all += text;
        expected.emplace_back(name, newBytes);
    }
    const auto patchFile = folder.write("all.patch", all);
    // One command covers all 200 patches, and an exit status of zero means that every hunk was
    // accepted.
    ASSERT_EQ(std::system(("cd '" + (folder / "gnu").string() + "' && patch -s -p1 --no-backup-if-mismatch -i '" +
                           patchFile.string() + "' >/dev/null 2>&1")
                              .c_str()),
              0);
    ASSERT_EQ(std::system(("cd '" + (folder / "git").string() + "' && git apply -p1 --unidiff-zero '" +
                           patchFile.string() + "' >/dev/null 2>&1")
                              .c_str()),
              0);
    // An accepted patch could still have been applied in the wrong place, so the resulting bytes
    // are compared too.
    for (const auto& [name, bytes] : expected) {
        for (const char* tool : {"gnu/", "git/"}) {
            const auto path = folder / (std::string(tool) + name);
            const std::string actual = std::filesystem::exists(path) ? testing::readFile(path) : std::string();
            EXPECT_EQ(actual, bytes) << tool << name;
        }
    }
}

}  // namespace
}  // namespace brindleaf
