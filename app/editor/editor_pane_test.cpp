/*
 * Drives the panes of a real controller as a user would, with key events, the clipboard and the
 * undo stack, and then checks the text, the line index, the caret and the line edits reported.
 * Texts enter through the controller as documents, and a recording delegate notes what each edit
 * reports. Long texts are measured in the background, so tests that load one wait for it before
 * they expect an editable pane. The line index edit and the column measuring are also tested
 * directly, without a pane.
 */
#include "app/editor/editor_pane.h"
#include "app/editor/text_measures.h"

#include <random>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>
#include <QTextLayout>
#include <QUndoStack>

#include "app/editor/editor_test_support.h"
#include "app/editor/pane_text_layout.h"
#include "app/text/line_index_edit.h"
#include "app/text/pane_edit_step.h"

namespace brindleaf {
namespace {

using testing::EditorTest;
using testing::RecordingEditorDelegate;

class EditorPaneTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // Created here and not in an initialiser, so that the base class has finished its set-up
        // before the controller exists.
        m_controller = std::make_unique<CompareEditorController>();
        m_controller->setDelegate(&m_delegate);
        m_delegate.follow(*m_controller);
    }

    EditorPane& left() { return m_controller->leftPane(); }
    EditorPane& right() { return m_controller->rightPane(); }
    // A text of at least `kBackgroundBuildLength` units is still being measured when this returns;
    // such a test has to call `waitForDocuments` before it can edit.
    void load(EditorPane& pane, std::u16string text) {
        m_controller->setDocument(PaneDocument::makeText(std::move(text)), pane.side());
    }
    // Places the caret at `offset` and types `keys` as the user would.
    void type(EditorPane& pane, int offset, const QString& keys) {
        pane.textView()->setSelection(PaneSelection::caret(offset));
        for (QChar key : keys) {
            // A line feed is sent as the Return key. Other characters go as a key press with no
            // key code and the character as its text, so even those without a key can be typed.
            if (key == QLatin1Char('\n')) {
                QTest::keyClick(pane.textView(), Qt::Key_Return);
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(key));
            QApplication::sendEvent(pane.textView(), &press);
        }
    }

    // Declared before the controller and so destroyed after it: the controller holds a pointer to
    // the delegate.
    RecordingEditorDelegate m_delegate;
    std::unique_ptr<CompareEditorController> m_controller;
};

TEST_F(EditorPaneTest, LineBreakingCharactersRoundTripAndKeepOneLinePerRow) {
    const std::u16string text =
        u"a\u2028b\u2029c\u0085d\ve\ff\rg\uFDD0\uFDD1 nb\u00A0sp \U0001F600\nsecond\u2028line\n";
    load(left(), text);
    EXPECT_EQ(left().text(), text);
    EXPECT_EQ(m_controller->text(PaneSide::left), text);
    // Only the two line feeds start lines, and every line is one line tall.
    ASSERT_EQ(left().paneText().lineCount(), 3);
    // The third line is the empty one after the last line feed.
    for (int line = 0; line < 3; ++line) {
        SCOPED_TRACE(line);
        EXPECT_EQ(left().textLayout()->lineLayout(line)->lineCount(), 1);
        EXPECT_DOUBLE_EQ(left().textLayout()->lineSpan(line), m_controller->metrics().lineHeight);
    }
    EXPECT_EQ(left().lineIndex(), LineIndex(text));

    // A replacement keeps them too, and so do copying and undo.
    const std::u16string replaced = u"x\u2029y\u2028z\n";
    PaneEditStep::replaceAll(m_controller->undoManager(), left().paneText(), replaced, QStringLiteral("Paste"));
    EXPECT_EQ(left().text(), replaced);
    m_controller->undoManager().undo();
    EXPECT_EQ(left().text(), text);

    // The undo above brought the first text back, so the copy is compared with `text`.
    left().textView()->selectAll();
    left().textView()->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdU16String(text));
}

TEST_F(EditorPaneTest, ATypedStandInCharacterIsNotTakenForTheOriginal) {
    load(left(), u"a\u2028");
    // Offset 2 is the end of the text, after U+2028. The typed U+21B5 has to stay that character,
    // and the separator before it has to stay U+2028.
    type(left(), 2, QStringLiteral("\u21B5b"));
    EXPECT_EQ(left().text(), u"a\u2028\u21B5b");
}

TEST_F(EditorPaneTest, PastedTextKeepsItsCharactersAndNormalisesLineBreaks) {
    load(left(), u"ab");
    left().textView()->setSelection(PaneSelection::caret(1));
    // The clipboard takes ownership of the data, so it isn't deleted here.
    auto* data = new QMimeData;
    data->setText(QString::fromUtf16(u"1\r\n2\r3\u20284"));
    QGuiApplication::clipboard()->setMimeData(data);
    left().textView()->paste();
    // Pasting turns both the CR LF pair and the lone CR into a line feed but leaves U+2028 alone.
    // Loading and `replaceAsUser` keep carriage returns, as the random text test below shows.
    EXPECT_EQ(left().text(), u"a1\n2\n3\u20284b");
}

TEST_F(EditorPaneTest, EditsAreReportedInLines) {
    std::u16string text;
    for (int i = 0; i < 8; ++i) text += u"line " + std::u16string(1, char16_t(u'0' + i)) + u"\n";
    load(left(), text);
    // A load is no edit.
    EXPECT_TRUE(m_delegate.lineEdits.empty());
    const std::uint64_t version = left().textVersion();
    EXPECT_GT(version, 0u);

    struct Case {
        const char* name;
        std::function<void()> edit;
        LineEdit expected;
    };
    // Looked up when an edit runs, not when the table is built: the cases share one text, and each
    // starts from what the one before left.
    const auto start = [&](int line) { return static_cast<int>(*left().lineIndex().start(line)); };
    const Case cases[] = {
        {"a line feed inside line 4", [&] { type(left(), start(4) + 2, QStringLiteral("\n")); },
         LineEdit{.after = 4, .removed = 0, .inserted = 1}},
        {"deleting the whole line 4", [&] { left().textView()->replaceAsUser(start(4), start(5) - start(4), u""); },
         LineEdit{.after = 3, .removed = 1, .inserted = 0}},
        {"a character inside line 2", [&] { type(left(), start(2) + 1, QStringLiteral("x")); },
         LineEdit{.after = 2, .removed = 0, .inserted = 0}},
        {"joining lines 0 and 1", [&] { left().textView()->replaceAsUser(start(1) - 1, 1, u""); },
         LineEdit{.after = 0, .removed = 1, .inserted = 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reports pile up over the cases, so each case checks that exactly one was added.
        const std::size_t before = m_delegate.lineEdits.size();
        c.edit();
        ASSERT_EQ(m_delegate.lineEdits.size(), before + 1);
        EXPECT_EQ(m_delegate.lineEdits.back().first, c.expected);
        EXPECT_EQ(m_delegate.lineEdits.back().second, PaneSide::left);
        // The index is compared with one built afresh from the text.
        EXPECT_EQ(left().lineIndex(), LineIndex(left().text()));
    }
    EXPECT_GT(left().textVersion(), version);
}

TEST_F(EditorPaneTest, TheLineIndexFollowsRandomEditsExactly) {
    // The fixed seed repeats the same edits from run to run with the same standard library, so the
    // step in a failure's trace can be found again.
    std::mt19937 random(7);
    load(left(), u"one\ntwo\n\nthree\u2028four\nfive");
    const std::u16string pieces[] = {u"", u"\n", u"ab", u"\n\nx", u"y\n", u"\u2029", u"\U0001F600"};
    for (int step = 0; step < 300; ++step) {
        const int length = static_cast<int>(left().text().size());
        std::uniform_int_distribution<int> position(0, length);
        int from = position(random);
        int to = position(random);
        if (from > to) std::swap(from, to);
        // A copy, since the edit below changes the index the pane refers to, and the expected
        // report is worked out from the lines before the edit.
        const LineIndex before = left().lineIndex();
        const std::u16string& piece = pieces[step % std::size(pieces)];
        // At most 5 units go in one step, which keeps the text from being emptied at once: from 10
        // to 40 removes 5, from 10 to 12 removes 2.
        const int removed = std::min(to, from + 5) - from;
        const std::size_t reports = m_delegate.lineEdits.size();
        left().textView()->replaceAsUser(from, removed, piece);
        SCOPED_TRACE(step);
        ASSERT_EQ(left().lineIndex(), LineIndex(left().text()));
        // The lines reported replaced are those the edit replaced in the text before it.
        if (removed > 0 || !piece.empty()) {
            // Checked only when the step removed or inserted something; an edit that does neither
            // isn't expected to report.
            ASSERT_EQ(m_delegate.lineEdits.size(), reports + 1);
            EXPECT_EQ(m_delegate.lineEdits.back().first, LineEdit::replacing(from, removed, before, piece));
        }
    }
}

// After any edit, typed or made as the user's, the pane's text is exactly what the edits made of it,
// stand-in characters included.
TEST_F(EditorPaneTest, TheTextFollowsRandomEditsExactly) {
    std::mt19937 random(11);
    // The loaded text mixes line feeds with carriage returns and other separators, all of which
    // have to survive every step unchanged.
    std::u16string expected = u"one\r\ntwo\r\rthree\u2028four\u000Bfive\u0085six\u2029";
    load(left(), expected);
    const std::u16string pieces[] = {u"",       u"\r\n", u"\r",     u"ab",         u"\u2028", u"\u240D",
                                     u"\u000C", u"\n",   u"\u2029", u"\U0001F600", u"\uFDD0"};
    for (int step = 0; step < 300; ++step) {
        const int length = static_cast<int>(left().text().size());
        std::uniform_int_distribution<int> position(0, length);
        int from = position(random);
        int to = position(random);
        if (from > to) std::swap(from, to);
        // Never between the halves of a pair, where the view puts no caret.
        const auto whole = [&](int at) {
            // With a pair at 10 and 11, offset 11 moves back to 10, while 10 stays. The bounds are
            // tested first, as the end of the text has no unit to read.
            const std::u16string& now = left().text();
            return at > 0 && at < length && QChar::isLowSurrogate(now[at]) && QChar::isHighSurrogate(now[at - 1])
                       ? at - 1
                       : at;
        };
        from = whole(from);
        to = whole(to);
        SCOPED_TRACE(step);
        // Every fifth step types with the keyboard, Return included; the others replace text
        // directly. Both have to match the same change made to the plain string.
        if (step % 5 == 0) {
            type(left(), from, QStringLiteral("k\n"));
            expected.insert(static_cast<std::size_t>(from), u"k\n");
        } else {
            // `from` is already at a whole character, so moving the end back can bring it down to
            // `from` but not below: the count doesn't become negative.
            const int removed = whole(std::min(to, from + 7)) - from;
            const std::u16string& piece = pieces[step % std::size(pieces)];
            left().textView()->replaceAsUser(from, removed, piece);
            expected.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(removed), piece);
        }
        ASSERT_EQ(left().text(), expected);
    }
}

TEST(LineIndexEdit, MatchesARebuiltIndex) {
    struct Case {
        const char* name;
        std::u16string before;
        std::size_t location;
        std::size_t removed;
        std::u16string inserted;
    };
    const Case cases[] = {
        {"insert a line feed", u"ab\ncd\n", 1, 0, u"\n"},
        {"remove a line feed", u"ab\ncd\n", 2, 1, u""},
        {"replace across lines", u"a\nb\nc\nd", 1, 4, u"x\ny"},
        {"at the very end", u"a\n", 2, 0, u"b\n"},
        {"everything", u"a\nb", 0, 3, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string after = c.before;
        after.replace(c.location, c.removed, c.inserted);
        std::vector<std::size_t> starts;
        // The starts are offsets in the text after the edit, one past each inserted line feed.
        // Replacing 4 units at 1 with "x\ny" gives 1 + 1 + 1 = 3, where the y stands in
        // "ax\ny\nd".
        for (std::size_t i = 0; i < c.inserted.size(); ++i)
            if (c.inserted[i] == u'\n') starts.push_back(c.location + i + 1);
        LineIndex index(c.before);
        ASSERT_TRUE(applyEdit(index, c.location, c.removed, c.inserted.size(), starts));
        EXPECT_EQ(index, LineIndex(after));
    }
    LineIndex index(u"ab");
    // Removing 5 units at 1 would reach past the end of a text of 2. The edit is refused and the
    // index stays as it was.
    EXPECT_FALSE(applyEdit(index, 1, 5, 0, {}));
    EXPECT_EQ(index, LineIndex(u"ab"));
}

// The steps the text's owner makes (a copied difference, a reload) beside the view's typing.
TEST_F(EditorPaneTest, ReplacementsAreSmallNamedUndoSteps) {
    load(left(), u"alpha\nbeta\n");
    QUndoStack& stack = m_controller->undoManager();
    PaneText& text = left().paneText();
    // Replacing a text with an equal one makes no undo step.
    EXPECT_FALSE(PaneEditStep::replaceAll(stack, text, u"alpha\nbeta\n", QStringLiteral("Copy")));
    EXPECT_EQ(stack.count(), 0);

    type(left(), 0, QStringLiteral("x"));
    PaneEditStep::replaceAll(stack, text, u"xalpha\nbeta!\n", QStringLiteral("Copy Difference"));
    EXPECT_EQ(m_delegate.lineEdits.back().first, (LineEdit{.after = 1, .removed = 0, .inserted = 0}));
    PaneEditStep::replaceAll(stack, text, u"xalpha\nBeta!\n", QStringLiteral("Reload"));
    EXPECT_EQ(left().text(), u"xalpha\nBeta!\n");
    // The typing and the two replacements stay three steps, although they follow each other
    // directly.
    ASSERT_EQ(stack.count(), 3);
    EXPECT_EQ(stack.text(1), QStringLiteral("Copy Difference"));
    EXPECT_EQ(stack.text(2), QStringLiteral("Reload"));
    stack.undo();
    EXPECT_EQ(left().text(), u"xalpha\nbeta!\n");
    stack.undo();
    EXPECT_EQ(left().text(), u"xalpha\nbeta\n");
    stack.undo();
    EXPECT_EQ(left().text(), u"alpha\nbeta\n");
    stack.redo();
    stack.redo();
    EXPECT_EQ(left().text(), u"xalpha\nbeta!\n");

    // The view showing the text puts the caret where Qt's editor would: after redo, after the
    // text put in.
    EXPECT_EQ(left().textView()->selection(), PaneSelection::caret(12));
    stack.undo();
    // "xalpha\n" takes 7 units and "beta" 4, so the exclamation mark stood at 11. The caret was at
    // 12 after it and is at 11 once it has been taken out.
    EXPECT_EQ(left().textView()->selection(), PaneSelection::caret(11)) << "after the text put back";

    // Half a surrogate pair is never left behind.
    load(left(), u"\U0001F600");
    // The two characters share their first surrogate and differ only in the second, so a
    // replacement narrowed to the units that differ would cut through the pair.
    PaneEditStep::replaceAll(stack, text, u"\U0001F601", QStringLiteral("Paste"));
    EXPECT_EQ(left().text(), u"\U0001F601");
}

TEST_F(EditorPaneTest, OneUndoStackTakesBothPanesBackInOrder) {
    load(left(), u"left\n");
    load(right(), u"right\n");
    // Clears the stack, so that the count below is of the typing alone.
    m_controller->undoManager().clear();
    type(left(), 0, QStringLiteral("a"));
    type(right(), 0, QStringLiteral("b"));
    type(left(), 1, QStringLiteral("c"));
    EXPECT_EQ(left().text(), u"acleft\n");
    QUndoStack& stack = m_controller->undoManager();
    // The c directly follows the a on the left, but typing on the right came between them, so they
    // don't merge into one step.
    ASSERT_EQ(stack.count(), 3);
    stack.undo();
    EXPECT_EQ(left().text(), u"aleft\n");
    EXPECT_EQ(right().text(), u"bright\n");
    stack.undo();
    EXPECT_EQ(right().text(), u"right\n");
    stack.undo();
    EXPECT_EQ(left().text(), u"left\n");
    // The keyboard's undo goes through the same stack.
    stack.redo();
    stack.redo();
    // After two redos the b on the right is the latest step. The keys go to the left view, yet it
    // is the right pane that changes.
    QTest::keySequence(left().textView(), QKeySequence::Undo);
    EXPECT_EQ(right().text(), u"right\n");
    EXPECT_EQ(left().text(), u"aleft\n");
}

TEST_F(EditorPaneTest, DocumentsWithoutTextShowThePlaceholderAndRejectTyping) {
    struct Case {
        const char* name;
        PaneDocument document;
        bool editable;
    };
    const Case cases[] = {{"text", PaneDocument::makeText(u"abc"), true},
                          {"empty", PaneDocument::makeEmpty(), false},
                          {"binary", PaneDocument::makeBinary(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_controller->setDocument(c.document, PaneSide::left);
        EXPECT_EQ(left().isEditableDocument(), c.editable);
        EXPECT_EQ(left().textView()->isReadOnly(), !c.editable);
        EXPECT_EQ(left().container()->isPlaceholderVisible(), !c.editable);
        EXPECT_EQ(left().text(), c.document.text());
    }
    load(left(), u"abc");
    // The side still holds a text document here, so it's the read-only flag alone that refuses the
    // typing.
    m_controller->setReadOnly(true, PaneSide::left);
    type(left(), 0, QStringLiteral("x"));
    EXPECT_EQ(left().text(), u"abc");
    EXPECT_TRUE(left().textView()->isReadOnly());
}

// Every UTF-16 code unit, lone surrogates and stand-in characters included, between short lines.
std::u16string everyCodeUnit(int rounds) {
    std::u16string text;
    for (int round = 0; round < rounds; ++round) {
        // The counter is wider than a code unit: a 16-bit one would go from 0xFFFF back to 0 and
        // the loop wouldn't end.
        for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
            text += static_cast<char16_t>(unit);
            if (unit % 61 == 0) text += u'\n';
        }
    }
    return text;
}

// The pane shows the very text it was given, whether measured at once or in the background.
TEST_F(EditorPaneTest, ThePaneShowsExactlyTheTextGivenMeasuredAtOnceOrInTheBackground) {
    struct Case {
        const char* name;
        int rounds;
        bool inBackground;
    };
    // One round gives 65536 units and 1075 added line feeds, 66611 in all, below the 262144 at
    // which measuring moves to the background. Five rounds give 333055 and pass it.
    const Case cases[] = {{"at once", 1, false}, {"in the background", 5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string text = everyCodeUnit(c.rounds);
        load(left(), text);
        // Read straight after loading, before any waiting, to make sure each case takes the path
        // it is named for.
        EXPECT_EQ(left().isDocumentReady(), !c.inBackground);
        EXPECT_EQ(left().text(), text) << "known before it is shown";
        ASSERT_TRUE(testing::waitForDocuments(*m_controller));
        EXPECT_EQ(left().text(), text);
        EXPECT_EQ(left().lineIndex(), LineIndex(text));
    }
}

TEST_F(EditorPaneTest, ALongTextTakesNoEditsUntilItsDocumentIsShown) {
    m_controller->containerView()->resize(800, 500);
    m_controller->containerView()->show();
    std::u16string text;
    while (text.size() < EditorPane::kBackgroundBuildLength) text += u"a line of a long text\n";
    load(left(), text);
    ASSERT_FALSE(left().isDocumentReady());
    EXPECT_TRUE(left().textView()->isReadOnly());
    type(left(), 0, QStringLiteral("x"));
    EXPECT_EQ(left().text(), text);
    // The refused key leaves no undo step either.
    EXPECT_EQ(m_controller->undoManager().count(), 0);
    ASSERT_TRUE(testing::waitForDocuments(*m_controller));
    EXPECT_FALSE(left().textView()->isReadOnly());
    EXPECT_FALSE(left().container()->isPlaceholderVisible());
    type(left(), 0, QStringLiteral("x"));
    EXPECT_EQ(left().text(), u"x" + text);
    // The single entry comes from the last key typed; neither loading the text nor showing it
    // later counts as a change.
    EXPECT_EQ(m_delegate.textChanges, std::vector<PaneSide>{PaneSide::left});
}

TEST_F(EditorPaneTest, ALaterTextSupersedesADocumentStillBeingBuilt) {
    std::u16string first;
    while (first.size() < 4 * EditorPane::kBackgroundBuildLength) first += u"first text\n";
    std::u16string second;
    while (second.size() < EditorPane::kBackgroundBuildLength) second += u"second\n";
    struct Case {
        const char* name;
        std::u16string later;
    };
    const Case cases[] = {{"a short text", u"short\n"}, {"another long text", second}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load(left(), first);
        // Follows at once, with no events processed in between, so the first text is replaced
        // before its measured lines can be shown.
        load(left(), c.later);
        ASSERT_TRUE(testing::waitForDocuments(*m_controller));
        // The first document may still arrive: it is dropped, never shown.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 300) QCoreApplication::processEvents();
        EXPECT_EQ(left().text(), c.later);
        EXPECT_TRUE(left().isDocumentReady());
    }
}

TEST(EditorPaneMeasure, WidestLineColumns) {
    struct Case {
        const char* name;
        std::u16string text;
        int tabWidth;
        std::int64_t columns;
    };
    // A tab runs on to the next multiple of the tab width: after "abcde" it goes from column 5 to
    // 8, and the x makes 9. With a width of 8, a leading tab and an x make 9 as well. The CJK
    // characters and the emoji take two columns each.
    const Case cases[] = {
        {"empty", u"", 4, 0},
        {"ascii", u"abc\nabcde\nx", 4, 5},
        {"ten CJK characters", u"\u4E00\u4E01\u4E02\u4E03\u4E04\u4E05\u4E06\u4E07\u4E08\u4E09", 4, 20},
        {"a tab at column 5", u"abcde\tx", 4, 9},
        {"a surrogate pair counts once", u"\U0001F600", 4, 2},
        {"tab width 8", u"\tx", 8, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextMeasuring::widestLineColumns(
                      c.text, IndexRange{.lowerBound = 0, .upperBound = static_cast<std::int64_t>(c.text.size())},
                      c.tabWidth),
                  c.columns);
    }
    // The range covers only the second line, so the result is 2 and not the 6 of the first.
    EXPECT_EQ(TextMeasuring::widestLineColumns(u"abcdef\nab", IndexRange{.lowerBound = 7, .upperBound = 9}, 4), 2);
}

}  // namespace
}  // namespace brindleaf
