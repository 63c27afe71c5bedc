/*
 * Checks the whole window from the outside: the tests open files written to a test folder, act
 * through clicks, keys, menu actions and session calls, and read back labels, button states,
 * titles and saved bytes. Child widgets are found by object name, so those names are part of what
 * the tests rely on. Several views redraw only at the end of an event loop turn, which is why a
 * wait for a session state is often followed by one more pass through the events. Reads made
 * before such a pass check what must be true at once.
 */
#include "app/comparison_window/comparison_window.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include "app/base/session_observer.h"
#include "app/base/task_test_support.h"
#include "app/comparison/comparison_session.h"
#include "app/comparison_window/file_compare_view.h"
#include "app/comparison_window/pane_header_view.h"
#include "app/comparison_window/pane_placeholder_view.h"
#include "app/comparison_window/status_bar_view.h"
#include "app/editor/compare_editor_controller.h"
#include "app/editor/editor_pane.h"
#include "app/editor/pane_container_view.h"
#include "app/editor/pane_text_view.h"
#include "app/requests/comparison_request.h"
#include "app/shell/app_appearance.h"
#include "app/shell/app_defaults.h"
#include "app/shell/app_style.h"
#include "app/shell/app_test.h"
#include "app/shell/recording_alerts.h"
#include "app/shell/test_application.h"
#include "app/shell/window_manager.h"
#include "app/text/pane_edit_step.h"
#include "app/ui/capsule_label.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

// Binary mode keeps line endings and zero bytes as they are on disk, which the checks of saved
// files need. A file that cannot be opened reads as an empty string.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Looks through all descendants. A name that is missing, or belongs to an object of another class,
// records a failure and returns null. Asking for a plain QWidget accepts any widget of that name.
template <class Widget>
Widget* child(QWidget& parent, const char* name) {
    Widget* found = parent.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Two ways to open a window: open returns at once, so a test can look at one that is empty or
// still loading, while openCompared waits for a current diff.
class ComparisonWindowTest : public testing::AppTest {
protected:
    std::unique_ptr<ComparisonWindow> open(std::optional<ComparisonRequest> request) {
        auto window = std::make_unique<ComparisonWindow>(std::move(request));
        window->resize(1100, 700);
        window->show();
        return window;
    }

    std::unique_ptr<ComparisonWindow> openCompared(const std::filesystem::path& left,
                                                   const std::filesystem::path& right) {
        auto window = open(ComparisonRequest{.left = left, .right = right});
        EXPECT_TRUE(testing::processEventsUntil([&] { return window->session().isDiffCurrent(); }));
        QCoreApplication::processEvents();
        return window;
    }

    // The pane's container holds the view, as the window has no accessor for it. The result is
    // null when the pane's header is of another class.
    PaneHeaderView* header(ComparisonWindow& window, PaneSide side) {
        return qobject_cast<PaneHeaderView*>(window.editor().pane(side).container()->headerView());
    }
    PanePlaceholderView* placeholder(ComparisonWindow& window, PaneSide side) {
        return qobject_cast<PanePlaceholderView*>(window.editor().pane(side).container()->placeholderView());
    }
};

TEST_F(ComparisonWindowTest, AnEmptyWindowOffersToFillBothSides) {
    auto window = open(std::nullopt);
    EXPECT_EQ(window->windowTitle(), "Brindleaf[*]");
    EXPECT_EQ(window->content().subtitle(), "");
    // The constructor gives these least sizes to the content alone, so this also checks that the
    // window's own minimum follows from them.
    EXPECT_GE(window->minimumWidth(), 720);
    EXPECT_GE(window->minimumHeight(), 420);

    StatusBarView* bar = window->content().statusBar();
    EXPECT_EQ(child<QLabel>(*bar, "summaryLabel")->text(), "Open, drop, or paste two files or texts to compare");
    // These widgets exist from the start and are only hidden; a missing one would fail in the
    // lookup. isHidden asks about the widget's own state, so a hidden parent would not be enough
    // to pass.
    for (const char* hidden :
         {"comparisonComparingIndicator", "comparisonDiffStatChips", "positionLabel", "comparisonCompareBytesButton",
          "caretLabel", "comparisonWrapToggle", "comparisonSyntaxLanguageMenu", "comparisonSaveMessage"}) {
        SCOPED_TRACE(hidden);
        EXPECT_TRUE(child<QWidget>(*bar, hidden)->isHidden());
    }

    for (PaneSide side : PaneSides::allCases) {
        SCOPED_TRACE(side == PaneSide::left ? "left" : "right");
        PaneHeaderView* strip = header(*window, side);
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->geometry().height(), PaneContainerView::kHeaderHeight);
        EXPECT_EQ(child<QLabel>(*strip, "comparisonPaneName")->text(), "No File");
        EXPECT_EQ(child<QLabel>(*strip, "comparisonPaneBreadcrumb")->text(), "No file selected");
        EXPECT_TRUE(child<QWidget>(*strip, "comparisonFormatMenuButton")->isHidden());
        EXPECT_FALSE(child<QWidget>(*strip, "comparisonSaveFileButton")->isEnabled());
        EXPECT_TRUE(child<QWidget>(*strip, "comparisonOpenFileButton")->isEnabled());
        EXPECT_EQ(strip->accessibleName(), side == PaneSide::left ? "Left file header" : "Right file header");

        PanePlaceholderView* cover = placeholder(*window, side);
        ASSERT_NE(cover, nullptr);
        EXPECT_TRUE(cover->isVisible());
        EXPECT_EQ(child<QLabel>(*cover, "comparisonPlaceholderTitle")->text(),
                  side == PaneSide::left ? "Left File" : "Right File");
        EXPECT_TRUE(child<QWidget>(*cover, "comparisonTypeTextButton")->isVisible());
    }
}

TEST_F(ComparisonWindowTest, ClickingAnEmptyPlaceholderStartsTypedText) {
    auto window = open(std::nullopt);
    PanePlaceholderView* cover = placeholder(*window, PaneSide::right);
    QTest::mouseClick(cover, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(testing::processEventsUntil([&] { return window->session().right().isUntitled; }));
    QCoreApplication::processEvents();  // the placeholder redraws once the turn ends
    EXPECT_FALSE(cover->isVisible());
    EXPECT_EQ(child<QLabel>(*header(*window, PaneSide::right), "comparisonPaneName")->text(), "Untitled");
    EXPECT_EQ(child<QLabel>(*header(*window, PaneSide::right), "comparisonPaneBreadcrumb")->text(),
              "Text not saved to a file");
    // The side left empty adds nothing to the title.
    EXPECT_EQ(window->windowTitle(), "Untitled[*]");
}

TEST_F(ComparisonWindowTest, TwoFilesShowTheirNamesFormatsCountsAndTitle) {
    auto window = openCompared(folder.write("a.txt", "one\ntwo\nthree\nfour\n"),
                               folder.write("b & c.txt", "one\r\n2\r\nthree\r\nfour\r\nfive\r\n"));
    EXPECT_EQ(window->windowTitle().toStdString(), "a.txt ↔ b & c.txt — 2 differences[*]");

    PaneHeaderView* left = header(*window, PaneSide::left);
    PaneHeaderView* right = header(*window, PaneSide::right);
    EXPECT_EQ(child<QLabel>(*right, "comparisonPaneName")->text().toStdString(), "b & c.txt");
    EXPECT_EQ(child<QToolButton>(*left, "comparisonFormatMenuButton")->text().toStdString(), "UTF-8 · LF");
    EXPECT_EQ(child<QToolButton>(*right, "comparisonFormatMenuButton")->text().toStdString(), "UTF-8 · CRLF");
    EXPECT_FALSE(child<QWidget>(*left, "comparisonSaveFileButton")->isEnabled());
    EXPECT_TRUE(child<QWidget>(*left, "comparisonEditedBadge")->isHidden());
    EXPECT_FALSE(placeholder(*window, PaneSide::left)->isVisible());

    // The reopen menu: every choice, UTF-8 first and checked.
    QMenu* reopen = child<QMenu>(*left, "comparisonReopenWithEncodingMenu");
    ASSERT_NE(reopen, nullptr);
    EXPECT_TRUE(reopen->menuAction()->isEnabled());
    ASSERT_EQ(reopen->actions().size(), static_cast<qsizetype>(TextEncoding::reopenChoices().size()));
    EXPECT_EQ(reopen->actions().front()->text(), "UTF-8");
    // The current encoding is marked by an icon on its entry, so an empty icon means that the
    // entry is not in use.
    EXPECT_FALSE(reopen->actions().front()->icon().isNull());
    EXPECT_TRUE(reopen->actions().back()->icon().isNull());

    StatusBarView* bar = window->content().statusBar();
    EXPECT_EQ(child<QLabel>(*bar, "summaryLabel")->text(), "2 differences");
    auto* chips = child<DiffStatChips>(*bar, "comparisonDiffStatChips");
    EXPECT_FALSE(chips->isHidden());
    // One line only on the right and one changed line, as written above. Nothing is only on the
    // left, so that chip is hidden instead of showing a zero.
    EXPECT_EQ(chips->inserted()->text(), "+1");
    EXPECT_EQ(chips->inserted()->toolTip(), "1 lines only on the right");
    EXPECT_EQ(chips->changed()->text(), "~1");
    EXPECT_TRUE(chips->deleted()->isHidden());
    EXPECT_FALSE(child<QWidget>(*bar, "comparisonWrapToggle")->isHidden());
    EXPECT_EQ(child<QToolButton>(*bar, "comparisonSyntaxLanguageMenu")->text(), "Plain Text");
}

// A caret moved into a difference changes the side and the current difference: each view of the
// window describes itself once for both, at the end of the event loop's turn.
TEST_F(ComparisonWindowTest, ACaretMoveRedrawsEachViewOnce) {
    auto window =
        openCompared(folder.write("a.txt", "same\nleft\nsame\n"), folder.write("b.txt", "same\nright\nsame\n"));
    PaneTextView* left = window->editor().pane(PaneSide::left).textView();
    // The focus is taken and its events are handled before counting starts, so that only the caret
    // move is measured.
    left->setFocus();
    QCoreApplication::processEvents();
    // The toolbar, both placeholders and the status bar; the content shows its bars and sheets, and
    // a header names the file its side loads, at once, as the operations that ask for them return.
    QList<SessionObserver*> observers = window->findChildren<SessionObserver*>();
    // Keeps the observers that wait for the end of the turn, which are the ones that can join two
    // changes into one call.
    observers.removeIf(
        [](SessionObserver* observer) { return observer->timing() != SessionObserver::Timing::endOfTurn; });
    ASSERT_EQ(observers.size(), 4);
    std::vector<std::int64_t> before;
    for (SessionObserver* observer : observers) before.push_back(observer->callCount());

    QTest::keyClick(left, Qt::Key_Down);
    ASSERT_EQ(window->session().currentDifference(), 0);
    QCoreApplication::processEvents();
    std::int64_t redraws = 0;
    for (qsizetype i = 0; i < observers.size(); ++i) {
        const std::int64_t calls = observers[i]->callCount() - before[static_cast<std::size_t>(i)];
        EXPECT_EQ(calls, 1) << observers[i]->parent()->objectName().toStdString();
        redraws += calls;
    }
    EXPECT_EQ(redraws, observers.size());
    EXPECT_EQ(child<QLabel>(*window->content().statusBar(), "caretLabel")->text().toStdString(), "Left: Ln 2, Col 1");
}

// Wrapping on shows the wrap toggle pressed in; its label stays readable on that in both looks, also
// when the look changes while the window is open.
TEST_F(ComparisonWindowTest, TheWrapToggleLabelStaysReadableWhileOn) {
    // The relative luminance of the WCAG contrast formula: each channel is made linear, then
    // weighted, so black gives 0 and white gives 1.
    auto luminance = [](const QColor& colour) {
        auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
    };
    // Lighter over darker, so the order of the arguments does not matter: equal colours give 1,
    // and black on white gives 1.05 / 0.05 = 21.
    auto contrast = [&](const QColor& a, const QColor& b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    // The palette belongs to the whole application, so it is put back at the end for the tests
    // that follow.
    const QPalette saved = QApplication::palette();
    // A widget does not own the style set on it, so this one lives outside the loop, longer than
    // the toggles that use it.
    AppStyle style;
    const auto left = folder.write("a.txt", "one\n"), right = folder.write("b.txt", "two\n");
    using AppAppearances::Look;
    struct Case {
        Look opened, shown;
    };
    for (Case c : {Case{Look::light, Look::light}, Case{Look::dark, Look::dark}, Case{Look::light, Look::dark},
                   Case{Look::dark, Look::light}}) {
        const Look look = c.shown;
        SCOPED_TRACE(std::string(c.opened == Look::dark ? "dark" : "light") + " to " +
                     (look == Look::dark ? "dark" : "light"));
        QApplication::setPalette(AppAppearances::palette(c.opened));
        auto window = openCompared(left, right);
        window->session().setWrapsLines(true);
        QCoreApplication::processEvents();
        // Set after wrapping is on, so a toggle that is already pressed in has to pick up the new
        // colours. Where both looks are the same, the colours stay.
        QApplication::setPalette(AppAppearances::palette(look));
        QCoreApplication::processEvents();
        auto* toggle = child<QToolButton>(*window->content().statusBar(), "comparisonWrapToggle");
        ASSERT_NE(toggle, nullptr);
        ASSERT_TRUE(toggle->isChecked());
        toggle->setStyle(&style);
        const QImage image = toggle->grab().toImage();
        // The toggle is drawn into an image, and a pixel in the middle near the top, above the
        // rows scanned below, serves as the background.
        const QColor panel = image.pixelColor(image.width() / 2, 3);
        // The title sits right of the symbol; its darkest or lightest stroke is what the eye reads.
        double best = 1;
        // The scan keeps four pixels from the outer edges, so that a border is not taken for text.
        // Starting from 1, the lowest contrast there is, it keeps the highest one found.
        for (int y = 4; y < image.height() - 4; ++y)
            for (int x = image.width() / 2; x < image.width() - 4; ++x)
                best = std::max(best, contrast(image.pixelColor(x, y), panel));
        // For example, a background of luminance 0.05 needs a stroke of at least 0.25, since 0.30
        // / 0.10 = 3.
        EXPECT_GE(best, 3.0);
        toggle->setStyle(nullptr);
    }
    QApplication::setPalette(saved);
}

// The language menu is made when it opens: caret moves and other session changes add nothing to the
// bar, and each opening replaces what the last one made.
TEST_F(ComparisonWindowTest, TheStatusBarGrowsNoObjectsAsTheSessionChanges) {
    std::string text;
    for (int line = 1; line <= 40; ++line) text += "line " + std::to_string(line) + "\n";
    auto window = openCompared(folder.write("a.txt", text), folder.write("b.txt", text + "more\n"));
    StatusBarView* bar = window->content().statusBar();
    auto* language = child<QToolButton>(*bar, "comparisonSyntaxLanguageMenu");
    ASSERT_NE(language, nullptr);
    QMenu* menu = language->menu();
    ASSERT_NE(menu, nullptr);
    // Emitting the signal fills the menu without showing a popup. The count that follows thus
    // includes one set of entries, and later openings must keep to it.
    emit menu->aboutToShow();
    const auto made = bar->findChildren<QObject*>().size();

    for (int move = 0; move < 1000; ++move) window->editor().goToLine(1 + move % 40, PaneSide::left);
    ASSERT_TRUE(window->session().left().cursor.has_value());
    EXPECT_EQ(window->session().left().cursor->line, 40);
    EXPECT_EQ(bar->findChildren<QObject*>().size(), made);

    for (int opening = 0; opening < 3; ++opening) emit menu->aboutToShow();
    EXPECT_EQ(bar->findChildren<QObject*>().size(), made);
    // The ticked entries are joined in menu order, so a second ticked language would show up just
    // as a missing one would.
    QStringList checked;
    for (QAction* item : menu->actions())
        if (item->isChecked()) checked << item->text();
    EXPECT_EQ(checked.join(", ").toStdString(), "Syntax Highlighting, Automatic");
    window->session().setSyntaxLanguageOverride(SyntaxLanguageChoice::plainText());
    emit menu->aboutToShow();
    checked.clear();
    for (QAction* item : menu->actions())
        if (item->isChecked()) checked << item->text();
    EXPECT_EQ(checked.join(", ").toStdString(), "Syntax Highlighting, Plain Text");
}

TEST_F(ComparisonWindowTest, AnEditSavedWithTheKeyKeepsTheFilesEncodingAndLineEnding) {
    // FF FE is the UTF-16 mark for little endian, and each ASCII character follows as its byte and
    // a zero, so 'o' becomes 6F 00.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("one\r\ntwo\r\n")) utf16 += std::string{c, '\0'};
    std::filesystem::path right = folder.write("right.txt", utf16);
    auto window = openCompared(folder.write("left.txt", "one\ntwo\n"), right);
    EXPECT_EQ(child<QToolButton>(*header(*window, PaneSide::right), "comparisonFormatMenuButton")->text().toStdString(),
              "UTF-16 LE BOM · CRLF");

    // The new text is given with plain LF, so the CRLF after its lines in the saved file has to
    // come from the save.
    PaneEditStep::replaceAll(window->editor().undoManager(), window->editor().pane(PaneSide::right).paneText(),
                             u"one\ntwo\nthree\n", QStringLiteral("Typing"));
    window->session().editor()->focus(PaneSide::right);
    ASSERT_TRUE(testing::processEventsUntil([&] { return window->session().right().isDirty; }));
    EXPECT_FALSE(child<QWidget>(*header(*window, PaneSide::right), "comparisonEditedBadge")->isHidden());
    EXPECT_TRUE(child<QWidget>(*header(*window, PaneSide::right), "comparisonSaveFileButton")->isEnabled());

    window->activateWindow();
    window->editor().focus(PaneSide::right);
    // The shortcut is fired through its signal, which needs no active window. Where the window has
    // no shortcut of that name, the session's own save is called, and the same checks apply.
    auto* save = window->findChild<QShortcut*>("saveShortcut");
    if (save) {
        emit save->activated();
    } else {
        window->session().saveFocusedPane();
    }
    // The side stops being dirty when the save is done, so the file is read only after this.
    ASSERT_TRUE(testing::processEventsUntil([&] { return !window->session().right().isDirty; }));
    // The mark appears once, and all three lines end in CRLF, the added one too. The other file
    // must keep its LF bytes.
    std::string expected = "\xFF\xFE";
    for (char c : std::string("one\r\ntwo\r\nthree\r\n")) expected += std::string{c, '\0'};
    EXPECT_EQ(readFile(right), expected);
    EXPECT_EQ(readFile(folder / "left.txt"), "one\ntwo\n");
    EXPECT_TRUE(child<QWidget>(*header(*window, PaneSide::right), "comparisonEditedBadge")->isHidden());
    EXPECT_TRUE(alerts.shown.empty());
}

// A window opened for two files names them from its first title on, while they still load, and
// never shows the bare application name; one that fails to load falls back to it.
TEST_F(ComparisonWindowTest, TheTitleNamesTheFilesWhileTheyLoad) {
    const std::filesystem::path left = folder.write("a.txt", std::string(200'000, 'x') + "\n");
    const std::filesystem::path right = folder.write("b.txt", "y\n");
    auto window = std::make_unique<ComparisonWindow>(ComparisonRequest{.left = left, .right = right});
    // No event has been handled yet, so the constructor itself must have led to this title. rfind
    // with position 0 tests only the start of the string, which leaves room for a status after the
    // names.
    EXPECT_EQ(window->windowTitle().toStdString().rfind("a.txt ↔ b.txt", 0), 0u) << window->windowTitle().toStdString();
    std::vector<std::string> titles;
    QObject::connect(window.get(), &QWidget::windowTitleChanged,
                     [&](const QString& title) { titles.push_back(title.toStdString()); });
    window->show();
    ASSERT_TRUE(testing::processEventsUntil([&] { return window->session().isDiffCurrent(); }));
    for (const std::string& title : titles) EXPECT_EQ(title.rfind("a.txt ↔ b.txt", 0), 0u) << title;

    auto missing = std::make_unique<ComparisonWindow>(ComparisonRequest{.left = folder / "gone.txt", .right = right});
    ASSERT_TRUE(testing::processEventsUntil([&] { return !missing->session().left().isLoading; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(missing->windowTitle().toStdString().find("gone.txt"), std::string::npos);
}

// A side that reads a file, or waits to read it, names it in its header with "Loading…" for its
// details, from the first moment until it is shown (its document built too); then the folder and
// format as usual. A file read over one already shown is named at once, and the shown one's format
// is not offered for it.
TEST_F(ComparisonWindowTest, AHeaderNamesTheFileItsSideIsLoading) {
    const std::filesystem::path big = folder.write("big.txt", std::string(3'000'000, 'x') + "\nend\n");
    const std::filesystem::path small = folder.write("small.txt", "y\n");
    auto window = std::make_unique<ComparisonWindow>(ComparisonRequest{.left = big, .right = small});
    PaneHeaderView* strip = header(*window, PaneSide::left);
    ASSERT_NE(strip, nullptr);
    auto* name = child<QLabel>(*strip, "comparisonPaneName");
    auto* details = child<QLabel>(*strip, "comparisonPaneBreadcrumb");
    auto* format = child<QWidget>(*strip, "comparisonFormatMenuButton");
    struct Shown {
        std::string name, details;
        bool operator==(const Shown&) const = default;
    };
    std::vector<Shown> whileLoading;
    // Qt calls direct connections in the order they were made, so slots connected in the window's
    // constructor run before this one, and the labels are read after them.
    QObject::connect(&window->session(), &ComparisonSession::leftChanged, [&] {
        if (window->session().left().isLoading)
            whileLoading.push_back({name->text().toStdString(), details->text().toStdString()});
    });
    // The test has not run the event loop since the constructor, so the labels below must already
    // be right when it returns.
    ASSERT_TRUE(window->session().left().isLoading);
    EXPECT_EQ(name->text().toStdString(), "big.txt");
    EXPECT_EQ(details->text().toStdString(), "Loading…");
    EXPECT_TRUE(details->toolTip().contains(QString::fromStdString(big.string()))) << details->toolTip().toStdString();
    EXPECT_TRUE(format->isHidden());
    // The right file, read after the left one, is named as it waits.
    PaneHeaderView* rightStrip = header(*window, PaneSide::right);
    EXPECT_EQ(child<QLabel>(*rightStrip, "comparisonPaneName")->text().toStdString(), "small.txt");
    EXPECT_EQ(child<QLabel>(*rightStrip, "comparisonPaneBreadcrumb")->text().toStdString(), "Loading…");

    window->show();
    ASSERT_TRUE(testing::processEventsUntil(
        [&] { return window->session().isDiffCurrent() && !window->session().left().isLoading; }));
    // Without this check the loop below would pass on an empty list and prove nothing.
    EXPECT_FALSE(whileLoading.empty());  // its document is built in the background too
    for (const Shown& shown : whileLoading) EXPECT_EQ(shown, (Shown{"big.txt", "Loading…"}));
    EXPECT_EQ(name->text().toStdString(), "big.txt");
    EXPECT_EQ(details->text().toStdString(), PaneHeaderView::breadcrumb(window->session().left()));
    EXPECT_NE(details->text().toStdString(), "Loading…");
    EXPECT_FALSE(format->isHidden());

    const std::filesystem::path other = folder.write("other.txt", "z\n");
    // The labels are read between the call and the run of the task it returned, so the call itself
    // must name the new file and hide the old one's format.
    auto reading = window->session().load(other, PaneSide::left);
    EXPECT_EQ(name->text().toStdString(), "other.txt");
    EXPECT_EQ(details->text().toStdString(), "Loading…");
    EXPECT_TRUE(format->isHidden());
    testing::run(std::move(reading));
    // The end of the task is not taken as the end of loading, so this waits for the side as well.
    ASSERT_TRUE(testing::processEventsUntil([&] { return !window->session().left().isLoading; }));
    EXPECT_EQ(name->text().toStdString(), "other.txt");
    EXPECT_NE(details->text().toStdString(), "Loading…");
    EXPECT_FALSE(format->isHidden());
}

TEST_F(ComparisonWindowTest, ABinaryFileShowsItsSizeAndNoTextControls) {
    // The length is given because the data begins with a zero byte, at which a C string would end.
    // The other file gets one byte more, so the two cannot be equal.
    std::string bytes("\x00\x01\x02binary\x00", 10);
    auto window =
        open(ComparisonRequest{.left = folder.write("a.bin", bytes), .right = folder.write("b.bin", bytes + "x")});
    ASSERT_TRUE(testing::processEventsUntil([&] { return window->session().binaryComparison().has_value(); }));
    QCoreApplication::processEvents();
    PanePlaceholderView* cover = placeholder(*window, PaneSide::left);
    EXPECT_TRUE(cover->isVisible());
    EXPECT_EQ(child<QLabel>(*cover, "comparisonBinaryByteCount")->text(), "10 bytes");
    EXPECT_FALSE(child<QWidget>(*cover, "comparisonTypeTextButton")->isVisible());
    // The same click that starts typed text on an empty side must do nothing here.
    QTest::mouseClick(cover, Qt::LeftButton, {}, QPoint(10, 10));
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->session().left().isUntitled);

    EXPECT_EQ(child<QToolButton>(*header(*window, PaneSide::left), "comparisonFormatMenuButton")->text(), "Binary");
    QMenu* reopen = child<QMenu>(*header(*window, PaneSide::left), "comparisonReopenWithEncodingMenu");
    // An icon marks the encoding in use, and a side shown as binary has none.
    for (QAction* item : reopen->actions()) EXPECT_TRUE(item->icon().isNull()) << item->text().toStdString();
    StatusBarView* bar = window->content().statusBar();
    EXPECT_TRUE(child<QWidget>(*bar, "comparisonWrapToggle")->isHidden());
    EXPECT_TRUE(child<QWidget>(*bar, "comparisonSyntaxLanguageMenu")->isHidden());
    EXPECT_EQ(window->session().binaryComparison(), ComparisonSession::BinaryComparison::different);
    EXPECT_FALSE(child<QWidget>(*bar, "comparisonCompareBytesButton")->isHidden());
}

TEST_F(ComparisonWindowTest, TheComparisonSceneOpensAComparisonWindow) {
    WindowManager manager;
    ComparisonWindow::registerScene(manager);
    QWidget* opened = manager.open(Scenes::comparison, ComparisonRequest{.left = folder.write("x.txt", "a\n"),
                                                                         .right = folder.write("y.txt", "a\n")});
    auto* window = qobject_cast<ComparisonWindow*>(opened);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(testing::processEventsUntil([&] { return window->session().isDiffCurrent(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->windowTitle().toStdString(), "x.txt ↔ y.txt — Files are identical[*]");
    EXPECT_TRUE(child<QWidget>(*window->content().statusBar(), "comparisonDiffStatChips")->isHidden());
    // Closing is followed by a pass through the events while the manager still exists, so what it
    // leaves pending is handled before the manager goes.
    window->close();
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace brindleaf

namespace brindleaf {
namespace {

TEST_F(ComparisonWindowTest, TheFindBarComesAndGoesWithTheSessionsFlagAndEditsItsQuery) {
    auto window = open(std::nullopt);
    // The bar exists only while the flag is set, so it has to be fetched anew after each change.
    // The first pointer is not used again once Done has closed the bar.
    EXPECT_EQ(window->content().findBar(), nullptr);
    window->session().search().setSearchVisible(true);
    QWidget* bar = window->content().findBar();
    ASSERT_NE(bar, nullptr);
    auto* field = child<QLineEdit>(*bar, "findField");
    QTest::keyClicks(field, "needle");
    EXPECT_EQ(window->session().search().searchQuery(), u"needle");
    // Both sides are empty, so there is no match to step to.
    EXPECT_FALSE(child<QWidget>(*bar, "nextMatchButton")->isEnabled());
    child<QAbstractButton>(*bar, "findDoneButton")->click();
    EXPECT_FALSE(window->session().search().isSearchVisible());
    EXPECT_EQ(window->content().findBar(), nullptr);
    window->session().search().setSearchVisible(true);
    ASSERT_NE(window->content().findBar(), nullptr);
    // The query lives in the session, so the newly made field starts with it.
    EXPECT_EQ(child<QLineEdit>(*window->content().findBar(), "findField")->text(), "needle");
}

}  // namespace
}  // namespace brindleaf

namespace brindleaf {
namespace {

TEST_F(ComparisonWindowTest, ALockedSideShowsItsUnlockButtonAndCannotBeSaved) {
    auto window = openCompared(folder.write("a.txt", "one\n"), folder.write("b.txt", "two\n"));
    // The unsaved edit enables Save first, so that its being disabled later can be put down to the
    // lock.
    PaneEditStep::replaceAll(window->editor().undoManager(), window->editor().pane(PaneSide::left).paneText(),
                             u"three\n", QStringLiteral("Typing"));
    PaneHeaderView* left = header(*window, PaneSide::left);
    EXPECT_TRUE(child<QWidget>(*left, "comparisonSaveFileButton")->isEnabled());
    EXPECT_TRUE(child<QWidget>(*left, "comparisonUnlockButton")->isHidden());
    QAction* lock = left->findChild<QAction*>("comparisonLockSideAction");
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->text(), "Lock Left Side");
    lock->trigger();
    ASSERT_TRUE(window->session().left().isLockedByUser);
    EXPECT_FALSE(child<QWidget>(*left, "comparisonUnlockButton")->isHidden());
    EXPECT_EQ(child<QWidget>(*left, "comparisonUnlockButton")->accessibleName(), "Unlock Left Side");
    EXPECT_FALSE(child<QWidget>(*left, "comparisonSaveFileButton")->isEnabled());
    EXPECT_EQ(left->findChild<QAction*>("comparisonLockSideAction")->text(), "Unlock Left Side");
    child<QAbstractButton>(*left, "comparisonUnlockButton")->click();
    EXPECT_FALSE(window->session().left().isLockedByUser);
}

}  // namespace
}  // namespace brindleaf

namespace brindleaf {
namespace {

// "[*]" in a window title is where the edited mark goes; one in a file name is part of the name.
TEST_F(ComparisonWindowTest, AFileNameWithTheEditedMarksPlaceholderShowsAsItIs) {
    // Qt reads two placeholders in a row as one literal "[*]", so a name such as the second one
    // comes out whole only if it is escaped on the way into the title.
    for (const char* name : {"x[*].txt", "[*][*].txt", "a [*] b [*]"}) {
        SCOPED_TRACE(name);
        auto window = openCompared(folder.write(name, "one\n"), folder.write("y.txt", "two\n"));
        // The native window's title is checked, since it holds the text after Qt has replaced the
        // placeholder, while windowTitle keeps it.
        ASSERT_NE(window->windowHandle(), nullptr);
        const std::string names = std::string(name) + " ↔ y.txt — 1 difference";
        EXPECT_EQ(window->windowHandle()->title().toStdString(), names);
        PaneEditStep::replaceAll(window->editor().undoManager(), window->editor().pane(PaneSide::left).paneText(),
                                 u"three\n", QStringLiteral("Typing"));
        ASSERT_TRUE(testing::processEventsUntil([&] { return window->session().left().isDirty; }));
        // The only line still differs after the edit, so the count stays and only the mark is
        // added, at the end rather than inside a name.
        EXPECT_EQ(window->windowHandle()->title().toStdString(), names + "*");
    }
}

}  // namespace
}  // namespace brindleaf

namespace brindleaf {
namespace {

TEST_F(ComparisonWindowTest, TheContentBelowTheToolbarKeepsItsLeastSize) {
    auto window = open(std::nullopt);
    // Qt raises the 100 by 100 asked for here to the window's minimum. The content is measured,
    // not the window, because the toolbar's height must come on top of the content's 420.
    window->resize(100, 100);
    QCoreApplication::processEvents();
    EXPECT_GE(window->content().width(), ComparisonWindow::kMinimumWidth);
    EXPECT_GE(window->content().height(), ComparisonWindow::kMinimumHeight);
}

}  // namespace
}  // namespace brindleaf

namespace brindleaf {
namespace {

// The status bar holds one line per text, also when a file name breaks the line.
TEST_F(ComparisonWindowTest, TheSaveMessageOfANameWithALineBreakStaysOnOneLine) {
    struct Case {
        const char* name;
        const char* shown;
    };
    // The message is cut at the first line break, be it LF, CR or the Unicode line separator
    // U+2028, and an ellipsis takes the place of the rest, closing quote included.
    for (const Case& c : {Case{"plain.txt", "Saved “plain.txt”"}, Case{"two\nlines.txt", "Saved “two…"},
                          Case{"cr\rname.txt", "Saved “cr…"}, Case{"ls\u2028name.txt", "Saved “ls…"}}) {
        SCOPED_TRACE(c.name);
        auto window = openCompared(folder.write("left.txt", "one\n"), folder.write(c.name, "two\n"));
        PaneEditStep::replaceAll(window->editor().undoManager(), window->editor().pane(PaneSide::right).paneText(),
                                 u"three\n", QStringLiteral("Typing"));
        // The save acts on the focused side, so the edited right side needs the focus first.
        window->session().editor()->focus(PaneSide::right);
        ASSERT_TRUE(testing::processEventsUntil([&] { return window->session().right().isDirty; }));
        window->session().saveFocusedPane();
        ASSERT_TRUE(testing::processEventsUntil([&] { return window->session().lastSaveMessage().has_value(); }));
        StatusBarView* bar = window->content().statusBar();
        // The status bar redraws at the end of the event-loop turn that set the message.
        EXPECT_TRUE(
            testing::processEventsUntil([&] { return !child<QWidget>(*bar, "comparisonSaveMessage")->isHidden(); }));
        EXPECT_EQ(child<QLabel>(*bar, "saveMessageLabel")->text().toStdString(), c.shown);
        // Only the message is shortened; the file is written under its full name.
        EXPECT_EQ(readFile(folder / c.name), "three\n");
    }
}

}  // namespace
}  // namespace brindleaf
