/*
 * Drives real ByteWindow objects over files written into the fixture's folder and checks what a
 * user would meet: pages, titles, status text, listed rows, painted colours, scrolling and focus.
 * Reading is asynchronous, so a test that needs the result calls settle() first, while two of them
 * look at the window before that to catch it still reading. Stepping is run both through the menu
 * commands and through the toolbar's actions, which are found by object name. Rows are inspected
 * through the list's model and its accessible text, as they have no widgets of their own.
 */
#include "app/media_windows/byte_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>

#include "app/media_windows/byte_commands.h"
#include "app/media_windows/byte_view.h"
#include "app/media_windows/media_test_support.h"
#include "app/requests/pair_requests.h"
#include "app/shell/action_table.h"
#include "app/shell/app_appearance.h"
#include "app/shell/app_test.h"
#include "app/shell/focused_sessions.h"
#include "app/shell/symbol_images.h"
#include "app/shell/window_manager.h"
#include "app/ui/diff_palette.h"
#include "app/ui/empty_state_view.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::waitUntil;

class ByteWindowTest : public testing::AppTest {
protected:
    fs::path write(const std::string& name, const Bytes& bytes) {
        // The string is built from an iterator range, so zero bytes are kept and do not end it.
        return folder.write(name, std::string(bytes.begin(), bytes.end()));
    }
    // An error ends the wait as well as a comparison, so tests of failed reads can use it too.
    // ASSERT_TRUE needs a function returning void, and on a timeout it leaves only this helper,
    // not the calling test.
    static void settle(ByteWindow& window) {
        ASSERT_TRUE(waitUntil([&] { return window.session()->comparison() || window.session()->errorMessage(); }));
    }
    // Ten rows of "A", the given rows with one byte changed.
    std::unique_ptr<ByteWindow> windowWithChangedRows(const std::vector<int>& rows) {
        Bytes left(160, 0x41);
        Bytes right = left;
        // Changes the fourth byte of the row: row 2 gives index 2 * 16 + 3 = 35. Rows must lie in
        // 0 to 9, as the 160 bytes make ten rows.
        for (int row : rows) right[static_cast<std::size_t>(row * 16 + 3)] = 0x42;
        auto window =
            std::make_unique<ByteWindow>(HexRequest{.left = write("x.bin", left), .right = write("y.bin", right)});
        settle(*window);
        return window;
    }
    // Gives null when no action has that name, so a renamed action shows up here and not at
    // compile time.
    QAction* toolbarAction(ByteWindow& window, const char* name) { return window.toolbar()->findChild<QAction*>(name); }
};

// Symbols are looked up by string, so a misspelt one would still compile. The list repeats the
// names used in byte_window.cpp and has to follow them.
TEST_F(ByteWindowTest, UsesKnownSymbols) {
    for (const char* name :
         {"chevron.up", "chevron.down", "line.3.horizontal.decrease", "number", "exclamationmark.triangle"}) {
        EXPECT_TRUE(SymbolImages::isKnown(name)) << name;
    }
}

TEST_F(ByteWindowTest, States) {
    ByteWindow none(std::nullopt);
    // The "[*]" is Qt's placeholder for the modified mark. windowTitle() returns it as set,
    // although it is not drawn.
    EXPECT_EQ(none.windowTitle().toStdString(), "Byte Comparison[*]");
    EXPECT_EQ(none.content(), none.noFilesPlaceholder());
    EXPECT_EQ(none.noFilesPlaceholder()->title(), "No Files");
    EXPECT_EQ(none.noFilesPlaceholder()->description(), "Choose Compare Bytes from a file comparison.");

    // One path alone is not enough for a comparison, so the page is the same as with none; the
    // title still names the file that was given.
    ByteWindow leftOnly(HexRequest{.left = folder / "x.bin"});
    EXPECT_EQ(leftOnly.windowTitle().toStdString(), "x.bin \u2194 [*]");
    EXPECT_EQ(leftOnly.content(), leftOnly.noFilesPlaceholder());

    Bytes bytes(40, 0x41);
    ByteWindow reading(HexRequest{.left = write("a.bin", bytes), .right = write("b.bin", bytes)});
    // The read comes back through the event loop: until then the window reads.
    EXPECT_EQ(reading.content()->objectName(), "byteReading");
    settle(reading);
    EXPECT_EQ(reading.content()->objectName(), "byteComparison");
    EXPECT_EQ(reading.statusText(), "The files are identical");
    EXPECT_EQ(reading.windowTitle().toStdString(), "a.bin \u2194 b.bin \u2014 The files are identical[*]");
    EXPECT_TRUE(reading.noteText().isEmpty());

    // The left file is never written, so the read fails. The title then carries the names without
    // a summary.
    ByteWindow missing(HexRequest{.left = folder / "gone.bin", .right = write("c.bin", bytes)});
    settle(missing);
    EXPECT_EQ(missing.content(), missing.errorPlaceholder());
    EXPECT_EQ(missing.errorPlaceholder()->title(), "Can't Compare These Files");
    EXPECT_FALSE(missing.errorPlaceholder()->description().isEmpty());
    EXPECT_EQ(missing.windowTitle().toStdString(), "gone.bin \u2194 c.bin[*]");
}

TEST_F(ByteWindowTest, TwoEmptyFiles) {
    ByteWindow window(HexRequest{.left = write("a.bin", {}), .right = write("b.bin", {})});
    settle(window);
    EXPECT_EQ(window.content()->objectName(), "byteComparison");
    EXPECT_EQ(window.statusText(), "The files are identical");
    // No bytes means no rows, yet it is still a finished comparison and not the No Files page.
    // Turning the filter on must cope with the empty list too.
    EXPECT_EQ(window.rows()->model()->rowCount(), 0);
    EXPECT_FALSE(window.toolbar()->findChild<QAction*>("byteNextDifference")->isEnabled());
    window.toolbar()->findChild<QAction*>("byteOnlyDifferences")->trigger();
    EXPECT_TRUE(window.session()->onlyDifferences());
    EXPECT_EQ(window.rows()->model()->rowCount(), 0);
}

// The window is shown and active while it still reads; once read, the keys scroll the rows.
TEST_F(ByteWindowTest, TheRowsTakeTheFocusOnceRead) {
    Bytes bytes(4000, 0x41);
    ByteWindow window(HexRequest{.left = write("a.bin", bytes), .right = write("b.bin", bytes)});
    window.show();
    QApplication::setActiveWindow(&window);
    // An ASSERT, because a read that had already finished would leave nothing to prove about the
    // focus moving afterwards.
    ASSERT_EQ(window.content()->objectName(), "byteReading");
    settle(window);
    // The rows' page was not current when the window was activated, so the focus has to be moved
    // when the page changes.
    EXPECT_EQ(window.focusWidget(), window.rows());
}

TEST_F(ByteWindowTest, FifoIsRefusedWithoutBlocking) {
    fs::path fifo = folder / "pipe";
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a
    // blocking open would hang the test. Mode 0600 lets the owner read it, so the refusal is not a
    // matter of permissions.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ByteWindow window(HexRequest{.left = fifo, .right = write("c.bin", Bytes(4, 1))});
    settle(window);
    EXPECT_EQ(window.content(), window.errorPlaceholder());
    EXPECT_FALSE(window.errorPlaceholder()->description().isEmpty());
}

TEST_F(ByteWindowTest, SummaryInTitleAndStatus) {
    Bytes left(64, 0x41);
    Bytes right = left;
    // Index 31 is 0x1F, the last byte of row 1 (31 / 16 = 1). The 64 bytes make four rows, of
    // which only that one differs.
    right[31] = 0x42;
    ByteWindow window(HexRequest{.left = write("x.bin", left), .right = write("y.bin", right)});
    settle(window);
    EXPECT_EQ(window.windowTitle().toStdString(),
              "x.bin \u2194 y.bin \u2014 1 bytes differ in 1 rows \u00B7 first at 0x1F[*]");
    EXPECT_EQ(window.statusText(), "1 bytes differ in 1 rows \u00B7 first at 0x1F");
    EXPECT_EQ(window.rows()->model()->rowCount(), 4);
    // The accessible text gives the row's starting offset in decimal, 1 * 16 = 16, while the
    // summary gives the byte's own offset in hexadecimal.
    EXPECT_EQ(window.rows()->model()->index(1, 0).data(Qt::AccessibleTextRole).toString(), "Offset 16, differs");
    EXPECT_EQ(window.rows()->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(), "Offset 0, same");
}

TEST_F(ByteWindowTest, TruncatedAgreeingPrefixIsNotIdentical) {
    // Sparse files past the load limit, in one unit system with the note and the summary.
    const fs::path left = write("x.bin", {}), right = write("y.bin", {});
    // Growing an empty file fills it with zeros, so both files agree throughout. Only the first
    // 33.6 MB are compared, and the summary must not claim more than that.
    fs::resize_file(left, 41'900'000);
    fs::resize_file(right, 41'900'000);
    ByteWindow window(HexRequest{.left = left, .right = right});
    settle(window);
    EXPECT_EQ(window.statusText(), "No differences in the first 33.6 MB");
    EXPECT_EQ(window.noteText(), "Showing the first 33.6 MB of each file");
    // Collects the header's size labels: both must show the full 41.9 MB, not the part that was
    // read, and no label may use binary units.
    QStringList sizes;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        EXPECT_FALSE(label->text().contains("MiB")) << label->text().toStdString();
        if (label->text() == "41.9 MB") sizes << label->text();
    }
    EXPECT_EQ(sizes.size(), 2);
}

// Steps run through the menu's commands and the toolbar's buttons alike.
TEST_F(ByteWindowTest, Stepping) {
    // The entry currents[i] is the row expected to be current after steps[i], counted from the top
    // of the comparison.
    struct Case {
        std::vector<int> changed;
        std::vector<int> steps;
        std::vector<int> currents;
    };
    // Steps wrap at both ends. With rows 2, 5 and 7 changed, a fourth step forward returns to 2,
    // and a first step back starts at 7. Going forward and then back gives 2 and then 7, and a
    // single changed row stays current whichever way the step goes.
    const Case cases[] = {
        {{2, 5, 7}, {+1, +1, +1, +1}, {2, 5, 7, 2}},
        {{2, 5, 7}, {-1, -1, -1}, {7, 5, 2}},
        {{2, 5, 7}, {+1, -1}, {2, 7}},
        {{4}, {+1, +1, -1}, {4, 4, 4}},
    };
    auto env = std::make_shared<MenuEnvironment>(MenuEnvironment::standard());
    std::vector<Menu> menus = ActionTable::menus(env, {ByteCommands::make(env)});
    for (bool throughToolbar : {false, true}) {
        for (const Case& c : cases) {
            // Each case gets a fresh window, so it starts with no current row.
            std::unique_ptr<ByteWindow> window = windowWithChangedRows(c.changed);
            MenuContext context{.window = window.get(), .sessionObject = window->session()};
            for (std::size_t i = 0; i < c.steps.size(); ++i) {
                const char* id = c.steps[i] > 0 ? "nextDifference" : "previousDifference";
                if (throughToolbar) {
                    QAction* button =
                        toolbarAction(*window, c.steps[i] > 0 ? "byteNextDifference" : "bytePreviousDifference");
                    ASSERT_TRUE(button && button->isEnabled());
                    button->trigger();
                } else {
                    const MenuItem* item = ActionTable::find(menus, id);
                    // The enabled check comes first because running a disabled command would prove
                    // nothing, and the ASSERT also stops a null item from being used.
                    ASSERT_TRUE(item && item->enabled(context));
                    item->run(context, false);
                }
                EXPECT_EQ(window->session()->current(), c.currents[i]) << throughToolbar << " step " << i;
            }
        }
    }
    // The step commands keep their keys.
    EXPECT_EQ(ActionTable::shortcut("nextDifference", {ByteCommands::make(env)}),
              QKeySequence(Qt::AltModifier | Qt::Key_Down));
    EXPECT_EQ(ActionTable::shortcut("previousDifference", {ByteCommands::make(env)}),
              QKeySequence(Qt::AltModifier | Qt::Key_Up));

    // With no changed rows there is nothing to step to, so both step commands are off. The filter
    // stays available, as it does not depend on differences being found.
    std::unique_ptr<ByteWindow> identical = windowWithChangedRows({});
    MenuContext context{.window = identical.get(), .sessionObject = identical->session()};
    EXPECT_FALSE(ActionTable::find(menus, "nextDifference")->enabled(context));
    EXPECT_FALSE(toolbarAction(*identical, "byteNextDifference")->isEnabled());
    EXPECT_FALSE(toolbarAction(*identical, "bytePreviousDifference")->isEnabled());
    EXPECT_TRUE(toolbarAction(*identical, "byteOnlyDifferences")->isEnabled());
}

TEST_F(ByteWindowTest, OnlyDifferencesKeepsTheCurrentRow) {
    std::unique_ptr<ByteWindow> window = windowWithChangedRows({2, 5, 7});
    window->resize(1200, 600);
    window->show();
    toolbarAction(*window, "byteNextDifference")->trigger();
    toolbarAction(*window, "byteNextDifference")->trigger();
    // Two steps lead past row 2 to row 5, a row that stays listed when the filter is on.
    ASSERT_EQ(window->session()->current(), 5);
    QAction* only = toolbarAction(*window, "byteOnlyDifferences");
    only->trigger();
    EXPECT_TRUE(window->session()->onlyDifferences());
    // The current row is numbered within the comparison, not the list. It stays 5 although the
    // filtered list holds that row at index 1.
    EXPECT_EQ(window->session()->current(), 5);
    EXPECT_EQ(window->rows()->model()->rowCount(), 3);
    // Entry 1 of the filtered rows 2, 5 and 7 is row 5, which starts at 5 * 16 = 80.
    EXPECT_EQ(window->rows()->model()->index(1, 0).data(Qt::AccessibleTextRole).toString(), "Offset 80, differs");
    only->trigger();
    EXPECT_EQ(window->rows()->model()->rowCount(), 10);
    EXPECT_EQ(window->session()->current(), 5);
}

TEST_F(ByteWindowTest, StepScrollsTheCurrentRowToTheCentre) {
    Bytes left(16 * 5000, 0x41);
    Bytes right = left;
    // Changes the first byte of row 4000. With 5000 rows there is plenty above and below it, so
    // neither end of the list keeps it from reaching the centre.
    right[16 * 4000] = 0;
    ByteWindow window(HexRequest{.left = write("x.bin", left), .right = write("y.bin", right)});
    settle(window);
    window.resize(1200, 600);
    window.show();
    toolbarAction(window, "byteNextDifference")->trigger();
    // Lets pending layout and scrolling finish before the row's position is measured.
    QCoreApplication::processEvents();
    const QRect shown = window.rows()->visualRect(window.rows()->model()->index(4000, 0));
    // One row height of tolerance allows for scrolling that cannot put a row exactly on the middle
    // line.
    EXPECT_NEAR(shown.center().y(), window.rows()->viewport()->height() / 2, window.rows()->rowHeight());
}

// The rows have no cursor for the keys to move: they scroll the list itself.
TEST_F(ByteWindowTest, KeysScrollTheRows) {
    Bytes bytes(16 * 5000, 0x41);
    ByteWindow window(HexRequest{.left = write("x.bin", bytes), .right = write("y.bin", bytes)});
    settle(window);
    window.resize(1200, 600);
    window.show();
    QCoreApplication::processEvents();
    testing::expectKeysScroll(*window.rows(), *window.rows()->verticalScrollBar());
}

// The marked bytes are painted in the sides' accents; rows without differences carry neither.
TEST_F(ByteWindowTest, MarksDifferingBytesInTheSidesAccents) {
    Bytes left(32, 0x41);
    Bytes right = left;
    // Only row 0 differs, at its fourth byte, so row 1 serves as the control that must show
    // neither accent.
    right[3] = 0x42;
    ByteWindow window(HexRequest{.left = write("x.bin", left), .right = write("y.bin", right)});
    settle(window);
    window.resize(1200, 600);
    window.show();
    QCoreApplication::processEvents();
    ByteListView& rows = *window.rows();
    const QImage image = rows.viewport()->grab().toImage();
    const int height = rows.rowHeight();
    const int side = rows.sideWidth(rows.viewport()->width());
    // Mirrors the row's layout: the inset, then the offset column, then two sides of equal width.
    const int leftStart = ByteListView::kInset + ByteListView::kOffsetWidth;
    // Counts the pixels near a colour in a half-open rectangle given in widget coordinates.
    auto count = [&](QColor colour, int x0, int x1, int y0, int y1) {
        int found = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                // The grabbed image may hold more pixels than the widget has units on a scaled
                // screen, so each position is converted by the ratio of the two sizes.
                QColor pixel = image.pixelColor(x * image.width() / rows.viewport()->width(),
                                                y * image.height() / rows.viewport()->height());
                // The three channel differences must add up to less than 40, which lets slightly
                // blended pixels count.
                if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                        std::abs(pixel.blue() - colour.blue()) <
                    40)
                    ++found;
            }
        }
        return found;
    };
    const QColor deleted = DiffPalette::color(DiffPalette::Colour::deletedAccent, rows);
    const QColor inserted = DiffPalette::color(DiffPalette::Colour::insertedAccent, rows);
    // The left side of the changed row carries the deleted accent and not the inserted one; the
    // right side carries the inserted one.
    EXPECT_GT(count(deleted, leftStart, leftStart + side, 0, height), 0);
    EXPECT_EQ(count(inserted, leftStart, leftStart + side, 0, height), 0);
    EXPECT_GT(count(inserted, leftStart + side, leftStart + 2 * side, 0, height), 0);
    // The second row spans height to 2 * height, and both sides are searched at once.
    EXPECT_EQ(count(deleted, leftStart, leftStart + 2 * side, height, 2 * height), 0);
    EXPECT_EQ(count(inserted, leftStart, leftStart + 2 * side, height, 2 * height), 0);
}

// File names are shown as they are: no markup in labels or tooltips, a "[*]" kept in the title.
TEST_F(ByteWindowTest, FileNamesStayPlain) {
    Bytes bytes(8, 0x41);
    ByteWindow window(HexRequest{.left = write("<img src=x>.bin", bytes), .right = write("a[*].bin", bytes)});
    settle(window);
    window.show();
    // Qt shows a doubled "[*][*]" as a literal "[*]", so the one in the file name has to be
    // doubled to survive in the title.
    EXPECT_TRUE(window.windowTitle().startsWith(QString::fromUtf8("<img src=x>.bin \u2194 a[*][*].bin")));
    int named = 0;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->text() == "<img src=x>.bin") {
            ++named;
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            // Tooltips have no plain text mode, so the name must arrive there escaped.
            EXPECT_TRUE(label->parentWidget()->toolTip().contains("&lt;img src=x&gt;.bin"));
            EXPECT_FALSE(label->parentWidget()->toolTip().contains("<img"));
        }
    }
    // Guards the loop above: if no label carried the name, its checks would never run.
    EXPECT_EQ(named, 1);
}

TEST_F(ByteWindowTest, RegistersItsScene) {
    WindowManager manager;
    ByteWindow::registerScene(manager);
    Bytes bytes(8, 0x41);
    QWidget* opened =
        manager.open(HexRequest::kScene, HexRequest{.left = write("x.bin", bytes), .right = write("y.bin", bytes)});
    // The cast gives null when the manager opened some other kind of widget, and the assertion
    // stops the test there.
    auto* window = qobject_cast<ByteWindow*>(opened);
    ASSERT_TRUE(window);
    settle(*window);
    EXPECT_EQ(window->statusText(), "The files are identical");
    window->close();
    delete window;
    // Takes back the commands that registerScene() registered, so they do not stay behind for
    // tests that run later.
    ActionTable::unregisterWindowCommands("byte");
}

TEST_F(ByteWindowTest, FitsASmallScreenAndTheHeaderScrollsWithTheRows) {
    std::unique_ptr<ByteWindow> window = windowWithChangedRows({2});
    const QRect available = window->screen()->availableGeometry();
    window->show();
    // Shrinks the window to its least width, the case in which the rows may not fit.
    window->resize(window->minimumSizeHint().width(), 500);
    EXPECT_LE(window->minimumSizeHint().width(), available.width() - ByteWindow::kFrameAllowance);
    // The scroll range is known only after the layout has run, so the test waits for it. It needs
    // a screen narrower than the rows' natural width.
    ASSERT_TRUE(waitUntil([&] { return window->rows()->horizontalScrollBar()->maximum() > 0; }))
        << "the rows are wider than this screen, so they scroll sideways";
    window->rows()->horizontalScrollBar()->setValue(120);
    EXPECT_EQ(window->header()->horizontalScrollBar()->value(), 120);
    // Scrolled all the way, the columns still line up with the header's.
    QScrollBar* rows = window->rows()->horizontalScrollBar();
    rows->setValue(rows->maximum());
    // A value beyond a scroll bar's range is clamped, so equal values at the far end show that the
    // header can scroll at least as far as the rows.
    EXPECT_EQ(window->header()->horizontalScrollBar()->value(), rows->maximum());
}

}  // namespace
}  // namespace brindleaf
