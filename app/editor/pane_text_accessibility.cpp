/*
 * Answers a screen reader's queries about a text pane and reports the pane's changes to it. For
 * text queries the accessible object gathers the view's text, selection and layout into a Source,
 * and free functions work out ranges from it as Qt's text editor would. A separate follower, a
 * child of the view, turns signals of the view and its text into events. Offsets are UTF-16 units
 * from the start of the text. In very long lines the range queries look only near the asked
 * position. After the view gets another text, `follow` has to run again, since the follower
 * watches the text it was last given.
 */
#include "app/editor/pane_text_accessibility.h"

#include <algorithm>

#include <QAccessibleWidget>
#include <QFont>
#include <QFontMetrics>
#include <QPointer>
#include <QScrollBar>
#include <QTextBoundaryFinder>

#include "app/editor/pane_text_layout.h"
#include "app/editor/pane_text_view.h"
#include "app/editor/placeholder_characters.h"
#include "app/editor/text_boundaries.h"

namespace brindleaf {

namespace PaneTextAccessibility {

// `fragmentOf` asks the layout about lines up to this length and uses a window around the position
// beyond it, so the two limits have to change together.
static_assert(kWholeLineLimit == PaneTextLayout::longLineLength, "a line the layout lays out whole is read whole");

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

// Half of a surrogate pair is no character by itself; it counts as part of a word.
bool isWhiteSpace(char16_t unit) {
    return !QChar::isSurrogate(unit) && QChar::isSpace(unit);
}

// A copy of the view's cursor: a position outside the text leaves it where it is.
struct Cursor {
    int size = 0;
    int anchor = 0;
    int position = 0;

    // The place after the last unit is allowed: with a size of 10, 10 is taken and 11 refused. A
    // refusal changes neither end. With `keepAnchor` the position moves alone, which spans a
    // selection.
    bool setPosition(int at, bool keepAnchor = false) {
        if (at < 0 || at > size) return false;
        position = at;
        if (!keepAnchor) anchor = at;
        return true;
    }
};

// Starts from the view's real selection, so a query whose offset is refused answers for the view's
// own caret.
Cursor cursorOf(const Source& source) {
    return Cursor{source.text.size(), source.cursor.anchor, source.cursor.position};
}

// Never between the halves of a pair.
int offPair(const PaneText& text, int at) {
    // For a pair at units 5 and 6, a cut at 6 moves to 5. A window starting there takes in the
    // whole pair, and one ending there leaves out the whole pair.
    if (at > 0 && QChar::isLowSurrogate(text.at(at)) && QChar::isHighSurrogate(text.at(at - 1))) return at - 1;
    return at;
}

// The line holding `position` as the queries read it: the whole line, or in a long line the units
// within reach of `position`, which then stand for the line.
Range lineAround(const PaneText& text, int position) {
    const int line = text.lineOf(position);
    const Range whole{text.lineStart(line), text.lineEnd(line)};
    if (whole.end - whole.start <= kWholeLineLimit) return whole;
    // The line's own ends still bound the window: 3 units into a long line it begins at the line's
    // start, not `kReach` units before the position.
    return Range{offPair(text, std::max(whole.start, position - kReach)),
                 offPair(text, std::min(whole.end, position + kReach))};
}

QString shown(const PaneText& text, Range range) {
    // The string is allocated without contents at the exact length and then filled unit by unit,
    // so the range has to lie within the text and its end must not come before its start.
    QString result(range.end - range.start, Qt::Uninitialized);
    QChar* out = result.data();
    for (int at = range.start; at < range.end; ++at) *out++ = QChar(shownUnit(text, at));
    return result;
}

// Where QTextCursor::NextCharacter goes: the next grapheme boundary, over the line feed at a
// line's end, nowhere at the text's end.
int nextCharacter(const PaneText& text, int position) {
    // Boundaries are looked for in the position's own line. In "ab\nc" position 2 has none ahead,
    // so one step crosses the feed to 3, while position 4, the text's end, stays.
    const int line = text.lineOf(position);
    const int start = text.lineStart(line);
    if (const std::optional<int> next = TextBoundaries::nextCharacter(text.line(line), position - start))
        return start + *next;
    return position < text.size() ? position + 1 : position;
}

// QTextCursor::StartOfWord and EndOfWord within `line`.
int startOfWord(const PaneText& text, Range line, int position) {
    if (position <= line.start) return position;
    const auto white = [&](int at) { return isWhiteSpace(shownUnit(text, at)); };
    const auto separator = [&](int at) { return isWordSeparator(shownUnit(text, at)); };
    // At the line's end behind a space or separator there is no word to go back into. `endOfWord`
    // then returns the same position, so the word is empty.
    if (position >= line.end && (white(position - 1) || separator(position - 1))) return position;
    // Takes in the unit at the position first, so the first letter of a word finds its own word
    // and not the one before. In "ab, cd" position 4 gives 4, while position 3, the space, goes
    // back over the space and then the comma to 2.
    int at = position < line.end ? position + 1 : position;
    while (at > line.start && white(at - 1)) --at;
    // A run of separators is a word of its own, so "->" is read as one piece.
    if (at > line.start && separator(at - 1)) {
        --at;
        while (at > line.start && separator(at - 1)) --at;
    } else {
        while (at > line.start && !white(at - 1) && !separator(at - 1)) --at;
    }
    return at;
}

// Expects the result of `startOfWord` and runs forward over units of the same kind. A start on
// white space gives an empty word, as in a line that begins with spaces.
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
    // The shown text has the same length as the range, so a boundary in it becomes a text offset
    // by adding `line.start`.
    const QString part = shown(text, line);
    QTextBoundaryFinder sentences(QTextBoundaryFinder::Sentence, part);
    const int within = std::clamp(offset - line.start, 0, static_cast<int>(part.size()));
    sentences.setPosition(within);
    int previous = within;
    // Stepping back also moves the finder, so the next boundary is searched from the sentence's
    // start. For "Hi. Go." in a line starting at 100, offset 105 steps back to 4 and on to 7,
    // giving 104 to 107; offset 104 already starts a sentence and gives the same.
    if (!(sentences.boundaryReasons() & QTextBoundaryFinder::StartOfItem)) previous = sentences.toPreviousBoundary();
    const int next = sentences.toNextBoundary();
    // A finder without a further boundary returns -1, and the line's own end or start stays in the
    // result.
    if (next != -1) result.end = line.start + next;
    if (previous != -1) result.start = line.start + previous;
    return result;
}

Fragment fragmentOf(const Source& source, int position) {
    const int line = source.text.lineOf(position);
    // The layout is asked when there is one and the line is short enough to be laid out whole.
    // Otherwise the window counts as a single last fragment, which keeps `visualLine` from cutting
    // a space off its end.
    if (source.fragmentAt && source.text.lineLength(line) <= kWholeLineLimit) return source.fragmentAt(position);
    const Range around = lineAround(source.text, position);
    return Fragment{around.start, around.end, true};
}

// QTextCursor::StartOfLine and EndOfLine: a wrapped fragment ends before the space it broke at.
Range visualLine(const Source& source, int position) {
    const Fragment fragment = fragmentOf(source, position);
    Range result{fragment.start, fragment.end};
    // An empty fragment has no last unit, so this case has to come before the one that reads `end
    // - 1`.
    if (fragment.end == fragment.start) {
        result.end = lineAround(source.text, position).end;
    } else if (!fragment.last && QChar::isSpace(shownUnit(source.text, fragment.end - 1))) {
        // Drops one space at most: a fragment from 0 to 10 with a space at 9 reads as 0 to 9.
        --result.end;
    }
    return result;
}

// One observer for the whole process, created at first use. The reference lets `setObserver`
// replace it; an empty function means there is none.
std::function<void(const QAccessibleEvent&)>& watcher() {
    static std::function<void(const QAccessibleEvent&)> watching;
    return watching;
}

// Reporting a change copies text into strings, so the follower asks this first and skips that work
// while nobody listens.
bool isListened() {
    return watcher() || QAccessible::isActive();
}

void send(QAccessibleEvent& event) {
    // The observer gets the event before Qt does, and also when no screen reader is active.
    if (watcher()) watcher()(event);
    QAccessible::updateAccessibility(&event);
}

// Keeps no text, selection or layout of its own but goes back to the view at each call, so nothing
// here has to be updated when the view gets another text or layout.
class PaneTextAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    explicit PaneTextAccessible(PaneTextView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The interface bases lie at different addresses within the object, so the pointer has to
        // be cast to the exact interface before it becomes a `void*`.
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectableText = true;
        state.multiLine = true;
        if (view()->isReadOnly())
            state.readOnly = true;
        else
            state.editable = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Value) return QAccessibleWidget::text(kind);
        const PaneText* text = view()->text();
        return text ? value(*text) : QString();
    }

    void setText(QAccessible::Text kind, const QString& text) override {
        if (kind != QAccessible::Value) return QAccessibleWidget::setText(kind, text);
        // Goes the way of an edit over the whole text, so a read-only view ignores it.
        replaceText(0, characterCount(), text);
    }

    // Selections: the view has one at most, as Qt's text editor.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        // Both offsets are already 0 here, so a wrong index or an empty selection leaves an empty
        // range behind.
        const PaneSelection selection = view()->selection();
        if (selectionIndex != 0 || selection.isEmpty()) return;
        *startOffset = selection.start();
        *endOffset = selection.end();
    }
    int selectionCount() const override { return view()->hasSelection() ? 1 : 0; }
    // There is room for one selection, so adding one replaces what was selected.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex != 0) return;
        // Dropping the selection leaves the caret at its moving end, not at its anchor.
        view()->setSelection(PaneSelection::caret(view()->selection().position));
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        const auto source = this->source();
        if (selectionIndex != 0 || !source) return;
        // An offset outside the text doesn't cancel the call: `selecting` keeps the view's current
        // end for it. `setCursorPosition` in contrast ignores such a position.
        view()->setSelection(selecting(*source, startOffset, endOffset));
    }
    int cursorPosition() const override { return view()->selection().position; }
    void setCursorPosition(int position) override {
        if (position < 0 || position > characterCount()) return;
        view()->setSelection(PaneSelection::caret(position));
    }

    QString text(int startOffset, int endOffset) const override {
        const auto source = this->source();
        return source ? PaneTextAccessibility::text(*source, startOffset, endOffset) : QString();
    }
    int characterCount() const override { return view()->text() ? view()->text()->size() : 0; }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                             int* endOffset) const override {
        return answer(offset, type, rangeBefore, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                            int* endOffset) const override {
        return answer(offset, type, rangeAfter, startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                         int* endOffset) const override {
        return answer(offset, type, rangeAt, startOffset, endOffset);
    }

    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        const auto source = this->source();
        // Without a text the run stays at -1, the same answer as for an offset outside the text.
        Range run{-1, -1};
        const QString answer = source ? PaneTextAccessibility::attributes(*source, font(), offset, &run) : QString();
        *startOffset = run.start;
        *endOffset = run.end;
        return answer;
    }

    // Geometry, in screen coordinates as Qt's: the character's advance in the text's font, one font
    // height tall on its line's baseline.
    QRect characterRect(int offset) const override {
        const PaneText* text = view()->text();
        const PaneTextLayout* layout = view()->textLayout();
        // The place after the last unit holds no character, so it gets an empty rectangle although
        // the caret may stand there.
        if (!text || !layout || offset < 0 || offset >= text->size()) return QRect();
        const QFontMetrics metrics(font());
        const int line = text->lineOf(offset);
        const int inLine = offset - text->lineStart(line);
        // Qt measures the unit as a string of its own, so half a pair has the width of a missing glyph.
        const QString shown(inLine < text->lineLength(line) ? QChar(shownUnit(*text, offset)) : QChar(u'\n'));
        QRect rect;
        if (const QTextLayout* lineLayout = layout->lineLayout(line)) {
            const QTextLine textLine = lineLayout->lineForTextPosition(inLine);
            if (!textLine.isValid()) return QRect();
            const QPointF at = lineLayout->position();
            // Line top plus ascent is the baseline; adding the descent and taking off the height
            // gives the character's top. With a baseline at 20, a descent of 4 and a height of 16
            // the top is 8.
            rect = QRect(
                static_cast<int>(at.x() + textLine.cursorToX(inLine)),
                static_cast<int>(at.y() + textLine.y() + textLine.ascent() + metrics.descent() - metrics.height()),
                metrics.horizontalAdvance(shown), metrics.height());
        } else {
            // A long line is laid out only around what is shown: its caret says where the character is.
            const QRectF caret = layout->cursorRect(offset);
            rect = QRect(static_cast<int>(caret.x()), static_cast<int>(caret.bottom()) - metrics.height(),
                         metrics.horizontalAdvance(shown), metrics.height());
        }
        // The rectangle is in content coordinates, so the scroll offset comes off before mapping
        // to the screen. `offsetAtPoint` does the reverse and adds it after mapping back.
        return QRect(view()->viewport()->mapToGlobal(rect.topLeft() - scrollOffset()), rect.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        const PaneTextLayout* layout = view()->textLayout();
        if (!layout) return -1;
        const QPoint inContent = view()->viewport()->mapFromGlobal(point) + scrollOffset();
        return layout->hitTest(inContent, Qt::ExactHit);
    }
    void scrollToSubstring(int startIndex, int endIndex) override {
        const PaneText* text = view()->text();
        const PaneTextLayout* layout = view()->textLayout();
        if (!text || !layout) return;
        // Spans from the top left of the start's caret to the bottom right of the end's. Both
        // indexes are clamped, so one past the end scrolls to the text's end.
        QRect rect = layout->cursorRect(std::clamp(startIndex, 0, text->size())).toRect();
        rect.setBottomRight(layout->cursorRect(std::clamp(endIndex, 0, text->size())).toRect().bottomRight());
        ensureVisible(rect);
    }

    // Edits, each one step on the window's undo stack as the user's.
    void deleteText(int startOffset, int endOffset) override { edit(startOffset, endOffset, QString()); }
    // An insertion is a replacement of the empty range at `offset`.
    void insertText(int offset, const QString& text) override { edit(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        edit(startOffset, endOffset, text);
    }

private:
    // The constructor takes nothing but a PaneTextView, which is what makes this cast valid.
    PaneTextView* view() const { return static_cast<PaneTextView*>(widget()); }
    QFont font() const { return view()->textLayout() ? view()->textLayout()->font() : view()->font(); }
    QPoint scrollOffset() const {
        return QPoint(view()->horizontalScrollBar()->value(), view()->verticalScrollBar()->value());
    }

    // The function stored in the Source holds bare pointers to the text and layout, so a Source is
    // meant for one query and must not be kept. Without a layout that function stays empty, and
    // `fragmentOf` falls back to the window.
    std::optional<Source> source() const {
        const PaneText* text = view()->text();
        if (!text) return std::nullopt;
        Source source{*text, view()->selection(), {}};
        if (const PaneTextLayout* layout = view()->textLayout()) {
            source.fragmentAt = [text, layout](int position) {
                const int line = text->lineOf(position);
                const int fragment = layout->fragmentOf(position);
                const auto [from, to] = layout->fragmentRange(line, fragment);
                // A fragment that reaches the line's end is the last one; `visualLine` keeps a
                // space at the end of such a fragment, since the line didn't break there.
                return Fragment{from, to, to >= text->lineEnd(line)};
            };
        }
        return source;
    }

    using Query = Range (*)(const Source&, int, QAccessible::TextBoundaryType);
    // Shared by the before, after and at queries, which differ just in the range function they
    // pass. The offsets are written even without a text, because the caller reads them in either
    // case.
    QString answer(int offset, QAccessible::TextBoundaryType type, Query query, int* startOffset,
                   int* endOffset) const {
        const auto source = this->source();
        const Range range = source ? query(*source, offset, type) : Range{};
        *startOffset = range.start;
        *endOffset = range.end;
        return source ? PaneTextAccessibility::text(*source, range.start, range.end) : QString();
    }

    // Scrolls the least that shows `rect` (content coordinates), as Qt's text editor does.
    void ensureVisible(const QRect& rect) {
        QScrollBar* horizontal = view()->horizontalScrollBar();
        QScrollBar* vertical = view()->verticalScrollBar();
        const QSize shown = view()->viewport()->size();
        // A rectangle in view moves nothing. Scrolled to 100 in a viewport 300 wide, one from 350
        // to 450 ends 50 too far right, so the value becomes 150.
        if (rect.x() < horizontal->value())
            horizontal->setValue(rect.x());
        else if (rect.x() + rect.width() > horizontal->value() + shown.width())
            horizontal->setValue(rect.x() + rect.width() - shown.width());
        if (rect.y() < vertical->value())
            vertical->setValue(rect.y());
        else if (rect.y() + rect.height() > vertical->value() + shown.height())
            vertical->setValue(rect.y() + rect.height() - shown.height());
    }

    void edit(int start, int end, const QString& inserted) {
        PaneText* text = view()->text();
        // A read-only pane takes no edit, from a screen reader either.
        if (!text || view()->isReadOnly()) return;
        // An offset outside the text drops the whole edit instead of being clamped, so a stale
        // request can't change some other place. A reversed pair is accepted: 7 and 3 replace 4
        // units from 3.
        if (start < 0 || end < 0 || start > text->size() || end > text->size()) return;
        view()->replaceAsUser(std::min(start, end), std::abs(end - start),
                              std::u16string_view(reinterpret_cast<const char16_t*>(inserted.utf16()),
                                                  static_cast<std::size_t>(inserted.size())));
    }
};

// The name by which `follow` finds the follower a view already has.
constexpr const char* kFollowerName = "paneTextAccessibility";

// Sends what Qt's text editor sends while the view's text, caret and selection change.
class Follower : public QObject {
public:
    // The view is the parent, so the follower is deleted with it and `m_view` needs no guard.
    explicit Follower(PaneTextView* view) : QObject(view), m_view(view) {
        setObjectName(QLatin1String(kFollowerName));
        connect(view, &PaneTextView::cursorPositionChanged, this, [this] {
            if (!isListened()) return;
            QAccessibleTextCursorEvent event(m_view, m_view->selection().position);
            send(event);
        });
        connect(view, &PaneTextView::selectionChanged, this, [this] {
            if (!isListened()) return;
            const PaneSelection selection = m_view->selection();
            // Anchor and position go out as they are, so a selection made backwards has the larger
            // offset first.
            QAccessibleTextSelectionEvent event(m_view, selection.anchor, selection.position);
            send(event);
        });
    }

    void setText(PaneText* text) {
        // Connecting the same text twice would report each of its changes twice.
        if (text == m_text) return;
        if (m_text) disconnect(m_text, nullptr, this, nullptr);
        m_text = text;
        m_size = text ? text->size() : 0;
        if (!text) return;
        connect(text, &PaneText::changed, this, [this](const PaneText::Change& change) {
            // Kept up to date even while nobody listens, so that a later reset still knows the old
            // length.
            m_size = m_text->size();
            report(change.position, change.removed, change.added);
        });
        connect(text, &PaneText::textReset, this, [this] {
            // Qt's editor reports a new text as all of the old one removed, then the new inserted.
            report(0, std::exchange(m_size, m_text->size()), 0);
            // With 5 old units and 8 new ones, the first report removes 5 at 0 and this one
            // inserts 8 at 0. The exchange above has to come first, since it both hands out the
            // old length and stores the new one used here.
            report(0, 0, m_size);
        });
    }

private:
    // Qt's editor names the removed units by their count only, as spaces.
    void report(int position, int removed, int added) {
        if (!isListened() || (removed == 0 && added == 0)) return;
        const QString gone(removed, u' ');
        // The text has already changed at this point, so the added units can be read from it,
        // while the removed ones are gone.
        const QString came = shownText(*m_text, position, position + added);
        if (removed == 0) {
            QAccessibleTextInsertEvent event(m_view, position, came);
            send(event);
        } else if (added == 0) {
            QAccessibleTextRemoveEvent event(m_view, position, gone);
            send(event);
        } else {
            // A replacement goes out as one update, not as a removal and an insertion.
            QAccessibleTextUpdateEvent event(m_view, position, gone, came);
            send(event);
        }
    }

    PaneTextView* m_view;
    // Becomes null when the text is deleted, so `setText` doesn't disconnect from an object that
    // is gone.
    QPointer<PaneText> m_text;
    int m_size = 0;
};

}  // namespace

void follow(PaneTextView* view) {
    // A view of its own, wherever it is used: the factory is the text component's, not the editor's.
    static const bool installed = [] {
        // Runs for the first followed view alone; the factory then serves the whole process.
        QAccessible::installFactory([](const QString&, QObject* object) { return interfaceFor(object); });
        return true;
    }();
    (void)installed;
    auto* follower =
        static_cast<Follower*>(view->findChild<QObject*>(QLatin1String(kFollowerName), Qt::FindDirectChildrenOnly));
    // A view keeps one follower for life. Calling `follow` again just hands it the current text,
    // which may be null.
    if (!follower) follower = new Follower(view);
    follower->setText(view->text());
}

void setObserver(std::function<void(const QAccessibleEvent&)> observer) {
    watcher() = std::move(observer);
}

QAccessibleInterface* interfaceFor(QObject* object) {
    if (auto* view = qobject_cast<PaneTextView*>(object)) return new PaneTextAccessible(view);
    // Null tells Qt that this factory doesn't know the object, so it goes on looking elsewhere.
    return nullptr;
}

Range boundaries(const Source& source, int offset, QAccessible::TextBoundaryType type) {
    Cursor cursor = cursorOf(source);
    // A refused offset leaves the view's own caret position in place, and the answer is for that.
    cursor.setPosition(offset);
    const int position = cursor.position;
    const PaneText& text = source.text;
    switch (type) {
        case QAccessible::CharBoundary: return Range{position, nextCharacter(text, position)};
        case QAccessible::WordBoundary: {
            const Range line = lineAround(text, position);
            const int start = startOfWord(text, line, position);
            // The end is searched from the word's start, not from the position: in "ab cd"
            // position 2, the space, gives the start 0 and so the word from 0 to 2.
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
    // One unit before the found start lies in the preceding item: by word in "ab cd", offset 4
    // finds 3 to 5, steps to 2 and gives 0 to 2. At the text's start -1 is refused, so the first
    // item is returned again.
    cursor.setPosition(at.start - 1);
    return boundaries(source, cursor.position, type);
}

Range rangeAfter(const Source& source, int offset, QAccessible::TextBoundaryType type) {
    Cursor cursor = cursorOf(source);
    cursor.setPosition(offset);
    const Range at = boundaries(source, offset, type);
    // By character in "abc", offset 0 finds 0 to 1 and then gives 1 to 2. From the last character
    // the cursor lands on the text's end, and the answer is empty.
    cursor.setPosition(at.end);
    return boundaries(source, cursor.position, type);
}

PaneSelection selecting(const Source& source, int start, int end) {
    Cursor cursor = cursorOf(source);
    // The start has to be set first, since it moves both ends; the end then moves the position
    // alone. In a text of 10 units with the caret at 4, start 20 is refused and end 7 taken, which
    // selects 4 to 7.
    cursor.setPosition(start);
    cursor.setPosition(end, /*keepAnchor=*/true);
    return PaneSelection{cursor.anchor, cursor.position};
}

QString text(const Source& source, int start, int end) {
    const PaneSelection range = selecting(source, start, end);
    // The range takes the selection's ends in order, so a reversed pair such as 7 and 3 reads 3 to
    // 7.
    return shown(source.text, Range{range.start(), range.end()});
}

QString shownText(const PaneText& text, int from, int to) {
    // `from` is clamped first because it is the lower bound for `to`. Offsets outside are cut to
    // the text here, and a reversed pair gives an empty string.
    from = std::clamp(from, 0, text.size());
    to = std::clamp(to, from, text.size());
    return shown(text, Range{from, to});
}

QString value(const PaneText& text) {
    QString result = shown(text, Range{0, text.size()});
    // One unit for one, so the length stays that of the text. `text` does not take this step.
    result.replace(QChar::Nbsp, u' ');
    return result;
}

QString attributes(const Source& source, const QFont& font, int offset, Range* run) {
    const PaneText& text = source.text;
    const int count = text.size();
    // -2 asks for the cursor. It is resolved first, as the cursor may stand at the text's end,
    // which then counts as the last unit just like -1. An empty text turns 0 into -1 and is
    // refused below.
    if (offset == -2) offset = source.cursor.position;
    if (offset == -1 || offset == count) offset = count - 1;
    if (offset < 0 || offset > count) {
        *run = Range{-1, -1};
        return QString();
    }
    // A plain text has one format; Qt counts a line's text and its line feed as runs of their own.
    const int line = text.lineOf(offset);
    // In "ab\ncd" offset 2 is the feed and gives 2 to 3, while offset 4 gives the second line, 3
    // to 5.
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
        // The backslash has to come first, or the ones put before the other characters would be
        // doubled. A family "A:B" becomes "A\:B".
        for (const char16_t special : {u'\\', u':', u',', u'=', u';', u'"'})
            family.replace(QChar(special), QStringLiteral("\\") + QChar(special));
        add("font-family", u'"' + family + u'"');
    }
    if (const int size = static_cast<int>(font.pointSize())) add("font-size", QStringLiteral("%1pt").arg(size));
    // Two weights are told apart, so a medium font, being above normal, is reported as bold.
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
