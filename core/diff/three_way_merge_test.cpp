/*
 * Tests the merge from three directions. Fixed texts check chunk kinds and exact output, marker
 * blocks included; random texts check laws that have to hold whatever the edits are, such as a
 * lone side's change coming through whole; and the git command-line tool gives a second opinion on
 * merges without conflicts. numbered() and randomText() build inputs for these tests, and the
 * random generators start from fixed seeds, so a failing round comes back on the next run.
 */
#include "core/diff/three_way_merge.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <unordered_set>

#include "core/base/test_support.h"
#include "core/base/unicode.h"
#include "core/diff/conflict_markers.h"

namespace brindleaf {
namespace {

using Kind = MergeChunk::Kind;
const ConflictLabels kLabels{"A", "O", "B"};

// Line i holds the number i unless `replaced` gives other text for it, which may span several
// lines, as the marker block below does. Keys count from 1, whereas the line ranges of chunks
// count from 0.
std::u16string numbered(int count, std::map<int, std::u16string> replaced = {}) {
    std::u16string text;
    for (int i = 1; i <= count; ++i) {
        auto it = replaced.find(i);
        text += (it != replaced.end() ? it->second : unicode::toUtf16(std::to_string(i))) + u"\n";
    }
    return text;
}

std::vector<Kind> kinds(const ThreeWayMerge& merge) {
    std::vector<Kind> out;
    for (const MergeChunk& chunk : merge.chunks()) out.push_back(chunk.kind);
    return out;
}

TEST(ThreeWayMergeTest, ChunksOfTheUsualCases) {
    const std::u16string base = numbered(10);
    const ThreeWayMerge same(base, base, base);
    EXPECT_EQ(kinds(same), (std::vector<Kind>{Kind::unchanged}));
    EXPECT_EQ(same.text({}, kLabels), base);
    EXPECT_TRUE(ThreeWayMerge(u"", u"", u"").chunks().empty());

    const ThreeWayMerge apart(base, numbered(10, {{2, u"L"}}), numbered(10, {{5, u"R"}}));
    EXPECT_EQ(kinds(apart), (std::vector<Kind>{Kind::unchanged, Kind::leftChanged, Kind::unchanged, Kind::rightChanged,
                                               Kind::unchanged}));
    EXPECT_EQ(apart.text({}, kLabels), numbered(10, {{2, u"L"}, {5, u"R"}}));
    EXPECT_EQ(apart.conflictCount(), 0u);

    const ThreeWayMerge sameChange(base, numbered(10, {{2, u"S"}}), numbered(10, {{2, u"S"}}));
    EXPECT_EQ(kinds(sameChange), (std::vector<Kind>{Kind::unchanged, Kind::bothChangedSame, Kind::unchanged}));
    EXPECT_EQ(sameChange.text({}, kLabels), numbered(10, {{2, u"S"}}));

    const ThreeWayMerge conflict(base, numbered(10, {{2, u"L"}}), numbered(10, {{2, u"R"}}));
    EXPECT_EQ(conflict.conflictIndices(), (std::vector<std::size_t>{1}));
    // Chunks are hashable values: the same chunks collapse in a set.
    const std::unordered_set<MergeChunk> distinct(conflict.chunks().begin(), conflict.chunks().end());
    EXPECT_EQ(distinct.size(), 3u);
    EXPECT_EQ(distinct.count(conflict.chunks()[1]), 1u);
    EXPECT_EQ(conflict.text({}, kLabels), numbered(10, {{2, u"<<<<<<< A\nL\n||||||| O\n2\n=======\nR\n>>>>>>> B"}}));
    EXPECT_EQ(conflict.text({{1, ConflictResolution::leftThenRight}}, kLabels), numbered(10, {{2, u"L\nR"}}));
    // Chunk 0 is unchanged, so the resolution stored for it is ignored.
    EXPECT_EQ(conflict.text({{1, ConflictResolution::base}, {0, ConflictResolution::right}}, kLabels), base);
}

TEST(ThreeWayMergeTest, ConflictAtTheEndAndFinalNewlines) {
    const ThreeWayMerge appended(u"a\n", u"a\nl\n", u"a\nr\n");
    ASSERT_EQ(appended.conflictCount(), 1u);
    EXPECT_TRUE(appended.chunks()[appended.conflictIndices()[0]].base.isEmpty());
    EXPECT_EQ(appended.text({}, {"", "", ""}), u"a\n<<<<<<< \nl\n||||||| \n=======\nr\n>>>>>>> \n");
    // In these two merges first left and then right is the one side that altered the final
    // newline, and its choice shows in the result.
    EXPECT_EQ(ThreeWayMerge(u"a\n", u"a", u"a\n").text({}, kLabels), u"a");
    EXPECT_EQ(ThreeWayMerge(u"a", u"a", u"a\n").text({}, kLabels), u"a\n");
}

TEST(ThreeWayMergeTest, LinesBothSidesInsertedAlikeAreNoConflict) {
    // Without a base every line is inserted by both sides: only where they differ is a conflict.
    const ThreeWayMerge noBase(u"", u"same\nL\nkept\nend L\n", u"same\nR\nkept\nend R\n");
    EXPECT_EQ(kinds(noBase),
              (std::vector<Kind>{Kind::bothChangedSame, Kind::conflict, Kind::bothChangedSame, Kind::conflict}));
    EXPECT_EQ(noBase.text({}, kLabels),
              u"same\n<<<<<<< A\nL\n||||||| O\n=======\nR\n>>>>>>> B\nkept\n"
              u"<<<<<<< A\nend L\n||||||| O\n=======\nend R\n>>>>>>> B\n");
    EXPECT_EQ(noBase.text({{1, ConflictResolution::right}, {3, ConflictResolution::left}}, kLabels),
              u"same\nR\nkept\nend L\n");
    // A line only one side has is a difference too, and so a conflict.
    const ThreeWayMerge extra(u"", u"a\nextra\nb\n", u"a\nb\n");
    EXPECT_EQ(kinds(extra), (std::vector<Kind>{Kind::bothChangedSame, Kind::conflict, Kind::bothChangedSame}));
    EXPECT_TRUE(extra.chunks()[1].right.isEmpty());
    // The same where both sides appended to a base.
    const ThreeWayMerge appended(u"a\n", u"a\nx\nl\n", u"a\nx\nr\n");
    EXPECT_EQ(kinds(appended), (std::vector<Kind>{Kind::unchanged, Kind::bothChangedSame, Kind::conflict}));
    EXPECT_EQ(appended.text({}, kLabels), u"a\nx\n<<<<<<< A\nl\n||||||| O\n=======\nr\n>>>>>>> B\n");
}

TEST(ThreeWayMergeTest, ReNormalisedLinesAreChanges) {
    // One side only changed NFC to NFD: that change must survive the merge.
    const ThreeWayMerge merge(u"caf\u00E9\nx\n", u"cafe\u0301\nx\n", u"caf\u00E9\nx\n");
    // The two spellings look alike but differ in code units: U+00E9 is one, while "e" with U+0301
    // is two. The left line thus counts as changed and the right one as equal to the base.
    EXPECT_EQ(merge.text({}, kLabels), u"cafe\u0301\nx\n");
}

TEST(ThreeWayMergeTest, LabelsCannotForgeMarkerLines) {
    const ThreeWayMerge merge(u"o\n", u"l\n", u"r\n");
    // The bytes E2 80 A8 are U+2028, the line separator, in UTF-8. The carriage return and line
    // feed in the base label become two spaces.
    const std::u16string text = merge.text({}, {"x\n=======", "b\r\n>>>>>>> z", "y\xE2\x80\xA8q"});
    EXPECT_EQ(text, u"<<<<<<< x =======\nl\n||||||| b  >>>>>>> z\no\n=======\nr\n>>>>>>> y q\n");
    EXPECT_EQ(ConflictMarkers::conflicts(text).size(), 1u);
}

// `edits` is an upper limit: deleting or replacing at the position past the end does nothing, and
// a replacement can pick the letter already there. Drawing from six letters makes repeated lines
// common, so a line often has several possible partners in the other text.
std::u16string randomText(std::mt19937& random, const std::u16string& base, int edits) {
    TextLines lines(base);
    for (int e = 0; e < edits; ++e) {
        const std::size_t at = lines.lines.empty() ? 0 : random() % (lines.lines.size() + 1);
        const int action = static_cast<int>(random() % 3);
        const std::u16string line(1, static_cast<char16_t>(u'a' + random() % 6));
        // An empty text has nothing to delete or replace, so it gets an insertion whatever the
        // action.
        if (action == 0 || lines.lines.empty()) {
            lines.lines.insert(lines.lines.begin() + static_cast<std::ptrdiff_t>(at), line);
        } else if (at < lines.lines.size()) {
            if (action == 1)
                lines.lines.erase(lines.lines.begin() + static_cast<std::ptrdiff_t>(at));
            else
                lines.lines[at] = line;
        }
    }
    if (random() % 8 == 0) lines.endsWithNewline = !lines.endsWithNewline;
    return lines.text();
}

TEST(ThreeWayMergeTest, PropertiesOnRandomInputs) {
    std::mt19937 random(31);
    for (int round = 0; round < 400; ++round) {
        const std::u16string base = randomText(random, u"", 1 + static_cast<int>(random() % 12));
        const std::u16string left = randomText(random, base, static_cast<int>(random() % 4));
        const std::u16string right = randomText(random, base, static_cast<int>(random() % 4));
        EXPECT_EQ(ThreeWayMerge(left, left, left).text({}, kLabels), left);
        // A side equal to the base contributes no change, so the other side has to come back
        // whole, final newline included.
        EXPECT_EQ(ThreeWayMerge(base, left, base).text({}, kLabels), left);
        EXPECT_EQ(ThreeWayMerge(base, base, right).text({}, kLabels), right);

        const ThreeWayMerge merge(base, left, right);
        const std::u16string marked = merge.text({}, kLabels);
        const std::vector<ConflictRegion> regions = ConflictMarkers::conflicts(marked);
        // The random lines are single letters, so none can pass for a marker and the parsed
        // regions must match the conflict chunks one for one.
        EXPECT_EQ(regions.size(), merge.conflictCount()) << round;
        std::map<std::size_t, ConflictResolution> allLeft;
        for (std::size_t index : merge.conflictIndices()) allLeft[index] = ConflictResolution::left;
        // Resolving the markers gives the same lines; only the final newline of a text that ends in
        // a conflict may differ, since the marker block always ends with its own line feed.
        EXPECT_EQ(TextLines(ConflictMarkers::resolvingAll(marked, ConflictResolution::left)).lines,
                  TextLines(merge.text(allLeft, kLabels)).lines)
            << round;
    }
}

TEST(ThreeWayMergeTest, AgreesWithGitWhereGitFindsNoConflict) {
    testing::TemporaryFolder folder;
    std::mt19937 random(77);
    int compared = 0;
    for (int round = 0; round < 150; ++round) {
        const std::u16string base = randomText(random, u"", 3 + static_cast<int>(random() % 15));
        std::u16string left = randomText(random, base, static_cast<int>(random() % 3));
        std::u16string right = randomText(random, base, static_cast<int>(random() % 3));
        // The merge handles the final newline as a property of the text, while git handles it as
        // part of the last line. Ending non-empty texts with a line feed keeps that difference out
        // of the comparison.
        auto terminated = [](std::u16string text) {
            return text.empty() || text.back() == u'\n' ? text : text + u"\n";
        };
        left = terminated(left);
        right = terminated(right);
        const std::u16string b = terminated(base);
        const auto l = folder.write("l", unicode::toUtf8(left)), o = folder.write("o", unicode::toUtf8(b)),
                   r = folder.write("r", unicode::toUtf8(right));
        const auto out = folder / "out";
        // git merge-file expects the files in the order left, base, right; -p prints the merge
        // instead of overwriting the first file.
        const std::string command = "git merge-file -p --diff3 '" + l.string() + "' '" + o.string() + "' '" +
                                    r.string() + "' > '" + out.string() + "' 2>/dev/null";
        const int status = std::system(command.c_str());
        if (status != 0) continue;  // git found a conflict (or failed): nothing to compare
        ++compared;
        EXPECT_EQ(unicode::toUtf8(ThreeWayMerge(b, left, right).text({}, kLabels)), testing::readFile(out)) << round;
    }
    // Rounds where the command fails are skipped, so without this check a machine lacking git
    // would pass with nothing compared.
    EXPECT_GT(compared, 50);
}

TEST(ThreeWayMergeTest, CopiesAndMovesKeepTheirLines) {
    // Short texts too: their lines must not point into storage that a move leaves behind.
    std::vector<ThreeWayMerge> merges;
    for (int i = 0; i < 4; ++i) {
        // The joined text is six code units, short enough for common standard libraries to keep
        // inside the string object. The vector grows without a reserve, so earlier elements are
        // relocated as well.
        ThreeWayMerge merge(u"a\n", u"b\n", u"a\n");
        const ThreeWayMerge copy = merge;
        merges.push_back(std::move(merge));
        merges.push_back(copy);
    }
    for (const ThreeWayMerge& merge : merges) {
        EXPECT_EQ(merge.text({}, kLabels), u"b\n");
        EXPECT_EQ(merge.left().lines, (std::vector<std::u16string_view>{u"b"}));
    }
}

}  // namespace
}  // namespace brindleaf
