/*
 * Runs tables of keys and mouse actions through the pane's text view and through a reference
 * widget, comparing the two as they go, and tests by fixed expectations what the reference can't
 * answer, such as folds, dropped files, the ruler strip and the blinking caret. A case holds a
 * text, a starting selection and its input; the fixture's load() brings both views to that start,
 * and the input is then sent to each in turn. Positions count UTF-16 units, so a character outside
 * the basic plane takes two. The instantiation at the end repeats the tests for each kind of view.
 */
#include "app/editor/pane_text_view.h"

#include <optional>
#include <utility>
#include <vector>

#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <QTextEdit>
#include <QWheelEvent>

#include "app/editor/editor_pane.h"
#include "app/editor/pane_text_view_test_support.h"
#include "app/text/pane_edit_step.h"

namespace brindleaf {
namespace {

using testing::EditorTest;
using testing::Key;
using testing::key;
using testing::OwnView;
using testing::press;
using testing::ReferenceView;
using testing::sendMouse;
using testing::typed;

// Short names that keep the case tables readable, joined as in Ctrl | Shift.
constexpr auto Shift = Qt::ShiftModifier;
constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Keypad = Qt::KeypadModifier;

// Qt's editor set up as the pane's view once was is the reference: the same text, the same keys
// and clicks, and the view of its own must end with the same text, selection, signals and undo
// steps. The comparison editor around gives the pane for the view's hooks.
class PaneTextViewTest : public EditorTest, public ::testing::WithParamInterface<testing::ViewKind> {
protected:
    // Builds the comparison editor first, because the view under test takes its metrics and size
    // from the left pane. The reference gets that same size, so both have the same room for their
    // rows.
    void SetUp() override {
        EditorTest::SetUp();
        m_controller = std::make_unique<CompareEditorController>();
        m_controller->setDelegate(&m_delegate);
        m_controller->containerView()->resize(900, 400);
        // Shown before its text view's size is read, so that the layout has given that view its
        // place.
        m_controller->containerView()->show();
        m_own = std::make_unique<OwnView>(pane().metrics(), GetParam());
        m_own->view.resize(pane().textView()->size());
        m_own->view.show();
        m_reference = std::make_unique<ReferenceView>(pane().metrics());
        m_reference->resize(m_own->view.size());
        m_reference->show();
    }

    // The left pane stands behind the hooks, which is why the drop and focus checks expect
    // PaneSide::left.
    EditorPane& pane() { return m_controller->leftPane(); }
    ReferenceView& reference() { return *m_reference; }
    PaneTextView& view() { return m_own->view; }

    // Gives both views the same text and selection. The counters are cleared last, so what loading
    // and selecting reported isn't taken for an answer to a key.
    void load(const std::u16string& text, PaneSelection selection) {
        reference().load(text, selection);
        m_own->load(text);
        view().setSelection(selection);
        m_own->cursorMoves = m_own->selectionChanges = 0;
    }

    std::u16string referenceText() { return reference().str(); }
    PaneSelection referenceSelection() { return reference().selection(); }

    // Presses a key in both views. The view of its own says the caret moved whenever it did (Qt's
    // editor also after a word deletion that leaves it in place, and not after Select All).
    void pressBoth(const Key& k) {
        // Both views get the key, but the signal count is checked for the view's own alone. It is
        // the difference over this one press, so earlier keys in the case don't matter: one signal
        // if the caret's position changed, none if it didn't.
        press(&reference(), k);
        const int before = view().selection().position;
        const int moves = m_own->cursorMoves;
        press(&view(), k);
        EXPECT_EQ(m_own->cursorMoves - moves, view().selection().position != before ? 1 : 0);
    }

    // Both views agree on text, selection and what they told their listeners.
    void expectSame(const char* step) {
        // Puts the step's name into any failure message below.
        SCOPED_TRACE(step);
        EXPECT_EQ(m_own->str(), referenceText());
        EXPECT_EQ(view().selection(), referenceSelection());
        // Compares whether a change was reported at all, not how often, as the two may split one
        // change into different numbers of signals.
        EXPECT_EQ(m_own->selectionChanges > 0, reference().selectionChanges > 0);
    }

    // Declared before the controller, which holds a pointer to it: members go in reverse order, so
    // the delegate outlives the controller. The two views, declared later, go before either.
    testing::RecordingEditorDelegate m_delegate;
    std::unique_ptr<CompareEditorController> m_controller;
    std::unique_ptr<OwnView> m_own;
    std::unique_ptr<ReferenceView> m_reference;
};

// One row of a key table. The start has the anchor first and the caret second, so {4, 1} is a
// selection made backwards.
struct KeyCase {
    const char* name;
    std::u16string text;
    PaneSelection start;
    std::vector<Key> keys;
    // Where the view of its own parts from Qt's editor on purpose: the text and selection it ends with.
    std::optional<std::pair<std::u16string, PaneSelection>> own = std::nullopt;
};

// The main comparison: after every key of a case the two views must have the same text and
// selection, so a wrong stop in the middle isn't hidden by a later key that puts it right.
TEST_P(PaneTextViewTest, KeysMoveSelectAndEditAsQtsEditor) {
    // A few rows traced. With a pair and a cluster in "a", U+1F600, "e" and its accent, "b", Right
    // goes 0, 1, 3, 5. Down and up over "abcdef\nab\nabcdef" from 5 goes 9, 15, 9, while Left in
    // between makes it 9, 8, 11, as the kept column is dropped. Two Backspaces from 4 in "ab",
    // U+1F600, "c" leave the caret at 2 and then 1.
    const KeyCase cases[] = {
        {"characters across a line feed",
         u"ab\ncd",
         PaneSelection::caret(1),
         {key(Qt::Key_Right), key(Qt::Key_Right), key(Qt::Key_Right), key(Qt::Key_Left)}},
        {"a pair and a cluster are one step each",
         u"a\U0001F600e\u0301b",
         PaneSelection::caret(0),
         {key(Qt::Key_Right), key(Qt::Key_Right), key(Qt::Key_Right)}},
        {"back over a cluster",
         u"ae\u0301\U0001F600b",
         PaneSelection::caret(5),
         {key(Qt::Key_Left), key(Qt::Key_Left)}},
        {"Right collapses a selection to its end",
         u"abcdef",
         PaneSelection::caret(1),
         {key(Qt::Key_Right, Shift), key(Qt::Key_Right, Shift), key(Qt::Key_Right)}},
        {"Left collapses a selection to its start", u"abcdef", PaneSelection{1, 4}, {key(Qt::Key_Left)}},
        {"selecting back past the anchor",
         u"abcdef",
         PaneSelection::caret(3),
         {key(Qt::Key_Right, Shift), key(Qt::Key_Left, Shift), key(Qt::Key_Left, Shift)}},
        {"words forward",
         u"foo bar, baz\nqux",
         PaneSelection::caret(0),
         {key(Qt::Key_Right, Ctrl), key(Qt::Key_Right, Ctrl), key(Qt::Key_Right, Ctrl), key(Qt::Key_Right, Ctrl),
          key(Qt::Key_Right, Ctrl)}},
        {"words back",
         u"foo bar, baz\nqux",
         PaneSelection::caret(16),
         {key(Qt::Key_Left, Ctrl), key(Qt::Key_Left, Ctrl), key(Qt::Key_Left, Ctrl), key(Qt::Key_Left, Ctrl)}},
        {"selecting back, then forward again keeps the anchor",
         u"abc def ghi",
         PaneSelection::caret(5),
         {key(Qt::Key_Left, Shift), key(Qt::Key_Left, Shift), key(Qt::Key_Right, Shift),
          key(Qt::Key_Left, Ctrl | Shift), key(Qt::Key_Right, Ctrl | Shift), key(Qt::Key_Right, Ctrl | Shift)}},
        {"selecting words",
         u"foo bar baz",
         PaneSelection::caret(1),
         {key(Qt::Key_Right, Ctrl | Shift), key(Qt::Key_Right, Ctrl | Shift)}},
        {"a word step with a selection steps from the caret",
         u"foo bar baz",
         PaneSelection{0, 5},
         {key(Qt::Key_Right, Ctrl)}},
        {"line end and start",
         u"  abc def\nxy",
         PaneSelection::caret(5),
         {key(Qt::Key_End), key(Qt::Key_Home), key(Qt::Key_End, Shift)}},
        {"text end and start",
         u"ab\ncd\nef",
         PaneSelection::caret(4),
         {key(Qt::Key_End, Ctrl), key(Qt::Key_Home, Ctrl | Shift)}},
        {"down and up keep the column",
         u"abcdef\nab\nabcdef",
         PaneSelection::caret(5),
         {key(Qt::Key_Down), key(Qt::Key_Down), key(Qt::Key_Up)}},
        {"a horizontal step forgets the column",
         u"abcdef\nab\nabcdef",
         PaneSelection::caret(5),
         {key(Qt::Key_Down), key(Qt::Key_Left), key(Qt::Key_Down)}},
        {"up on the first line stays", u"abc\ndef", PaneSelection::caret(2), {key(Qt::Key_Up)}},
        {"down on the last line stays", u"abc\ndef", PaneSelection::caret(5), {key(Qt::Key_Down)}},
        {"selecting up from the first line goes to the start",
         u"abc\ndef",
         PaneSelection::caret(2),
         {key(Qt::Key_Up, Shift)}},
        {"selecting down from the last line goes to the end",
         u"abc\ndef",
         PaneSelection::caret(5),
         {key(Qt::Key_Down, Shift)}},
        {"select all", u"ab\ncd", PaneSelection::caret(1), {key(Qt::Key_A, Ctrl)}},
        {"backspace takes a pair whole",
         u"ab\U0001F600c",
         PaneSelection::caret(4),
         {key(Qt::Key_Backspace), key(Qt::Key_Backspace)}},
        {"backspace takes one unit of a cluster", u"e\u0301x", PaneSelection::caret(2), {key(Qt::Key_Backspace)}},
        {"delete takes the cluster", u"e\u0301x", PaneSelection::caret(0), {key(Qt::Key_Delete)}},
        {"delete at a line's end joins the lines", u"ab\ncd", PaneSelection::caret(2), {key(Qt::Key_Delete)}},
        {"backspace at a line's start joins the lines", u"ab\ncd", PaneSelection::caret(3), {key(Qt::Key_Backspace)}},
        {"backspace at the start does nothing", u"ab", PaneSelection::caret(0), {key(Qt::Key_Backspace)}},
        {"delete at the end does nothing", u"ab", PaneSelection::caret(2), {key(Qt::Key_Delete)}},
        {"a word back", u"foo bar baz", PaneSelection::caret(6), {key(Qt::Key_Backspace, Ctrl)}},
        {"a word forward", u"foo bar baz", PaneSelection::caret(4), {key(Qt::Key_Delete, Ctrl)}},
        {"a word key over a selection removes the selection",
         u"foo bar baz",
         PaneSelection{1, 6},
         {key(Qt::Key_Delete, Ctrl)}},
        {"typing", u"ab", PaneSelection::caret(1), {typed(u"x"), typed(u"y"), typed(u"\U0001F600")}},
        {"typing over a selection", u"abcdef", PaneSelection{4, 1}, {typed(u"X"), typed(u"Y")}},
        {"backspace over a selection", u"abcdef", PaneSelection{1, 4}, {key(Qt::Key_Backspace)}},
        {"delete over a selection", u"ab\ncdef", PaneSelection{1, 4}, {key(Qt::Key_Delete)}},
        {"enter and keypad enter break the line",
         u"ab",
         PaneSelection::caret(1),
         {key(Qt::Key_Return), key(Qt::Key_Enter, Keypad), typed(u"c")}},
        {"enter over a selection", u"abcd", PaneSelection{1, 3}, {key(Qt::Key_Return)}},
        {"tab types a tab", u"ab", PaneSelection::caret(1), {key(Qt::Key_Tab)}},
        {"insert does not start overwriting", u"abc", PaneSelection::caret(0), {key(Qt::Key_Insert), typed(u"x")}},
        {"a control key types nothing", u"abc", PaneSelection::caret(1), {key(Qt::Key_B, Ctrl), typed(u"\x01")}},
        {"right-to-left line: Right goes back",
         u"\u05D0\u05D1\u05D2 \u05D3",
         PaneSelection::caret(2),
         {key(Qt::Key_Right), key(Qt::Key_Left), key(Qt::Key_Left)}},
        {"a mixed line moves through its text",
         u"ab \u05D0\u05D1 cd",
         PaneSelection::caret(0),
         {key(Qt::Key_Right), key(Qt::Key_Right), key(Qt::Key_Right), key(Qt::Key_Right), key(Qt::Key_Right)}},
        {"word steps in a right-to-left line",
         u"\u05D0\u05D1 \u05D2\u05D3",
         PaneSelection::caret(0),
         {key(Qt::Key_Right, Ctrl), key(Qt::Key_Left, Ctrl)}},
        // Qt's editor puts U+2028 there, which the pane would keep as a character of the line.
        {"shift+enter breaks the line with a line feed",
         u"ab",
         PaneSelection::caret(1),
         {key(Qt::Key_Return, Shift)},
         std::pair{std::u16string(u"a\nb"), PaneSelection::caret(2)}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Loading anew for each row keeps one case's text and selection out of the next.
        load(c.text, c.start);
        // A row with its own expected end is pressed in the view under test alone and checked
        // against that. The reference isn't asked, since it would differ by design.
        if (c.own) {
            for (const Key& k : c.keys) press(&view(), k);
            EXPECT_EQ(m_own->str(), c.own->first);
            EXPECT_EQ(view().selection(), c.own->second);
            continue;
        }
        // Counted by index so that a failure names the key it came after.
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            pressBoth(c.keys[i]);
            EXPECT_EQ(m_own->str(), referenceText()) << "after key " << i;
            EXPECT_EQ(view().selection(), referenceSelection()) << "after key " << i;
        }
        // Adds the check on reported selection changes, which the loop above doesn't make.
        expectSame("after the keys");
    }
}

// Undo and redo go to the undo stack given (the pane's is the window's), step by step as Qt's editor
// walks its document's.
TEST_P(PaneTextViewTest, UndoAndRedoKeysWalkTheSameStepsAsQtsEditor) {
    // Each row is chosen for where a run of edits is cut: typing followed by erasing, a caret
    // moved in between, a line break, a removed word.
    const KeyCase cases[] = {
        {"a typed run", u"ab", PaneSelection::caret(1), {typed(u"x"), typed(u"y"), typed(u"z")}},
        {"typing, then erasing",
         u"abc",
         PaneSelection::caret(3),
         {typed(u"d"), typed(u"e"), key(Qt::Key_Backspace), key(Qt::Key_Backspace)}},
        {"deleting forward",
         u"abcdef",
         PaneSelection::caret(1),
         {key(Qt::Key_Delete), key(Qt::Key_Delete), typed(u"x")}},
        {"typing over a selection", u"abcdef", PaneSelection{1, 4}, {typed(u"X"), typed(u"Y")}},
        {"a moved caret ends a run",
         u"abcdef",
         PaneSelection::caret(1),
         {typed(u"x"), key(Qt::Key_Right), typed(u"y")}},
        {"a line break inside a run", u"ab", PaneSelection::caret(2), {typed(u"c"), key(Qt::Key_Return), typed(u"d")}},
        {"a word erased", u"foo bar", PaneSelection::caret(7), {key(Qt::Key_Backspace, Ctrl), typed(u"x")}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.text, c.start);
        // The keys go in without a check after each; this test is about the steps they leave
        // behind.
        for (const Key& k : c.keys) {
            press(&reference(), k);
            press(&view(), k);
        }
        expectSame("edited");
        // The same text could come from steps cut differently, so the number of steps is compared
        // before any is undone.
        EXPECT_EQ(m_own->stack.count(), reference().undoSteps);
        // Where each undo leaves the caret is the step's to say; the texts are the same.
        for (int i = 0; i < m_own->stack.count(); ++i) {
            // One undo key for each step. Were the steps cut in different places, the texts would
            // part here even with equal counts.
            press(&reference(), key(Qt::Key_Z, Ctrl));
            press(&view(), key(Qt::Key_Z, Ctrl));
            EXPECT_EQ(m_own->str(), referenceText()) << "undo " << i;
        }
        // With every step undone the text must be the loaded one, which also shows that loading is
        // no step itself.
        EXPECT_EQ(m_own->str(), c.text);
        // A single redo brings back the first step, and the two views must again agree on the
        // text.
        press(&reference(), key(Qt::Key_Z, Ctrl | Shift));
        press(&view(), key(Qt::Key_Z, Ctrl | Shift));
        EXPECT_EQ(m_own->str(), referenceText());
    }
}

// Looks at the step on the undo stack itself: its kind, which governs merging with neighbours, and
// the selections it remembers for undo and redo.
TEST_P(PaneTextViewTest, EachEditIsOneStepOfItsKind) {
    using Kind = PaneEditStep::Kind;
    // No reference is needed here, so a row holds one key and the kind its step must have.
    struct Case {
        const char* name;
        PaneSelection start;
        Key key;
        Kind kind;
    };
    // A line break counts as typing, but a character typed over a selection is of the other kind,
    // as it removes text as well. Removing a selection is also of the other kind, whether by
    // Delete or by cut.
    const Case cases[] = {
        {"typing", PaneSelection::caret(1), typed(u"x"), Kind::typing},
        {"a line break", PaneSelection::caret(1), key(Qt::Key_Return), Kind::typing},
        {"typing over a selection", PaneSelection{1, 3}, typed(u"x"), Kind::other},
        {"backspace", PaneSelection::caret(2), key(Qt::Key_Backspace), Kind::erasing},
        // A word's removal never merges with the next, as in Qt's editor.
        {"a word back", PaneSelection::caret(7), key(Qt::Key_Backspace, Ctrl), Kind::other},
        {"delete", PaneSelection::caret(2), key(Qt::Key_Delete), Kind::deleting},
        {"a word forward", PaneSelection::caret(0), key(Qt::Key_Delete, Ctrl), Kind::other},
        {"delete over a selection", PaneSelection{1, 3}, key(Qt::Key_Delete), Kind::other},
        {"cut", PaneSelection{1, 3}, key(Qt::Key_X, Ctrl), Kind::other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The load has to leave the stack empty, since exactly one step is expected after the key.
        m_own->load(u"foo bar baz");
        view().setSelection(c.start);
        // Read before the key, to compare with what the step stored.
        const PaneSelection before = view().selection();
        press(&view(), c.key);
        // A hard stop, because command(0) below needs a step to be there.
        ASSERT_EQ(m_own->stack.count(), 1);
        // The cast fails if the stack holds some other kind of command, and the null check then
        // ends the test before the step is used.
        const auto* step = dynamic_cast<const PaneEditStep*>(m_own->stack.command(0));
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->kind(), c.kind);
        EXPECT_EQ(step->selectionBefore(), before);
        EXPECT_EQ(step->selectionAfter(), view().selection());
        // The label is the same for all the kinds, removals and cut included.
        EXPECT_EQ(step->text(), QStringLiteral("Typing"));
    }
}

// The event carries the text "f", so it is the Alt test in the view that has to stop it and not a
// lack of text.
TEST_P(PaneTextViewTest, AltWithALetterIsNeverTyping) {
    m_own->load(u"ab");
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_F, Qt::AltModifier, QStringLiteral("f"));
    QApplication::sendEvent(&view(), &alt);
    // A new event starts out accepted, so this shows that the view ignored it and left it for a
    // menu.
    EXPECT_FALSE(alt.isAccepted());
    EXPECT_EQ(m_own->str(), u"ab");
}

// Edits must not depend on a stack being there: from "ab" typing gives "abc" and two Backspaces
// leave "a".
TEST_P(PaneTextViewTest, WithoutAnUndoStackEditsStillHappen) {
    m_own->load(u"ab");
    // Taken away after the load, so the edits below have nowhere to record a step.
    view().setUndoStack(nullptr);
    view().setSelection(PaneSelection::caret(2));
    press(&view(), typed(u"c"));
    press(&view(), key(Qt::Key_Backspace));
    press(&view(), key(Qt::Key_Backspace));
    EXPECT_EQ(m_own->str(), u"a");
    EXPECT_FALSE(view().isUndoAvailable());
}

// Checks the distance with a margin of one row each way, as the exact number depends on how rows
// and viewport height divide.
TEST_P(PaneTextViewTest, PageKeysMoveByAViewportKeepingTheColumn) {
    std::u16string text;
    // Nine characters in each line, more than the column of 3 used below, so no short line can
    // pull the caret aside; 200 lines leave room for two pages.
    for (int i = 0; i < 200; ++i) text += u"line " + std::u16string(1, u'a' + i % 26) + u"xyz\n";
    m_own->load(text);
    view().setFocus();
    view().setSelection(PaneSelection::caret(3));
    const double lineHeight = pane().metrics().lineHeight;
    // The whole rows that fit; the part of a row left over is dropped.
    const int perPage = static_cast<int>(view().viewport()->height() / lineHeight);
    press(&view(), key(Qt::Key_PageDown));
    const int line = m_own->text.lineOf(view().selection().position);
    // About a viewport's lines further, in the same column, and the view scrolled along.
    EXPECT_GE(line, perPage - 1);
    EXPECT_LE(line, perPage + 1);
    // The column is the position less its line's start, and it must still be 3.
    EXPECT_EQ(view().selection().position - m_own->text.lineStart(line), 3);
    EXPECT_GT(view().verticalScrollBar()->value(), 0);
    press(&view(), key(Qt::Key_PageDown, Shift));
    // The anchor stays where the first page key left the caret, while the caret itself goes on.
    EXPECT_EQ(view().selection().anchor, m_own->text.lineStart(line) + 3);
    EXPECT_GT(m_own->text.lineOf(view().selection().position), line);
    // Two pages down and two up lead back to the first line. Should the last page be cut short by
    // the text's start, moveByPage leaves the caret on the top row, which is the same place.
    press(&view(), key(Qt::Key_PageUp));
    press(&view(), key(Qt::Key_PageUp));
    EXPECT_EQ(m_own->text.lineOf(view().selection().position), 0);
    // A page key without Shift drops the selection made above.
    EXPECT_TRUE(view().selection().isEmpty());
}

// A wrapped line's fragments are lines of their own for Home, End, Up and Down.
TEST_P(PaneTextViewTest, WrappedLinesMoveByTheirFragments) {
    // Twelve times 17 characters make a first line of 204, too long for the wrap width below;
    // "end" follows as a short second line.
    std::u16string text;
    for (int i = 0; i < 12; ++i) text += u"alpha beta gamma ";
    text += u"\nend";
    m_own->layout->setStyle(pane().metrics().font, pane().metrics().lineHeight, pane().metrics().insets,
                            pane().metrics().wrappingParagraphStyle, pane().metrics().characterWidth);
    // The width is set before the text is loaded, so the line is wrapped by the time its ranges
    // are read.
    m_own->layout->setWrapWidth(200);
    m_own->load(text);
    PaneTextLayout& layout = *m_own->layout;
    // The rows' bounds come from the layout and aren't written out, since they depend on the font.
    const auto [firstFrom, firstTo] = layout.fragmentRange(0, 0);
    const auto [secondFrom, secondTo] = layout.fragmentRange(0, 1);
    // Preconditions for the rest: the first row starts the text, it really is wrapped, and the
    // second begins right where it ends.
    ASSERT_EQ(firstFrom, 0);
    ASSERT_LT(firstTo, 60);
    ASSERT_EQ(secondFrom, firstTo);
    view().setSelection(PaneSelection::caret(2));
    press(&view(), key(Qt::Key_End));
    // Before the space that broke the line, as Qt's cursor stops.
    EXPECT_EQ(view().selection().position, firstTo - 1);
    // Shows that the unit left after the caret is the space at which the row was broken.
    EXPECT_EQ(m_own->text.at(firstTo - 1), u' ');
    press(&view(), key(Qt::Key_Home));
    EXPECT_EQ(view().selection().position, 0);
    // Starts again from column 2, because Home has moved the caret to the row's edge.
    view().setSelection(PaneSelection::caret(2));
    press(&view(), key(Qt::Key_Down));
    EXPECT_EQ(layout.fragmentOf(view().selection().position), 1);
    // A character's width is allowed, as the caret can stand just between characters and those of
    // the second row don't line up with the first's.
    EXPECT_NEAR(view().cursorRect().x(), view().cursorRect(2).x(), pane().metrics().characterWidth);
    // Home in the second row stops at that row's start and not at the line's, and Shift doesn't
    // change where it goes.
    press(&view(), key(Qt::Key_Home, Qt::ShiftModifier));
    EXPECT_EQ(view().selection().position, secondFrom);
    // Home dropped the kept x, so Up measures the left edge and lands at 0.
    press(&view(), key(Qt::Key_Up));
    EXPECT_EQ(view().selection().position, 0);
    // From the last fragment down goes on to the next line.
    view().setSelection(PaneSelection::caret(static_cast<int>(text.size()) - 5));
    // The text has 204 + 4 = 208 units, so the caret is at 203, before the long line's closing
    // space. No row of that line is left below it, and Down goes on to "end".
    press(&view(), key(Qt::Key_Down));
    EXPECT_EQ(m_own->text.lineOf(view().selection().position), 1);
}

// The edits are tried first and the moves afterwards on the same text, so a move that fails can't
// be blamed on a change.
TEST_P(PaneTextViewTest, ReadOnlyTextIsSelectableButTakesNoEdit) {
    m_own->load(u"abc def\nghi");
    view().setReadOnly(true);
    view().setSelection(PaneSelection::caret(1));
    // One key for each way of changing text: typing, both erasing keys, a line break, cut, paste
    // and removing a word.
    for (const Key& k : {typed(u"x"), key(Qt::Key_Backspace), key(Qt::Key_Delete), key(Qt::Key_Return),
                         key(Qt::Key_X, Ctrl), key(Qt::Key_V, Ctrl), key(Qt::Key_Delete, Ctrl)})
        press(&view(), k);
    EXPECT_EQ(m_own->str(), u"abc def\nghi");
    // No step at all, not even an empty one that would make undo look available.
    EXPECT_EQ(m_own->stack.count(), 0);
    press(&view(), key(Qt::Key_Right, Ctrl | Shift));
    // From 1 to the start of the next word in "abc def".
    EXPECT_EQ(view().selection(), (PaneSelection{1, 4}));
    press(&view(), key(Qt::Key_Down, Shift));
    // The caret leaves column 4 for a line of three characters, so it stops at the text's end, 11.
    EXPECT_EQ(view().selection(), (PaneSelection{1, 11}));
    press(&view(), key(Qt::Key_A, Ctrl));
    EXPECT_EQ(view().selection(), (PaneSelection{0, 11}));
    // Input methods are turned off with editing, so no composition can start.
    EXPECT_FALSE(view().testAttribute(Qt::WA_InputMethodEnabled));
    // Edits asked for in code on the user's behalf are refused as well, not just those from keys.
    EXPECT_FALSE(view().replaceAsUser(0, 1, u"z"));
}

// Read-only, the view answers the keys as Qt's editor selectable by mouse and keyboard does.
TEST_P(PaneTextViewTest, ReadOnlyKeysAnswerAsQtsSelectableEditor) {
    // Rows here mix plain and selecting moves, with one row of editing keys that must leave text
    // and selection alone.
    const KeyCase cases[] = {
        {"moving and selecting",
         u"abc def\nghi",
         PaneSelection::caret(1),
         {key(Qt::Key_Right), key(Qt::Key_Right, Shift), key(Qt::Key_Right, Ctrl | Shift), key(Qt::Key_End, Shift)}},
        {"no typing, deleting or breaking",
         u"abc def\nghi",
         PaneSelection{1, 3},
         {typed(u"x"), key(Qt::Key_Backspace), key(Qt::Key_Delete), key(Qt::Key_Return), key(Qt::Key_Tab)}},
        {"text start and end, select all",
         u"abc def\nghi",
         PaneSelection::caret(5),
         {key(Qt::Key_End, Ctrl), key(Qt::Key_Home, Ctrl | Shift), key(Qt::Key_Left), key(Qt::Key_A, Ctrl)}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The flags have to be set after setReadOnly, which puts its own in place and leaves
        // selecting by keyboard out.
        reference().setReadOnly(true);
        reference().setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        load(c.text, c.start);
        view().setReadOnly(true);
        for (const Key& k : c.keys) {
            press(&reference(), k);
            press(&view(), k);
            // Compared after every key, since an edit key that is refused must not disturb the
            // selection either.
            EXPECT_EQ(view().selection(), referenceSelection());
        }
        EXPECT_EQ(m_own->str(), referenceText());
    }
}

// The keys the view takes are kept from the window's shortcuts while it can edit.
TEST_P(PaneTextViewTest, ItTakesItsKeysBeforeTheWindowsShortcuts) {
    // Sends the question Qt asks before firing a shortcut and looks at whether the view claims the
    // key.
    m_own->load(u"ab");
    struct Case {
        Key key;
        bool taken;
    };
    // Taken are plain keys, a key with Shift, and the Ctrl keys the view itself acts on. Find,
    // save and F3 belong to the window, even while text is edited.
    const Case cases[] = {
        {key(Qt::Key_Left), true},    {key(Qt::Key_Home, Shift), true}, {key(Qt::Key_Right, Ctrl), true},
        {key(Qt::Key_C, Ctrl), true}, {key(Qt::Key_A, Ctrl), true},     {key(Qt::Key_F, Ctrl), false},
        {key(Qt::Key_F3), false},     {key(Qt::Key_S, Ctrl), false},
    };
    for (const Case& c : cases) {
        // Writes the row as a key combination, as the cases have no names.
        SCOPED_TRACE(QKeySequence(c.key.key | c.key.modifiers).toString().toStdString());
        QKeyEvent override(QEvent::ShortcutOverride, c.key.key, c.key.modifiers, c.key.text);
        // Events start accepted, so this is cleared first; an accepted event afterwards is then
        // the view's doing.
        override.ignore();
        QApplication::sendEvent(&view(), &override);
        EXPECT_EQ(override.isAccepted(), c.taken);
    }
    view().setReadOnly(true);
    // The same Left key that was taken in the table is left alone once the view is read-only.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Left, Qt::NoModifier);
    override.ignore();
    QApplication::sendEvent(&view(), &override);
    EXPECT_FALSE(override.isAccepted());
}

// The pane is given as the hooks so that a zoom has a way to the controller, whose font size is
// what gets measured.
TEST_P(PaneTextViewTest, TheWheelScrollsAndWithCtrlZoomsBothPanes) {
    std::u16string text;
    for (int i = 0; i < 200; ++i) text += u"row\n";
    m_own->load(text);
    view().setHooks(&pane());
    // Builds a turn of the wheel over the viewport. Qt counts 120 for one notch of an ordinary
    // wheel, and a negative number turns it towards the user, which scrolls down.
    const auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at(20, 20);
        QWheelEvent event(at, view().viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view().viewport(), &event);
    };
    wheel(-120, Qt::NoModifier);
    EXPECT_GT(view().verticalScrollBar()->value(), 0);
    const double size = m_controller->metrics().font.pointSizeF();
    // Fine-grained turns add up to a whole step before anything zooms.
    wheel(60, Qt::ControlModifier);
    // Half a notch changes nothing yet.
    EXPECT_EQ(m_controller->metrics().font.pointSizeF(), size);
    wheel(60, Qt::ControlModifier);
    // The two halves, 60 + 60, make one notch and one point more.
    EXPECT_EQ(m_controller->metrics().font.pointSizeF(), size + 1);
    view().setHooks(nullptr);
}

// Grabs what is drawn and reads single pixels, with the pane's hooks in place so that its
// decorations are painted too.
TEST_P(PaneTextViewTest, ItPaintsTheSelectionOverThePanesDecorations) {
    m_own->load(u"abcdef abcdef abcdef\nabcdef");
    view().setHooks(&pane());
    // The first line has 20 characters, so 0 to 20 is all of it without its line feed, and the
    // second line stays unselected.
    view().setSelection(PaneSelection{0, 20});
    const QImage shot = view().viewport()->grab().toImage();
    // The inactive colour, as the view isn't made the active window in this test.
    const QColor highlight = view().palette().color(QPalette::Inactive, QPalette::Highlight);
    // Positions 3 and 24 are both the third column, one in each line: the second line starts at
    // 21.
    const QRect first = view().cursorRect(3);
    const QRect second = view().cursorRect(24);
    // Behind the selected first line the highlight, none on the second.
    EXPECT_EQ(shot.pixelColor(first.right() + 2, first.top() + 1), highlight);
    EXPECT_NE(shot.pixelColor(second.right() + 2, second.top() + 1), highlight);
    view().setHooks(nullptr);
}

// The caret blinks while the view can be edited and has the focus; read-only it stays shown.
TEST_P(PaneTextViewTest, TheCaretBlinksOnlyWhileEditable) {
    m_own->load(u"ab");
    // At the text's end no letter follows the caret, so its pixels are the plain background
    // whenever it is off.
    view().setSelection(PaneSelection::caret(2));
    view().activateWindow();
    QApplication::setActiveWindow(&view());
    view().setFocus();
    // Focus arrives through the event loop, so it is waited for, and without it the rest would
    // mean nothing.
    ASSERT_TRUE(testing::processEventsUntil([&] { return view().hasFocus(); }));
    const QColor base = view().palette().color(QPalette::Base);
    // The caret counts as shown when the pixel halfway down its rectangle has any colour but the
    // background's.
    const auto caretShown = [&] {
        const QRect caret = view().cursorRect();
        return view().viewport()->grab().toImage().pixelColor(caret.x(), caret.center().y()) != base;
    };
    ASSERT_TRUE(caretShown());
    // Off and then on again makes a full blink; the caret vanishing once for good wouldn't pass.
    EXPECT_TRUE(testing::processEventsUntil([&] { return !caretShown(); }));
    EXPECT_TRUE(testing::processEventsUntil([&] { return caretShown(); }));
    view().setReadOnly(true);
    ASSERT_TRUE(caretShown());
    // Qt's flash time covers both halves of a blink, shown and hidden, so three samples a third of
    // it apart can't all fall in the shown half.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    // Over a whole blink period, sampled where a blinking caret would be off.
    for (int i = 0; i < 3; ++i) {
        QTest::qWait(flash / 3);
        EXPECT_TRUE(caretShown()) << i;
    }
    // Without the focus there is no caret.
    view().clearFocus();
    // Being read-only keeps the caret from blinking but doesn't show it in a view without the
    // focus.
    EXPECT_FALSE(caretShown());
}

// The strip is set aside beside the viewport, so its width shows as the viewport moving right by
// as much.
TEST_P(PaneTextViewTest, TheRulerStripNarrowsTheText) {
    m_own->load(u"abc");
    int resizes = 0;
    QObject::connect(&view(), &PaneTextView::resized, [&] { ++resizes; });
    // Where the text starts without a strip (the merge result editor keeps one for its ruler).
    const int left = view().viewport()->x() - view().rulerThickness();
    // The first change from the old width: the viewport must start 30 farther right than without a
    // strip.
    view().setRulerThickness(30);
    EXPECT_EQ(view().viewport()->x(), left + 30);
    EXPECT_EQ(view().rulerThickness(), 30);
    // The pane hears of it as of a resize, and of nothing when it stays.
    EXPECT_GE(resizes, 1);
    // Counted from here, setting the same width again must add no signal.
    const int heard = resizes;
    view().setRulerThickness(30);
    EXPECT_EQ(resizes, heard);
}

// MARK: - Mouse

struct MouseCase {
    // One row of the mouse table; the name goes into the trace of a failure.
    const char* name;
    std::u16string text;
    PaneSelection start;
    // Presses, moves and releases at text positions (the point just right of each position's caret).
    enum Action { click, shiftClick, doubleClick, press, move, release };
    // Each action comes with the text position it is aimed at. Points can't be stored here, since
    // they differ between the two views.
    std::vector<std::pair<Action, int>> actions;
};

// As with the keys, the views are compared after every single action, so the selection in the
// middle of a drag counts too.
TEST_P(PaneTextViewTest, ClicksAndDragsSelectAsQtsEditor) {
    using A = MouseCase;
    // Some rows traced. A triple click at 5 in "abc def\nghi\n" selects 0 to 8. In
    // "ab\ncd\nef\ngh" the third press at 4 selects 3 to 6, and dragging on to 7 makes it 3 to 9,
    // the whole next line added. A press inside a selection may become a drag of the text, so that
    // row moves away and releases where nothing takes it.
    const MouseCase cases[] = {
        {"a click places the caret", u"abc def\nghi", PaneSelection::caret(0), {{A::click, 5}}},
        {"a click on the second line", u"abc def\nghi", PaneSelection::caret(0), {{A::click, 9}}},
        {"shift+click extends", u"abc def\nghi", PaneSelection::caret(1), {{A::shiftClick, 9}}},
        {"a click in a selection places the caret", u"abc def\nghi", PaneSelection{1, 6}, {{A::click, 3}}},
        {"a double click selects the word", u"abc def ghi", PaneSelection::caret(0), {{A::doubleClick, 5}}},
        {"a double click between words", u"abc   def", PaneSelection::caret(0), {{A::doubleClick, 4}}},
        {"a double click in punctuation", u"abc,.;def", PaneSelection::caret(0), {{A::doubleClick, 4}}},
        {"a triple click selects the line and its line feed",
         u"abc def\nghi\n",
         PaneSelection::caret(0),
         {{A::doubleClick, 5}, {A::click, 5}}},
        {"a triple click on the last line",
         u"abc\ndef ghi",
         PaneSelection::caret(0),
         {{A::doubleClick, 6}, {A::click, 6}}},
        {"a drag selects", u"abc def\nghi", PaneSelection::caret(0), {{A::press, 1}, {A::move, 6}, {A::release, 6}}},
        {"a drag back across lines",
         u"abc def\nghi",
         PaneSelection::caret(0),
         {{A::press, 10}, {A::move, 2}, {A::release, 2}}},
        {"after a double click a drag extends by words",
         u"one two three four",
         PaneSelection::caret(0),
         {{A::doubleClick, 5}, {A::move, 10}, {A::release, 10}}},
        {"after a double click shift+click extends by words",
         u"one two three four",
         PaneSelection::caret(0),
         {{A::doubleClick, 5}, {A::shiftClick, 15}}},
        {"dragging the selection somewhere that takes nothing keeps it",
         u"abc def\nghi",
         PaneSelection{1, 6},
         {{A::press, 3}, {A::move, 9}, {A::release, 9}}},
        {"after a triple click a drag extends by lines",
         u"ab\ncd\nef\ngh",
         PaneSelection::caret(0),
         {{A::doubleClick, 4}, {A::press, 4}, {A::move, 7}, {A::release, 7}}},
    };
    // Each view's own caret places give its points: the two lay text out apart.
    const auto point = [](QRect caret) { return QPoint(caret.center().x() + 1, caret.center().y()); };
    for (const MouseCase& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.text, c.start);
        for (const auto& [action, at] : c.actions) {
            // Both points are worked out before either view gets the action, and anew for each
            // action.
            const QPoint referencePoint = point(reference().caretRect(at));
            const QPoint ownPoint = point(view().cursorRect(at));
            // The reference gets the action first, then the view, each at the point for the same
            // text position.
            for (auto [viewport, where] :
                 {std::pair{reference().viewport(), referencePoint}, std::pair{view().viewport(), ownPoint}}) {
                switch (action) {
                    case A::click: QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, where); break;
                    case A::shiftClick: QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, where); break;
                    case A::doubleClick: QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, where); break;
                    case A::press: QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, where); break;
                    // A move has no button of its own; the held one goes in the second argument,
                    // and without it the view would ignore the move.
                    case A::move: sendMouse(viewport, QEvent::MouseMove, where, Qt::NoButton, Qt::LeftButton); break;
                    case A::release: QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, where); break;
                }
            }
            EXPECT_EQ(view().selection(), referenceSelection()) << "after the action at " << at;
        }
        // Selecting by mouse, and even a drag of the text that finds no taker, must leave the text
        // as it was.
        EXPECT_EQ(m_own->str(), referenceText());
        EXPECT_EQ(view().selection(), referenceSelection());
    }
}

// The click goes to the hooks before it can place a caret, so the test looks both for the opened
// fold and for a caret that hasn't moved.
TEST_P(PaneTextViewTest, AClickOnAFoldMarkerOpensTheFoldInstead) {
    // Forty lines a side, alike except for number 30, which leaves a stretch of equal lines on
    // either side of it to fold.
    std::u16string left, right;
    for (int i = 0; i < 40; ++i) {
        const std::u16string number = QString::number(i).toStdU16String();
        left += u"line " + number + u"\n";
        right += (i == 30 ? u"changed " : u"line ") + number + u"\n";
    }
    m_controller->setDocument(PaneDocument::makeText(left), PaneSide::left);
    m_controller->setDocument(PaneDocument::makeText(right), PaneSide::right);
    m_controller->showComparison(testing::compareLayout(left, right), {}, {}, std::nullopt);
    // The folds depend on the documents and the comparison being in place, so they are waited for
    // before differences alone are shown.
    ASSERT_TRUE(testing::waitForDocuments(*m_controller));
    m_controller->setShowsOnlyDifferences(true);
    // The same text as in the left pane.
    m_own->load(left);
    view().setHooks(&pane());
    // A view given the pane, then the pane's own view in the editor.
    for (PaneTextView* target : {&view(), pane().textView()}) {
        // Read again for each target, as the first one's click has already opened a fold. The
        // second needs another to be left.
        const auto folds = m_controller->folds();
        ASSERT_FALSE(folds.empty());
        // A caret placed at a known spot, to show that the click didn't move it.
        target->setSelection(PaneSelection::caret(3));
        // The geometry gives a height within the document, so the scroll is taken off to get a
        // point in the viewport; the extra pixel puts it inside the row and not on its edge.
        const double y =
            m_controller->geometry().y(folds.front().rows.lowerBound) + 1 - target->verticalScrollBar()->value();
        QTest::mouseClick(target->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(30, static_cast<int>(y)));
        // Exactly one fold fewer: the click opens the one it hit and leaves the others closed.
        EXPECT_EQ(m_controller->folds().size(), folds.size() - 1);
        EXPECT_EQ(target->selection(), PaneSelection::caret(3));
    }
    view().setHooks(nullptr);
}

// Needs a window with a second widget, so that the focus has somewhere to go when Tab isn't typed.
TEST_P(PaneTextViewTest, TabIsTypedWhileEditableAndMovesTheFocusWhenReadOnly) {
    QWidget window;
    auto* own = new PaneTextView(&window);
    auto* next = new QLineEdit(&window);
    PaneText text;
    PaneTextLayout layout(text);
    // The view is given its text while that is still empty, and the letters are set afterwards, so
    // it has to follow a change made from outside.
    own->setText(&text, &layout);
    text.setText(SharedText(std::u16string(u"ab")));
    window.show();
    own->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(own->viewport()->cursor().shape(), Qt::IBeamCursor);
    QTest::keyClick(own, Qt::Key_Tab);
    // The caret stood at the start, so the tab comes before the letters, and the focus stays.
    EXPECT_EQ(text.str(), u"\tab");
    EXPECT_EQ(window.focusWidget(), own);
    own->setReadOnly(true);
    QTest::keyClick(own, Qt::Key_Tab);
    // The second Tab adds nothing to the text and goes to the line edit instead.
    EXPECT_EQ(text.str(), u"\tab");
    EXPECT_EQ(window.focusWidget(), next);
}

// Checks the scrolling that goes on by a timer while the button is held and the pointer is still.
TEST_P(PaneTextViewTest, ADragHeldPastTheEdgeScrollsAndSelects) {
    std::u16string text;
    for (int i = 0; i < 300; ++i) text += u"row\n";
    m_own->load(text);
    view().setSelection(PaneSelection::caret(0));
    // The middle of the caret's rectangle at position 1, so that this becomes the drag's anchor.
    const QPoint inside = view().cursorRect(1).center();
    QTest::mousePress(view().viewport(), Qt::LeftButton, Qt::NoModifier, inside);
    // One single move, to 40 below the viewport. No more are sent, so any further scrolling is the
    // view's own.
    sendMouse(view().viewport(), QEvent::MouseMove, QPoint(inside.x(), view().viewport()->height() + 40), Qt::NoButton,
              Qt::LeftButton);
    // The view scrolls on its own while the button stays down below it.
    ASSERT_TRUE(testing::processEventsUntil([&] { return view().verticalScrollBar()->value() > 100; }));
    QTest::mouseRelease(view().viewport(), Qt::LeftButton, Qt::NoModifier,
                        QPoint(inside.x(), view().viewport()->height() + 40));
    // Noted right after the release, to see below whether it still grows.
    const int scrolled = view().verticalScrollBar()->value();
    // The anchor holds however far the view has scrolled away from it.
    EXPECT_EQ(view().selection().anchor, 1);
    // The caret should be about where the viewport's bottom edge is. A row is four units with its
    // line feed, so 8 allows for two rows.
    EXPECT_GT(view().selection().position, view().hitTest(QPoint(inside.x(), view().viewport()->height() - 1)) - 8);
    QCoreApplication::processEvents();
    EXPECT_EQ(view().verticalScrollBar()->value(), scrolled);  // and stops once released
}

// Sends the drag and drop events straight to the viewport, so no real drag and no second program
// is needed.
TEST_P(PaneTextViewTest, DroppedTextLandsWhereItIsDroppedAsOneStep) {
    m_own->load(u"abc def");
    view().setSelection(PaneSelection::caret(0));
    QMimeData data;
    // The line break with two characters must come out as one line feed, as it does for pasted
    // text.
    data.setText(QStringLiteral("X\r\nY"));
    // Just right of position 4, between "abc " and "def".
    const QPoint at = view().cursorRect(4).center() + QPoint(1, 0);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view().viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view().viewport(), &drop);
    EXPECT_EQ(m_own->str(), u"abc X\nYdef");
    // The caret ends behind what was dropped: 4 plus the three units of "X\nY".
    EXPECT_EQ(view().selection(), PaneSelection::caret(7));
    // The whole drop is undone in one go.
    EXPECT_EQ(m_own->stack.count(), 1);

    // Files are the pane's to open, never text to insert; a read-only view takes no text.
    QMimeData files;
    // A mixed drop: of the two URLs one is a local file. The text is there as well, to show that
    // files win over it.
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")), QUrl(QStringLiteral("https://example.com/"))});
    files.setText(QStringLiteral("/tmp/a.txt"));
    EXPECT_EQ(PaneTextView::droppedFileURLs(&files), QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))});
    view().setHooks(&pane());
    // Both actions are offered, and the view must choose copy so that the source keeps its file.
    QDragEnterEvent fileEnter(at, Qt::MoveAction | Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view().viewport(), &fileEnter);
    EXPECT_TRUE(fileEnter.isAccepted());
    EXPECT_EQ(fileEnter.dropAction(), Qt::CopyAction);
    QDropEvent fileDrop(QPointF(at), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view().viewport(), &fileDrop);
    // A hard stop, since the first entry is read next.
    ASSERT_EQ(m_delegate.drops.size(), 1u);
    EXPECT_EQ(m_delegate.drops[0].first, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))});
    EXPECT_EQ(m_delegate.drops[0].second, PaneSide::left);
    // Focus is reported to the pane as well.
    m_delegate.focuses.clear();
    // The focus event is made by hand and sent to the view, so the window needn't be active for
    // it.
    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(&view(), &focus);
    EXPECT_EQ(m_delegate.focuses, std::vector<PaneSide>{PaneSide::left});
    view().setHooks(nullptr);
    view().setReadOnly(true);
    // The same text as at first, refused this time because the view is read-only.
    QDragEnterEvent readOnlyEnter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view().viewport(), &readOnlyEnter);
    EXPECT_FALSE(readOnlyEnter.isAccepted());
    // A drop is sent even though entering was refused, as dropEvent has to refuse it for itself
    // too.
    QDropEvent readOnlyDrop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view().viewport(), &readOnlyDrop);
    EXPECT_EQ(m_own->str(), u"abc X\nYdef");
}

// Each test above runs once for each entry of kViewKinds, with the kind's name in the test's own;
// SetUp hands it to the view through GetParam.
INSTANTIATE_TEST_SUITE_P(Kinds, PaneTextViewTest, testing::kViewKinds, testing::viewKindName);

}  // namespace
}  // namespace brindleaf
