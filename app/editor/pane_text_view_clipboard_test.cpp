/*
 * Checks how a text view handles the clipboard, its context menu, input methods, very long lines
 * and edits made by others, with the fixture tests run for each view kind. Most tests load text
 * into a view with its own undo stack, set a selection, send a key, event or menu action, then
 * compare text, selection and step count. Where Qt's editor should behave alike, the same input
 * goes to a reference and the two must agree. Two tests build view, text and layout by hand inside
 * a window, to see them through the shell's finder and Edit menu. The clipboard is one for the
 * application, so its content carries over between steps.
 */
#include <QAction>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextCharFormat>
#include <QUndoStack>

#include "app/editor/pane_text_view.h"
#include "app/editor/pane_text_view_test_support.h"
#include "app/shell/menu_bar.h"
#include "app/shell/text_finder.h"

namespace brindleaf {
namespace {

using testing::EditorTest;
using testing::key;
using testing::OwnView;
using testing::press;
using testing::typed;

class PaneTextViewClipboardTest : public EditorTest, public ::testing::WithParamInterface<testing::ViewKind> {
protected:
    // The base class is set up first, then the view is made for the kind under test and shown,
    // since several tests send it focus, mouse clicks or grab its pixels. Until this has run,
    // m_own is null and view() must not be called.
    void SetUp() override {
        EditorTest::SetUp();
        m_own = std::make_unique<OwnView>(EditorMetrics(QFont(QStringLiteral("DejaVu Sans Mono"), 11), 4), GetParam());
        m_own->view.resize(600, 300);
        m_own->view.show();
    }
    PaneTextView& view() { return m_own->view; }
    std::unique_ptr<OwnView> m_own;
};

TEST_P(PaneTextViewClipboardTest, CopyGivesTheOriginalsAndPasteMakesLineFeeds) {
    // Characters that the layout shows through stand-ins are copied as themselves.
    const std::u16string text = u"a\rb\u2028c\vd\u2029e\u0085f\uFDD0\nz";
    m_own->load(text);
    view().selectAll();
    view().copy();
    // Both ways out of the view are checked, the clipboard and selectedText: neither may turn \r
    // or U+2028 into a line feed. Line ends are converted only on the way in, by a paste.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdU16String(), text);
    EXPECT_EQ(view().selectedText(), text);

    // Qt's editor set up as the pane's view once was pastes the same, caret and all.
    testing::ReferenceView reference(EditorMetrics(QFont(QStringLiteral("DejaVu Sans Mono"), 11), 4));
    struct Case {
        const char16_t* pasted;
        PaneSelection start;
        const char16_t* result;
        int caret;
    };
    // Each caret is counted in the converted text. "1\r\n2" shrinks from four units to three, so
    // pasting at 1 ends at 4. U+2028, U+0085, \v and U+FDD0 stay as they are. The last case
    // selects backwards, from 2 to 0, and so replaces all of "xy", leaving the caret at 2.
    const Case cases[] = {
        {u"1\r\n2", PaneSelection::caret(1), u"x1\n2y", 4},
        {u"1\r2\n3", PaneSelection::caret(1), u"x1\n2\n3y", 6},
        {u"1\u20282", PaneSelection::caret(1), u"x1\u20282y", 4},
        {u"\r\n\u0085\v\uFDD0", PaneSelection::caret(1), u"x\n\u0085\v\uFDD0y", 5},
        {u"1\r\n", PaneSelection{2, 0}, u"1\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.pasted).toStdString());
        // Both editors start afresh in each round. The step count of 1 below holds only if loading
        // also leaves the undo stack empty.
        m_own->load(u"xy");
        view().setSelection(c.start);
        reference.load(u"xy", c.start);
        QGuiApplication::clipboard()->setText(QString::fromUtf16(c.pasted));
        press(&view(), key(Qt::Key_V, Qt::ControlModifier));
        press(&reference, key(Qt::Key_V, Qt::ControlModifier));
        EXPECT_EQ(m_own->str(), c.result);
        EXPECT_EQ(m_own->str(), reference.str());
        EXPECT_EQ(view().selection(), reference.selection());
        EXPECT_EQ(view().selection(), PaneSelection::caret(c.caret));
        // A paste is a single step even when it replaces a selection: removal and insertion must
        // not be undone separately.
        EXPECT_EQ(m_own->stack.count(), 1);
        EXPECT_EQ(reference.undoSteps, 1);
    }
}

TEST_P(PaneTextViewClipboardTest, CutTakesTheSelectionOutAsOneStep) {
    m_own->load(u"abc def");
    // Units 1 to 4 of "abc def" are "bc d", which leaves "a" and "ef". One undo has to bring all
    // of them back.
    view().setSelection(PaneSelection{1, 5});
    view().cut();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("bc d"));
    EXPECT_EQ(m_own->str(), u"aef");
    m_own->stack.undo();
    EXPECT_EQ(m_own->str(), u"abc def");
    // Nothing selected, or read-only: nothing cut.
    view().setSelection(PaneSelection::caret(2));
    // A marker on the clipboard shows that a refused cut leaves the clipboard alone as well as the
    // text. An empty selection must not overwrite it with an empty string.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    view().cut();
    view().setSelection(PaneSelection{0, 3});
    view().setReadOnly(true);
    view().cut();
    EXPECT_EQ(m_own->str(), u"abc def");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

TEST_P(PaneTextViewClipboardTest, TheContextMenuHasQtsItemsAndStates) {
    struct Case {
        const char* name;
        bool readOnly;
        PaneSelection selection;
        bool clipboardText;
        std::vector<std::pair<QString, bool>> items;  // object name and enabled, separators as ""
    };
    // With an empty undo stack, Undo and Redo are off in both editable cases. Cut, Copy and Delete
    // follow the selection, and Paste follows the clipboard. A read-only view leaves out the
    // editing items altogether instead of disabling them.
    const Case cases[] = {
        {"editable, nothing selected",
         false,
         PaneSelection::caret(1),
         true,
         {{"edit-undo", false},
          {"edit-redo", false},
          {"", false},
          {"edit-cut", false},
          {"edit-copy", false},
          {"edit-paste", true},
          {"edit-delete", false},
          {"", false},
          {"select-all", true}}},
        {"editable, a selection, an empty clipboard",
         false,
         PaneSelection{0, 2},
         false,
         {{"edit-undo", false},
          {"edit-redo", false},
          {"", false},
          {"edit-cut", true},
          {"edit-copy", true},
          {"edit-paste", false},
          {"edit-delete", true},
          {"", false},
          {"select-all", true}}},
        {"read-only", true, PaneSelection{0, 2}, true, {{"edit-copy", true}, {"", false}, {"select-all", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_own->load(u"abc");
        view().setReadOnly(c.readOnly);
        view().setSelection(c.selection);
        if (c.clipboardText)
            QGuiApplication::clipboard()->setText(QStringLiteral("x"));
        else
            QGuiApplication::clipboard()->clear();
        // Qt's own editor over the same text is the reference for the texts and keys.
        QTextEdit reference;
        reference.setPlainText(QStringLiteral("abc"));
        reference.setReadOnly(c.readOnly);
        QTextCursor cursor = reference.textCursor();
        // Setting the anchor first and then moving with KeepAnchor gives the reference the same
        // direction of selection, not just the same range.
        cursor.setPosition(c.selection.anchor);
        cursor.setPosition(c.selection.position, QTextCursor::KeepAnchor);
        reference.setTextCursor(cursor);
        std::unique_ptr<QMenu> expected(reference.createStandardContextMenu());
        std::unique_ptr<QMenu> menu(view().createStandardContextMenu());
        std::vector<std::pair<QString, bool>> items;
        // Separators are entered with an empty name and false, whatever their own enabled state
        // is, so that the list can be compared with the table in one go.
        for (QAction* action : menu->actions())
            items.emplace_back(action->isSeparator() ? QString() : action->objectName(),
                               !action->isSeparator() && action->isEnabled());
        EXPECT_EQ(items, c.items);
        const QList<QAction*> ours = menu->actions();
        const QList<QAction*> theirs = expected->actions();
        // The loop below indexes both lists with one counter, so a difference in length has to end
        // the test here.
        ASSERT_EQ(ours.size(), theirs.size());
        for (qsizetype i = 0; i < ours.size(); ++i) {
            EXPECT_EQ(ours[i]->text(), theirs[i]->text());
            EXPECT_EQ(ours[i]->objectName(), theirs[i]->objectName());
            // The reference's Undo and Redo follow the history of its own document, while the
            // view's follow the stack it was given, so their states are not comparable. The table
            // above has already checked them.
            if (ours[i]->objectName() != "edit-undo" && ours[i]->objectName() != "edit-redo") {
                EXPECT_EQ(ours[i]->isEnabled(), theirs[i]->isEnabled()) << ours[i]->objectName().toStdString();
            }
        }
    }
    // Undo and Redo speak of the stack given.
    view().setReadOnly(false);
    m_own->load(u"abc");
    view().setSelection(PaneSelection::caret(3));
    press(&view(), typed(u"d"));
    std::unique_ptr<QMenu> menu(view().createStandardContextMenu());
    QAction* undo = menu->findChild<QAction*>(QStringLiteral("edit-undo"));
    ASSERT_NE(undo, nullptr);
    EXPECT_TRUE(undo->isEnabled());
    // Triggering the action must reach the stack: the typed "d" goes and "abc" is back.
    undo->trigger();
    EXPECT_EQ(m_own->str(), u"abc");
    view().setSelection(PaneSelection{0, 1});
    // The first menu was made while nothing was selected, so a new one is asked for once there is
    // a selection for Delete to act on.
    menu.reset(view().createStandardContextMenu());
    menu->findChild<QAction*>(QStringLiteral("edit-delete"))->trigger();
    EXPECT_EQ(m_own->str(), u"bc");
}

TEST_P(PaneTextViewClipboardTest, AnInputMethodComposesThenCommitsAsTyping) {
    m_own->load(u"ab");
    view().setFocus();
    view().setSelection(PaneSelection::caret(1));
    // The Cursor attribute puts the caret after both units of "ni". Its length of 1 keeps the
    // caret visible, as a length of 0 would hide it.
    QInputMethodEvent compose(QStringLiteral("ni"), {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, 2, 1)});
    QApplication::sendEvent(&view(), &compose);
    // A composition is shown, not part of the text.
    EXPECT_EQ(m_own->str(), u"ab");
    EXPECT_EQ(m_own->stack.count(), 0);
    // This event carries no composition text, so it ends the composition and inserts the committed
    // character in one go. With no selection and nothing to replace it counts as typing.
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf16(u"\u4F60"));
    QApplication::sendEvent(&view(), &commit);
    EXPECT_EQ(m_own->str(), u"a\u4F60b");
    EXPECT_EQ(view().selection(), PaneSelection::caret(2));
    ASSERT_EQ(m_own->stack.count(), 1);
    EXPECT_EQ(dynamic_cast<const PaneEditStep*>(m_own->stack.command(0))->kind(), PaneEditStep::Kind::typing);

    // A commit that replaces what is before the caret, and one over a selection.
    QInputMethodEvent replace;
    // The start is relative to the caret: from 2, a start of -2 and a length of 2 cover units 0
    // and 1, the "a" and the character just committed. "XY" takes their place and the caret ends
    // at 2 again.
    replace.setCommitString(QStringLiteral("XY"), -2, 2);
    QApplication::sendEvent(&view(), &replace);
    EXPECT_EQ(m_own->str(), u"XYb");
    EXPECT_EQ(view().selection(), PaneSelection::caret(2));
    view().setSelection(PaneSelection{0, 2});
    QInputMethodEvent over;
    // The selected "XY" goes first, then "z" is inserted where it began, at 0.
    over.setCommitString(QStringLiteral("z"));
    QApplication::sendEvent(&view(), &over);
    EXPECT_EQ(m_own->str(), u"zb");
    // A selection the input method asks for, counted from the line's start.
    m_own->load(u"ab\ncdef");
    view().setSelection(PaneSelection::caret(4));
    // The caret at 4 is in the second line, which starts at 3. Start 1 and length 2 therefore
    // become anchor 3 + 1 = 4 and position 6. The event has neither commit nor composition text,
    // so the attribute alone must be enough to have it handled.
    QInputMethodEvent select(QString(), {QInputMethodEvent::Attribute(QInputMethodEvent::Selection, 1, 2)});
    QApplication::sendEvent(&view(), &select);
    EXPECT_EQ(view().selection(), (PaneSelection{4, 6}));
    // Read-only: none of it.
    view().setReadOnly(true);
    QInputMethodEvent refused;
    refused.setCommitString(QStringLiteral("q"));
    QApplication::sendEvent(&view(), &refused);
    EXPECT_EQ(m_own->str(), u"ab\ncdef");
}

TEST_P(PaneTextViewClipboardTest, ACompositionIsShownAtTheCaretAndGoesWhenCancelled) {
    m_own->load(u"ab\ncd");
    view().setSelection(PaneSelection::caret(1));
    // Pictures of the viewport are compared because the composition exists only in the layout,
    // where neither the text nor the undo stack would show it.
    const QImage before = view().viewport()->grab().toImage();
    QInputMethodEvent compose(QStringLiteral("WWW"), {});
    QApplication::sendEvent(&view(), &compose);
    const QImage composing = view().viewport()->grab().toImage();
    EXPECT_NE(composing, before);
    EXPECT_EQ(m_own->str(), u"ab\ncd");
    // The caret's place for the input method stays the text's.
    EXPECT_EQ(view().inputMethodQuery(Qt::ImCursorPosition).toInt(), 1);
    // An empty composition differs from the "WWW" being shown, so the view takes it as input and
    // clears the composition. The pixels must return exactly to those from before.
    QInputMethodEvent cancel(QString(), {});
    QApplication::sendEvent(&view(), &cancel);
    EXPECT_EQ(view().viewport()->grab().toImage(), before);
    EXPECT_EQ(m_own->stack.count(), 0);
}

TEST_P(PaneTextViewClipboardTest, InputMethodQueriesAnswerAsQtsEditorInAShortLine) {
    const QString text = QStringLiteral("first line\nsecond line here\nthird");
    m_own->load(text.toStdU16String());
    QTextEdit reference;
    reference.setPlainText(text);
    struct Case {
        int anchor;
        int position;
    };
    // The second line covers 11 to 27. The cases are a caret inside it, a selection forwards and
    // one backwards, then the start and the very end of the text. Anchor and position share a line
    // in each case, so for the first one ImCursorPosition is 14 - 11 = 3.
    for (const Case c : {Case{14, 14}, Case{13, 18}, Case{20, 12}, Case{0, 0}, Case{33, 33}}) {
        SCOPED_TRACE(c.position);
        view().setSelection(PaneSelection{c.anchor, c.position});
        QTextCursor cursor = reference.textCursor();
        cursor.setPosition(c.anchor);
        cursor.setPosition(c.position, QTextCursor::KeepAnchor);
        reference.setTextCursor(cursor);
        for (const Qt::InputMethodQuery query : {Qt::ImSurroundingText, Qt::ImCursorPosition, Qt::ImAnchorPosition,
                                                 Qt::ImCurrentSelection, Qt::ImAbsolutePosition, Qt::ImTextBeforeCursor,
                                                 Qt::ImTextAfterCursor, Qt::ImHints, Qt::ImEnabled, Qt::ImReadOnly}) {
            SCOPED_TRACE(int(query));
            EXPECT_EQ(view().inputMethodQuery(query), reference.inputMethodQuery(query));
        }
    }
    // The rectangle is compared with the view's own cursorRect and not with the reference, whose
    // geometry need not match.
    EXPECT_EQ(view().inputMethodQuery(Qt::ImCursorRectangle).toRectF(), QRectF(view().cursorRect()));
}

TEST_P(PaneTextViewClipboardTest, TheShellReadsTheViewAsATextView) {
    QWidget window;
    auto* own = new PaneTextView(&window);
    PaneText text;
    PaneTextLayout layout(text);
    own->setText(&text, &layout);
    text.setText(SharedText(std::u16string(u"\n  needle here\nnext")));
    window.show();
    own->setFocus();
    // Showing and focusing take effect through events, so these are handled before the focus is
    // checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(window.focusWidget(), own);
    EXPECT_EQ(TextFinder::selectedText(&window), std::nullopt);
    // The first unit is the line feed of an empty line, so the range holds "\n  needle". The
    // finder's answer leaves that line feed out but keeps the two spaces.
    own->setSelection(PaneSelection{0, 9});
    EXPECT_EQ(TextFinder::selectedText(&window), std::optional<std::u16string>(u"  needle"));
    EXPECT_TRUE(own->property("hasSelectedText").toBool());
    EXPECT_FALSE(own->property("undoAvailable").toBool());
    // Jumping to the selection scrolls the caret back into view.
    std::u16string many;
    // Each row takes four units, so position 1000 is the start of row 250, far below what a view
    // 100 pixels high can show.
    for (int i = 0; i < 300; ++i) many += u"row\n";
    text.setText(SharedText(many));
    layout.setDocumentSize(QSizeF(200, layout.naturalHeight()));
    own->resize(200, 100);
    own->setSelection(PaneSelection{1000, 1001});
    // Setting a selection does not scroll by itself. Without this check the test could pass even
    // if the jump did nothing.
    ASSERT_EQ(own->verticalScrollBar()->value(), 0);
    TextFinder::jumpToSelection(&window);
    EXPECT_TRUE(own->viewport()->rect().intersects(own->cursorRect()));
}

// The Edit menu asks the focused view what it can do, as it asks Qt's editors.
TEST_P(PaneTextViewClipboardTest, TheEditMenuShowsWhatTheViewCanDo) {
    QMainWindow main;
    auto* own = new PaneTextView(&main);
    main.setCentralWidget(own);
    PaneText text;
    PaneTextLayout layout(text);
    QUndoStack stack;
    own->setText(&text, &layout);
    own->setUndoStack(&stack);
    text.setText(SharedText(std::u16string(u"abc")));
    auto* bar = new MenuBar(main.menuBar(), &main, std::make_shared<MenuEnvironment>(MenuEnvironment::standard()));
    main.show();
    own->setFocus();
    QCoreApplication::processEvents();
    auto* edit = qobject_cast<QMenu*>(bar->action("undo")->parent());
    ASSERT_NE(edit, nullptr);
    // The signals are emitted by hand, so the menu brings its states up to date without being
    // opened. The digits are undo, redo, cut, copy and paste in that order, read before
    // aboutToHide is sent: "00111" means that a selection can be cut and copied and that a paste
    // is possible.
    const auto shown = [&] {
        emit edit->aboutToShow();
        std::string on;
        for (const char* id : {"undo", "redo", "cut", "copy", "paste"}) on += bar->action(id)->isEnabled() ? "1" : "0";
        emit edit->aboutToHide();
        return on;
    };
    EXPECT_EQ(shown(), "00001");
    own->setSelection(PaneSelection{0, 2});
    EXPECT_EQ(shown(), "00111");
    press(own, typed(u"x"));
    EXPECT_EQ(shown(), "10001");
    stack.undo();
    EXPECT_EQ(shown(), "01001");
    own->setReadOnly(true);
    own->setSelection(PaneSelection{0, 2});
    // Copy is the only one left in a read-only view. Redo is off too, although the stack still
    // holds the step that was just undone.
    EXPECT_EQ(shown(), "00010");
    // The menu's Copy reaches the view.
    QGuiApplication::clipboard()->clear();
    bar->action("copy")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ab"));
}

// MARK: - Long lines

// A line of five million units behaves as a short one with the same text around the caret.
class PaneTextViewLongLineTest : public PaneTextViewClipboardTest {
protected:
    // Repeats a unit of 19 characters and cuts the last repeat to the exact length. Positions that
    // differ by a multiple of 19 thus have the same text around them, which is what lets a long
    // line be compared with a short one.
    static std::u16string pattern(int length) {
        static const std::u16string unit = u"abc def, ghi\u00E9 (jk) ";
        std::u16string text;
        text.reserve(static_cast<std::size_t>(length));
        while (static_cast<int>(text.size()) < length) text += unit;
        text.resize(static_cast<std::size_t>(length));
        return text;
    }
};

TEST_P(PaneTextViewLongLineTest, KeysInALongLineGoWhereTheyGoInAShortOne) {
    constexpr int longLength = 5'000'000;
    const int period = 19;  // the pattern's length
    // Rounding down to a whole repeat and adding 5 puts the caret between "d" and "e" of "def":
    // 2,500,000 / 19 gives 131,578, times 19 is 2,499,982, plus 5 is 2,499,987. The short line
    // does the same at 195, so both carets see equal neighbours.
    const int middle = longLength / 2 / period * period + 5;
    const int shortMiddle = 10 * period + 5;
    // The comparison means something only if the layout does treat this line as a long one.
    ASSERT_GT(longLength, PaneTextLayout::longLineLength);
    const std::vector<std::vector<testing::Key>> sequences = {
        {key(Qt::Key_Right)},
        {key(Qt::Key_Left), key(Qt::Key_Left)},
        {key(Qt::Key_Right, Qt::ControlModifier), key(Qt::Key_Right, Qt::ControlModifier)},
        {key(Qt::Key_Left, Qt::ControlModifier), key(Qt::Key_Left, Qt::ControlModifier)},
        {key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier), key(Qt::Key_Right, Qt::ShiftModifier)},
        {key(Qt::Key_Left, Qt::ShiftModifier), key(Qt::Key_Right)},
        {typed(u"x"), typed(u"y"), key(Qt::Key_Backspace)},
        {key(Qt::Key_Delete), key(Qt::Key_Delete, Qt::ControlModifier)},
        {key(Qt::Key_Backspace, Qt::ControlModifier)},
        {key(Qt::Key_Return), typed(u"z")},
    };
    OwnView shortView(EditorMetrics(QFont(QStringLiteral("DejaVu Sans Mono"), 11), 4));
    std::int64_t laidOut = 0;
    for (std::size_t i = 0; i < sequences.size(); ++i) {
        SCOPED_TRACE(i);
        m_own->load(u"head\n" + pattern(longLength) + u"\ntail");
        shortView.load(u"head\n" + pattern(shortMiddle * 2) + u"\ntail");
        // The added 5 is the length of "head\n", which comes before the pattern in both texts.
        view().setSelection(PaneSelection::caret(5 + middle));
        shortView.view.setSelection(PaneSelection::caret(5 + shortMiddle));
        // The count is taken once the text is loaded and the caret placed, so that only the work
        // for the keys and the painting is measured.
        laidOut = m_own->layout->laidOutLength();
        for (const testing::Key& k : sequences[i]) {
            press(&view(), k);
            press(&shortView.view, k);
        }
        // The two carets began this far apart, 2,499,987 - 195 = 2,499,792. Keys that act alike
        // leave the distance unchanged, so taking it off must give the short view's selection.
        const int shift = middle - shortMiddle;
        const PaneSelection moved = view().selection();
        const PaneSelection expected = shortView.view.selection();
        EXPECT_EQ(moved.anchor - shift, expected.anchor);
        EXPECT_EQ(moved.position - shift, expected.position);
        // The totals differ from the start, so it is the growth or shrinkage of each text that
        // must agree. The 60 units around the old caret position then show that the same
        // characters were changed.
        EXPECT_EQ(m_own->text.size() - longLength, shortView.text.size() - shortMiddle * 2);
        EXPECT_EQ(m_own->text.slice(5 + middle - 30, 5 + middle + 30),
                  shortView.text.slice(5 + shortMiddle - 30, 5 + shortMiddle + 30));
        // The caret stays in view, also sideways, and only the text around it was laid out.
        const QRect caret = view().cursorRect();
        EXPECT_TRUE(view().viewport()->rect().intersects(caret)) << caret.x() << "," << caret.y();
        // Grabbing forces a paint, so that the layout work done for drawing is counted below as
        // well.
        view().viewport()->grab();
        EXPECT_LT(m_own->layout->laidOutLength() - laidOut, 100'000);
    }
    // Line ends, and down into the next line in the same column.
    m_own->load(pattern(longLength) + u"\n" + pattern(longLength));
    view().setSelection(PaneSelection::caret(middle));
    press(&view(), key(Qt::Key_End));
    EXPECT_EQ(view().selection().position, longLength);
    press(&view(), key(Qt::Key_Home));
    EXPECT_EQ(view().selection().position, 0);
    view().setSelection(PaneSelection::caret(middle));
    press(&view(), key(Qt::Key_Down));
    // The second line starts at 5,000,001, one past the line feed, and repeats the same pattern.
    // The same column is therefore the old position plus that number.
    EXPECT_EQ(view().selection().position, middle + longLength + 1);
}

TEST_P(PaneTextViewLongLineTest, ClicksInALongLineHitTheCharacterUnderThem) {
    constexpr int longLength = 5'000'000;
    const int period = 19;
    const int middle = longLength / 2 / period * period + 5;  // inside "def"
    m_own->load(pattern(longLength));
    view().setSelection(PaneSelection::caret(middle));
    view().revealCursor();
    const std::int64_t laidOut = m_own->layout->laidOutLength();
    const QRect caret = view().cursorRect(middle);
    // A click outside the viewport would test nothing, so the caret must have been scrolled into
    // view first.
    ASSERT_TRUE(view().viewport()->rect().contains(caret.center()));
    // One pixel to the right of the caret is still the near half of the next character, so the
    // click must settle on the boundary before it.
    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::NoModifier, caret.center() + QPoint(1, 0));
    EXPECT_EQ(view().selection(), PaneSelection::caret(middle));
    // A double click takes the word there, as in a short line.
    QTest::mouseDClick(view().viewport(), Qt::LeftButton, Qt::NoModifier, caret.center() + QPoint(1, 0));
    // The caret is at offset 5 of its repeat and "def" takes offsets 4 to 6, so the word starts
    // one unit before the caret.
    const int wordStart = middle - 5 + 4;  // "def" after "abc "
    EXPECT_EQ(view().selection(), (PaneSelection{wordStart, wordStart + 3}));
    // The input method reads only the text around the caret.
    view().setSelection(PaneSelection::caret(middle));
    const QString around = view().inputMethodQuery(Qt::ImSurroundingText).toString();
    // The reach is 1,024 units on each side, and the caret is far enough from both line ends to
    // get all of it.
    EXPECT_EQ(around.size(), 2'048);
    EXPECT_EQ(view().inputMethodQuery(Qt::ImCursorPosition).toInt(), 1'024);
    EXPECT_EQ(around.toStdU16String(), m_own->text.slice(middle - 1'024, middle + 1'024));
    EXPECT_LT(m_own->layout->laidOutLength() - laidOut, 100'000);
}

// MARK: - Edits by others

TEST_P(PaneTextViewClipboardTest, AnEditByAnyoneElseMovesTheSelectionAlong) {
    m_own->load(u"abcdef");
    view().setSelection(PaneSelection{2, 4});
    // The selection set above may already have been counted, so the counters start again from zero
    // here.
    m_own->cursorMoves = m_own->selectionChanges = 0;
    // One unit becomes three ahead of the selection, so both of its ends move by two.
    m_own->text.replace(0, 1, u"XYZ");
    EXPECT_EQ(view().selection(), (PaneSelection{4, 6}));
    EXPECT_EQ(m_own->cursorMoves, 1);
    m_own->text.replace(5, 0, u"--");  // inside the selection: its end moves
    EXPECT_EQ(view().selection(), (PaneSelection{4, 8}));
    m_own->cursorMoves = 0;
    // The text is now "XYZbc--def", and its last unit goes. The selection ends at 8, so no cursor
    // move may be reported either.
    m_own->text.replace(9, 1, u"");  // after it: nothing moves
    EXPECT_EQ(view().selection(), (PaneSelection{4, 8}));
    EXPECT_EQ(m_own->cursorMoves, 0);
    EXPECT_EQ(m_own->stack.count(), 0);
    // A load puts the caret at the start.
    m_own->load(u"new");
    EXPECT_EQ(view().selection(), PaneSelection::caret(0));
}

INSTANTIATE_TEST_SUITE_P(Kinds, PaneTextViewClipboardTest, testing::kViewKinds, testing::viewKindName);
// Parameterized tests belong to the fixture they name. The derived fixture therefore needs its own
// instantiation, and it does not run the base fixture's tests again.
INSTANTIATE_TEST_SUITE_P(Kinds, PaneTextViewLongLineTest, testing::kViewKinds, testing::viewKindName);

}  // namespace
}  // namespace brindleaf
