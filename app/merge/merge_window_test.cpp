/*
 * Tests the merge window as a user meets it: files go in through a request, and titles, labels,
 * buttons, menus and saved bytes are read back. The fixture opens windows and deletes them at the
 * end; loads run asynchronously, so tests process events until a condition holds before they look.
 * Widgets are found by object name, which ties the tests to those names. Questions are answered
 * yes by default, go to the recording alerts or, in one test, to real message boxes.
 */
#include "app/merge/merge_window.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

#include <gtest/gtest.h>

#include "app/comparison_window/comparison_commands.h"
#include "app/merge/conflict_panel.h"
#include "app/merge/merge_commands.h"
#include "app/merge/merge_editor_controller.h"
#include "app/merge/merge_palette.h"
#include "app/merge/merge_session.h"
#include "app/merge/merge_setup.h"
#include "app/merge/merge_sources_bar.h"
#include "app/merge/merge_test_support.h"
#include "app/merge/merge_toolbar.h"
#include "app/merge/merge_view.h"
#include "app/requests/merge_request.h"
#include "app/shell/action_table.h"
#include "app/shell/alerts.h"
#include "app/shell/app_appearance.h"
#include "app/shell/focused_sessions.h"
#include "app/shell/launch_ticket.h"
#include "app/shell/menu_test_support.h"
#include "app/shell/symbol_images.h"
#include "app/shell/window_manager.h"
#include "app/ui/diff_palette.h"
#include "app/ui/find_bar.h"
#include "core/base/unicode.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;

class MergeWindowTest : public testing::AppTest {
protected:
    ~MergeWindowTest() override {
        // Deleting a null pointer does nothing, so windows already gone need no check. The windows
        // go before the base fixture, whose folder and alerts they may still use.
        for (auto& window : windows) delete window.data();
    }

    // The window's questions are answered yes, unless they are to go through the alerts.
    MergeWindow& open(std::optional<MergeRequest> request = std::nullopt, bool asksThroughAlerts = false) {
        auto* window = new MergeWindow(std::move(request));
        // asksThroughAlerts leaves the session's own way of asking in place, for tests that check
        // a question's words and buttons.
        if (!asksThroughAlerts)
            window->session().setConfirm(
                [](std::string, std::string, std::string) -> QCoro::Task<bool> { co_return true; });
        window->resize(1200, 800);
        window->show();
        windows.push_back(window);
        return *window;
    }

    MergeWindow& resolved(const std::string& text, bool asksThroughAlerts = false) {
        MergeWindow& window =
            open(MergeRequest{.conflictedFile = folder.write("conflicted.txt", text)}, asksThroughAlerts);
        // The load finishes only while events are processed. EXPECT rather than ASSERT, because
        // gtest's ASSERT returns without a value and this function has to return a window.
        EXPECT_TRUE(testing::processEventsUntil([&] { return window.session().isLoaded(); }));
        return window;
    }

    static QString textOf(QWidget& root, const char* name) { return root.findChild<QLabel*>(name)->text(); }
    static std::string text(MergeWindow& window) { return unicode::toUtf8(window.editor().text()); }
    // Units [from, to) of the result become `typed`, as an edit of the user's.
    static void replace(MergeWindow& window, std::size_t from, std::size_t to, std::u16string_view typed) {
        // replaceAsUser() takes a start and a length: from 4 to 27 becomes 4 and 23. The offsets
        // count UTF-16 units, as find() on the editor's text gives them.
        window.editor().textView()->replaceAsUser(static_cast<int>(from), static_cast<int>(to - from), typed);
    }
    static void placeCaret(MergeWindow& window, std::size_t at) {
        window.editor().textView()->setSelection(PaneSelection::caret(static_cast<int>(at)));
    }

    static std::vector<QString> sideTitles(MergeWindow& window) {
        std::vector<QString> titles;
        // The labels share one object name, so they are told apart by order: left, base if there
        // is one, right.
        for (QLabel* label : window.content().conflictPanel()->findChildren<QLabel*>("mergeSideTitle"))
            titles.push_back(label->text());
        return titles;
    }
    static std::vector<QString> sideTexts(MergeWindow& window) {
        std::vector<QString> texts;
        for (QLabel* label : window.content().conflictPanel()->findChildren<QLabel*>("mergeSideText"))
            texts.push_back(label->text());
        return texts;
    }

    // Held weakly, since a test may delete a window itself or close it for good.
    std::vector<QPointer<MergeWindow>> windows;
};

TEST_F(MergeWindowTest, TheSceneOpensAMergeWindowOnceRegistered) {
    // A manager of the test's own, so that the window below comes from this registration and not
    // from one made elsewhere.
    WindowManager manager;
    MergeWindow::registerScene(manager);
    const fs::path conflicted = folder.write("c.txt", testing::conflictedText(1));
    QWidget* window = manager.open(MergeRequest::kScene, MergeRequest{.conflictedFile = conflicted});
    ASSERT_NE(qobject_cast<MergeWindow*>(window), nullptr);
    windows.push_back(static_cast<MergeWindow*>(window));
    EXPECT_TRUE(alerts.shown.empty());
    // The minimum of 760 is set on the content; the window's hint has to cover it without a
    // minimum of its own.
    EXPECT_GE(window->minimumSizeHint().width(), MergeWindow::kMinimumWidth);
}

TEST_F(MergeWindowTest, TheTitleNamesTheResultAndTheConflictsLeft) {
    const fs::path base = folder.write("base.txt", "a\nb\nc\n");
    const fs::path left = folder.write("left.txt", "a\nL\nc\n");
    const fs::path right = folder.write("right.txt", "a\nR\nc\n");
    MergeWindow& window = open(MergeRequest{.base = base, .left = left, .right = right, .output = folder / "out.txt"});
    // Read before the wait, while the load is still running, so the title has neither a file name
    // nor a status.
    EXPECT_EQ(window.windowTitle(), "Merge[*]");
    ASSERT_TRUE(testing::processEventsUntil([&] { return window.session().isLoaded(); }));
    EXPECT_EQ(window.windowTitle(), "Merge — out.txt — 1 conflict left[*]");
    // Unsaved, but not changed yet: the window is marked edited only once it is.
    EXPECT_TRUE(window.session().isDirty());
    EXPECT_FALSE(window.isWindowModified());
    window.session().resolveCurrent(ConflictResolution::left);
    EXPECT_EQ(window.windowTitle(), "Merge — out.txt — All conflicts resolved[*]");
    EXPECT_TRUE(window.isWindowModified());
    // The undo returns to the text as loaded, so the edited mark goes although the result has
    // never been saved.
    window.editor().undoStack()->undo();
    EXPECT_FALSE(window.isWindowModified());
}

TEST_F(MergeWindowTest, ARequestRunsOnlyTheResolutionButFillsTheSetup) {
    const fs::path left = folder.write("left.txt", "L\n");
    const fs::path right = folder.write("right.txt", "R\n");
    const fs::path conflicted = folder.write("c.txt", testing::conflictedText(2));
    // The request names a conflicted file and also a left, a right and an output. The session
    // takes the conflicted file alone: it becomes the output, and leftURL() stays empty. The setup
    // still gets the other three.
    MergeWindow& window =
        open(MergeRequest{.left = left, .right = right, .output = folder / "o.txt", .conflictedFile = conflicted});
    ASSERT_TRUE(testing::processEventsUntil([&] { return window.session().isLoaded(); }));
    EXPECT_EQ(window.session().outputURL(), conflicted);
    EXPECT_EQ(window.session().leftURL(), std::nullopt);
    EXPECT_EQ(window.setup().input(MergeSetup::Slot::left), MergeInput::file(left));
    EXPECT_EQ(window.setup().input(MergeSetup::Slot::right), MergeInput::file(right));
    EXPECT_EQ(window.setup().output(), folder / "o.txt");

    // A left file without a right one loads nothing.
    MergeWindow& alone = open(MergeRequest{.left = left});
    // Nothing signals that no load began, so the predicate stays false and events simply run for
    // 100 milliseconds.
    testing::processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_FALSE(alone.session().isLoaded());
    EXPECT_FALSE(alone.session().isLoading());
    EXPECT_EQ(alone.setup().input(MergeSetup::Slot::left), MergeInput::file(left));

    // A failing start puts its description into the setup's message.
    MergeWindow& failing = open(MergeRequest{.left = left, .right = folder / "absent.txt"});
    // The message arrives once the coroutine has caught the failure; the ASSERT also guards the
    // dereferences below.
    ASSERT_TRUE(testing::processEventsUntil([&] { return failing.setup().errorMessage().has_value(); }));
    EXPECT_NE(failing.setup().errorMessage()->find("absent.txt"), std::string::npos);
    EXPECT_EQ(textOf(failing, "mergeSetupError").toStdString(), *failing.setup().errorMessage());
}

TEST_F(MergeWindowTest, ThePanelShowsTheCurrentConflictsSides) {
    // Three blocks of different shape: one with an empty base section, one with no base section
    // and an empty left side, and one whose markers carry no labels.
    const std::string text =
        "<<<<<<< mine\nL1\n||||||| old\n=======\nR1\n>>>>>>> theirs\n"
        "<<<<<<< mine\n=======\nR2\n>>>>>>> theirs\n"
        "<<<<<<<\nL3\n|||||||\nB3\n=======\nR3\n>>>>>>>\n";
    MergeWindow& window = resolved(text);
    ConflictPanel& panel = *window.content().conflictPanel();
    EXPECT_EQ(textOf(panel, "mergeConflictTitle"), "Conflict 1 of 3");
    EXPECT_EQ(sideTitles(window), (std::vector<QString>{"Left — mine", "Base", "Right — theirs"}));
    // An empty base section still shows as a side with "(nothing)", and Use Base stays on. The
    // second block has no base section at all, so it shows two sides and the button is off.
    EXPECT_EQ(sideTexts(window), (std::vector<QString>{"L1", "(nothing)", "R1"}));
    EXPECT_TRUE(panel.findChild<QPushButton*>("mergeUseBase")->isEnabled());

    panel.findChild<QToolButton*>("mergePanelNext")->click();
    EXPECT_EQ(textOf(panel, "mergeConflictTitle"), "Conflict 2 of 3");
    EXPECT_EQ(sideTitles(window), (std::vector<QString>{"Left — mine", "Right — theirs"}));
    EXPECT_EQ(sideTexts(window), (std::vector<QString>{"(nothing)", "R2"}));
    EXPECT_FALSE(panel.findChild<QPushButton*>("mergeUseBase")->isEnabled());

    // Resolving the second of three leaves two, and the former third becomes current as "2 of 2".
    // Its markers carry no label, so the titles end after the dash.
    panel.findChild<QPushButton*>("mergeRightThenLeft")->click();
    EXPECT_EQ(textOf(panel, "mergeConflictTitle"), "Conflict 2 of 2");
    EXPECT_EQ(sideTitles(window), (std::vector<QString>{"Left — ", "Base", "Right — "}));
    EXPECT_EQ(panel.findChild<QToolButton*>("mergePanelPrevious")->toolTip(), "Previous conflict (Alt+Up)");
    EXPECT_EQ(textOf(panel, "mergeReviewText"), "Review the result, then save it (Ctrl+S).");

    // The first click resolves conflict 2 of 2, the second the one still left before it, so the
    // current conflict comes back round to the start.
    for (int i = 0; i < 2; ++i) panel.findChild<QPushButton*>("mergeUseLeft")->click();
    EXPECT_EQ(textOf(panel, "mergeConflictTitle"), "All conflicts resolved");
    EXPECT_EQ(textOf(panel, "mergeDoneText"), "Every conflict is resolved.");
    EXPECT_FALSE(panel.findChild<QToolButton*>("mergePanelNext")->isEnabled());
}

// Undoing Resolve All brings the conflicts back with none current: the panel says how to reach one.
TEST_F(MergeWindowTest, UndoingResolveAllShowsTheConflictAtTheCaret) {
    MergeWindow& window = resolved(testing::conflictedText(3));
    ConflictPanel& panel = *window.content().conflictPanel();
    auto* hint = panel.findChild<QLabel*>("mergeNoCurrentText");
    ASSERT_NE(hint, nullptr);
    // Visibility is checked and not the text, as the label exists even while the panel doesn't
    // show it.
    EXPECT_FALSE(hint->isVisible());

    // From the text between the second and the third block, and from the start.
    for (const auto& [caretBefore, current] : {std::pair{u"same 3", 2}, std::pair{u"same 1", 0}}) {
        SCOPED_TRACE(current);
        // "same 3" stands just before the third block, index 2, and "same 1" before the first,
        // index 0. After the undo the conflict that follows the caret is current. The undo also
        // restores the three blocks for the next pass.
        placeCaret(window, window.editor().text().find(caretBefore));
        window.session().resolveAll(ConflictResolution::left);
        EXPECT_EQ(textOf(panel, "mergeConflictTitle"), "All conflicts resolved");
        window.editor().undoStack()->undo();
        EXPECT_EQ(window.session().currentConflict(), current);
        // Indexes count from 0 and titles from 1: index 2 shows "Conflict 3 of 3" with L3, B3 and
        // R3.
        const QString n = QString::number(current + 1);
        EXPECT_EQ(textOf(panel, "mergeConflictTitle"), "Conflict " + n + " of 3");
        EXPECT_FALSE(hint->isVisible());
        EXPECT_EQ(sideTexts(window), (std::vector<QString>{"L" + n, "B" + n, "R" + n}));
    }
}

TEST_F(MergeWindowTest, ThePanelGivesItsSidesTheRoomLeftInALowWindow) {
    // Three sides of a few lines each are taller than the panel of a low window: the sides scroll,
    // and no room goes unused below the buttons and the note.
    MergeWindow& window =
        resolved("<<<<<<< mine\nL1\nL2\nL3\n||||||| old\nB1\nB2\nB3\n=======\nR1\nR2\nR3\n>>>>>>> theirs\n");
    window.resize(760, 480);
    QCoreApplication::processEvents();
    ConflictPanel& panel = *window.content().conflictPanel();
    auto* scroll = panel.findChild<QScrollArea*>("mergeSidesScroll");
    ASSERT_NE(scroll, nullptr);
    // Proves that the sides really are squeezed; otherwise the check of the bottom edge would say
    // nothing.
    ASSERT_LT(scroll->height(), scroll->maximumHeight());
    QWidget* lowest = nullptr;
    // The note is found by its first words, and only while it is visible.
    for (QLabel* label : panel.findChildren<QLabel*>()) {
        if (label->isVisible() && label->text().startsWith("You can also edit")) lowest = label;
    }
    ASSERT_NE(lowest, nullptr);
    // The note's lower edge in the panel's coordinates. It may lie at most 16 pixels above the
    // panel's bottom, or room would be going unused.
    const int bottom = lowest->mapTo(&panel, QPoint(0, lowest->height())).y();
    EXPECT_GE(bottom, panel.height() - 14 - 2);

    // A tall window shows the sides whole, the buttons and the note right below them, and the
    // room left over at the bottom.
    window.resize(760, 1000);
    QCoreApplication::processEvents();
    // At its maximum height the scroll area can't grow further, so the spare room has to collect
    // below the note.
    EXPECT_EQ(scroll->height(), scroll->maximumHeight());
    EXPECT_LT(lowest->mapTo(&panel, QPoint(0, lowest->height())).y(), panel.height() / 2 + 100);
}

// A long conflicting line was cut at the panel's edge: it wraps, and the sides still show whole.
TEST_F(MergeWindowTest, ALongSideLineWrapsWithinThePanel) {
    // Ten words of 6 characters with their space, thirty of 7, and "end" make 273 characters, far
    // more than one line of the panel holds.
    std::string longLine;
    for (int i = 0; i < 40; ++i) longLine += "word" + std::to_string(i) + " ";
    longLine += "end";
    // There is no base section, so the panel has two sides: the long one and "R1".
    MergeWindow& window = resolved("<<<<<<< mine\n" + longLine + "\n=======\nR1\n>>>>>>> theirs\n");
    window.resize(900, 900);
    QCoreApplication::processEvents();
    ConflictPanel& panel = *window.content().conflictPanel();
    auto* scroll = panel.findChild<QScrollArea*>("mergeSidesScroll");
    ASSERT_NE(scroll, nullptr);
    EXPECT_LE(panel.width(), ConflictPanel::kMaximumWidth);
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    const QList<QLabel*> sides = panel.findChildren<QLabel*>("mergeSideText");
    ASSERT_EQ(sides.size(), 2);
    EXPECT_EQ(sides[0]->text().toStdString(), longLine);
    for (QLabel* side : sides) {
        SCOPED_TRACE(side->text().toStdString());
        // The right edge, in viewport coordinates, must not pass the viewport, and the height must
        // be what the wrapped text needs at this width, or its last lines would be cut.
        EXPECT_LE(side->mapTo(scroll->viewport(), QPoint(side->width(), 0)).x(), scroll->viewport()->width());
        EXPECT_GE(side->height(), side->heightForWidth(side->width()));
    }
    // The whole of both sides fits the tall panel: no scrolling, the buttons right below them.
    EXPECT_GT(sides[0]->height(), 3 * sides[1]->height());
    EXPECT_EQ(scroll->height(), scroll->maximumHeight());
    // A maximum of 0 means there is nothing to scroll.
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
}

// A section of very long lines is shown in part, so that stepping to it never lays out the whole
// of it in the panel; the result holds it whole.
TEST_F(MergeWindowTest, ThePanelShowsTheStartOfAVeryLongSide) {
    // 200,000 characters without a space offer no word to wrap at. The panel must show fewer than
    // 5,000 of them and end with an ellipsis, while the editor's text still holds the whole line.
    const std::string longLine(200000, 'x');
    MergeWindow& window = resolved("<<<<<<< mine\n" + longLine + "\n=======\nR1\n>>>>>>> theirs\n");
    QCoreApplication::processEvents();
    const std::vector<QString> texts = sideTexts(window);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_LT(texts[0].size(), 5000);
    EXPECT_TRUE(texts[0].startsWith(QString(100, 'x')));
    EXPECT_TRUE(texts[0].endsWith(QStringLiteral(" …")));
    EXPECT_EQ(texts[1], QStringLiteral("R1"));
    EXPECT_NE(text(window).find(longLine), std::string::npos);
}

TEST_F(MergeWindowTest, ThePanelsSidesFollowAChangeOfAppearance) {
    MergeWindow& window = resolved("<<<<<<< mine\nL1\n=======\nR1\n>>>>>>> theirs\n");
    ConflictPanel& panel = *window.content().conflictPanel();
    auto fillOf = [&panel](int side) {
        // Paints the label into an image and reads a pixel 2 from its left edge at half height, to
        // get the fill and not the text. The labels are looked up again on each call, so the check
        // holds even if the panel makes new ones.
        QLabel* label = panel.findChildren<QLabel*>("mergeSideText").at(side);
        return label->grab().toImage().pixelColor(2, label->height() / 2);
    };
    // The palette belongs to the whole application; it is put back at the end so that later tests
    // start with the one they expect.
    const QPalette before = QApplication::palette();
    // Going to dark and then to light makes at least one real change, whichever look was in force
    // before.
    for (AppAppearances::Look look : {AppAppearances::Look::dark, AppAppearances::Look::light}) {
        SCOPED_TRACE(look == AppAppearances::Look::dark ? "dark" : "light");
        QApplication::setPalette(AppAppearances::palette(look));
        const DiffPalette::Appearance appearance = DiffPalette::appearance(AppAppearances::palette(look));
        const QString left = MergePalette::color(MergePalette::Colour::left, appearance).name();
        const QString right = MergePalette::color(MergePalette::Colour::right, appearance).name();
        // The labels repaint only as events are processed, so the colours are waited for; if they
        // never come, the failure shows the two that were found.
        EXPECT_TRUE(testing::processEventsUntil([&] { return fillOf(0).name() == left && fillOf(1).name() == right; }))
            << fillOf(0).name().toStdString() << " " << fillOf(1).name().toStdString();
    }
    QApplication::setPalette(before);
}

TEST_F(MergeWindowTest, LongFileNamesShortenInTheBarAndThePanel) {
    // Long names fill the sources bar and the side titles of the narrowest window: every name gives
    // way with an ellipsis, the result location keeps its room, and the sides never scroll sideways.
    const std::string left = "left-version-of-the-configuration-file-from-the-feature-branch.txt";
    const std::string base = "base-version-of-the-configuration-file-from-the-common-ancestor.txt";
    const std::string right = "right-version-of-the-configuration-file-from-the-release-branch.txt";
    // Names of 66 or 67 characters, three of them beside the result location, are too long for a
    // bar 760 wide.
    MergeWindow& window = open(MergeRequest{.base = folder.write(base, "a\nb\nc\n"),
                                            .left = folder.write(left, "a\nL\nc\n"),
                                            .right = folder.write(right, "a\nR\nc\n"),
                                            .output = folder / "merged-configuration-file.txt"});
    ASSERT_TRUE(testing::processEventsUntil([&] { return window.session().isLoaded(); }));
    window.resize(760, 480);
    QCoreApplication::processEvents();

    MergeSourcesBar& bar = *window.content().sourcesBar();
    auto* location = bar.findChild<QLabel*>("mergeResultLocation");
    ASSERT_NE(location, nullptr);
    // Below its minimum hint a label would have no room left even for its shortened text.
    EXPECT_GE(location->width(), location->minimumSizeHint().width());
    int names = 0;
    for (QLabel* label : bar.findChildren<QLabel*>()) {
        const std::string text = label->text().toStdString();
        // text() gives the full name even where the label paints it shortened, so the names can be
        // picked out by comparison.
        if (text != left && text != base && text != right) continue;
        ++names;
        EXPECT_GE(label->width(), label->minimumSizeHint().width()) << text;
        // A name's right edge must end at or before the left edge of the location, so the two
        // don't overlap.
        EXPECT_LE(label->mapTo(&bar, QPoint(label->width(), 0)).x(), location->mapTo(&bar, QPoint()).x()) << text;
    }
    // Counted, because a loop that matched no label would pass without checking anything.
    EXPECT_EQ(names, 3);

    ConflictPanel& panel = *window.content().conflictPanel();
    auto* scroll = panel.findChild<QScrollArea*>("mergeSidesScroll");
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    for (QLabel* title : panel.findChildren<QLabel*>("mergeSideTitle")) {
        EXPECT_LE(title->width(), scroll->viewport()->width()) << title->text().toStdString();
        EXPECT_GE(title->width(), title->minimumSizeHint().width()) << title->text().toStdString();
    }
}

TEST_F(MergeWindowTest, ALongResultPathShortensBeforeTheNames) {
    // Short names beside a long result path: the path gives way, the names stay whole.
    const fs::path deep = folder / std::string(120, 'd') / "merged-configuration-file.txt";
    MergeWindow& window = open(MergeRequest{.base = folder.write("base.txt", "a\nb\nc\n"),
                                            .left = folder.write("left.txt", "a\nL\nc\n"),
                                            .right = folder.write("right.txt", "a\nR\nc\n"),
                                            .output = deep});
    ASSERT_TRUE(testing::processEventsUntil([&] { return window.session().isLoaded(); }));
    window.resize(760, 480);
    QCoreApplication::processEvents();
    MergeSourcesBar& bar = *window.content().sourcesBar();
    auto* location = bar.findChild<QLabel*>("mergeResultLocation");
    // The path must really be short of room for the rest of the test to mean anything.
    ASSERT_LT(location->width(), location->sizeHint().width());
    int names = 0;
    for (QLabel* label : bar.findChildren<QLabel*>()) {
        if (label->text() != "left.txt" && label->text() != "base.txt" && label->text() != "right.txt") continue;
        ++names;
        // Compared with sizeHint(), the width of the whole name, where the test with long names
        // asks only for the minimum.
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    }
    EXPECT_EQ(names, 3);
    // The path still ends at the bar's right margin.
    EXPECT_EQ(location->mapTo(&bar, QPoint(location->width(), 0)).x(), bar.width() - 12);
}

TEST_F(MergeWindowTest, AMergeWithoutConflictsSaysSo) {
    // A file without marker lines still loads as a merge, with zero conflicts. The title is then
    // "No conflicts" and not "All conflicts resolved", which is for conflicts that were there and
    // are gone.
    MergeWindow& window = resolved("plain\n");
    ConflictPanel& panel = *window.content().conflictPanel();
    EXPECT_EQ(textOf(panel, "mergeConflictTitle"), "No conflicts");
    EXPECT_EQ(textOf(panel, "mergeDoneText"), "The versions merged without conflicts.");
    // The text alone proves little, since a hidden label keeps its text.
    EXPECT_TRUE(panel.findChild<QLabel*>("mergeDoneText")->isVisible());
    EXPECT_FALSE(window.toolbar().action("mergeNextConflict")->isEnabled());
    EXPECT_FALSE(window.toolbar().action("mergeResolveAll")->isEnabled());
}

TEST_F(MergeWindowTest, TheToolbarFollowsTheSession) {
    // One block with a base section is followed by one without: a mix that turns off the base
    // choice for all conflicts while the left one stays on.
    MergeWindow& window = resolved(testing::conflictedText(1) + testing::conflictedText(1, false));
    MergeToolbar& toolbar = window.toolbar();
    EXPECT_TRUE(toolbar.isVisible());
    EXPECT_TRUE(toolbar.action("mergePreviousConflict")->isEnabled());
    EXPECT_TRUE(toolbar.action("mergeNextConflict")->isEnabled());
    EXPECT_TRUE(toolbar.action("mergeResolveAll")->isEnabled());
    EXPECT_TRUE(toolbar.action("mergeUseLeftForAll")->isEnabled());
    // "Use Base" would delete both sides of the block without a base section.
    EXPECT_FALSE(toolbar.action("mergeUseBaseForAll")->isEnabled());
    // The session was loaded from one conflicted file, so there are no left and right files to
    // compare.
    EXPECT_FALSE(toolbar.action("mergeCompareSides")->isEnabled());
    EXPECT_TRUE(toolbar.action("mergeSave")->isEnabled());
    EXPECT_EQ(toolbar.action("mergeSave")->toolTip(), "Save the merge result (Ctrl+S)");
    // Indexes count from 0, so this is the block without a base. Once it is resolved, the one
    // conflict left has a base and the item comes on.
    window.session().goToConflict(1);
    window.session().resolveCurrent(ConflictResolution::left);
    ASSERT_EQ(window.session().conflictCount(), 1);
    EXPECT_TRUE(toolbar.action("mergeUseBaseForAll")->isEnabled());
    toolbar.action("mergeUseBaseForAll")->trigger();
    EXPECT_EQ(window.session().conflictCount(), 0);
    EXPECT_FALSE(toolbar.action("mergeUseBaseForAll")->isEnabled());
    EXPECT_FALSE(toolbar.action("mergeResolveAll")->isEnabled());
    EXPECT_FALSE(toolbar.action("mergeNextConflict")->isEnabled());
    // Symbols are asked for by plain strings, so a misspelt name would show only at run time; the
    // names are checked here.
    for (std::string_view symbol :
         {"chevron.up", "chevron.down", "checklist", "rectangle.split.2x1", "square.and.arrow.down",
          "exclamationmark.triangle", "checkmark.circle", "checkmark.circle.fill", "doc.text"})
        EXPECT_TRUE(SymbolImages::isKnown(symbol)) << symbol;
}

TEST_F(MergeWindowTest, UseBaseForAllIsOffForTwoWayMarkers) {
    // Without "|||||||" lines no block has a base, so the base choices of the toolbar and the
    // panel are both off, while left and right stay on.
    MergeWindow& window = resolved(testing::conflictedText(2, /*withBase=*/false));
    MergeToolbar& toolbar = window.toolbar();
    EXPECT_TRUE(toolbar.action("mergeUseLeftForAll")->isEnabled());
    EXPECT_TRUE(toolbar.action("mergeUseRightForAll")->isEnabled());
    EXPECT_FALSE(toolbar.action("mergeUseBaseForAll")->isEnabled());
    EXPECT_FALSE(window.content().conflictPanel()->findChild<QPushButton*>("mergeUseBase")->isEnabled());
}

// A block's opening and separator lines deleted by hand, its closing line left behind.
TEST_F(MergeWindowTest, AMarkerLineLeftOverIsNoResolvedResult) {
    const std::string conflicted = "one\n<<<<<<< mine\nL\n=======\nR\n>>>>>>> theirs\ntwo\n";
    MergeWindow& window = resolved(conflicted, /*asksThroughAlerts=*/true);
    const fs::path file = folder / "conflicted.txt";
    MergeSession& session = window.session();
    // Units 4 to 27 go: "<<<<<<< mine" with its line end is 13, "L" 2 and "=======" 8, together
    // 23. What is left is no complete block, so conflictCount() is 0, yet the closing line still
    // counts as a leftover marker.
    replace(window, window.editor().text().find(u"<<<<<<<"), window.editor().text().find(u"R\n"), u"");
    ASSERT_EQ(text(window), "one\nR\n>>>>>>> theirs\ntwo\n");
    EXPECT_EQ(session.conflictCount(), 0);

    ConflictPanel& panel = *window.content().conflictPanel();
    QWidget& bar = *window.findChild<QWidget*>("mergeStatusBar");
    // The bar, the panel and the title must agree that a marker is left; going by conflictCount()
    // alone they would call the result resolved.
    EXPECT_EQ(textOf(bar, "mergeConflictStatus"), "1 conflict marker left");
    EXPECT_EQ(bar.findChild<QLabel*>("mergeStatusSymbol")->property("symbol").toString(), "exclamationmark.triangle");
    EXPECT_EQ(textOf(panel, "mergeConflictTitle"), "1 conflict marker left");
    EXPECT_EQ(textOf(panel, "mergeDoneText"), "A conflict marker is left on line 3.");
    EXPECT_EQ(textOf(panel, "mergeReviewText"), "Delete the marker lines, or save the result with them.");
    EXPECT_EQ(panel.findChild<QLabel*>("mergeDoneSymbol")->property("symbol").toString(),
              "exclamationmark.triangle.fill");
    EXPECT_TRUE(window.windowTitle().contains("1 conflict marker left"));

    // Saving asks, with Cancel as the answer to Return, and the file keeps what it had.
    alerts.answers.push_back(1);
    // The queued answer 1 is the index of "Cancel" among the buttons checked below, so this save
    // is turned down.
    window.toolbar().action("mergeSave")->trigger();
    ASSERT_TRUE(testing::processEventsUntil([&] { return !alerts.shown.empty(); }));
    EXPECT_EQ(alerts.shown.back().message, "Save with 1 leftover conflict marker?");
    EXPECT_EQ(alerts.shown.back().buttons, (std::vector<std::string>{"Save Anyway", "Cancel"}));
    EXPECT_EQ(alerts.shown.back().destructiveIndex, 0);
    // The answer is handled asynchronously; the file is read only after the save has ended, so
    // that a late write would be noticed.
    testing::processEventsUntil([&] { return !session.isSaving(); });
    EXPECT_EQ(testing::readFile(file), conflicted);

    // The line gone, the result is resolved and saves without a question.
    replace(window, window.editor().text().find(u">>>>>>>"), window.editor().text().find(u"two"), u"");
    EXPECT_EQ(textOf(bar, "mergeConflictStatus"), "All conflicts resolved");
    EXPECT_EQ(textOf(panel, "mergeDoneText"), "Every conflict is resolved.");
    EXPECT_EQ(panel.findChild<QLabel*>("mergeDoneSymbol")->property("symbol").toString(), "checkmark.circle.fill");
    // Compared after the save, this count shows that no further question came.
    const std::size_t asked = alerts.shown.size();
    EXPECT_TRUE(QCoro::waitFor(session.save()));
    EXPECT_EQ(alerts.shown.size(), asked);
    EXPECT_EQ(testing::readFile(file), "one\nR\ntwo\n");
}

// The visible question of the real alerts, once it is up.
QMessageBox* shownQuestion() {
    // The box is searched for among the application's widgets, because the test has no pointer to
    // the one a window opens. Null comes back when none appears in time, so callers check for it.
    QMessageBox* box = nullptr;
    testing::processEventsUntil([&] {
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* found = qobject_cast<QMessageBox*>(widget); found && found->isVisible()) box = found;
        }
        return box != nullptr;
    });
    return box;
}

// Return in the question up now; the question's default button answers.
void pressReturn(QMessageBox* box) {
    ASSERT_NE(box, nullptr);
    // The box may be deleted as it closes; the weak pointer lets the wait below count that as
    // closed too.
    QPointer<QMessageBox> shown(box);
    // Made the active window first, so that Return reaches the default button as it would for a
    // user.
    box->activateWindow();
    QApplication::setActiveWindow(box);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(testing::processEventsUntil([&] { return !shown || !shown->isVisible(); }));
}

// As git mergetool opens it: the result file holds git's markers, and the window is closed untouched.
TEST_F(MergeWindowTest, ReturnInTheQuestionsNeverSavesTheMarkers) {
    const fs::path base = folder.write("base.txt", "a\nb\nc\n");
    const fs::path left = folder.write("left.txt", "a\nL\nc\n");
    const fs::path right = folder.write("right.txt", "a\nR\nc\n");
    const std::string gits = "a\n<<<<<<< HEAD\nL\n=======\nR\n>>>>>>> other\nc\n";
    const fs::path merged = folder.write("merged.txt", gits);
    MergeWindow& window =
        open(MergeRequest{.base = base, .left = left, .right = right, .output = merged}, /*asksThroughAlerts=*/true);
    ASSERT_TRUE(testing::processEventsUntil([&] { return window.session().isLoaded(); }));
    // The window isn't marked edited, yet closing it still asks, as the result has not been saved.
    EXPECT_FALSE(window.isWindowModified());
    // Real message boxes replace the recorder, since the test is about the button that Return
    // presses. `real` is local, so the shared pointer is set back at the end.
    MessageBoxAlerts real;
    Alerts::setShared(&real);

    // Closing asks; Return keeps the window open. Save asks; Return writes nothing.
    window.close();
    QMessageBox* closing = shownQuestion();
    ASSERT_NE(closing, nullptr);
    EXPECT_EQ(closing->text(), "Do you want to save the merge result?");
    EXPECT_EQ(closing->defaultButton()->text(), "Cancel");
    pressReturn(closing);
    EXPECT_TRUE(window.isVisible());
    window.toolbar().action("mergeSave")->trigger();
    QMessageBox* saving = shownQuestion();
    ASSERT_NE(saving, nullptr);
    EXPECT_EQ(saving->text(), "Save with 1 unresolved conflict?");
    EXPECT_EQ(saving->defaultButton()->text(), "Cancel");
    pressReturn(saving);
    // "Save" in the close question leads to the same question, which Return declines as well.
    window.close();
    QMessageBox* again = shownQuestion();
    ASSERT_NE(again, nullptr);
    // Clicking "Save" brings up the question about the unresolved conflict, which shownQuestion()
    // below has to find.
    for (QAbstractButton* button : again->buttons()) {
        if (button->text() == "Save") button->click();
    }
    pressReturn(shownQuestion());
    EXPECT_TRUE(testing::processEventsUntil([&] { return !window.session().isSaving(); }));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(testing::readFile(merged), gits);

    // Resolved, the close question saves with Return.
    window.session().resolveAll(ConflictResolution::left);
    EXPECT_TRUE(window.isWindowModified());
    window.close();
    QMessageBox* resolvedQuestion = shownQuestion();
    ASSERT_NE(resolvedQuestion, nullptr);
    // With the conflict gone the default changes from "Cancel" to "Save", so the same key now
    // writes the file.
    EXPECT_EQ(resolvedQuestion->defaultButton()->text(), "Save");
    // `window` is a reference and may refer to a deleted object once closed; the weak pointer can
    // still be asked.
    QPointer<MergeWindow> closed(&window);
    pressReturn(resolvedQuestion);
    EXPECT_TRUE(testing::processEventsUntil([&] { return !closed || !closed->isVisible(); }));
    EXPECT_EQ(testing::readFile(merged), "a\nL\nc\n");
    Alerts::setShared(&alerts);
}

// A launch waiting for the window (git mergetool with trustExitCode) is told whether the result
// was saved with nothing of a conflict left.
TEST_F(MergeWindowTest, AWaitingLaunchSucceedsOnlyWithAResultSavedFreeOfConflicts) {
    WindowManager manager;
    MergeWindow::registerScene(manager);
    const fs::path conflicted = folder.write("c.txt", testing::conflictedText(1));
    auto ticket = std::make_shared<LaunchTicket>();
    QWidget* opened = nullptr;
    {
        // The scope covers the opening alone, so the window made in it is the one tied to the
        // ticket.
        LaunchTicket::Scope scope(ticket.get());
        opened = manager.open(MergeRequest::kScene, MergeRequest{.conflictedFile = conflicted});
    }
    // The launch's own hold is given up here, so the ticket can finish once the window has gone,
    // as the end of the test checks.
    ticket->release();
    auto* window = qobject_cast<MergeWindow*>(opened);
    ASSERT_NE(window, nullptr);
    windows.push_back(window);
    ASSERT_TRUE(testing::processEventsUntil([&] { return window->session().isLoaded(); }));
    MergeSession& session = window->session();
    // Failed is the state from the start: a window closed now would report that the merge isn't
    // done.
    EXPECT_TRUE(ticket->hasFailed());
    // Saved with its markers ("Save Anyway"): still not done.
    EXPECT_TRUE(QCoro::waitFor(session.save()));
    EXPECT_TRUE(ticket->hasFailed());
    // Resolving in the editor isn't enough, as the file on disk still has its markers; the outcome
    // turns only with the save.
    session.resolveAll(ConflictResolution::right);
    EXPECT_TRUE(ticket->hasFailed());
    EXPECT_TRUE(QCoro::waitFor(session.save()));
    EXPECT_FALSE(ticket->hasFailed());
    // A marker line typed back and saved again undoes it.
    window->editor().textView()->replaceAsUser(0, 0, u"=======\n");
    EXPECT_TRUE(QCoro::waitFor(session.save()));
    EXPECT_TRUE(ticket->hasFailed());
    // The undo takes the marker line out of the text again, and the save after it turns the
    // outcome back to success.
    window->editor().undoStack()->undo();
    EXPECT_TRUE(QCoro::waitFor(session.save()));
    EXPECT_FALSE(ticket->hasFailed());
    // An edit not saved leaves the file as saved: the launch still succeeds when the window goes.
    window->editor().textView()->replaceAsUser(0, 0, u"=======\n");
    // Deleted directly, without the question a close would ask. The fixture's weak pointer becomes
    // null, so the window isn't deleted twice.
    delete window;
    EXPECT_TRUE(testing::processEventsUntil([&] { return ticket->isFinished(); }));
    EXPECT_FALSE(ticket->hasFailed());
}

TEST_F(MergeWindowTest, TheSourcesBarShowsABadgePerSource) {
    const fs::path left = folder.write("left.txt", "L\n");
    const fs::path right = folder.write("right.txt", "R\n");
    // A case is a way to load a session and what the bar then shows. `badges` alternates names and
    // tooltips, so three badges make six strings, and an empty list means that none is shown.
    struct Case {
        const char* name;
        std::function<QCoro::Task<>(MergeSession&)> load;
        std::vector<QString> badges;  // name and tooltip of each badge shown
        QString location;
    };
    const QString leftPath = QString::fromStdString(left.string());
    const QString rightPath = QString::fromStdString(right.string());
    const std::vector<Case> cases = {
        {"two files",
         [&](MergeSession& s) {
             // No base is given, yet the bar still shows a badge named "base", with the tooltip of
             // pasted text.
             return s.start(std::nullopt, MergeInput::file(left), MergeInput::file(right), std::nullopt);
         },
         {"left.txt", leftPath, "base", "Pasted text", "right.txt", rightPath},
         "Result not saved yet"},
        {"pasted texts",
         [](MergeSession& s) {
             return s.start(MergeInput::text(u"b\n"), MergeInput::text(u"l\n"), MergeInput::text(u"r\n"), std::nullopt);
         },
         {"left (pasted)", "Pasted text", "base (pasted)", "Pasted text", "right (pasted)", "Pasted text"},
         "Result not saved yet"},
        {"a conflicted file",
         [&](MergeSession& s) { return s.resolveConflicts(folder.write("c.txt", testing::conflictedText(1))); },
         {},
         QString::fromStdString((folder / "c.txt").string())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MergeWindow& window = open();
        // Runs the load to its end, so no further wait is needed. A load that failed would show in
        // the badges and the location compared below.
        testing::failureOf(c.load(window.session()));
        MergeSourcesBar& bar = *window.content().sourcesBar();
        std::vector<QString> shown;
        for (const char* badge : {"mergeLeftBadge", "mergeBaseBadge", "mergeRightBadge"}) {
            QWidget* widget = bar.findChild<QWidget*>(badge);
            // The badge widgets exist in each case; one without a source to show is hidden and
            // left out of the list.
            if (!widget->isVisible()) continue;
            shown.push_back(widget->findChild<QLabel*>()->text());
            QString tip = widget->toolTip();
            // A tooltip may be rich text; whatever stands in angle brackets is removed, so that
            // only the visible words are compared.
            tip.remove(QRegularExpression("<[^>]*>"));
            shown.push_back(tip);
        }
        EXPECT_EQ(shown, c.badges);
        EXPECT_EQ(textOf(bar, "mergeResultLocation"), c.location);
    }
}

TEST_F(MergeWindowTest, TheStatusBarShowsTheConflictsLeftAndTheSaveState) {
    MergeWindow& window = open();
    // failureOf() returns only when the load has ended, so the labels can be read at once.
    testing::failureOf(window.session().start(MergeInput::text(u"a\nb\nc\n"), MergeInput::text(u"a\nL\nc\n"),
                                              MergeInput::text(u"a\nR\nc\n"), folder / "out.txt"));
    QWidget& bar = *window.findChild<QWidget*>("mergeStatusBar");
    // The symbol is a picture, so its name is read from the label's "symbol" property. It is
    // looked up anew on each call, to see the state after a change.
    auto symbol = [&] { return bar.findChild<QLabel*>("mergeStatusSymbol")->property("symbol").toString(); };
    EXPECT_EQ(textOf(bar, "mergeConflictStatus"), "1 conflict left");
    EXPECT_EQ(symbol(), "exclamationmark.triangle");
    // A result that has never been written counts as "Not saved" even before an edit.
    EXPECT_EQ(textOf(bar, "mergeSaveState"), "Not saved");
    window.session().resolveCurrent(ConflictResolution::left);
    EXPECT_EQ(textOf(bar, "mergeConflictStatus"), "All conflicts resolved");
    EXPECT_EQ(symbol(), "checkmark.circle");
    EXPECT_TRUE(QCoro::waitFor(window.session().save()));
    EXPECT_EQ(textOf(bar, "mergeSaveState"), "Saved “out.txt”");

    // With no conflicts and nothing edited, the save state is hidden instead of saying "Not
    // saved".
    MergeWindow& clean = resolved("plain\n");
    QWidget& cleanBar = *clean.findChild<QWidget*>("mergeStatusBar");
    EXPECT_EQ(textOf(cleanBar, "mergeConflictStatus"), "No conflicts");
    EXPECT_FALSE(cleanBar.findChild<QLabel*>("mergeSaveState")->isVisible());
}

TEST_F(MergeWindowTest, ALongSaveMessageShortensInTheStatusBar) {
    // The save message names the result file, whatever its length; in the narrowest window it gives
    // way with an ellipsis instead of running past the window's edge.
    MergeWindow& window = open();
    // 7, 90 and 4 characters make a file name of 101.
    const std::string name = "merged-" + std::string(90, 'x') + ".txt";
    // Three equal texts merge without conflicts, so the save has no conflict to ask about.
    testing::failureOf(window.session().start(MergeInput::text(u"a\n"), MergeInput::text(u"a\n"),
                                              MergeInput::text(u"a\n"), folder / name));
    ASSERT_TRUE(QCoro::waitFor(window.session().save()));
    window.resize(760, 480);
    QCoreApplication::processEvents();
    auto* bar = window.findChild<QWidget*>("mergeStatusBar");
    auto* save = bar->findChild<QLabel*>("mergeSaveState");
    // The label keeps its whole message. That the message is wider than the label's contents shows
    // that the window is narrow enough for the test.
    ASSERT_TRUE(save->text().contains(QString::fromStdString(name)));
    ASSERT_LT(save->contentsRect().width(), save->fontMetrics().horizontalAdvance(save->text()));
    EXPECT_GE(save->width(), save->minimumSizeHint().width());
    // The label's right edge has to leave 12 pixels free at the end of the bar.
    EXPECT_LE(save->geometry().right(), bar->width() - 12);
}

TEST_F(MergeWindowTest, TheSplitViewKeepsItsLimitsAsTheWindowNarrows) {
    MergeWindow& window = resolved(testing::conflictedText(1));
    QSplitter& splitter = *window.content().splitter();
    QCoreApplication::processEvents();
    // The divider starts with the panel at its ideal width; a difference of up to 2 pixels is
    // accepted.
    EXPECT_NEAR(splitter.sizes()[1], ConflictPanel::kIdealWidth, 2);
    // 700 is below the content's minimum of 760, so the last step stops at the minimum. There the
    // editor keeps at least 380, and the panel and the divider have to fit in the rest.
    for (int width : {1600, 1000, 700}) {
        SCOPED_TRACE(width);
        window.resize(width, 800);
        QCoreApplication::processEvents();
        EXPECT_GE(splitter.sizes()[0], MergeView::kEditorMinimumWidth);
        EXPECT_GE(splitter.sizes()[1], ConflictPanel::kMinimumWidth);
        EXPECT_LE(splitter.sizes()[1], ConflictPanel::kMaximumWidth);
    }
    // The user drags the divider far to the left.
    splitter.setSizes({100, splitter.width() - 100});
    // The 100 asked for the editor doesn't hold: QSplitter respects its widgets' minimum and
    // maximum widths, so the editor stays at 380 or more.
    QCoreApplication::processEvents();
    EXPECT_GE(splitter.sizes()[0], MergeView::kEditorMinimumWidth);
    EXPECT_LE(splitter.sizes()[1], ConflictPanel::kMaximumWidth);
}

TEST_F(MergeWindowTest, TheCompareMenuStepsAndResolvesThroughTheSession) {
    MergeWindow& window = resolved(testing::conflictedText(3));
    auto env = std::make_shared<MenuEnvironment>(MenuEnvironment::standard());
    // The comparison's copy items share the keys of the merge's resolution items.
    const std::vector<Menu> menus = ActionTable::menus(env, {ComparisonCommands::make(env), MergeCommands::make(env)});
    // The context tells the menu items which session they act on, taken here from the given
    // window.
    const MenuContext context = FocusedSessions::shared().context(&window);
    struct Expected {
        const char* id;
        const char* title;
        QKeySequence keys;
    };
    const std::vector<Expected> items = {
        {"previousDifference", "Previous Conflict", QKeySequence(Qt::ALT | Qt::Key_Up)},
        {"nextDifference", "Next Conflict", QKeySequence(Qt::ALT | Qt::Key_Down)},
        {"useLeftForConflict", "Use Left for This Conflict", QKeySequence(Qt::ALT | Qt::Key_Left)},
        {"useRightForConflict", "Use Right for This Conflict", QKeySequence(Qt::ALT | Qt::Key_Right)},
        {"useBothLeftFirst", "Use Both, Left First", QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Insert)},
        {"useLeftForAll", "Use Left for All Conflicts", QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Home)},
        {"useRightForAll", "Use Right for All Conflicts", QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_End)},
    };
    for (const Expected& e : items) {
        SCOPED_TRACE(e.id);
        // Title, visibility and enabled state are asked with the context, because they depend on
        // the session: "nextDifference" reads "Next Conflict" here.
        const MenuItem& item = testing::item(menus, e.id);
        EXPECT_EQ(item.title(context), e.title);
        EXPECT_EQ(item.shortcut, e.keys);
        EXPECT_TRUE(item.isVisible(context));
        EXPECT_TRUE(item.isEnabled(context));
    }
    // A comparison's own item must not show up in a merge window.
    EXPECT_FALSE(testing::item(menus, "copyAllToRight").isVisible(context));
    MergeSession& session = window.session();
    // Conflict 0 is current after loading, so stepping back wraps round to 2, and stepping on from
    // there wraps to 0 again.
    testing::run(menus, "previousDifference", context);
    EXPECT_EQ(session.currentConflict(), 2);
    testing::run(menus, "nextDifference", context);
    EXPECT_EQ(session.currentConflict(), 0);
    // Each choice resolves the current conflict and the next one becomes current: the first block
    // turns into R1, the second into L2 and R2, the third into L3, which gives the text compared
    // below.
    testing::run(menus, "useRightForConflict", context);
    EXPECT_EQ(session.conflictCount(), 2);
    testing::run(menus, "useBothLeftFirst", context);
    EXPECT_EQ(session.conflictCount(), 1);
    testing::run(menus, "useLeftForConflict", context);
    EXPECT_EQ(session.conflictCount(), 0);
    // With nothing left to resolve or step to, the items go off.
    EXPECT_FALSE(testing::item(menus, "useLeftForAll").isEnabled(context));
    EXPECT_FALSE(testing::item(menus, "nextDifference").isEnabled(context));
    EXPECT_EQ(window.session().result().str(), u"same 1\nR1\nsame 2\nL2\nR2\nsame 3\nL3\nend\n");
    while (window.editor().undoStack()->canUndo()) window.editor().undoStack()->undo();
    // Undoing until no step is left takes back the three resolutions and brings back the three
    // blocks.
    EXPECT_EQ(session.conflictCount(), 3);
    testing::run(menus, "useRightForAll", context);
    EXPECT_EQ(session.conflictCount(), 0);
    EXPECT_TRUE(testing::item(menus, "save").isEnabled(context));
}

// The result is one text: its find bar names no panes.
TEST_F(MergeWindowTest, TheFindBarSearchesTheResultByName) {
    MergeWindow& window = resolved(testing::conflictedText(1));
    // The words come from MergeView, which hands them to FindBar; the placeholder and both
    // accessible names have to be those same words.
    window.session().showSearch();
    auto* bar = window.findChild<FindBar*>("findBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->field()->placeholderText(), "Find in the result");
    EXPECT_EQ(bar->field()->accessibleName(), "Find in the result");
    EXPECT_EQ(bar->accessibleName(), "Find in the result");
}

// Find and Replace in the result: the bar's replace row replaces in the result, each a step to undo.
TEST_F(MergeWindowTest, FindAndReplaceReplacesInTheResult) {
    // "alpha" stands in the first line, in the left side of the conflict and in the last line:
    // three matches, one of them inside a block.
    MergeWindow& window = resolved("alpha\n<<<<<<< L\nalpha one\n=======\nbeta\n>>>>>>> R\nalpha end\n");
    MergeSession& session = window.session();
    window.activateWindow();
    // Focus takes effect only in an active window, so the test can't go on without it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.editor().textView()->setFocus();
    auto env = std::make_shared<MenuEnvironment>(MenuEnvironment::standard());
    const std::vector<Menu> menus = ActionTable::menus(env, {ComparisonCommands::make(env), MergeCommands::make(env)});
    testing::run(menus, "findAndReplace", FocusedSessions::shared().context(&window));
    auto* bar = window.findChild<FindBar*>("findBar");
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    ASSERT_TRUE(bar->replaceField()->isVisible());
    auto* replace = bar->findChild<QPushButton*>("replaceButton");
    auto* replaceAll = bar->findChild<QPushButton*>("replaceAllButton");

    QTest::keyClicks(bar->field(), "alpha");
    // The search runs asynchronously after the typing, so its result is waited for. "3 matches"
    // names no position, as none of them has been stepped to yet.
    ASSERT_TRUE(testing::processEventsUntil([&] { return session.searchStatus() == "3 matches"; }));
    QTest::keyClicks(bar->replaceField(), "omega");
    ASSERT_TRUE(replace->isEnabled());
    // The caret goes to the start of the text, so that the match in the first line is the one
    // taken.
    placeCaret(window, 0);
    // The first Replace shows the hit it takes; the second replaces it and goes on.
    replace->click();
    ASSERT_TRUE(testing::processEventsUntil([&] { return session.searchStatus() == "1 of 3"; }));
    replace->click();
    // Only the first "alpha" has changed; the two others are left for Replace All.
    EXPECT_EQ(session.result().str(), u"omega\n<<<<<<< L\nalpha one\n=======\nbeta\n>>>>>>> R\nalpha end\n");
    EXPECT_EQ(window.editor().undoStack()->undoText(), "Replace");
    EXPECT_TRUE(session.isDirty());

    // The replacement has changed the text, so the matches have to be there again before Replace
    // All can be used.
    ASSERT_TRUE(testing::processEventsUntil([&] { return replaceAll->isEnabled() && session.hasSearchMatches(); }));
    replaceAll->click();
    // Both remaining matches are replaced, the one inside the block too. The marker lines are
    // untouched, so the conflict still counts.
    EXPECT_EQ(session.result().str(), u"omega\n<<<<<<< L\nomega one\n=======\nbeta\n>>>>>>> R\nomega end\n");
    EXPECT_EQ(session.conflictCount(), 1);
    EXPECT_EQ(window.editor().undoStack()->undoText(), "Replace All");
    // One undo takes back both replacements of Replace All, and the next one the single Replace
    // before it, which ends at the text as loaded.
    window.editor().undoStack()->undo();
    EXPECT_EQ(session.result().str(), u"omega\n<<<<<<< L\nalpha one\n=======\nbeta\n>>>>>>> R\nalpha end\n");
    window.editor().undoStack()->undo();
    EXPECT_FALSE(session.isDirty());
}

}  // namespace
}  // namespace brindleaf
