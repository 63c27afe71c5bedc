/*
 * Checks how edit steps merge on an undo stack and which text and caret undo and redo bring back.
 * The parameterized test plays each key sequence three ways, through QTextEdit, through StepPane,
 * which pushes steps by hand, and through a real view, and compares the resulting Outcomes. Each
 * of the three performs all the actions first, records the count, then undoes to the start and
 * redoes to the end. The plain tests push steps for two texts onto one stack, to check which steps
 * may merge and what happens once a text is destroyed.
 */
#include "app/text/pane_edit_step.h"

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QUndoStack>

#include "app/editor/editor_pane.h"
#include "app/editor/editor_test_support.h"
#include "app/editor/pane_text_view.h"
#include "app/editor/pane_text_view_test_support.h"
#include "app/editor/placeholder_characters.h"
#include "app/editor/text_boundaries.h"

namespace brindleaf {
namespace {

using testing::EditorTest;
using Kind = PaneEditStep::Kind;

// One thing a user does in a pane.
struct Action {
    // breakRun changes neither text nor selection; it only ends the current run, so that the next
    // edit starts a new undo level.
    enum class What { type, backspace, del, wordBackspace, wordDelete, enter, caret, select, breakRun };
    What what;
    // Used by What::type alone. Each UTF-16 unit becomes an edit of its own, so "xyz" makes three
    // edits that may merge into one step.
    std::u16string text = {};
    // Used by caret and select, with both ends equal for a caret.
    int anchor = 0;
    int position = 0;
};

Action type(std::u16string text) {
    return {Action::What::type, std::move(text)};
}
Action caret(int at) {
    return {Action::What::caret, {}, at, at};
}
// The anchor may lie after the position: select(4, 1) covers units 1 to 4 with the caret at 1.
Action select(int anchor, int position) {
    return {Action::What::select, {}, anchor, position};
}
const Action kBackspace{Action::What::backspace};
const Action kDelete{Action::What::del};
const Action kWordBackspace{Action::What::wordBackspace};
const Action kWordDelete{Action::What::wordDelete};
const Action kEnter{Action::What::enter};
const Action kBreak{Action::What::breakRun};

struct Sequence {
    const char* name;
    std::u16string text;
    std::vector<Action> actions;
};

// What the undo stack holds after a sequence, and the text and selection after each undo (back to
// the start) and then after each redo.
struct Snapshot {
    std::u16string text;
    PaneSelection selection;
    bool operator==(const Snapshot&) const = default;
};
struct Outcome {
    int count = 0;
    // Bottom of the stack first. The QTextEdit run leaves this empty, so its Outcome is compared
    // field by field and not as a whole.
    std::vector<QString> names;
    std::vector<Snapshot> undone;
    std::vector<Snapshot> redone;
    bool operator==(const Outcome&) const = default;
};

// Used in the failure messages. Line feeds print as | to keep each snapshot on one line.
std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    out << "count " << outcome.count << "\n";
    const auto show = [&](const char* what, const std::vector<Snapshot>& snapshots) {
        for (const Snapshot& s : snapshots)
            out << what << " \"" << QString::fromStdU16String(s.text).replace(u'\n', u'|').toStdString() << "\" "
                << s.selection.anchor << "-" << s.selection.position << "\n";
    };
    show("undo", outcome.undone);
    show("redo", outcome.redone);
    return out;
}

// The parameter only decides which view runOnAnEditor drives; the other two runs are the same for
// each kind.
class PaneEditStepTest : public EditorTest, public ::testing::WithParamInterface<testing::ViewKind> {};

// A pane of the comparison editor or the merge result editor, its view deciding what each key
// makes.
Outcome runOnAnEditor(testing::ViewKind kind, const Sequence& sequence) {
    CompareEditorController controller;
    EditorPane& pane = controller.leftPane();
    std::unique_ptr<testing::OwnView> merge;
    // View and stack start as those of the comparison editor's left pane. For a merge result both
    // are redirected together, since the keys and the undos below must reach the same view's
    // history.
    PaneTextView* view = pane.textView();
    QUndoStack* undo = &controller.undoManager();
    if (kind == testing::ViewKind::mergeResult) {
        // Takes its metrics from the left pane, so the controller is needed for this kind too.
        // Being declared after the controller, the merge view is destroyed before it.
        merge = std::make_unique<testing::OwnView>(pane.metrics(), kind);
        merge->load(sequence.text);
        view = &merge->view;
        undo = &merge->stack;
    } else {
        controller.setDocument(PaneDocument::makeText(sequence.text), PaneSide::left);
        controller.setDocument(PaneDocument::makeText(u"other\n"), PaneSide::right);
        // Undoing has to stop at the loaded text, so nothing from the loading may remain on the
        // stack and add to the count.
        controller.clearUndoHistory();
    }
    const auto place = [&](int anchor, int position) { view->setSelection(PaneSelection{anchor, position}); };
    for (const Action& action : sequence.actions) {
        switch (action.what) {
            case Action::What::type:
                for (char16_t unit : action.text) {
                    // The key code is 0 and only the text is set, so any UTF-16 unit can be typed
                    // without finding a key for it. sendEvent returns after the view has handled
                    // the press, which keeps the edits in order.
                    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(unit)));
                    QApplication::sendEvent(view, &press);
                }
                break;
            case Action::What::backspace: QTest::keyClick(view, Qt::Key_Backspace); break;
            case Action::What::del: QTest::keyClick(view, Qt::Key_Delete); break;
            case Action::What::wordBackspace: QTest::keyClick(view, Qt::Key_Backspace, Qt::ControlModifier); break;
            case Action::What::wordDelete: QTest::keyClick(view, Qt::Key_Delete, Qt::ControlModifier); break;
            case Action::What::enter: QTest::keyClick(view, Qt::Key_Return); break;
            case Action::What::caret:
            case Action::What::select: place(action.anchor, action.position); break;
            case Action::What::breakRun:
                if (merge)
                    view->breakUndoCoalescing();
                else
                    pane.breakUndoCoalescing();
                break;
        }
    }
    QUndoStack& stack = *undo;
    Outcome outcome;
    // A push that merges adds nothing here: two letters typed in one run count as 1. The count and
    // names are read while all steps are still done, though QUndoStack would also count undone
    // ones.
    outcome.count = stack.count();
    for (int i = 0; i < stack.count(); ++i) outcome.names.push_back(stack.text(i));
    // Reads the live view, so it has to be called straight after each undo or redo.
    const auto snapshot = [&] { return Snapshot{view->text()->str(), view->selection()}; };
    // The first entry is the state after taking back the newest step, the last one the starting
    // text. The redo loop then climbs the same levels and ends at the final text.
    while (stack.canUndo()) {
        stack.undo();
        outcome.undone.push_back(snapshot());
    }
    while (stack.canRedo()) {
        stack.redo();
        outcome.redone.push_back(snapshot());
    }
    return outcome;
}

// Qt's own text edit, undoing with its own cursor.
Outcome runOnAPlainTextEdit(const Sequence& sequence) {
    QTextEdit view;
    view.setPlainText(QString::fromStdU16String(sequence.text));
    view.document()->clearUndoRedoStacks();
    const auto place = [&](int anchor, int position) {
        QTextCursor cursor(view.document());
        // Puts both ends at the anchor; the next call moves the position alone, which may go
        // backwards, as in select(4, 1).
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
    };
    for (const Action& action : sequence.actions) {
        switch (action.what) {
            case Action::What::type:
                for (char16_t unit : action.text) {
                    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(unit)));
                    QApplication::sendEvent(&view, &press);
                }
                break;
            case Action::What::backspace: QTest::keyClick(&view, Qt::Key_Backspace); break;
            case Action::What::del: QTest::keyClick(&view, Qt::Key_Delete); break;
            case Action::What::wordBackspace: QTest::keyClick(&view, Qt::Key_Backspace, Qt::ControlModifier); break;
            case Action::What::wordDelete: QTest::keyClick(&view, Qt::Key_Delete, Qt::ControlModifier); break;
            case Action::What::enter: QTest::keyClick(&view, Qt::Key_Return); break;
            case Action::What::caret:
            case Action::What::select: place(action.anchor, action.position); break;
            // Marking the document unmodified keeps Qt from merging the next edit into the last
            // undo item, which makes it the counterpart of breakCoalescing.
            case Action::What::breakRun: view.document()->setModified(false); break;
        }
    }
    Outcome outcome;
    // Only shown in failure output. The comparison uses the number of undos actually taken, which
    // can be smaller.
    outcome.count = view.document()->availableUndoSteps();
    const auto snapshot = [&] {
        const QTextCursor cursor = view.textCursor();
        // toPlainText gives paragraph breaks as line feeds, so the result can be compared with a
        // pane's text. Cursor positions count UTF-16 units, as PaneSelection's do here.
        return Snapshot{view.toPlainText().toStdU16String(), PaneSelection{cursor.anchor(), cursor.position()}};
    };
    while (view.document()->isUndoAvailable()) {
        view.undo();
        outcome.undone.push_back(snapshot());
    }
    while (view.document()->isRedoAvailable()) {
        view.redo();
        outcome.redone.push_back(snapshot());
    }
    return outcome;
}

// The steps as the pane's own view pushes them: it makes each edit, decides its kind and pushes it.
class StepPane {
public:
    // Sets no caret: each sequence opens with a caret or select action that does.
    explicit StepPane(const std::u16string& text) { m_text.setText(SharedText(text)); }

    Outcome run(const std::vector<Action>& actions) {
        for (const Action& action : actions) perform(action);
        Outcome outcome;
        outcome.count = m_stack.count();
        for (int i = 0; i < m_stack.count(); ++i) outcome.names.push_back(m_stack.text(i));
        while (m_stack.canUndo()) {
            m_stack.undo();
            // The step's callback has placed m_selection by the time undo returns; nothing else
            // moves it in this loop.
            outcome.undone.push_back(Snapshot{m_text.str(), m_selection});
        }
        while (m_stack.canRedo()) {
            m_stack.redo();
            outcome.redone.push_back(Snapshot{m_text.str(), m_selection});
        }
        return outcome;
    }

private:
    // Works out, for each key, the range it removes and the kind of its step. These choices must
    // match those of the real view, because the test expects equal counts, names and snapshots
    // from both.
    void perform(const Action& action) {
        const int at = m_selection.position;
        const int lineStart = m_text.lineStart(m_text.lineOf(at));
        const std::u16string_view line = m_text.line(m_text.lineOf(at));
        // A step within the line, or over its line feed at its edge.
        const auto step = [&](std::optional<int> (*within)(std::u16string_view, int), int beyond) {
            const std::optional<int> found = within(line, at - lineStart);
            // With the caret at 2 in "ab\ncd\nef\n" the line "ab" has no further character, so
            // Delete goes on to 3 and takes the line feed. At the end of the text the clamp gives
            // the caret back, and remove then pushes nothing.
            return found ? lineStart + *found : std::clamp(at + beyond, 0, m_text.size());
        };
        switch (action.what) {
            case Action::What::type:
                for (char16_t unit : action.text)
                    replace(Kind::typing, m_selection.start(), m_selection.end(), std::u16string(1, unit));
                break;
            case Action::What::backspace: {
                // Backspace takes one code point where Delete takes a whole character: after e and
                // a combining accent it removes the accent alone. The two halves of a surrogate
                // pair have to go together, and at > 1 keeps the index at - 2 from going below 0.
                const bool pair =
                    at > 1 && QChar::isLowSurrogate(m_text.at(at - 1)) && QChar::isHighSurrogate(m_text.at(at - 2));
                remove(Kind::erasing, at - (pair ? 2 : 1));
                break;
            }
            case Action::What::del: remove(Kind::deleting, step(TextBoundaries::nextCharacter, 1)); break;
            // Word removals are never erasing or deleting, however little they take, so they are
            // not passed off as part of a run of single Backspaces or Deletes.
            case Action::What::wordBackspace: remove(Kind::other, step(TextBoundaries::previousWord, -1)); break;
            case Action::What::wordDelete: remove(Kind::other, step(TextBoundaries::nextWord, 1)); break;
            case Action::What::enter: replace(Kind::other, m_selection.start(), m_selection.end(), u"\n"); break;
            case Action::What::caret:
            case Action::What::select: m_selection = PaneSelection{action.anchor, action.position}; break;
            case Action::What::breakRun:
                // The step below index() is the last one done; at index 0 there is none.
                // QUndoStack hands its commands out as const, hence the const_cast, and the
                // static_cast holds because replace pushes nothing but PaneEditStep here.
                if (m_stack.index() > 0)
                    const_cast<PaneEditStep*>(static_cast<const PaneEditStep*>(m_stack.command(m_stack.index() - 1)))
                        ->breakCoalescing();
                break;
        }
    }

    // Backspace and Delete remove the selection, else from the caret to `to`.
    void remove(Kind kind, int to) {
        // A selection overrides the range worked out for the key: select(4, 1) and Backspace turn
        // "abcdef" into "aef" in a step of kind other. Without one, the target may lie on either
        // side of the caret, so the ends are sorted, and a target equal to the caret leaves no
        // empty step on the stack.
        if (!m_selection.isEmpty()) {
            replace(Kind::other, m_selection.start(), m_selection.end(), u"");
        } else if (to != m_selection.position) {
            replace(kind, std::min(to, m_selection.position), std::max(to, m_selection.position), u"");
        }
    }

    // Makes the edit, then pushes a step describing it. Typing "xy" over units 1 to 4 of "abcdef"
    // gives two kinds: x replaces "bcd" as other, then y goes in at 2 with nothing selected and
    // stays typing, leaving "axyef".
    void replace(Kind kind, int from, int to, std::u16string inserted) {
        // Typing over a selection is not plain typing.
        if (kind == Kind::typing && from != to) kind = Kind::other;
        const PaneSelection before = m_selection;
        // The removed text must be copied before m_text changes, since undo has nothing else to
        // restore it from.
        PaneEditStep::Replacement replacement{from, std::u16string(m_text.slice(from, to)), inserted};
        m_text.replace(from, to - from, inserted);
        m_selection = PaneSelection::caret(from + static_cast<int>(inserted.size()));
        // QUndoStack::push calls redo at once, but the text is already changed, so a step's first
        // redo must not apply the edit again. The push may also merge the new step into the top
        // one and delete it, so no pointer to it is kept.
        m_stack.push(new PaneEditStep(m_text, kind, {std::move(replacement)}, before, m_selection,
                                      [this](PaneSelection selection) { m_selection = selection; }));
    }

    PaneText m_text;
    PaneSelection m_selection;
    // Declared last and so destroyed first, while the text and the selection its steps were given
    // still exist.
    QUndoStack m_stack;
};

// The steps merge as Qt's text edit merges its undo levels and put the caret back where it does, both
// as pushed here and as a pane's view pushes them for its keys.
TEST_P(PaneEditStepTest, TypingMergesAndUndoPlacesTheCaretAsQtsTextEdit) {
    // Positions count UTF-16 units in the text as the earlier actions left it. In "joining lines"
    // two Deletes at 2 turn "ab\ncd\nef\n" into "abd\nef\n"; caret(4) is then just before e, and
    // two Backspaces take the line feed and the d, leaving "abef\n".
    const Sequence sequences[] = {
        {"typing", u"abc\n", {caret(1), type(u"xyz")}},
        {"backspaces", u"abcdef\n", {caret(4), kBackspace, kBackspace}},
        {"deletes", u"abcdef\n", {caret(2), kDelete, kDelete}},
        {"backspace then delete", u"abcdef\n", {caret(3), kBackspace, kDelete}},
        {"delete then backspace", u"abcdef\n", {caret(3), kDelete, kBackspace}},
        {"marks and pairs", u"ae\u0301\U0001F600b\n", {caret(1), kDelete, kDelete, kBackspace, caret(1), kBackspace}},
        {"typing then backspace", u"abc\n", {caret(1), type(u"xy"), kBackspace, type(u"q")}},
        {"word backspaces", u"one two three\n", {caret(13), kWordBackspace, kWordBackspace}},
        {"backspace around a word backspace", u"one two three\n", {caret(13), kBackspace, kWordBackspace, kBackspace}},
        {"word deletes", u"one two three\n", {caret(0), kWordDelete, kWordDelete, kDelete}},
        {"joining lines", u"ab\ncd\nef\n", {caret(2), kDelete, kDelete, caret(4), kBackspace, kBackspace}},
        {"typing over a selection", u"abcdef\n", {select(1, 4), type(u"xy"), type(u"z")}},
        {"typing, then over a selection", u"abcdef\n", {caret(1), type(u"q"), select(2, 4), type(u"xy")}},
        {"backspace over a selection", u"abcdef\n", {select(4, 1), kBackspace, kBackspace}},
        {"enter", u"abc\n", {caret(1), type(u"x"), kEnter, type(u"y"), kEnter, kEnter}},
        {"enter over a selection", u"abcdef\n", {select(1, 3), kEnter, type(u"x")}},
        {"moving the caret", u"abcdef\n", {caret(1), type(u"x"), caret(5), type(u"y"), caret(2), type(u"z")}},
        {"moving away and back", u"abcdef\n", {caret(1), type(u"x"), caret(5), caret(2), type(u"y")}},
        {"word removals over line feeds", u"ab\ncd\n", {caret(3), kWordBackspace, kWordBackspace, kWordDelete}},
        {"typing after a stand-in", u"a\rb\u2028\n", {caret(2), type(u"xy"), caret(6), type(u"z\t")}},
        {"enter then backspace", u"abc\n", {caret(1), kEnter, kBackspace, kBackspace}},
        {"after a break", u"abc\n", {caret(1), type(u"x"), kBreak, type(u"y"), kBackspace, kBreak, kBackspace}},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        const Outcome qt = runOnAPlainTextEdit(sequence);
        const Outcome steps = StepPane(sequence.text).run(sequence.actions);
        const Outcome pane = runOnAnEditor(GetParam(), sequence);
        // Whole Outcomes are compared, so the view has to split its steps exactly as StepPane
        // does, with the same names and the same caret after each undo and redo.
        EXPECT_EQ(pane, steps) << "pane:\n" << pane << "steps:\n" << steps;
        // All kinds used in these sequences, word removals and Enter included, carry the same
        // name.
        EXPECT_EQ(steps.names, std::vector<QString>(static_cast<std::size_t>(steps.count), QStringLiteral("Typing")));
        // Qt counts an edit block's parts among its undo steps: the undos it takes are the levels.
        ASSERT_EQ(steps.count, static_cast<int>(qt.undone.size())) << "steps:\n" << steps << "Qt:\n" << qt;
        // Qt's plain text turns the characters shown through stand-ins into line breaks.
        const bool sameText = !PlaceholderCharacters::needsPlaceholder(sequence.text);
        // The loops below index both lists with one i, so a difference in length has to end the
        // test here.
        ASSERT_EQ(steps.undone.size(), qt.undone.size());
        ASSERT_EQ(steps.redone.size(), qt.redone.size());
        for (std::size_t i = 0; i < steps.undone.size(); ++i) {
            // Checked even where the texts cannot be: a line break shown for another character
            // still takes one position, so the offsets agree.
            EXPECT_EQ(steps.undone[i].selection, qt.undone[i].selection) << "undo " << i << "\n" << steps << qt;
            if (sameText) {
                EXPECT_EQ(steps.undone[i].text, qt.undone[i].text) << "undo " << i;
            }
        }
        for (std::size_t i = 0; i < steps.redone.size(); ++i) {
            EXPECT_EQ(steps.redone[i].selection, qt.redone[i].selection) << "redo " << i << "\n" << steps << qt;
            if (sameText) {
                EXPECT_EQ(steps.redone[i].text, qt.redone[i].text) << "redo " << i;
            }
        }
    }
}

// Two panes' texts and the window's one undo stack, steps pushed straight onto it.
struct TwoPanes {
    TwoPanes() {
        left->setText(SharedText(u"left"));
        right->setText(SharedText(u"right"));
    }

    // Replaces the given number of units at a position and pushes the matching step. Removing 4
    // units at 0 of "left" and inserting "x" records "left" as removed and puts the caret at 1.
    void edit(PaneText& text, Kind kind, int position, int removed, std::u16string inserted,
              const QString& name = QStringLiteral("Typing")) {
        PaneEditStep::Replacement replacement{position, std::u16string(text.slice(position, position + removed)),
                                              inserted};
        text.replace(position, removed, inserted);
        const auto after = PaneSelection::caret(position + static_cast<int>(inserted.size()));
        // The name takes effect only with Kind::named: a step of kind other given "Paste" still
        // reads "Typing".
        stack.push(new PaneEditStep(
            text, kind, {std::move(replacement)}, PaneSelection::caret(position), after,
            [this](PaneSelection selection) { restored.push_back(selection); }, name));
    }
    void type(PaneText& text, int position, std::u16string typed) {
        edit(text, Kind::typing, position, 0, std::move(typed));
    }
    // Needs at least one step that is done, as it reads the one just below index().
    void breakTop() {
        const_cast<PaneEditStep*>(static_cast<const PaneEditStep*>(stack.command(stack.index() - 1)))
            ->breakCoalescing();
    }

    QUndoStack stack;
    // Held by pointer so that a test can destroy one text while the stack still has its steps. The
    // stack is declared first, so at the end too the steps outlive both texts.
    std::unique_ptr<PaneText> left = std::make_unique<PaneText>();
    std::unique_ptr<PaneText> right = std::make_unique<PaneText>();
    // Selections handed back by the steps of either text, in the order of the calls. Pushing adds
    // nothing; only a later undo or redo does.
    std::vector<PaneSelection> restored;
};

TEST(PaneEditStep, StepsMergeOnlyIntoTheTopStepOfTheSamePaneWhileItsRunLasts) {
    struct Case {
        const char* name;
        std::function<void(TwoPanes&)> edits;
        // Expected step names, bottom first; their number shows which edits merged.
        std::vector<QString> names;
        std::u16string left;
    };
    const QString typing = QStringLiteral("Typing");
    const Case cases[] = {
        {"typing on", [](TwoPanes& p) { p.type(*p.left, 4, u"a"), p.type(*p.left, 5, u"b"); }, {typing}, u"leftab"},
        {"after an undo and a redo",
         [](TwoPanes& p) {
             p.type(*p.left, 4, u"a");
             p.stack.undo();
             p.stack.redo();
             // The redone step is on top again with its run intact, so b at 5 still joins it.
             p.type(*p.left, 5, u"b");
         },
         {typing},
         u"leftab"},
        {"the other pane's typing at the same place",
         [](TwoPanes& p) { p.type(*p.left, 4, u"a"), p.type(*p.right, 5, u"b"); },
         {typing, typing},
         u"lefta"},
        {"into a step the other pane's stood above",
         [](TwoPanes& p) {
             p.type(*p.left, 4, u"a");
             p.type(*p.right, 0, u"b");
             p.stack.undo();
             // This push discards the undone step of the other pane and leaves the step of a on
             // top. The typing would fit at 5, but the run ended when another pane's step stood
             // above it, so c gets a step of its own.
             p.type(*p.left, 5, u"c");
         },
         {typing, typing},
         u"leftac"},
        {"into a step a named step stood above",
         [](TwoPanes& p) {
             p.type(*p.left, 4, u"a");
             p.edit(*p.right, Kind::named, 0, 0, u"b", QStringLiteral("Use Left"));
             p.stack.undo();
             // A named step that stood above ends the run just as well, even after it was undone.
             p.type(*p.left, 5, u"c");
         },
         {typing, typing},
         u"leftac"},
        {"after a break",
         [](TwoPanes& p) {
             p.type(*p.left, 4, u"a");
             p.breakTop();
             p.type(*p.left, 5, u"b");
         },
         {typing, typing},
         u"leftab"},
        {"into a named step",
         [](TwoPanes& p) {
             p.edit(*p.left, Kind::named, 4, 0, u"a", QStringLiteral("Use Left"));
             // Follows on directly from the named step's text, yet must stay apart, or undoing
             // "Use Left" would take typed text along.
             p.type(*p.left, 5, u"b");
         },
         {QStringLiteral("Use Left"), typing},
         u"leftab"},
        {"a named step into typing",
         [](TwoPanes& p) {
             p.type(*p.left, 4, u"a");
             p.edit(*p.left, Kind::named, 5, 0, u"b", QStringLiteral("Use Right"));
         },
         {typing, QStringLiteral("Use Right")},
         u"leftab"},
        {"a step of two replacements",
         [](TwoPanes& p) {
             // Each position refers to the text left by the replacement before it: dropping "le"
             // at 0 gives "ft", and 2 is then its end, giving "ftle". Undo therefore has to go
             // through them backwards, first removing at 2, then inserting at 0.
             std::vector<PaneEditStep::Replacement> moved = {{0, u"le", u""}, {2, u"", u"le"}};
             p.left->replace(0, 2, u"");
             p.left->replace(2, 0, u"le");
             p.stack.push(new PaneEditStep(*p.left, Kind::other, moved, PaneSelection{0, 2}, PaneSelection{2, 4},
                                           [](PaneSelection) {}));
         },
         {typing},
         u"ftle"},
        {"a name on a step that is not named",
         [](TwoPanes& p) { p.edit(*p.left, Kind::other, 0, 4, u"x", QStringLiteral("Paste")); },
         {typing},
         u"x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoPanes panes;
        c.edits(panes);
        std::vector<QString> names;
        for (int i = 0; i < panes.stack.count(); ++i) names.push_back(panes.stack.text(i));
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(panes.left->str(), c.left);
        // Every step still takes back exactly what it did, and does it again.
        const std::u16string right = panes.right->str();
        while (panes.stack.canUndo()) panes.stack.undo();
        // One stack serves both panes, so undoing everything must bring back both texts, including
        // the one a case never touched.
        EXPECT_EQ(panes.left->str(), u"left");
        EXPECT_EQ(panes.right->str(), u"right");
        while (panes.stack.canRedo()) panes.stack.redo();
        EXPECT_EQ(panes.left->str(), c.left);
        EXPECT_EQ(panes.right->str(), right);
    }
}

TEST(PaneEditStep, UndoAndRedoOfAPaneThatIsGoneDoNothing) {
    testing::application();
    TwoPanes panes;
    panes.type(*panes.left, 0, u"a");
    panes.type(*panes.right, 0, u"b");
    // The step of the left text stays on the stack below that of the right one. The undos reach
    // right and then left, the redos left and then right, so b is taken out and put back while the
    // left text's two turns pass without effect.
    panes.left.reset();
    panes.stack.undo();
    panes.stack.undo();
    panes.stack.redo();
    panes.stack.redo();
    EXPECT_EQ(panes.right->str(), u"bright");
    // Only the pane still there had its caret placed.
    EXPECT_EQ(panes.restored, (std::vector<PaneSelection>{PaneSelection::caret(0), PaneSelection::caret(1)}));
}

// Runs the comparison with Qt once for each view kind; the tests declared with plain TEST run
// once.
INSTANTIATE_TEST_SUITE_P(Kinds, PaneEditStepTest, testing::kViewKinds, testing::viewKindName);

}  // namespace
}  // namespace brindleaf
