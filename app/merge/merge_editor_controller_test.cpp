/*
 * Drives the merge editor through a real window and a merge session and checks what shows for it:
 * highlights, ruler numbers, the conflict list, undo steps and saved bytes. The fixture joins
 * session, view and window; a case then loads written files through the session, acts by key
 * clicks, menu actions or direct edits, and compares the editor's state with offsets worked out by
 * hand or with a fresh scan of the text. The flash over a conflict, the search and the measuring
 * of a long text finish while events are processed, so the cases that depend on them wait before
 * comparing.
 */
#include "app/merge/merge_editor_controller.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "app/merge/merge_line_number_ruler.h"
#include "app/merge/merge_palette.h"
#include "app/merge/merge_test_support.h"
#include "app/shell/action_table.h"
#include "app/shell/focused_sessions.h"
#include "app/shell/menu_test_support.h"
#include "app/ui/diff_palette.h"
#include "core/diff/conflict_markers.h"
#include "core/text/line_index.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;

// The session's editor shown in a window of its own, as the merge window shows it.
class MergeEditorTest : public testing::MergeTest {
protected:
    // The session is attached to the window and published for it before a case's body runs,
    // because the menu cases look up their context by this window. The view is shown and focused
    // last, so that key clicks and repaints act on a visible widget.
    MergeEditorTest() {
        window = std::make_unique<QMainWindow>();
        window->setCentralWidget(editor->textView());
        window->resize(800, 600);
        session->attach(window.get());
        FocusedSessions::shared().publish(window.get(), session.get());
        window->show();
        editor->textView()->setFocus();
    }
    // `window` is destroyed after this body but before the base fixture's members, and a
    // QMainWindow deletes its central widget along with itself. Taking the view out first keeps it
    // alive for the controller.
    ~MergeEditorTest() override {
        // The editor owns its view.
        window->takeCentralWidget();
    }

    // A highlight without its `fullWidth` flag, so the comparisons here say nothing about that
    // flag.
    struct Colour {
        std::int64_t from;
        std::int64_t to;
        QColor background;
        bool secondaryText;
        bool operator==(const Colour&) const = default;
    };

    // Keeps the drawing order, which matters because cases compare whole lists and also pick
    // entries by index.
    std::vector<Colour> colours() const {
        std::vector<Colour> result;
        for (const MergeEditorController::Highlight& highlight : editor->highlights())
            result.push_back({highlight.from, highlight.to, highlight.background, highlight.secondaryText});
        return result;
    }

    // Takes light or dark from the view's own palette, so the expected colours follow whatever
    // appearance the test runs under. An alpha of 1 returns the palette colour untouched; the
    // dimmed sections of conflicts that are not current use 0.55.
    QColor palette(MergePalette::Colour colour, double alpha = 1) const {
        const QColor plain = MergePalette::color(colour, DiffPalette::appearance(editor->textView()->palette()));
        return alpha == 1 ? plain : DiffPalette::withAlpha(plain, alpha);
    }

    std::unique_ptr<QMainWindow> window;
};

TEST_F(MergeEditorTest, MarkerLinesSectionsAndOtherConflictsAreColouredByTheirRules) {
    // Offsets: "<<<<<<< a\n" 0–10, "L\n" 10–12, "||||||| o\n" 12–22, "B\n" 22–24, "=======\n" 24–32,
    // "R\n" 32–34, ">>>>>>> b\n" 34–44; the second block has an empty left section and no base.
    const std::string text =
        "<<<<<<< a\nL\n||||||| o\nB\n=======\nR\n>>>>>>> b\n"
        "<<<<<<< a\n=======\nR\n>>>>>>> b\n";
    ASSERT_EQ(resolve(folder.write("c.txt", text)), std::nullopt);
    using C = MergePalette::Colour;
    const QColor marker = palette(C::marker);
    // The first conflict is current after loading, so its sections have full strength. The list
    // has eleven entries: seven marker lines and four sections. While the flash shows there is one
    // more, which is why the wait below goes by the size of the list.
    const std::vector<Colour> expected = {
        {0, 10, marker, true},
        {10, 12, palette(C::left), false},
        {12, 22, marker, true},
        {22, 24, palette(C::base), false},
        {24, 32, marker, true},
        {32, 34, palette(C::right), false},
        {34, 44, marker, true},
        // The other conflict: its empty left section gets nothing, its right one is dimmed.
        {44, 54, marker, true},
        {54, 62, marker, true},
        {62, 64, palette(C::right, 0.55), false},
        {64, 74, marker, true},
    };
    std::vector<Colour> shown = colours();
    // The flash over the first block's start comes last and goes.
    ASSERT_TRUE(testing::processEventsUntil([&] { return colours().size() == expected.size(); }));
    EXPECT_EQ(colours(), expected);
    // Stepping to the second conflict swaps the strengths: entries 1 and 3, the first block's left
    // and base, become dimmed, and entry 9, the second block's right section at 62–64, becomes
    // full. Marker lines keep one colour whichever conflict is current.
    session->goToConflict(1);
    testing::processEventsUntil([&] { return colours().size() == expected.size(); });
    shown = colours();
    EXPECT_EQ(shown[1].background, palette(C::left, 0.55));
    EXPECT_EQ(shown[3].background, palette(C::base, 0.55));
    EXPECT_EQ(shown[9].background, palette(C::right));
}

TEST_F(MergeEditorTest, MarkerLinesLeftOutsideABlockGetTheMarkerColour) {
    // "x\n" 0–2, ">>>>>>> gone\n" 2–15, the block 15–47, "=======\n" 47–55.
    const std::string text = "x\n>>>>>>> gone\n<<<<<<< a\nL\n=======\nR\n>>>>>>> b\n=======\n";
    ASSERT_EQ(resolve(folder.write("c.txt", text)), std::nullopt);
    using C = MergePalette::Colour;
    const QColor marker = palette(C::marker);
    // Drawing order, not text order: the block's own lines come first, then the stray markers.
    // That is why 2–15 stands after 37–47 although it lies before the block in the text.
    const std::vector<Colour> expected = {
        {15, 25, marker, true}, {25, 27, palette(C::left), false},
        {27, 35, marker, true}, {35, 37, palette(C::right), false},
        {37, 47, marker, true}, {2, 15, marker, true},
        {47, 55, marker, true},
    };
    ASSERT_TRUE(testing::processEventsUntil([&] { return colours().size() == expected.size(); }));
    EXPECT_EQ(colours(), expected);
}

TEST_F(MergeEditorTest, AConflictSteppedToFarDownIsColouredOnceInView) {
    std::string text;
    for (int i = 0; i < 40; ++i) {
        for (int line = 0; line < 60; ++line) text += "same line\n";
        text += "<<<<<<< a\nL" + std::to_string(i) + "\n=======\nR\n>>>>>>> b\n";
    }
    ASSERT_EQ(resolve(folder.write("c.txt", text)), std::nullopt);
    // Jumps far down, back up, then to the last block, so the view has to scroll in both
    // directions and near the end of the text.
    for (int index : {30, 5, 39}) {
        session->goToConflict(index);
        QCoreApplication::processEvents();
        const ConflictRegion& region = editor->conflicts()[static_cast<std::size_t>(index)];
        const std::vector<Colour> shown = colours();
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                                [&](const Colour& colour) {
                                    // The colour is compared without alpha, so a match needs the
                                    // conflict to be current as well as in view; a dimmed left
                                    // section would not count.
                                    return colour.from == region.left.lowerBound &&
                                           colour.to == region.left.upperBound &&
                                           colour.background == palette(MergePalette::Colour::left);
                                }))
            << "conflict " << index;
    }
}

TEST_F(MergeEditorTest, TextWithoutMarkersHasNoColoursAndTheRulerNumbersOnlyRealLines) {
    ASSERT_EQ(resolve(folder.write("plain.txt", "one\ntwo\nthree\n")), std::nullopt);
    EXPECT_TRUE(colours().empty());
    EXPECT_EQ(session->currentConflict(), std::nullopt);
    QWidget* ruler = editor->ruler();
    EXPECT_EQ(ruler->width(), MergeLineNumberRuler::kThickness);
    // `repaint` paints at once, whereas `update` would only queue it, so `paintedNumbers` already
    // belongs to the text just loaded.
    ruler->repaint();
    EXPECT_EQ(editor->ruler()->paintedNumbers(), (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(resolve(folder.write("open.txt", "one\ntwo")), std::nullopt);
    ruler->repaint();
    EXPECT_EQ(editor->ruler()->paintedNumbers(), (std::vector<int>{1, 2}));
    ASSERT_EQ(resolve(folder.write("empty.txt", "")), std::nullopt);
    ruler->repaint();
    EXPECT_TRUE(editor->ruler()->paintedNumbers().empty());
}

// After each edit and each undo, compares the conflicts and marker lines the editor holds with a
// scan of the whole text from scratch. The line index gets the same check after the edits.
TEST_F(MergeEditorTest, EditsKeepTheConflictsAndLinesOfTheWholeText) {
    // Each edit: where, how much it removes, what it types.
    struct Edit {
        const char* name;
        // Called with the text as the earlier edits left it, so an entry can look for something
        // typed before it, as the one that searches for "tail" does. Reordering the list changes
        // what the entries hit.
        std::function<int(const std::string&)> at;
        int removed;
        QString typed;
    };
    // Finds the nth occurrence, each search starting one past the previous hit, so overlapping
    // matches count. A miss leaves `npos`, which becomes -1 as an int and is caught by the
    // ASSERT_GE below. The byte offset serves as a UTF-16 offset only while the text is ASCII.
    auto find = [](const char* what, int nth = 1) {
        return [what, nth](const std::string& text) {
            std::size_t at = std::string::npos;
            for (int i = 0; i < nth; ++i) at = text.find(what, at == std::string::npos ? 0 : at + 1);
            return static_cast<int>(at);
        };
    };
    const std::vector<Edit> edits = {
        {"typing inside a section", find("L2"), 0, "x"},
        {"typing between blocks", find("same 3"), 0, "y"},
        {"removing a closing marker", find(">>>>>>>", 2), 1, ""},
        {"putting it back", find(">>>>>>", 2), 0, ">"},
        {"an opening marker between blocks", find("same 2"), 0, "<<<<<<< new\n"},
        {"a whole block typed", find("end"), 0, "<<<<<<< a\nA\n=======\nB\n>>>>>>> b\n"},
        {"a line break at a block's end", find("same 3"), 1, "\n"},
        {"removing everything from the first marker", find("<<<<<<<"), 60, ""},
        {"the last line", find("end"), 3, "tail"},
        {"a separator joined to the line before", find("\n=======", 2), 1, ""},
        {"a line broken before a marker", find("=======", 2), 0, "\n"},
        {"a marker typed at a line's end",
         [](const std::string& text) { return static_cast<int>(text.find("tail") + 4); }, 0, "\n>>>>>>> stray"},
        {"a marker's line end removed", find("\n>>>>>>>"), 1, ""},
    };
    ASSERT_EQ(resolve(folder.write("c.txt", testing::conflictedText(4))), std::nullopt);
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        const int at = edit.at(text());
        ASSERT_GE(at, 0);
        const int size = static_cast<int>(editor->text().size());
        // The removal is cut off at the end of the text: with 40 units left after `at`, an entry
        // asking for 60 removes 40. `this->` is needed because the loop variable `edit` hides the
        // fixture's method.
        this->edit(at, std::min(edit.removed, size - at), edit.typed.toStdU16String());
        EXPECT_EQ(editor->conflicts(), ConflictMarkers::conflicts(editor->text()));
        EXPECT_EQ(editor->lineIndex(), LineIndex(editor->text()));
        EXPECT_EQ(editor->markerLines(), ConflictMarkers::markerLines(editor->text()));
        EXPECT_EQ(session->conflictCount(), static_cast<int>(editor->conflicts().size()));
    }
    // Undo changes the text through the same view, so the conflicts are checked after every step
    // back and not just at the end.
    while (editor->undoStack()->canUndo()) {
        editor->undoStack()->undo();
        EXPECT_EQ(editor->conflicts(), ConflictMarkers::conflicts(editor->text()));
        EXPECT_EQ(editor->markerLines(), ConflictMarkers::markerLines(editor->text()));
    }
    EXPECT_EQ(text(), testing::conflictedText(4));
}

TEST_F(MergeEditorTest, RemovingTheMarkersOfTheCurrentLastConflictMakesTheNewLastOneCurrent) {
    ASSERT_EQ(resolve(folder.write("c.txt", testing::conflictedText(3))), std::nullopt);
    session->goToConflict(2);
    const ConflictRegion last = editor->conflicts()[2];
    // The range from the block's start to the left section's start is the opening marker line
    // alone. Without it the rest no longer forms a block, so three conflicts become two and the
    // current index 2 has to drop to 1.
    edit(static_cast<int>(last.block.lowerBound), static_cast<int>(last.left.lowerBound - last.block.lowerBound), u"");
    EXPECT_EQ(editor->conflicts().size(), 2u);
    EXPECT_EQ(editor->currentConflict(), 1);
    EXPECT_EQ(session->currentConflict(), 1);
    // With no conflict left there is no index to fall back to, so both the editor and the session
    // must report none rather than 0.
    edit(0, static_cast<int>(editor->text().size()), u"gone\n");
    EXPECT_EQ(editor->currentConflict(), std::nullopt);
    EXPECT_EQ(session->currentConflict(), std::nullopt);
    EXPECT_EQ(session->conflictStatus(), "All conflicts resolved");
}

TEST_F(MergeEditorTest, AResolutionIsOneUndoStepAndTypingAfterItAnother) {
    const std::string original = testing::conflictedText(2);
    ASSERT_EQ(resolve(folder.write("c.txt", original)), std::nullopt);
    // Loading leaves nothing to undo.
    EXPECT_FALSE(editor->undoStack()->canUndo());
    session->resolveCurrent(ConflictResolution::left);
    const std::string resolved = text();
    // Two key presses make one step: the single Ctrl+Z below takes back both letters and returns
    // to the resolved text.
    QTest::keyClicks(editor->textView(), "xy");
    EXPECT_EQ(editor->undoStack()->undoText(), "Typing");
    auto menus = ActionTable::menus(std::make_shared<MenuEnvironment>(MenuEnvironment::standard()));
    const MenuContext context = FocusedSessions::shared().context(window.get());
    EXPECT_EQ(testing::item(menus, "undo").title(context), "Undo Typing");
    QTest::keyClick(editor->textView(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), resolved);
    EXPECT_EQ(testing::item(menus, "undo").title(context), "Undo Use Left");
    EXPECT_EQ(testing::item(menus, "redo").title(context), "Redo Typing");
    // Undoes the resolution through the menu, after the typing was undone by key in the view; both
    // work on the same stack. With the original text back, the session counts as unchanged and the
    // menu title names no step.
    testing::run(menus, "undo", context);
    EXPECT_EQ(text(), original);
    EXPECT_EQ(session->conflictCount(), 2);
    EXPECT_FALSE(session->isDirty());
    EXPECT_EQ(testing::item(menus, "undo").title(context), "Undo");
}

TEST_F(MergeEditorTest, AMergeMeasuredInTheBackgroundIsEditedColouredAndUndoneLikeAnyOther) {
    // One conflict after a line far longer than the layout lays out whole, in a text long enough to
    // be measured off the main thread before it is shown.
    const std::string line(MergeEditorController::kBackgroundMeasureLength, 'a');
    const fs::path base = folder.write("base.txt", line + "\none\ntwo\nthree\n");
    ASSERT_EQ(startFiles(base, folder.write("l.txt", line + "\none\nL\nthree\n"),
                         folder.write("r.txt", line + "\none\nR\nthree\n")),
              std::nullopt);
    // The session's text is the one shown, taken at once.
    EXPECT_EQ(editor->textView()->text(), &session->result().text());
    EXPECT_FALSE(editor->undoStack()->canUndo());
    // `isTextReady` is false while the lines are being measured, and the view must accept edits
    // once it turns true.
    ASSERT_TRUE(testing::processEventsUntil([&] { return editor->isTextReady(); }));
    EXPECT_FALSE(editor->textView()->isReadOnly());
    ASSERT_EQ(session->conflictCount(), 1);
    session->goToConflict(0);
    EXPECT_FALSE(colours().empty());
    session->resolveCurrent(ConflictResolution::right);
    EXPECT_EQ(text(), line + "\none\nR\nthree\n");
    // The letter lands right before "three", which shows that the resolution left the caret just
    // after the text it put in.
    QTest::keyClicks(editor->textView(), "x");
    EXPECT_EQ(text(), line + "\none\nR\nxthree\n");
    EXPECT_EQ(editor->undoStack()->undoText(), "Typing");
    // The first undo takes back the typing, the second the resolution, which brings the conflict
    // back.
    editor->undoStack()->undo();
    editor->undoStack()->undo();
    EXPECT_EQ(session->conflictCount(), 1);
    EXPECT_EQ(editor->conflicts().size(), 1u);
    // Typing at the far end of the long line costs what it costs in a short one.
    const std::int64_t laidOut = editor->textLayout()->laidOutLength();
    // This offset is the end of the long line, just before its line break, hence "y\n" in the
    // check below. The difference in `laidOutLength` then counts only what this one key press laid
    // out.
    placeCaret(line.size());
    QTest::keyClicks(editor->textView(), "y");
    EXPECT_EQ(editor->text().substr(line.size(), 2), u"y\n");
    EXPECT_LT(editor->textLayout()->laidOutLength() - laidOut, PaneTextLayout::longLineLength);
}

TEST_F(MergeEditorTest, FindNextFromTheMenuStepsThroughTheResult) {
    ASSERT_EQ(resolve(folder.write("c.txt", "alpha\nbeta\nalpha\n")), std::nullopt);
    session->showSearch();
    session->setSearchQuery("alpha");
    ASSERT_TRUE(testing::processEventsUntil([&] { return session->hasSearchMatches(); }));
    auto menus = ActionTable::menus(std::make_shared<MenuEnvironment>(MenuEnvironment::standard()));
    const MenuContext context = FocusedSessions::shared().context(window.get());
    editor->textView()->setFocus();
    testing::run(menus, "findNext", context);
    // "alpha" stands at 0–5 and, after "beta" at 6–10 and its line break, at 11–16. The first step
    // selects the first hit instead of skipping past it.
    EXPECT_EQ(editor->textView()->selection(), (PaneSelection{0, 5}));
    testing::run(menus, "findNext", context);
    EXPECT_EQ(editor->textView()->selection(), (PaneSelection{11, 16}));
    EXPECT_EQ(session->searchStatus(), "2 of 2");
}

TEST_F(MergeEditorTest, EveryByteSurvivesALoadASaveAndCopyAndPaste) {
    // The literal is split before `b` because a hex escape takes in every hex digit that follows
    // it, and `b` is one. The other escapes are followed by letters that are not hex digits.
    const std::string bytes =
        "a\xC2\xA0"
        "b\r\nline\xE2\x80\xA8sep\xE2\x80\xA9para\r\n\tindent\r\nend\r\n";
    const fs::path file = folder.write("special.txt", bytes);
    ASSERT_EQ(resolve(file), std::nullopt);
    // The text keeps every character; only the layout shows stand-ins, so the lines are those the
    // line feeds make, as the ruler and the line index count them.
    EXPECT_EQ(editor->textView()->text()->lineCount(), 5);
    // One less than the view's count for the same four line feeds: the view also counts the empty
    // last line, the index does not. Neither breaks a line at U+2028 or U+2029.
    EXPECT_EQ(editor->lineIndex().lineCount(), 4u);
    EXPECT_FALSE(session->isDirty());
    EXPECT_TRUE(save());
    EXPECT_EQ(bytesOf(file), bytes);

    // Sends the whole text through the clipboard and appends it, so the file must hold the same
    // bytes twice, with CRLF, the no-break space and both separators intact.
    QTest::keyClick(editor->textView(), Qt::Key_A, Qt::ControlModifier);
    editor->textView()->copy();
    placeCaret(editor->text().size());
    editor->textView()->paste();
    EXPECT_TRUE(save());
    EXPECT_EQ(bytesOf(file), bytes + bytes);
}

TEST_F(MergeEditorTest, MarkerLinesAreDrawnInTheSecondaryTextColourAndSectionsInTheTextColour) {
    ASSERT_EQ(resolve(folder.write("c.txt", "<<<<<<< a\nLLLL\n=======\nRRRR\n>>>>>>> b\n")), std::nullopt);
    PaneTextView& view = *editor->textView();
    const QImage shown = view.viewport()->grab().toImage();
    // The ink of a row: the pixel farthest from the row's background, in its text.
    const auto ink = [&](int line) {
        const int top = static_cast<int>(editor->textLayout()->lineTop(line)) - view.verticalScrollBar()->value();
        // Sampled two pixels from the right edge, beyond these short lines' text. It stands for
        // the whole row because conflict backgrounds span the full width.
        const QColor background = shown.pixelColor(view.viewport()->width() - 2, top + 2);
        QColor farthest = background;
        // Starts below any possible distance, so the first pixel always replaces the starting
        // value.
        int distance = -1;
        for (int y = top; y < top + static_cast<int>(editor->textLayout()->lineHeight()); ++y) {
            for (int x = 0; x < 120; ++x) {
                const QColor pixel = shown.pixelColor(x, y);
                const int d = std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green()) +
                              std::abs(pixel.blue() - background.blue());
                if (d > distance) {
                    distance = d;
                    farthest = pixel;
                }
            }
        }
        return farthest;
    };
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 60;
    };
    // The secondary colour is the text colour half transparent.
    const QColor text = view.palette().color(QPalette::Text);
    for (int line : {0, 2, 4}) EXPECT_FALSE(near(ink(line), text)) << "line " << line;
    for (int line : {1, 3}) EXPECT_TRUE(near(ink(line), text)) << "line " << line;
}

}  // namespace
}  // namespace brindleaf
