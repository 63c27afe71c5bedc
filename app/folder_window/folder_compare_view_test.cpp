/*
 * Drives the folder comparison window the way a user would and checks what it shows. Most tests
 * build a session, attach a view to it, change the session and then read the view's widgets by
 * object name, so the object names and the wording are part of what is tested. Comparisons finish
 * through the event loop, so a test waits for the session's finished count before it reads
 * results. To get counts that the small folders on disk can't give, a test replaces the finished
 * result with a made-up one and updates the rows.
 */
#include "app/folder_window/folder_compare_view.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include "app/folder_session/folder_comparison_session.h"
#include "app/folder_session/folder_session_test_support.h"
#include "app/folder_window/folder_drop_zone.h"
#include "app/folder_window/folder_name_filter_field.h"
#include "app/folder_window/folder_side_header.h"
#include "app/folder_window/folder_status_bar.h"
#include "app/requests/comparison_request.h"
#include "app/requests/window_opener.h"
#include "app/shell/app_test.h"
#include "app/ui/capsule_label.h"
#include "app/ui/diff_palette.h"
#include "app/ui/view_text.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

using Status = FolderComparisonStatus;
using State = FolderCompareView::State;

// Finds a descendant by type and object name together, so a widget with the right name but another
// class counts as missing too.
template <class Widget>
Widget* child(QWidget& parent, const char* name) {
    Widget* found = parent.findChild<Widget*>(QString::fromLatin1(name));
    // EXPECT and not ASSERT, because the ASSERT macros return from the function without a value
    // and can't be used where one is returned. The failure is recorded and the caller still gets
    // the null pointer.
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Gives an empty string for a missing label, but child() has failed the test by then, so a
// comparison with "" can't hide the missing label.
QString text(QWidget& parent, const char* name) {
    QLabel* label = child<QLabel>(parent, name);
    return label ? label->text() : QString();
}

// The summary is taken as given and not counted from the nodes, so a test can claim 51 files with
// an empty tree. The two root paths are just text here; nothing is created at them.
FolderComparisonResult resultWith(FolderComparisonSummary summary, std::vector<FolderComparisonNode> nodes = {}) {
    FolderComparisonResult result;
    result.left = "/l";
    result.right = "/r";
    result.summary = summary;
    result.nodes = std::move(nodes);
    return result;
}

// Builds the file URL list that a drag from a file manager carries. The caller owns the data and
// must keep it alive while events point to it.
std::unique_ptr<QMimeData> urls(const std::vector<std::filesystem::path>& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> list;
    for (const auto& path : paths) list << QUrl::fromLocalFile(QString::fromStdString(path.string()));
    data->setUrls(list);
    return data;
}

// An opener that records what it was asked to open.
WindowOpener recorder(std::vector<std::string>& opened) {
    // Both callbacks record the same word, so the tests don't depend on which of them a drop goes
    // through. They hold a reference to the list, which must outlive the opener and each session
    // that is given it.
    WindowOpener opener;
    opener.openFiles = [&opened](auto, auto) { opened.push_back("files"); };
    opener.openComparison = [&opened](const ComparisonRequest&) { opened.push_back("files"); };
    return opener;
}

// Gives each test a left and a right folder holding one file of the same name. The contents "one"
// and "two" have equal length, so the pair differs by content and not by size.
class FolderCompareViewTest : public testing::AppTest {
protected:
    FolderCompareViewTest() {
        left = folder / "left";
        right = folder / "right";
        folder.write("left/a.txt", "one");
        folder.write("right/a.txt", "two");
    }

    // Runs the event loop until the session has finished that many comparisons in total. The count
    // is cumulative: after a second comparison starts, waiting for 1 would succeed at once on the
    // first one, so the caller must pass 2. A failed comparison counts as finished too.
    bool compared(FolderComparisonSession& session, std::int64_t count = 1) {
        return testing::processEventsUntil([&] { return session.finishedComparisonCount() >= count; });
    }

    std::filesystem::path left;
    std::filesystem::path right;
};

// Each case arranges a session that already has a view attached, so it checks that the view
// follows later changes and not just what it found when it was built.
TEST_F(FolderCompareViewTest, TheSixContentStates) {
    struct Case {
        const char* what;
        std::function<void(FolderComparisonSession&)> arrange;
        State state;
        const char* title;  // of the placeholder shown, or empty
        const char* description;
    };
    // Nothing creates this path, which is what makes the comparison fail.
    const std::filesystem::path missing = folder / "nowhere";
    // The lambdas capture the fixture and the local path by reference; they run inside this
    // function, while both still exist. A null description marks a text that isn't compared with a
    // literal.
    const Case cases[] = {
        {"one folder set", [&](FolderComparisonSession& s) { s.setFolder(left, PaneSide::left); }, State::dropZones, "",
         ""},
        {"a failed comparison",
         [&](FolderComparisonSession& s) {
             s.setFolders(left, missing);
             compared(s);
         },
         State::error, "Can't Compare These Folders", nullptr},
        {"a stopped first comparison",
         [&](FolderComparisonSession& s) {
             // Stopping before the event loop runs leaves neither a result nor an error. The
             // window then stays on the progress page, at 0 items, and doesn't go back to the drop
             // zones.
             s.setFolders(left, right);
             s.stop();
         },
         State::comparing, "", ""},
        {"a query of only spaces with nothing to show",
         [&](FolderComparisonSession& s) {
             s.setFolders(left, right);
             compared(s);
             // The made-up result goes in after the real comparison has ended, so the two can't
             // overlap. A query of spaces doesn't count as a search: the window must say that the
             // folders are empty, not that the search found nothing.
             s.setResult(resultWith({}));
             s.updateRows();
             s.setNameQuery("   ");
         },
         State::empty, "Empty Folders", "Neither folder contains any items."},
        {"a query without results",
         [&](FolderComparisonSession& s) {
             // The one file is a.txt, so "zzz" hides a row that would otherwise show. That
             // separates this state from the empty one.
             s.setFolders(left, right);
             compared(s);
             s.setNameQuery("zzz");
         },
         State::noSearchResults, "No Results for “zzz”", nullptr},
        {"rows",
         [&](FolderComparisonSession& s) {
             s.setFolders(left, right);
             compared(s);
         },
         State::results, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FolderComparisonSession session;
        FolderCompareView view(session);
        c.arrange(session);
        // Checked without running the event loop in between: the view's state has to be current as
        // soon as the session's call returns. The static function must agree, since it works the
        // state out from the session alone.
        EXPECT_EQ(view.state(), c.state);
        EXPECT_EQ(FolderCompareView::stateOf(session), c.state);
        if (c.state == State::error) {
            EXPECT_EQ(text(view, "folderErrorStateTitle"), c.title);
            // The wording comes from the session, so the test compares the label with the
            // session's own message and not with a fixed text.
            EXPECT_EQ(text(view, "folderErrorStateDescription").toStdString(), *session.errorMessage());
            // "Try Again" compares again with the same folders.
            const std::int64_t before = session.compareCount();
            // This counter goes up when a comparison starts, not when it ends, so the check right
            // after the click needs no wait.
            child<QPushButton>(view, "folderTryAgain")->click();
            EXPECT_EQ(session.compareCount(), before + 1);
        }
        if (c.state == State::noSearchResults) {
            EXPECT_EQ(text(view, "folderNoSearchResultsTitle"), c.title);
        }
        if (c.state == State::empty) {
            EXPECT_EQ(text(view, "folderEmptyStateTitle"), c.title);
            EXPECT_EQ(text(view, "folderEmptyStateDescription"), c.description);
        }
        if (c.state == State::comparing) {
            EXPECT_EQ(text(view, "folderComparingLabel"), QStringLiteral("Comparing… 0 items"));
        }
        if (c.state == State::dropZones) {
            // Both zones show, the left one with its folder.
            EXPECT_EQ(text(view, "folderLeftDropZoneTitle"), QStringLiteral("left"));
            EXPECT_EQ(text(view, "folderLeftDropZoneHint"), QStringLiteral("Now add the other folder."));
            EXPECT_EQ(text(view, "folderRightDropZoneTitle"), QStringLiteral("Right Folder"));
        }
    }
}

// One session and one view go through all the filters over the same empty result, so each title
// has to replace the one before. Showing differences is the one case with a check mark, because
// there an empty list is good news.
TEST_F(FolderCompareViewTest, ThePlaceholderFollowsTheShowFilter) {
    struct Case {
        FolderShowFilter filter;
        const char* title;
        const char* symbol;
        const char* description;
    };
    const Case cases[] = {
        {FolderShowFilter::all, "Empty Folders", "folder", "Neither folder contains any items."},
        {FolderShowFilter::differences, "No Differences", "checkmark.circle", "Every item matches."},
        {FolderShowFilter::matches, "No Matches", "folder", "No file is the same on both sides."},
        {FolderShowFilter::orphans, "Nothing on One Side Only", "folder", "Every item exists on both sides."},
        {FolderShowFilter::noOrphans, "Nothing on Both Sides", "folder", "No item exists on both sides."},
    };
    FolderComparisonSession session;
    FolderCompareView view(session);
    session.setFolders(left, right);
    ASSERT_TRUE(compared(session));
    session.setResult(resultWith({}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        session.setShowFilter(c.filter);
        // Rebuilds the rows under the new filter, so the checks below can read the placeholder
        // straight away.
        session.updateRows();
        EXPECT_EQ(view.state(), State::empty);
        EXPECT_EQ(text(view, "folderEmptyStateTitle"), c.title);
        EXPECT_EQ(text(view, "folderEmptyStateDescription"), c.description);
        // The symbol label is looked up without a name, so this relies on it being the first label
        // found inside the placeholder. The property holds the symbol's name, which is easier to
        // compare than the drawn picture.
        QLabel* symbol = view.findChild<QWidget*>("folderEmptyState")->findChild<QLabel*>();
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(symbol->property("symbol").toString(), c.symbol);
    }
}

// Different, one-sided, mismatched and unreadable files all count as differing, and they add to
// the total. With 10 identical, 2 different and 1 left only, that is 2 + 1 = 3 of 13. Moved files
// count in neither number: 10 identical and 3 moved still read as identical, with 10 files.
TEST_F(FolderCompareViewTest, SubtitleAndHeadlineCountDifferencesButNotMoves) {
    struct Case {
        FolderComparisonSummary summary;
        const char* subtitle;
        const char* headline;
    };
    const Case cases[] = {
        {{.identical = 10, .different = 2, .leftOnly = 1}, "3 of 13 files differ", "3 of 13 files differ"},
        {{.identical = 10, .moved = 3}, "Identical", "Folders are identical (10 files)"},
        {{.identical = 250}, "Identical", "Folders are identical (250 files)"},
        {{.identical = 1}, "Identical", "Folders are identical (1 file)"},
        {{.identical = 0}, "Identical", "Folders are identical (0 files)"},
        {{.identical = 10, .mismatched = 2, .unreadable = 3}, "5 of 15 files differ", "5 of 15 files differ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtitle);
        EXPECT_EQ(FolderStatusBar::subtitle(resultWith(c.summary)), c.subtitle);
        EXPECT_EQ(FolderStatusBar::headline(c.summary), c.headline);
    }
    // Without a result there is no subtitle at all, as opposed to "Identical" for a result with
    // zero files.
    EXPECT_EQ(FolderStatusBar::subtitle(std::nullopt), "");
    EXPECT_EQ(FolderStatusBar::progressText(1), "Comparing… 1 items");
}

// The words depend on the nodes, since the summary is the same in each case. The kinds are
// gathered from nested nodes too and named in a fixed order: a link/folder conflict inside d and a
// file/folder conflict beside it give "file/folder/link". Without nodes the words fall back to
// "file/folder". The leading space is there because a number goes in front.
TEST_F(FolderCompareViewTest, TheConflictCountNamesTheKindsInConflict) {
    using Kind = FolderItem::Kind;
    // Starts from an ordinary file node and then replaces both sides, so that each side has its
    // own kind under the one path.
    const auto mismatch = [](const char* path, Kind left, Kind right) {
        FolderComparisonNode node = testing::fileNode(path, Status::kindMismatch);
        node.left = FolderItem(left, 0, std::nullopt);
        node.right = FolderItem(right, 0, std::nullopt);
        return node;
    };
    struct Case {
        std::vector<FolderComparisonNode> nodes;
        const char* words;
    };
    const Case cases[] = {
        {{mismatch("a", Kind::file, Kind::folder)}, " file/folder conflicts"},
        {{mismatch("a", Kind::file, Kind::makeSymlink("x"))}, " file/link conflicts"},
        {{testing::folderNode("d", Status::different, {mismatch("d/a", Kind::makeSymlink("x"), Kind::folder)}),
          mismatch("b", Kind::file, Kind::folder)},
         " file/folder/link conflicts"},
        {{}, " file/folder conflicts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(FolderStatusBar::conflictWords(resultWith({.mismatched = 1}, c.nodes)), c.words);
    }
}

TEST_F(FolderCompareViewTest, TheStatusBarShowsChipsCountsAndSyncOffOnlyWithLinksFollowed) {
    FolderComparisonSession session;
    FolderCompareView view(session);
    // A child of a hidden window reports itself as not visible, so without this the checks that
    // something is hidden would prove nothing.
    view.show();
    EXPECT_EQ(text(view, "folderStatusLeading"), QStringLiteral("Choose or drop two folders to compare"));
    EXPECT_FALSE(child<QWidget>(view, "folderComparisonDescription")->isVisible());

    session.setFolders(left, right);
    ASSERT_TRUE(compared(session));
    // 3 + 2 + 1 + 2 + 3 = 11 files differ, and with the 40 identical ones that makes 51. Nothing
    // is moved, so the moved chip must stay hidden. There are no nodes either, so the conflict
    // count uses its fallback words.
    session.setResult(
        resultWith({.identical = 40, .different = 3, .leftOnly = 2, .rightOnly = 1, .mismatched = 2, .unreadable = 3}));
    session.updateRows();
    EXPECT_EQ(text(view, "folderStatusLeading"), QStringLiteral("11 of 51 files differ"));
    EXPECT_EQ(child<CapsuleLabel>(view, "folderDifferentChip")->text(), QStringLiteral("3 different"));
    EXPECT_EQ(child<CapsuleLabel>(view, "folderLeftOnlyChip")->text(), QStringLiteral("2 left only"));
    EXPECT_EQ(child<CapsuleLabel>(view, "folderRightOnlyChip")->text(), QStringLiteral("1 right only"));
    EXPECT_FALSE(child<QWidget>(view, "folderMovedChip")->isVisible());
    EXPECT_EQ(text(view, "folderMismatchedCount"), QStringLiteral("2 file/folder conflicts"));
    EXPECT_EQ(text(view, "folderUnreadableCount"), QStringLiteral("3 unreadable"));
    QLabel* mismatched = child<QLabel>(view, "folderMismatchedCount");
    // The palette says which colour was asked for; the loop below checks that the label is really
    // painted in it.
    EXPECT_EQ(mismatched->palette().color(QPalette::WindowText),
              DiffPalette::color(DiffPalette::Colour::movedAccent, *mismatched));
    EXPECT_EQ(child<QLabel>(view, "folderUnreadableCount")->palette().color(QPalette::WindowText), ViewText::orange());
    // Drawn in those colours too (their hue, past smoothing), not in the bar's text colour.
    for (QLabel* count : {mismatched, child<QLabel>(view, "folderUnreadableCount")}) {
        SCOPED_TRACE(count->objectName().toStdString());
        const QColor wanted = count->palette().color(QPalette::WindowText);
        // Renders the label into an image, so the check doesn't depend on what the screen shows.
        const QImage drawn = count->grab().toImage();
        bool found = false;
        for (int y = 0; y < drawn.height() && !found; ++y) {
            for (int x = 0; x < drawn.width() && !found; ++x) {
                const QColor pixel = drawn.pixelColor(x, y);
                // Smoothing blends the letters' edges with the background, so an exact colour
                // match would be too strict. The saturation limit, out of 255, drops greys, which
                // have no hue. The hue may be up to 14 degrees off: for a wanted hue of 30, 16 to
                // 44 pass. One such pixel is enough.
                found = pixel.hsvSaturation() > 100 && std::abs(pixel.hsvHue() - wanted.hsvHue()) < 15;
            }
        }
        EXPECT_TRUE(found);
    }
    EXPECT_TRUE(child<QWidget>(view, "folderComparisonDescription")->isVisible());
    EXPECT_FALSE(child<QWidget>(view, "folderSyncOff")->isVisible());

    // Changing this setting starts another comparison by itself, hence the wait for a total of 2.
    session.setFollowsSymbolicLinks(true);
    ASSERT_TRUE(compared(session, 2));
    QWidget* syncOff = child<QWidget>(view, "folderSyncOff");
    EXPECT_TRUE(syncOff->isVisible());
    // It says why, visibly: the setting holds in every later window too.
    EXPECT_EQ(syncOff->property("text").toString(), QStringLiteral("Sync off: links are followed"));
    EXPECT_TRUE(syncOff->toolTip().contains(
        QStringLiteral("Sync and file operations are off while symbolic links are followed. Turn off Follow "
                       "Symbolic Links in Comparison Options to sync again.")));
}

// A failed comparison leaves the status bar's leading part empty: the content tells why.
TEST_F(FolderCompareViewTest, AFailedComparisonDoesNotAskForFoldersInTheStatusBar) {
    FolderComparisonSession session;
    FolderCompareView view(session);
    // The right path is never created. Both sides are set, though, so the bar must not ask the
    // user to choose folders.
    session.setFolders(left, folder / "nowhere");
    ASSERT_TRUE(compared(session));
    ASSERT_EQ(view.state(), State::error);
    EXPECT_EQ(text(view, "folderStatusLeading"), QString());
}

// Both layouts' date columns start wide enough for their dates, even in a large font.
TEST_F(FolderCompareViewTest, DateColumnsStartWideEnoughForTheirDates) {
    // The font belongs to the whole application, so the old one is kept and put back after the
    // loop for the tests that follow.
    const QFont standard = QApplication::font();
    QFont large = standard;
    large.setPointSize(15);
    // Set before the views are built, so that their starting column widths have to allow for it.
    QApplication::setFont(large);
    for (FolderLayout layout : {FolderLayout::sideBySide, FolderLayout::table}) {
        SCOPED_TRACE(layout == FolderLayout::table ? "table" : "side by side");
        FolderComparisonSession session;
        // The layout is chosen before the view exists, so the widths measured are the starting
        // ones and not those left by a switch.
        session.setLayout(layout);
        FolderCompareView view(session);
        session.setFolder(left, PaneSide::left);
        session.setFolder(right, PaneSide::right);
        ASSERT_TRUE(compared(session));
        QAbstractItemModel* model = view.table()->model();
        // The check below reads row 0, so the test waits for the model to have rows and not just
        // for the comparison to finish.
        ASSERT_TRUE(testing::processEventsUntil([&] { return model->rowCount() > 0; }));
        int dateColumns = 0;
        for (int section = 0; section < model->columnCount(); ++section) {
            if (!model->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString().contains("Modified")) continue;
            ++dateColumns;
            const QString date = model->index(0, section).data(Qt::DisplayRole).toString();
            ASSERT_FALSE(date.isEmpty());
            // The width must hold the text as measured in the table's own font, plus 8 pixels to
            // spare.
            EXPECT_GE(view.table()->header()->sectionSize(section),
                      view.table()->fontMetrics().horizontalAdvance(date) + 8)
                << date.toStdString();
        }
        // Guards the loop itself: if no heading contained "Modified", no width would be checked
        // and the test would pass for nothing.
        EXPECT_EQ(dateColumns, 2);
    }
    QApplication::setFont(standard);
}

TEST_F(FolderCompareViewTest, SideHeadersNameTheirSide) {
    // The content isn't a real archive, so the header below has to judge a plain file by its name.
    const std::filesystem::path archive = folder.write("project.tar.gz", "not really");
    const std::filesystem::path home = folder / "home";
    const std::filesystem::path inHome = home / "Projects" / "app";
    std::filesystem::create_directories(inHome);
    // Points the home folder at a directory inside the test's own, so the expected "~/Projects"
    // doesn't depend on who runs the test.
    testing::EnvironmentVariable homeVariable("HOME", home.string());

    FolderComparisonSession session;
    FolderCompareView view(session);
    EXPECT_EQ(text(view, "folderLeftHeaderTitle"), QStringLiteral("No Folder"));
    EXPECT_EQ(text(view, "folderLeftHeaderSubtitle"), QStringLiteral("Drop or choose a folder"));
    EXPECT_TRUE(child<QLabel>(view, "folderLeftHeaderSubtitle")->toolTip().isEmpty());
    EXPECT_EQ(child<QLabel>(view, "folderLeftHeaderSymbol")->property("symbol").toString(), QStringLiteral("folder"));
    EXPECT_EQ(child<QLabel>(view, "folderLeftDropZoneSymbol")->property("symbol").toString(),
              QStringLiteral("folder.badge.questionmark"));
    EXPECT_EQ(text(view, "folderLeftDropZoneTitle"), QStringLiteral("Left Folder"));
    EXPECT_EQ(text(view, "folderLeftDropZoneHint"),
              QStringLiteral("Drop a folder or archive (ZIP, tar.gz) here (or two), or choose one."));
    EXPECT_EQ(child<QWidget>(view, "folderLeftHeader")->accessibleName(), QStringLiteral("Left folder"));
    EXPECT_EQ(child<QWidget>(view, "folderRightChooseButton")->toolTip(), QStringLiteral("Choose the right folder"));
    EXPECT_EQ(child<QWidget>(view, "folderRightChooseButton")->accessibleName(), QStringLiteral("Choose Right Folder"));

    // With one side set no comparison starts, so nothing tries to open the fake archive while its
    // header is checked.
    session.setFolder(archive, PaneSide::right);
    EXPECT_EQ(text(view, "folderRightHeaderTitle"), QStringLiteral("project.tar.gz"));
    EXPECT_EQ(text(view, "folderRightHeaderSubtitle"), QStringLiteral("Archive · read-only"));
    EXPECT_EQ(child<QLabel>(view, "folderRightHeaderSymbol")->property("symbol").toString(),
              QStringLiteral("doc.zipper"));
    EXPECT_TRUE(child<QLabel>(view, "folderRightHeaderSubtitle")->toolTip().contains("project.tar.gz"));

    session.setFolder(inHome, PaneSide::left);
    // The title is the last part of the path and the subtitle is its parent, with the home folder
    // shortened: <home>/Projects/app gives "app" and "~/Projects".
    EXPECT_EQ(text(view, "folderLeftHeaderTitle"), QStringLiteral("app"));
    EXPECT_EQ(text(view, "folderLeftHeaderSubtitle"), QStringLiteral("~/Projects"));
    EXPECT_EQ(child<QLabel>(view, "folderLeftDropZoneSymbol")->property("symbol").toString(),
              QStringLiteral("folder.fill"));

    // A folder named like an archive is shown as the folder it is.
    const std::filesystem::path named = home / "Projects" / "data.tar";
    std::filesystem::create_directories(named);
    session.setFolder(named, PaneSide::left);
    EXPECT_EQ(text(view, "folderLeftHeaderTitle"), QStringLiteral("data.tar"));
    EXPECT_EQ(text(view, "folderLeftHeaderSubtitle"), QStringLiteral("~/Projects"));
    EXPECT_EQ(child<QLabel>(view, "folderLeftHeaderSymbol")->property("symbol").toString(), QStringLiteral("folder"));
}

TEST_F(FolderCompareViewTest, DropsFillSidesOrOpenAFileComparison) {
    // Declared before the sessions, so it is destroyed after them; their openers keep a reference
    // to it.
    std::vector<std::string> opened;
    FolderComparisonSession session;
    session.setWindowOpener(recorder(opened));
    FolderCompareView view(session);
    view.resize(900, 600);
    view.show();
    auto* header = child<FolderSideHeader>(view, "folderRightHeader");
    auto* zone = child<FolderDropZone>(view, "folderLeftDropZone");

    // Plays a drag by hand, first the enter event and then the drop, in the order Qt sends them.
    // sendEvent delivers at once, so the data has to live just until the lambda returns. The
    // result tells whether the target took the drop.
    auto drop = [&](QWidget* target, const std::vector<std::filesystem::path>& paths) {
        std::unique_ptr<QMimeData> data = urls(paths);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        return dropped.isAccepted();
    };

    // Two folders on the right header: the first goes left.
    EXPECT_TRUE(drop(header, {left, right}));
    EXPECT_EQ(session.leftURL(), left);
    EXPECT_EQ(session.rightURL(), right);
    ASSERT_TRUE(compared(session));
    // A drop ends the drag without a leave event, so the header has to remove its highlight on the
    // drop as well.
    EXPECT_FALSE(header->isTargeted());

    // A second session with both sides empty, so that a single dropped item shows which side it
    // lands on: that of the zone it was dropped on.
    FolderComparisonSession fresh;
    fresh.setWindowOpener(recorder(opened));
    FolderCompareView other(fresh);
    other.show();
    auto* freshZone = child<FolderDropZone>(other, "folderLeftDropZone");
    const std::filesystem::path archive = folder.write("bundle.zip", "zip");
    EXPECT_TRUE(drop(freshZone, {archive}));
    EXPECT_EQ(fresh.leftURL(), archive);
    EXPECT_FALSE(fresh.rightURL());

    // Two text files open a comparison; the window keeps its sides.
    const std::filesystem::path one = folder.write("one.txt", "1");
    const std::filesystem::path two = folder.write("two.txt", "2");
    drop(freshZone, {one, two});
    // The list is shared with the first session, so a size of 1 also shows that neither the folder
    // drop nor the archive drop opened a file comparison.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), "files");
    EXPECT_EQ(fresh.leftURL(), archive);
    (void)zone;
}

TEST_F(FolderCompareViewTest, ADragThatLeavesRemovesTheHighlight) {
    FolderComparisonSession session;
    FolderCompareView view(session);
    view.show();
    // Drop zones and side headers are separate classes that must behave alike here, so both go
    // through the same steps.
    for (const char* name : {"folderLeftDropZone", "folderLeftHeader"}) {
        SCOPED_TRACE(name);
        QWidget* target = child<QWidget>(view, name);
        std::unique_ptr<QMimeData> data = urls({left});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        auto targeted = [&] {
            // The two classes each have their own isTargeted(). The cast gives null for a header,
            // and the names in the list leave no third class, which is what allows the static cast
            // below.
            if (auto* zone = qobject_cast<FolderDropZone*>(target)) return zone->isTargeted();
            return static_cast<FolderSideHeader*>(target)->isTargeted();
        };
        EXPECT_TRUE(targeted());
        QDragLeaveEvent leave;
        QApplication::sendEvent(target, &leave);
        EXPECT_FALSE(targeted());
        // A drag without files is not taken.
        QMimeData text;
        text.setText("words");
        // The highlight is already off after the leave event, so this shows that a drag with plain
        // text doesn't turn it on again.
        QDragEnterEvent plain(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &plain);
        EXPECT_FALSE(targeted());
    }
    EXPECT_EQ(FolderDropZone::kDash[0], 3);
    EXPECT_EQ(FolderDropZone::kDash[1], 2);
}

TEST_F(FolderCompareViewTest, TheNameFieldFiltersClearsOnEscapeAndTakesTheFocusOnEachRequest) {
    FolderComparisonSession session;
    // The request number is already 4 when the field is made. The field must not take that for a
    // new request and grab the focus.
    session.setNameFilterFocusRequest(4);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new FolderNameFilterField(session, &window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(field);
    layout->addWidget(other);
    window.show();
    // A widget has the keyboard focus only while its window is active, so the focus checks would
    // fail without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    // There is nothing to filter yet; the field becomes usable once two folders have been
    // compared.
    EXPECT_FALSE(field->isEnabled());
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Filter by name"));
    EXPECT_EQ(field->width(), FolderNameFilterField::kWidth);
    EXPECT_EQ(FolderNameFilterField::toolTip(QKeySequence(Qt::CTRL | Qt::Key_F)),
              QStringLiteral("Show only items whose name contains this text (Ctrl+F). Press Escape to clear it."));

    session.setFolders(left, right);
    ASSERT_TRUE(compared(session));
    EXPECT_TRUE(field->isEnabled());
    session.requestNameFilterFocus();
    EXPECT_TRUE(field->hasFocus());
    QTest::keyClicks(field, "a.t");
    EXPECT_EQ(session.nameQuery(), "a.t");
    // Escape has to clear the session's query as well as the field's text, and leave the focus in
    // place so that typing can go on.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(session.nameQuery(), "");
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(field->hasFocus());

    // Moves the focus away and asks again, to show that the field answers a repeated request and
    // not just the first.
    other->setFocus();
    session.requestNameFilterFocus();
    EXPECT_TRUE(field->hasFocus());
}

}  // namespace
}  // namespace brindleaf
