/*
 * Checks PatchApplier::apply in two ways. Hand-built hunks in a table pin down the resulting text
 * and the per-hunk outcome for chosen edge cases, with no parser involved. Random text pairs then
 * go through GNU diff, Patch::parse and apply, and the result is compared with what GNU patch
 * makes of the same input, after which the reversed patch must restore the starting text. The
 * random part needs a shell with diff and patch, and is skipped where either is absent.
 */
#include "core/patches/patch_applier.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "core/base/test_support.h"
#include "core/base/unicode.h"

namespace brindleaf {
namespace {

using PatchApplier::HunkOutcome;

// The old count is passed in rather than derived from the lines, so a case can give a header that
// disagrees with its body. apply uses that count only to tell zero from nonzero: with zero,
// oldStart is the insertion index itself, otherwise the index is oldStart - 1.
Hunk hunk(std::int64_t oldStart, std::int64_t oldCount, std::vector<Hunk::Line> lines, bool newMissing = false) {
    Hunk h;
    h.oldStart = oldStart;
    h.oldCount = oldCount;
    h.newStart = oldStart;
    h.lines = std::move(lines);
    h.newMissingNewline = newMissing;
    // Context and added lines make up the new side, so a removed "b" followed by an added "B"
    // gives 1.
    for (const auto& line : h.lines) h.newCount += line.kind != Hunk::Line::Kind::removed;
    return h;
}

// Both paths are set, so the patch is neither a creation nor a deletion. apply itself reads
// nothing but the hunks.
FilePatch filePatch(std::vector<Hunk> hunks) {
    FilePatch f;
    f.oldPath = "a/f";
    f.newPath = "b/f";
    f.hunks = std::move(hunks);
    return f;
}

using L = Hunk::Line;

TEST(PatchApplier, Table) {
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<Hunk> hunks;
        std::u16string expected;
        // In order: hunk index, whether it was applied, and the found position minus the expected
        // one. The expected position already includes the drift of earlier hunks. In the
        // three-lines-in-front case the first hunk expects index 0 and lands on 3, so the second
        // expects 4 + 3 = 7, finds "e" there and reports 0.
        std::vector<HunkOutcome> outcomes;
    };
    // None of these hunks has context lines, so apply anchors none of them to the start or end and
    // uses the nearest-match search or, without old lines, the clamped position. For the insertion
    // past the end, 50 is clamped to 1, giving offset -49. In the huge negative insertion, 0 -
    // INT64_MIN does not fit and saturates to INT64_MAX.
    const Case cases[] = {
        {"exact place", u"a\nb\nc\n", {hunk(2, 1, {L::removed(u"b"), L::added(u"B")})}, u"a\nB\nc\n", {{0, true, 0}}},
        {"new file into the empty text",
         u"",
         {hunk(0, 0, {L::added(u"x"), L::added(u"y")})},
         u"x\ny\n",
         {{0, true, 0}}},
        {"new file without final newline", u"", {hunk(0, 0, {L::added(u"x")}, true)}, u"x", {{0, true, 0}}},
        {"old lines against the empty text", u"", {hunk(1, 1, {L::removed(u"x")})}, u"", {{0, false, 0}}},
        {"three lines in front, drift carries over",
         u"p\nq\nr\na\nb\nc\nd\ne\nf\n",
         {hunk(1, 1, {L::removed(u"a"), L::added(u"A")}), hunk(5, 1, {L::removed(u"e"), L::added(u"E")})},
         u"p\nq\nr\nA\nb\nc\nd\nE\nf\n",
         {{0, true, 3}, {1, true, 0}}},
        {"tie prefers the earlier line",
         u"x\nm\nx\n",
         {hunk(2, 1, {L::removed(u"x"), L::added(u"y")})},
         u"y\nm\nx\n",
         {{0, true, -1}}},
        {"header beyond the end, found earlier",
         u"a\nb\nc\n",
         {hunk(100, 1, {L::removed(u"a"), L::added(u"z")})},
         u"z\nb\nc\n",
         {{0, true, -99}}},
        {"insertion past the end goes to the end",
         u"a\n",
         {hunk(50, 0, {L::added(u"z")})},
         u"a\nz\n",
         {{0, true, -49}}},
        {"second hunk may not reuse the first's lines",
         u"a\nb\n",
         {hunk(1, 1, {L::removed(u"a"), L::added(u"c")}), hunk(1, 1, {L::removed(u"a"), L::added(u"d")})},
         u"c\nb\n",
         {{0, true, 0}, {1, false, 0}}},
        {"second hunk finds a later match",
         u"a\nb\na\n",
         {hunk(1, 1, {L::removed(u"a"), L::added(u"c")}), hunk(1, 1, {L::removed(u"a"), L::added(u"d")})},
         u"c\nb\nd\n",
         {{0, true, 0}, {1, true, 2}}},
        {"missing newline removes the final line feed",
         u"a\nb\n",
         {hunk(2, 1, {L::removed(u"b"), L::added(u"b")}, true)},
         u"a\nb",
         {{0, true, 0}}},
        {"clear flag adds it", u"a\nb", {hunk(2, 1, {L::removed(u"b"), L::added(u"b")})}, u"a\nb\n", {{0, true, 0}}},
        {"not at the end: final state kept",
         u"a\nb",
         {hunk(1, 1, {L::removed(u"a"), L::added(u"c")}, true)},
         u"c\nb",
         {{0, true, 0}}},
        {"failed hunk leaves its part alone",
         u"a\nb\nc\n",
         {hunk(1, 1, {L::removed(u"x"), L::added(u"y")}), hunk(3, 1, {L::removed(u"c"), L::added(u"C")})},
         u"a\nb\nC\n",
         {{0, false, 0}, {1, true, 0}}},
        {"trailing spaces do not match",
         u"a \n",
         {hunk(1, 1, {L::removed(u"a"), L::added(u"b")})},
         u"a \n",
         {{0, false, 0}}},
        {"no hunks, empty text", u"", {}, u"", {}},
        {"deleting everything", u"a\nb\n", {hunk(1, 2, {L::removed(u"a"), L::removed(u"b")})}, u"", {{0, true, 0}}},
        {"huge start",
         u"a\n",
         {hunk(INT64_MAX, 1, {L::removed(u"a"), L::added(u"b")})},
         u"b\n",
         {{0, true, -(INT64_MAX - 1)}}},
        {"huge negative insertion", u"a\n", {hunk(INT64_MIN, 0, {L::added(u"b")})}, u"b\na\n", {{0, true, INT64_MAX}}},
        {"huge counts",
         u"a\n",
         {hunk(INT64_MAX, INT64_MAX, {L::removed(u"a")}), hunk(INT64_MIN, INT64_MIN, {})},
         u"",
         {{0, true, -(INT64_MAX - 1)}, {1, true, INT64_MAX}}},
    };
    // The expectations do not stop the loop, so the case name is what ties a failure to its row.
    for (const Case& c : cases) {
        PatchApplier::Result result = PatchApplier::apply(filePatch(c.hunks), c.text);
        EXPECT_EQ(unicode::toUtf8(result.text), unicode::toUtf8(c.expected)) << c.name;
        EXPECT_EQ(result.outcomes, c.outcomes) << c.name;
    }
}

TEST(PatchApplier, ResultCounts) {
    // Built by hand, without apply. Only the third outcome makes usedOffsets true, since it has to
    // be both applied and at a nonzero offset.
    PatchApplier::Result result{u"", {{0, true, 0}, {1, false, 0}, {2, true, 4}}};
    EXPECT_EQ(result.failedCount(), 1);
    EXPECT_FALSE(result.appliesFully());
    EXPECT_TRUE(result.usedOffsets());
    PatchApplier::Result clean{u"", {{0, true, 0}}};
    EXPECT_TRUE(clean.appliesFully());
    EXPECT_FALSE(clean.usedOffsets());
}

// Our parser and applier against GNU diff and patch on many random text pairs, also with lines
// added in front of the target so that hunks have to be found at an offset.
TEST(PatchApplier, AgreesWithGnuPatch) {
    if (std::system("command -v patch >/dev/null && command -v diff >/dev/null") != 0)
        GTEST_SKIP() << "GNU diff and patch are not installed";
    testing::TemporaryFolder folder;
    // The fixed seed repeats the same texts on each run. An extra or missing draw anywhere below
    // shifts the input of later rounds.
    std::mt19937 random(12345);
    const char* words[] = {"alpha",  "beta", "gamma", "delta", "eps",     "zeta", "eta", "theta", "iota", "kappa",
                           "lambda", "mu",   "nu",    "xi",    "omicron", "pi",   "rho", "sigma", "tau",  "upsilon"};
    auto randomLine = [&] {
        std::string line;
        // The modulus has to match the 20 entries of the word list. Three words give 8000 possible
        // lines, so a repeated line that could match in the wrong place is rare.
        for (int i = 0; i < 3; ++i) line += std::string(words[random() % 20]) + " ";
        return line;
    };
    int gnuWithOffsets = 0;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::string> left;
        int count = int(random() % 60);
        for (int i = 0; i < count; ++i) left.push_back(randomLine());
        std::vector<std::string> right = left;
        int edits = 1 + int(random() % 6);
        for (int e = 0; e < edits; ++e) {
            int kind = int(random() % 3);
            // The position may equal the size, which lets an insertion append. For a removal or
            // replacement that position changes nothing, so an edit can have no effect.
            std::size_t at = right.empty() ? 0 : random() % (right.size() + 1);
            if (kind == 0 || right.empty())
                right.insert(right.begin() + std::ptrdiff_t(at), randomLine());
            else if (at < right.size() && kind == 1)
                right.erase(right.begin() + std::ptrdiff_t(at));
            else if (at < right.size())
                right[at] = randomLine();
        }
        auto join = [&](const std::vector<std::string>& lines, bool finalNewline) {
            std::string text;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                text += lines[i];
                if (i + 1 < lines.size() || finalNewline) text += '\n';
            }
            return text;
        };
        // The left text lacks its final newline in rounds 1, 6, 11 and so on, the right one in
        // rounds 2, 9, 16 and so on. Round 16 drops both.
        std::string leftText = join(left, round % 5 != 1);
        std::string rightText = join(right, round % 7 != 2);
        std::string prefix;
        // (An insertion into an empty file is placed at the top by its header, whatever is there.)
        for (int i = 0; i < round % 4 && !left.empty(); ++i) prefix += "extra line " + std::to_string(i) + "\n";
        folder.write("left", leftText);
        folder.write("right", rightText);
        // The diff is made from the text without the prefix, so its header numbers are up to 3
        // lines too low for this target.
        folder.write("target", prefix + leftText);
        std::string dir = folder.path().string();
        ASSERT_NE(std::system(("cd " + dir + " && diff -u left right > p.diff; test $? -le 1").c_str()), -1);
        std::string patchText = testing::readFile(folder / "p.diff");
        // GNU patch anchors a hunk with less leading context than trailing to the start of the
        // file, so with lines in front it may refuse; so must we, and where it applies, agree.
        bool gnuApplied =
            std::system(("cd " + dir + " && patch -s -F0 -o out target p.diff >/dev/null 2>&1").c_str()) == 0;
        std::string gnu = gnuApplied ? testing::readFile(folder / "out") : prefix + rightText;
        if (gnuApplied && !prefix.empty()) ++gnuWithOffsets;

        Patch patch = Patch::parse(std::string_view(patchText));
        // Edits may cancel out or do nothing. diff then prints nothing, and there is no file
        // section to index below.
        if (leftText == rightText) {
            EXPECT_TRUE(patch.files.empty());
            continue;
        }
        ASSERT_EQ(patch.files.size(), 1u) << patchText;
        PatchApplier::Result result = PatchApplier::apply(patch.files[0], unicode::toUtf16(prefix + leftText));
        // Only the refusal is compared here, as a partly applied text has no GNU counterpart to
        // check against.
        if (!gnuApplied) {
            EXPECT_FALSE(result.appliesFully()) << patchText;
            continue;
        }
        EXPECT_TRUE(result.appliesFully()) << patchText;
        EXPECT_EQ(unicode::toUtf8(result.text), gnu) << patchText;
        EXPECT_EQ(gnu, prefix + rightText);
        // Reversing undoes it (a reversed deletion of everything inserts at the top by its header).
        if (right.empty() && !prefix.empty()) continue;
        // The prefix is still in front, so the reversed hunks have to be found at an offset as
        // well.
        PatchApplier::Result back = PatchApplier::apply(patch.files[0].reversed(), result.text);
        EXPECT_TRUE(back.appliesFully());
        EXPECT_EQ(unicode::toUtf8(back.text), prefix + leftText);
    }
    // Guards against a run that proves little: at most 45 of the 60 rounds have lines in front,
    // and more than 5 must have been applied by GNU patch for the offset search to count as
    // exercised.
    EXPECT_GT(gnuWithOffsets, 5);
}

}  // namespace
}  // namespace brindleaf
