#pragma once

#include <functional>

#include <QAccessible>
#include <QString>

#include "app/text/pane_selection.h"
#include "app/text/pane_text.h"

class QAccessibleEvent;
class QAccessibleInterface;
class QFont;

namespace brindleaf {

class PaneTextView;

// What a screen reader reads of a pane's text, answered as Qt's accessible text editor answers for
// the same plain text (its quirks included, so assistive technologies meet what they know) but
// from the text around the asked offset: a query in a line of millions of units reads at most
// `reach` units on either side of it. Positions are UTF-16 offsets into the text; the text read is
// the text as shown, with the stand-ins of line-breaking characters in place
// (PlaceholderCharacters::placeholder).
namespace PaneTextAccessibility {

// Lines longer than this are read only around the asked offset.
inline constexpr int kWholeLineLimit = 20'000;
// How far such a read reaches on either side, as the input method's surrounding text does.
inline constexpr int kReach = 1'024;

struct Range {
    int start = 0;
    int end = 0;
    bool operator==(const Range&) const = default;
};

// One line as the view shows it (a wrapped line has several): positions [start, end) of its line,
// `last` when no fragment of the same line follows.
struct Fragment {
    int start = 0;
    int end = 0;
    bool last = true;
};
// The fragment holding a position; when not given, every line is one fragment.
using FragmentAt = std::function<Fragment(int position)>;

// The text read and the caret a query starts from: Qt answers from a copy of the view's cursor,
// which stays where it is when the asked offset lies outside the text.
struct Source {
    const PaneText& text;
    PaneSelection cursor;
    FragmentAt fragmentAt;
};

// The boundaries of the character, word, sentence, line or paragraph at `offset`.
Range boundaries(const Source& source, int offset, QAccessible::TextBoundaryType type);
Range rangeAt(const Source& source, int offset, QAccessible::TextBoundaryType type);
Range rangeBefore(const Source& source, int offset, QAccessible::TextBoundaryType type);
Range rangeAfter(const Source& source, int offset, QAccessible::TextBoundaryType type);

// Where the cursor stands after moving to `start` and then selecting to `end`, as Qt's moves for
// the selection an assistive technology sets: an end outside the text leaves that end in its place.
PaneSelection selecting(const Source& source, int start, int end);
// Units between the ends of `selecting(start, end)`, as shown.
QString text(const Source& source, int start, int end);
// Units [from, to) as shown (clamped).
QString shownText(const PaneText& text, int from, int to);
// The whole text as Qt gives a text editor's value: as shown, no-break spaces as spaces.
QString value(const PaneText& text);

// The run of one format holding `offset` (-2: the caret; -1 and the end: the last unit) and its
// attributes for a plain text in `font`; {-1, -1} and nothing outside the text.
QString attributes(const Source& source, const QFont& font, int offset, Range* run);

// The accessible interface of a pane's text view, offered as Qt offers its text editor's (role,
// name, state, value, text, selection, geometry and edits as the user's); null for other objects.
QAccessibleInterface* interfaceFor(QObject* object);

// Makes assistive technologies hear of the view's caret, selection and text changes as Qt's text
// editor tells them, and gives the view its interface. The view calls it when made and whenever
// it is given a text, before it follows the text itself, so a text change is told before the caret
// it moves.
void follow(PaneTextView* view);

// Sees every event sent first (tests: no assistive technology listens offscreen); none to stop.
void setObserver(std::function<void(const QAccessibleEvent&)> observer);

}  // namespace PaneTextAccessibility

}  // namespace brindleaf
