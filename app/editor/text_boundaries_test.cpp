#include "app/editor/text_boundaries.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QTextCursor>
#include <QTextDocument>

#include "app/editor/placeholder_characters.h"
#include "app/shell/test_application.h"

namespace brindleaf {
namespace {

using Step = std::optional<int> (*)(std::u16string_view, int);

// Pairs a function under test with the cursor operation whose result it has to match; the name
// only labels failures.
struct StepKind {
    const char* name;
    Step step;
    QTextCursor::MoveOperation operation;
};

const StepKind kSteps[] = {
    {"next character", TextBoundaries::nextCharacter, QTextCursor::NextCharacter},
    {"previous character", TextBoundaries::previousCharacter, QTextCursor::PreviousCharacter},
    {"next word", TextBoundaries::nextWord, QTextCursor::NextWord},
    {"previous word", TextBoundaries::previousWord, QTextCursor::PreviousWord},
};

// Replaces one unit by one unit, so the length stays the same and a position means the same place
// in both forms of the line.
std::u16string withStandIns(std::u16string line) {
    for (char16_t& unit : line)
        if (const auto standIn = PlaceholderCharacters::placeholder(unit)) unit = *standIn;
    return line;
}

// The line as the old pane's document held it: one block, its stand-ins in place.
class QtLine {
public:
    explicit QtLine(const std::u16string& line) {
        const std::u16string shown = withStandIns(line);
        // setPlainText starts a new block at a carriage return or U+2029, which is why the
        // replacement comes first. QString copies the units, so `shown` may end with the
        // constructor.
        m_document.setPlainText(
            QString(reinterpret_cast<const QChar*>(shown.data()), static_cast<qsizetype>(shown.size())));
    }

    std::optional<int> step(int position, QTextCursor::MoveOperation operation) {
        QTextCursor cursor(&m_document);
        cursor.setPosition(position);
        // A cursor that cannot move, such as one asked for the previous character at 0, becomes
        // nullopt, the form in which the tested functions report that there is no step.
        if (!cursor.movePosition(operation) || cursor.position() == position) return std::nullopt;
        return cursor.position();
    }

    // The selection as start and end positions; the two are equal when Qt selects nothing.
    std::pair<int, int> word(int position) {
        QTextCursor cursor(&m_document);
        cursor.setPosition(position);
        cursor.select(QTextCursor::WordUnderCursor);
        return {cursor.selectionStart(), cursor.selectionEnd()};
    }

private:
    QTextDocument m_document;
};

struct LineCase {
    const char* name;
    std::u16string line;
};

// Fixed lines, each named for what it stresses. Some are deliberately ill-formed UTF-16 (lone
// surrogates), and the long cluster hangs 100 combining marks on one letter, so a single step
// there has to cross 101 units.
std::vector<LineCase> lineCases() {
    return {
        {"words", u"alpha beta  gamma"},
        {"punctuation runs", u"a.b,,c?!d (x) [y]{z} <=> a/b+c%d&e^f*g'h\"i`j~k|l\\m @#$:;-"},
        {"spaces and tabs", u"  \t a\t\tb \t"},
        {"other spaces", u"a\u00A0b\u3000c\u2003d"},
        {"CJK", u"漢字かなカナ 한국어 テスト。"},
        {"combining marks", u"e\u0301a\u0308\u0323 o\u0302\u0303x"},
        {"emoji with modifiers", u"\U0001F44D\U0001F3FD ok \U0001F44B\U0001F3FB"},
        {"emoji sequences",
         u"\U0001F468\u200D\U0001F469\u200D\U0001F467 \u2764\uFE0F \U0001F3F3\uFE0F\u200D\U0001F308"},
        {"flags", u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EE x\U0001F1EF\U0001F1F5"},
        {"surrogate pairs", u"\U00010400\U0001D11E a\U00020000b"},
        {"lone surrogates", u"a\xD800 b\xDC00\xDC01 c\xD83D"},
        {"stand-ins", u"a\u2028b\u0085c\vd\fe\u2029f\rg\uFDD0h\uFDD1i \r\r x\u2028\u2028"},
        {"stand-ins before marks", u"\u2028\u0301 \r\u0308"},
        {"scripts", u"नमस्ते क्षत्रिय ภาษาไทย ສະບາຍ مرحبا ١٢ \u0600\u0661 Привет Ωμέγα"},
        {"a long cluster", u"ab" + std::u16string(100, u'\u0301') + u" c\u0301\u0302"},
        {"empty", u""},
    };
}

// Lines of pieces drawn at random: every kind of character above, next to each other.
std::vector<std::u16string> randomLines(int count, int longest) {
    // Neighbouring pieces can join into something new: \xD800 followed by \xDC00 makes a valid
    // pair, and two regional indicators make a flag.
    const std::u16string pieces[] = {
        u"a",      u"Z",      u"9",          u" ",          u"\t",     u".",          u"(",         u"-",
        u"_",      u"漢",     u"\u0301",     u"\u200D",     u"\uFE0F", u"\u2028",     u"\r",        u"\uFDD0",
        u"\u00A0", u"क",      u"\u094D",     u"ษ",          u"\u0E33", u"한",         u"\u1100",    u"\u1161",
        u"\xD800", u"\xDC00", u"\U0001F44D", u"\U0001F3FD", u"\u2764", u"\U0001F1E9", u"\U0001F1EA"};
    // The fixed seed gives the same lines on each run with the same standard library, so a failure
    // can be repeated by its number.
    std::mt19937 random(20261228);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    // Counts pieces, not units: as a piece has one or two units, 24 pieces give at most 48.
    std::uniform_int_distribution<int> length(1, longest);
    std::vector<std::u16string> lines;
    for (int i = 0; i < count; ++i) {
        std::u16string line;
        for (int n = length(random); n > 0; --n) line += pieces[piece(random)];
        lines.push_back(line);
    }
    return lines;
}

// Every position of the line, on the line as loaded and with its stand-ins in place.
void expectStepsAsQt(const std::u16string& line, const std::string& name) {
    QtLine qt(line);
    for (const std::u16string& text : {line, withStandIns(line)}) {
        for (const StepKind& kind : kSteps) {
            // Goes up to and including the end of the line, so an empty line is still checked at
            // 0. Positions inside a surrogate pair or a cluster are tried as well.
            for (int position = 0; position <= static_cast<int>(line.size()); ++position) {
                // ASSERT_EQ leaves only this function: the first mismatch ends the checks of this
                // line, and forEveryLine goes on with the next.
                ASSERT_EQ(kind.step(text, position), qt.step(position, kind.operation))
                    << name << ": " << kind.name << " from " << position;
            }
        }
    }
}

// The same double pass for words: the bounds have to agree with Qt's even where the selection is
// empty.
void expectWordsAsQt(const std::u16string& line, const std::string& name) {
    QtLine qt(line);
    for (const std::u16string& text : {line, withStandIns(line)}) {
        for (int position = 0; position <= static_cast<int>(line.size()); ++position)
            ASSERT_EQ(TextBoundaries::wordAt(text, position), qt.word(position)) << name << ": word at " << position;
    }
}

// The lines above, then short random lines, then lines long enough that a step starts reading
// well inside them.
void forEveryLine(void (*expect)(const std::u16string&, const std::string&)) {
    for (const LineCase& c : lineCases()) expect(c.line, c.name);
    // Counts on across both loops, so the short lines are random 0 to 299 and the long ones random
    // 300 to 329.
    int n = 0;
    for (const std::u16string& line : randomLines(300, 24)) expect(line, "random " + std::to_string(n++));
    for (const std::u16string& line : randomLines(30, 400)) expect(line, "random " + std::to_string(n++));
}

TEST(TextBoundaries, StepsAreThoseOfQtsCursor) {
    testing::application();
    forEveryLine(expectStepsAsQt);
}

TEST(TextBoundaries, TheWordUnderTheCaretIsTheOneQtsCursorSelects) {
    testing::application();
    forEveryLine(expectWordsAsQt);
}

// For pieces marked as not answered, a step may return nullopt although Qt moves, but an answer it
// does give must be Qt's. Words have no such exception.
TEST(TextBoundaries, LongLinesAnswerAsQtOrNotAtAll) {
    testing::application();
    struct LongCase {
        const char* name;
        std::u16string piece;
        // Whether every step is answered: the piece has units that part clusters whatever precedes.
        bool answered;
    };
    const LongCase cases[] = {
        {"words", u"alpha, beta; ", true},
        {"marks and emoji between words", u"e\u0301 \U0001F44D\U0001F3FD x\U0001F1E9\U0001F1EA ", true},
        {"CJK", u"漢字テスト", true},
        {"numbers", u"1.5,-2.25;3 ", true},
        {"Indic and Thai between Latin words", u"क्षत्रिय 1,2 (x) ภาษา\u0E33 y ", true},
        {"only Thai", u"ภาษาไทย ", false},
        {"only marks", u"\u0301", false},
        {"only flags", u"\U0001F1E9\U0001F1EA", false},
    };
    for (const LongCase& c : cases) {
        // Whole pieces are added until the line has at least 30,000 units: the 13 units of "alpha,
        // beta; " go in 2,308 times and give 30,004.
        std::u16string line;
        while (line.size() < 30'000) line += c.piece;
        QtLine qt(line);
        const int length = static_cast<int>(line.size());
        // Both ends, then samples through the middle. The stride shifts the place within a piece:
        // for one of 13 units, 2,357 leaves a remainder of 4, so successive samples fall on
        // different letters.
        std::vector<int> positions = {0, 1, 2, length - 2, length - 1, length};
        for (int at = 2'000; at < length; at += 2'357) positions.push_back(at);
        for (const StepKind& kind : kSteps) {
            for (int position : positions) {
                const std::optional<int> step = kind.step(line, position);
                const std::optional<int> expected = qt.step(position, kind.operation);
                // Skips the comparison in one case only: no answer, a piece that allows this, and
                // a Qt cursor that did move. A step reported where Qt stays put still fails.
                if (step || c.answered || !expected) {
                    ASSERT_EQ(step, expected) << c.name << ": " << kind.name << " from " << position;
                }
            }
        }
        for (int position : positions)
            ASSERT_EQ(TextBoundaries::wordAt(line, position), qt.word(position)) << c.name << ": word at " << position;
    }
}

}  // namespace
}  // namespace brindleaf
