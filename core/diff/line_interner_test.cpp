#include "core/diff/line_interner.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace brindleaf {
namespace {

// The lines of a byte text as the byte interner must cut them: after each line feed, and a last
// line without one when the text does not end with one.
std::vector<std::string> modelLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t feed = bytes.find('\n', start);
        const std::size_t end = feed == std::string::npos ? bytes.size() : feed + 1;
        lines.push_back(bytes.substr(start, end - start));
        start = end;
    }
    return lines;
}

// Checks the cut and the ids of both texts against a map of the lines in order of first appearance.
template <typename Offset>
void expectModelIds(const std::string& first, const std::string& second) {
    const InternedByteLines<Offset> interned = internByteLines<Offset>(first, second);
    std::map<std::string, std::int32_t> ids;
    for (const auto* side : {&interned.first, &interned.second}) {
        const std::vector<std::string> expected = modelLines(side == &interned.first ? first : second);
        ASSERT_EQ(side->size(), expected.size());
        ASSERT_EQ(side->starts.size(), expected.size() + 1);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(side->line(i), expected[i]) << i;
            const auto [at, added] = ids.emplace(expected[i], static_cast<std::int32_t>(ids.size()));
            ASSERT_EQ(side->ids[i], at->second) << (side == &interned.first ? "first " : "second ") << i;
        }
    }
    EXPECT_EQ(interned.idCount, ids.size());
}

TEST(ByteLineInternerTest, EdgesOfTexts) {
    const std::string longLine(200, 'x');
    struct Case {
        std::string first, second;
    };
    const Case cases[] = {
        {"", ""},
        {"", "a\nb"},
        {"a\nb", ""},
        // A last line without its line feed is a line of its own, on either side, also where the
        // second text follows the first.
        {"a\nb", "a\nb\n"},
        {"a\nb\n", "a\nb"},
        {"a\nb", "a\nbc"},
        {"a\nbc", "a\nb"},
        {"b\na", "a\nb\na"},
        {"\n\n\n", "\n\n"},
        // Carriage returns belong to their lines.
        {"a\r\nb\rc\n", "a\nb\rc\r\n"},
        // Lines across and longer than the scanner's blocks.
        {longLine + "\n" + longLine, longLine + "\n" + longLine + "\n" + longLine + "x"},
        {std::string(63, 'y') + "\n" + std::string(64, 'y') + "\n", std::string(64, 'y') + "\n" + std::string(63, 'y')},
        {std::string("a\0b\n\0\n", 6), std::string("\0\na\0b\n", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.first) + " / " + ::testing::PrintToString(c.second));
        expectModelIds<std::uint32_t>(c.first, c.second);
        expectModelIds<std::uint64_t>(c.first, c.second);
    }
}

// Random texts from a small alphabet of lines, so that lines repeat on both sides, and second texts
// that follow the first in stretches and leave it in others (the pipelined batches): every id is
// the model's, across the table's growth.
TEST(ByteLineInternerTest, RandomTextsMatchTheModel) {
    std::mt19937 random(7);
    const std::vector<std::string> pieces = {
        "", "a", "b", "}", "\r", "abc", std::string(70, 'z'), std::string(1, '\0'), "\xC3\xA9", "#endif"};
    auto line = [&](int distinct) {
        return pieces[random() % pieces.size()] + std::to_string(random() % static_cast<unsigned>(distinct)) + "\n";
    };
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const int lines = static_cast<int>(random() % (round < 30 ? 300 : 40000));
        const int distinct = 1 + static_cast<int>(random() % 5000);
        std::vector<std::string> first;
        for (int i = 0; i < lines; ++i) first.push_back(line(distinct));
        std::vector<std::string> second;
        for (std::size_t i = 0; i < first.size(); ++i) {
            const unsigned roll = random() % 100;
            if (roll < (round % 2 ? 70u : 5u))
                second.push_back(first[i]);
            else if (roll < 85)
                second.push_back(line(distinct));
            else if (roll < 95)
                second.push_back(first[random() % first.size()]);
        }
        std::string a, b;
        for (const std::string& l : first) a += l;
        for (const std::string& l : second) b += l;
        if (round % 3 == 0 && !a.empty()) a.pop_back();
        if (round % 4 == 1 && !b.empty()) b.pop_back();
        expectModelIds<std::uint32_t>(a, b);
    }
}

// Texts of several megabytes are cut, hashed and followed in stretches on several threads: the ids
// are still the model's, with stretches that follow each other and stretches that do not, lines new
// to the second text that repeat in it, and last lines with and without their line feeds.
TEST(ByteLineInternerTest, LargeTextsMatchTheModel) {
    std::mt19937 random(11);
    auto line = [&](int distinct) {
        return (random() % 7 == 0 ? std::string(90, 'q') : std::string("line ")) +
               std::to_string(random() % static_cast<unsigned>(distinct)) + (random() % 50 == 0 ? "\r\n" : "\n");
    };
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const int distinct = round % 2 ? 300 : 200000;
        std::string a, b;
        std::vector<std::string> first;
        while (a.size() < (std::size_t{3} << 20)) {
            first.push_back(line(distinct));
            a += first.back();
        }
        for (std::size_t i = 0; i < first.size(); ++i) {
            const unsigned roll = random() % 100;
            const bool follows = (i / 20000) % 2 == 0;  // stretches that follow, then stretches that do not
            if (roll < (follows ? 90u : 10u))
                b += first[i];
            else if (roll < 95)
                b += "new " + std::to_string(random() % 1000) + "\n";
            else
                b += first[random() % first.size()];
        }
        if (round >= 2) a.pop_back();
        if (round % 2 == 0) b.pop_back();
        ASSERT_GE(a.size() + b.size(), std::size_t{4} << 20);
        expectModelIds<std::uint32_t>(a, b);
        if (round == 0) expectModelIds<std::uint64_t>(a, b);
    }
}

}  // namespace
}  // namespace brindleaf
