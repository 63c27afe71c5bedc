#include "app/editor/pane_text_accessibility.h"

#include <algorithm>

#include <QFont>
#include <QTextBoundaryFinder>

#include "app/editor/placeholder_characters.h"

namespace brindleaf {

namespace PaneTextAccessibility {

namespace {

char16_t shownUnit(const PaneText& text, int position) {
    const char16_t unit = text.at(position);
    if (PlaceholderCharacters::isReplaced(unit))
        if (const std::optional<char16_t> standIn = PlaceholderCharacters::placeholder(unit)) return *standIn;
    return unit;
}

// Qt's text layout takes these for the edges of words, besides white space.
bool isWordSeparator(char16_t unit) {
    switch (unit) {
        case u'.':
        case u',':
        case u'?':
        case u'!':
        case u'@':
        case u'#':
        case u'$':
        case u':':
        case u';':
        case u'-':
        case u'<':
        case u'>':
        case u'[':
        case u']':
        case u'(':
        case u')':
        case u'{':
        case u'}':
        case u'=':
        case u'/':
        case u'+':
        case u'%':
        case u'&':
        case u'^':
        case u'*':
        case u'\'':
        case u'"':
        case u'`':
        case u'~':
        case u'|':
        case u'\\': return true;
        default: return false;
    }
}

bool isWhiteSpace(char16_t unit) {
    return !QChar::isSurrogate(unit) && QChar::isSpace(unit);
}

// A copy of the view's cursor: a position outside the text leaves it where it is.
struct Cursor {
    int size = 0;
    int anchor = 0;
    int position = 0;

    bool setPosition(int at, bool keepAnchor = false) {
        if (at < 0 || at > size) return false;
        position = at;
        if (!keepAnchor) anchor = at;
        return true;
    }
};

Cursor cursorOf(const Source& source) {
    return Cursor{source.text.size(), source.cursor.anchor, source.cursor.position};
}

// Never between the halves of a pair.
int offPair(const PaneText& text, int at) {
    if (at > 0 && QChar::isLowSurrogate(text.at(at)) && QChar::isHighSurrogate(text.at(at - 1))) return at - 1;
    return at;
}

// The line holding `position` as the queries read it: the whole line, or in a long line the units
// within reach of `position`, which then stand for the line.
Range lineAround(const PaneText& text, int position) {
    const int line = text.lineOf(position);
    const Range whole{text.lineStart(line), text.lineEnd(line)};
    if (whole.end - whole.start <= kWholeLineLimit) return whole;
    return Range{offPair(text, std::max(whole.start, position - kReach)),
                 offPair(text, std::min(whole.end, position + kReach))};
}

QString shown(const PaneText& text, Range range) {
    QString result(range.end - range.start, Qt::Uninitialized);
    QChar* out = result.data();
    for (int at = range.start; at < range.end; ++at) *out++ = QChar(shownUnit(text, at));
    return result;
}

// Where QTextCursor::NextCharacter goes: the next grapheme boundary, over the line feed at a
// line's end, nowhere at the text's end.
int nextCharacter(const PaneText& text, int position) {
    const Range line = lineAround(text, position);
    if (position >= line.end)
        return position == text.lineEnd(text.lineOf(position)) && position < text.size() ? position + 1 : position;
    const int from = offPair(text, std::max(line.start, position - kReach / 8));
    const int to = std::min(line.end, position + kReach);
    const QString part = shown(text, Range{from, to});
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, part);
    graphemes.setPosition(position - from);
    const int next = graphemes.toNextBoundary();
    return next < 0 ? to : from + next;
}

// QTextCursor::StartOfWord and EndOfWord within `line`.
int startOfWord(const PaneText& text, Range line, int position) {
    if (position <= line.start) return position;
    const auto white = [&](int at) { return isWhiteSpace(shownUnit(text, at)); };
    const auto separator = [&](int at) { return isWordSeparator(shownUnit(text, at)); };
    if (position >= line.end && (white(position - 1) || separator(position - 1))) return position;
    int at = position < line.end ? position + 1 : position;
    while (at > line.start && white(at - 1)) --at;
    if (at > line.start && separator(at - 1)) {
        --at;
        while (at > line.start && separator(at - 1)) --at;
    } else {
        while (at > line.start && !white(at - 1) && !separator(at - 1)) --at;
    }
    return at;
}

int endOfWord(const PaneText& text, Range line, int position) {
    if (position >= line.end) return position;
    const auto white = [&](int at) { return isWhiteSpace(shownUnit(text, at)); };
    const auto separator = [&](int at) { return isWordSeparator(shownUnit(text, at)); };
    int at = position;
    if (separator(at)) {
        ++at;
        while (at < line.end && separator(at)) ++at;
    } else {
        while (at < line.end && !white(at) && !separator(at)) ++at;
    }
    return at;
}

// Qt looks for the sentence in the line's text alone.
Range sentence(const PaneText& text, Range line, int offset) {
    Range result = line;
    const QString part = shown(text, line);
    QTextBoundaryFinder sentences(QTextBoundaryFinder::Sentence, part);
    const int within = std::clamp(offset - line.start, 0, static_cast<int>(part.size()));
    sentences.setPosition(within);
    int previous = within;
    if (!(sentences.boundaryReasons() & QTextBoundaryFinder::StartOfItem)) previous = sentences.toPreviousBoundary();
    const int next = sentences.toNextBoundary();
    if (next != -1) result.end = line.start + next;
    if (previous != -1) result.start = line.start + previous;
    return result;
}

Fragment fragmentOf(const Source& source, int position) {
    const int line = source.text.lineOf(position);
    if (source.fragmentAt && source.text.lineLength(line) <= kWholeLineLimit) return source.fragmentAt(position);
    const Range around = lineAround(source.text, position);
    return Fragment{around.start, around.end, true};
}

// QTextCursor::StartOfLine and EndOfLine: a wrapped fragment ends before the space it broke at.
Range visualLine(const Source& source, int position) {
    const Fragment fragment = fragmentOf(source, position);
    Range result{fragment.start, fragment.end};
    if (fragment.end == fragment.start) {
        result.end = lineAround(source.text, position).end;
    } else if (!fragment.last && QChar::isSpace(shownUnit(source.text, fragment.end - 1))) {
        --result.end;
    }
    return result;
}

}  // namespace

Range boundaries(const Source& source, int offset, QAccessible::TextBoundaryType type) {
    Cursor cursor = cursorOf(source);
    cursor.setPosition(offset);
    const int position = cursor.position;
    const PaneText& text = source.text;
    switch (type) {
        case QAccessible::CharBoundary: return Range{position, nextCharacter(text, position)};
        case QAccessible::WordBoundary: {
            const Range line = lineAround(text, position);
            const int start = startOfWord(text, line, position);
            return Range{start, endOfWord(text, line, start)};
        }
        case QAccessible::SentenceBoundary: return sentence(text, lineAround(text, position), position);
        case QAccessible::LineBoundary: return visualLine(source, position);
        case QAccessible::ParagraphBoundary: return lineAround(text, position);
        case QAccessible::NoBoundary: return Range{0, text.size()};
    }
    return Range{position, position};
}

Range rangeAt(const Source& source, int offset, QAccessible::TextBoundaryType type) {
    return boundaries(source, offset, type);
}

Range rangeBefore(const Source& source, int offset, QAccessible::TextBoundaryType type) {
    Cursor cursor = cursorOf(source);
    cursor.setPosition(offset);
    const Range at = boundaries(source, offset, type);
    cursor.setPosition(at.start - 1);
    return boundaries(source, cursor.position, type);
}

Range rangeAfter(const Source& source, int offset, QAccessible::TextBoundaryType type) {
    Cursor cursor = cursorOf(source);
    cursor.setPosition(offset);
    const Range at = boundaries(source, offset, type);
    cursor.setPosition(at.end);
    return boundaries(source, cursor.position, type);
}

PaneSelection selecting(const Source& source, int start, int end) {
    Cursor cursor = cursorOf(source);
    cursor.setPosition(start);
    cursor.setPosition(end, /*keepAnchor=*/true);
    return PaneSelection{cursor.anchor, cursor.position};
}

QString text(const Source& source, int start, int end) {
    const PaneSelection range = selecting(source, start, end);
    return shown(source.text, Range{range.start(), range.end()});
}

QString shownText(const PaneText& text, int from, int to) {
    from = std::clamp(from, 0, text.size());
    to = std::clamp(to, from, text.size());
    return shown(text, Range{from, to});
}

QString value(const PaneText& text) {
    QString result = shown(text, Range{0, text.size()});
    result.replace(QChar::Nbsp, u' ');
    return result;
}

QString attributes(const Source& source, const QFont& font, int offset, Range* run) {
    const PaneText& text = source.text;
    const int count = text.size();
    if (offset == -2) offset = source.cursor.position;
    if (offset == -1 || offset == count) offset = count - 1;
    if (offset < 0 || offset > count) {
        *run = Range{-1, -1};
        return QString();
    }
    // A plain text has one format; Qt counts a line's text and its line feed as runs of their own.
    const int line = text.lineOf(offset);
    if (offset == text.lineEnd(line) && line < text.lineCount() - 1)
        *run = Range{offset, offset + 1};
    else
        *run = Range{text.lineStart(line), text.lineEnd(line)};

    QString result;
    const auto add = [&](const char* name, const QString& value) {
        result += QLatin1String(name) + u':' + value + u';';
    };
    QString family = font.families().value(0);
    if (!family.isEmpty()) {
        for (const char16_t special : {u'\\', u':', u',', u'=', u';', u'"'})
            family.replace(QChar(special), QStringLiteral("\\") + QChar(special));
        add("font-family", u'"' + family + u'"');
    }
    if (const int size = static_cast<int>(font.pointSize())) add("font-size", QStringLiteral("%1pt").arg(size));
    add("font-weight", QLatin1String(font.weight() > QFont::Normal ? "bold" : "normal"));
    add("font-style", QLatin1String(font.style() == QFont::StyleItalic    ? "italic"
                                    : font.style() == QFont::StyleOblique ? "oblique"
                                                                          : "normal"));
    add("text-position", QStringLiteral("baseline"));
    add("text-align", QStringLiteral("left"));
    return result;
}

}  // namespace PaneTextAccessibility

}  // namespace brindleaf
