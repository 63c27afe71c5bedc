#include "app/editor/text_boundaries.h"

#include <algorithm>
#include <array>

#include <QChar>
#include <QString>
#include <QTextBoundaryFinder>

#include "app/editor/placeholder_characters.h"

namespace brindleaf {

namespace TextBoundaries {

namespace {

// How far from the caret a character step looks for a place to start reading, and how far past it
// it reads going forward.
constexpr int kReach = 1'024;
// How many units past a boundary may still decide it (a syllable of the scripts Qt analyses
// itself is read to its end).
constexpr int kLookahead = 32;

// A unit as the view lays it out: a replaced character is its stand-in.
char16_t shown(std::u16string_view line, int i) {
    const char16_t unit = line[static_cast<std::size_t>(i)];
    if (!PlaceholderCharacters::isReplaced(unit)) return unit;
    return PlaceholderCharacters::placeholder(unit).value_or(unit);
}

// Whether no grapheme rule joins this unit to what stands before or after it, whatever else
// surrounds it: it is no mark, joiner, format character, half of a pair (regional indicators,
// emoji and their modifiers are all outside the basic plane), Hangul jamo or syllable, nor of the
// scripts whose clusters follow letters of their own (Indic consonant conjuncts, Thai and Lao
// vowels, prepended Arabic signs, halfwidth sound marks).
bool standsAlone(char16_t unit) {
    if (unit >= 0x20 && unit < 0x7F) return true;
    if (unit < 0x20 || (unit >= 0x7F && unit < 0xA0)) return unit == u'\t';
    if (QChar::isSurrogate(unit)) return false;
    if ((unit >= 0x0600 && unit <= 0x08FF) || (unit >= 0x0900 && unit <= 0x0EFF) ||
        (unit >= 0x1100 && unit <= 0x11FF) || (unit >= 0xA960 && unit <= 0xA97F) ||
        (unit >= 0xAC00 && unit <= 0xD7FF) || unit == 0xFF9E || unit == 0xFF9F)
        return false;
    switch (QChar::category(static_cast<char32_t>(unit))) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph: return false;
        default: return true;
    }
}

// Scripts whose clusters Qt finds by a syllable analysis of its own over each run of the script,
// the common characters after it included, rather than by the general rules.
bool isTailored(QChar::Script script) {
    switch (script) {
        case QChar::Script_Devanagari:
        case QChar::Script_Bengali:
        case QChar::Script_Gurmukhi:
        case QChar::Script_Gujarati:
        case QChar::Script_Oriya:
        case QChar::Script_Tamil:
        case QChar::Script_Telugu:
        case QChar::Script_Kannada:
        case QChar::Script_Malayalam:
        case QChar::Script_Sinhala:
        case QChar::Script_Thai:
        case QChar::Script_Lao:
        case QChar::Script_Tibetan:
        case QChar::Script_Myanmar:
        case QChar::Script_Khmer: return true;
        default: return false;
    }
}

// A unit of a script of its own that Qt clusters by the general rules: a run read from it is
// analysed as the same script as in the whole line.
bool startsPlainRun(char16_t unit) {
    const QChar::Script script = QChar::script(static_cast<char32_t>(unit));
    return script != QChar::Script_Common && script != QChar::Script_Inherited && script != QChar::Script_Unknown &&
           !isTailored(script);
}

bool isAscii(char16_t unit) {
    return (unit >= 0x20 && unit < 0x7F) || unit == u'\t';
}

// Whether the clusters of units [i, to) are those of the whole line: a cluster boundary stands
// before i whatever precedes it, and Qt analyses the text from i on as the same script there as
// in the whole line. A run of common characters (digits, punctuation) takes the script of what
// came before it in the line but of what follows it in a stretch read from it, which is the same
// only where it is plain ASCII up to a unit of a plainly clustered script (`firstOther`, the first
// unit after i that is not ASCII, or `to`).
bool startsCertainly(std::u16string_view line, int i, int firstOther, int to) {
    if (i == 0) return true;
    const char16_t unit = shown(line, i);
    if (!standsAlone(shown(line, i - 1)) || !standsAlone(unit)) return false;
    if (startsPlainRun(unit)) return true;
    if (!isAscii(unit)) return false;
    if (firstOther >= to) return true;
    const char16_t other = shown(line, firstOther);
    return standsAlone(other) && startsPlainRun(other);
}

bool isSpace(char16_t unit) {
    if (unit < 0x80) return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
    return QChar::isSpace(static_cast<char32_t>(unit));
}

// The characters Qt's cursor stops at between words.
constexpr std::u16string_view kSeparators = u".,?!@#$:;-<>[](){}=/+%&^*'\"`~|\\";

bool isSeparator(char16_t unit) {
    static const auto table = [] {
        std::array<bool, 0x80> ascii{};
        for (char16_t separator : kSeparators) ascii[separator] = true;
        return ascii;
    }();
    return unit < 0x80 && table[unit];
}

bool isWordUnit(char16_t unit) {
    return !isSpace(unit) && !isSeparator(unit);
}

int size(std::u16string_view line) {
    return static_cast<int>(line.size());
}

// The end of the run of separators, or else of word units, that starts at `at`.
int endOfRun(std::u16string_view line, int at) {
    const int length = size(line);
    if (at < length && isSeparator(shown(line, at))) {
        while (at < length && isSeparator(shown(line, at))) ++at;
    } else {
        while (at < length && isWordUnit(shown(line, at))) ++at;
    }
    return at;
}

// The start of the run of separators, or else of word units, that ends at `at`.
int startOfRun(std::u16string_view line, int at) {
    if (at > 0 && isSeparator(shown(line, at - 1))) {
        while (at > 0 && isSeparator(shown(line, at - 1))) --at;
    } else {
        while (at > 0 && isWordUnit(shown(line, at - 1))) --at;
    }
    return at;
}

// The step read from a stretch ending at `to`; nothing where the stretch cannot tell.
std::optional<int> characterStep(std::u16string_view line, int position, bool forward, int to) {
    const int length = size(line);
    const int from = std::max(position - kReach, 0);
    int start = forward ? position : position - 1;
    int firstOther = to;
    for (int j = start + 1; j < to; ++j) {
        if (!isAscii(shown(line, j))) {
            firstOther = j;
            break;
        }
    }
    while (!startsCertainly(line, start, firstOther, to)) {
        if (start == from) return std::nullopt;
        if (!isAscii(shown(line, start))) firstOther = start;
        --start;
    }
    QString stretch(to - start, Qt::Uninitialized);
    for (int i = start; i < to; ++i) stretch[i - start] = QChar(shown(line, i));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, stretch);
    finder.setPosition(position - start);
    const qsizetype found = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
    if (found < 0) return std::nullopt;
    const int step = start + static_cast<int>(found);
    // Near the stretch's end its clusters may differ from the line's, whose text goes on.
    if (to < length && step > to - kLookahead) return std::nullopt;
    return step;
}

std::optional<int> characterStep(std::u16string_view line, int position, bool forward) {
    const int length = size(line);
    if (position < 0 || position > length || (forward ? position == length : position == 0)) return std::nullopt;
    if (!forward) return characterStep(line, position, false, std::min(position + kLookahead, length));
    // Most clusters are short: a short stretch first, the whole reach where that cannot tell.
    if (const std::optional<int> step =
            characterStep(line, position, true, std::min(position + 2 * kLookahead, length)))
        return step;
    if (position + 2 * kLookahead >= length) return std::nullopt;
    return characterStep(line, position, true, std::min(position + kReach, length));
}

}  // namespace

std::optional<int> nextCharacter(std::u16string_view line, int position) {
    return characterStep(line, position, true);
}

std::optional<int> previousCharacter(std::u16string_view line, int position) {
    return characterStep(line, position, false);
}

std::optional<int> nextWord(std::u16string_view line, int position) {
    const int length = size(line);
    if (position < 0 || position >= length) return std::nullopt;
    int at = endOfRun(line, position);
    while (at < length && isSpace(shown(line, at))) ++at;
    return at;
}

std::optional<int> previousWord(std::u16string_view line, int position) {
    if (position <= 0 || position > size(line)) return std::nullopt;
    int at = position;
    while (at > 0 && isSpace(shown(line, at - 1))) --at;
    return startOfRun(line, at);
}

std::pair<int, int> wordAt(std::u16string_view line, int position) {
    const int length = size(line);
    position = std::clamp(position, 0, length);
    // The start: at the line's end after white space or separators nothing is selected; elsewhere
    // the word step back from just past the position.
    int from = position;
    if (position > 0) {
        const char16_t before = shown(line, position - 1);
        if (position == length && !isWordUnit(before)) return {position, position};
        int at = position < length ? position + 1 : position;
        while (at > 0 && isSpace(shown(line, at - 1))) --at;
        from = startOfRun(line, at);
    }
    if (from >= length) return {from, from};
    return {from, endOfRun(line, from)};
}

}  // namespace TextBoundaries

}  // namespace brindleaf
