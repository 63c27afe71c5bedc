/*
 * Drives the structure comparison widget from document text to pixels and checks what a user would
 * see. The first fixture writes two texts to files, loads them into a session, switches it to
 * structure mode and waits until both comparisons are idle. The tests then read rows through the
 * list model's roles and labels through their object names, or send mouse clicks to real child
 * widgets. Session and view share state in both directions, so the tests change one and observe
 * the other. The second fixture repeats the essentials inside a whole comparison window, where
 * entering and leaving structure mode creates and discards the view.
 */
#include "app/comparison_window/structure_compare_view.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include "app/comparison/comparison_test_support.h"
#include "app/comparison_window/comparison_window.h"
#include "app/comparison_window/file_compare_view.h"
#include "app/editor/compare_editor_controller.h"
#include "app/requests/comparison_request.h"
#include "app/shell/app_test.h"
#include "core/structured/json_document.h"
#include "core/structured/structured_document.h"

namespace brindleaf {
namespace {

using Display = StructureCompareView::Display;
using Model = StructureRowModel;
using testing::run;

// Looks through all descendants, including those on hidden pages, for a widget with this type and
// object name. The names are therefore a contract with the view: renaming one there breaks the
// lookup here. A miss is recorded as a failure and null is returned, since EXPECT does not stop
// the test.
template <class Widget>
Widget* child(QWidget& parent, const char* name) {
    Widget* found = parent.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Counts user-perceived characters, not UTF-16 units. The finder starts at position 0, so each
// further boundary closes one cluster: "e" followed by a combining accent has two units but counts
// as 1, and a flag made of four units also counts as 1. Empty text gives 0.
int clusters(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

// Takes a string as the piece because one visible character can need several UTF-16 units, which a
// single QChar can't hold.
QString repeated(const QString& piece, int times) {
    QString made;
    for (int i = 0; i < times; ++i) made += piece;
    return made;
}

// Holds one session and at most one view on it. Tests that loop over cases replace the session
// themselves and drop the view at the end of each round, so no view is carried over to the next
// session.
class StructureCompareViewTest : public testing::ComparisonSessionFixture {
protected:
    void SetUp() override {
        ComparisonSessionFixture::SetUp();
        session = makeSession();
    }
    void TearDown() override {
        // The view goes before the session it displays. The opposite order is a case of its own,
        // covered by the test of a view that outlives its session.
        view.reset();
        session.reset();
    }

    // Writes the sides into separate folders, so both may have the same file name without one
    // overwriting the other. Returns once the session reports no running comparison; the structure
    // comparison is not waited for here, which lets a test look at the view before it has a
    // result.
    void load(const std::string& leftName, const std::string& left, const std::string& rightName,
              const std::string& right) {
        run(session->load(folder.write("l/" + leftName, left), PaneSide::left));
        run(session->load(folder.write("r/" + rightName, right), PaneSide::right));
        ASSERT_TRUE(testing::processEventsUntil([&] { return !session->isComparing(); }));
    }
    // Waits for a moment at which neither the text nor the structure comparison is running. An
    // edit can set off both, so waiting for one of them alone could return too early.
    void settle() {
        ASSERT_TRUE(testing::processEventsUntil(
            [&] { return !session->isComparing() && !session->structure().isComparing(); }));
        // One more pass delivers events that are still queued when the comparisons finish, such as
        // layout and paint requests, before a test reads geometry or rows.
        QCoreApplication::processEvents();
    }
    // Both documents in structure mode, compared, with a view of the given width.
    void show(const std::string& leftName, const std::string& left, const std::string& rightName,
              const std::string& right, int width = 1000) {
        load(leftName, left, rightName, right);
        // The mode is set before the view exists, so the view has to pick up a state that was
        // already under way when it was constructed.
        session->structure().setViewMode(ViewMode::structure);
        makeView(width);
        settle();
    }
    void makeView(int width = 1000) {
        // The new view is constructed before the assignment destroys an older one, so for a moment
        // both can be attached to the session.
        view = std::make_unique<StructureCompareView>(*session);
        view->resize(width, 500);
        // Showing the widget matters even though nobody looks at it: visibility checks, row
        // rectangles and mouse clicks depend on a shown and laid out window.
        view->show();
        QCoreApplication::processEvents();
    }

    QModelIndex at(int row) const { return view->list()->model()->index(row, 0); }
    // Reads through the model index, the same way a delegate or an accessibility client would, and
    // not from the view's row structures.
    QVariant data(int row, int role) const { return at(row).data(role); }
    // "name@level" of every shown row, "+" when open with something to show.
    std::vector<std::string> outline() const {
        // Built from the list's model, so it checks what is presented. An open branch "a" at the
        // top level gives "a@0+". A node that counts as open but has no children gets no plus
        // sign, as an empty array shows: "[0]@1".
        std::vector<std::string> lines;
        for (int r = 0; r < view->list()->model()->rowCount(); ++r) {
            lines.push_back(
                data(r, Qt::DisplayRole).toString().toStdString() + "@" +
                std::to_string(data(r, Model::LevelRole).toInt()) +
                (data(r, Model::ExpandedRole).toBool() && data(r, Model::HasChildrenRole).toBool() ? "+" : ""));
        }
        return lines;
    }
    // Returns the first match from the top. A key that occurs in several branches is found in the
    // uppermost one, so tests ask for names that are unique among the rows on screen. A miss
    // records a failure and gives -1, which is not a valid row.
    int rowNamed(const QString& name) const {
        for (int r = 0; r < view->list()->model()->rowCount(); ++r)
            if (data(r, Qt::DisplayRole).toString() == name) return r;
        ADD_FAILURE() << "no row " << name.toStdString();
        return -1;
    }
    // The menu items of a row and what each copies.
    std::vector<std::pair<std::string, std::string>> menuCopies(int row) {
        // The caller owns the menu, hence the smart pointer. A row without a menu gives an empty
        // list.
        std::unique_ptr<QMenu> menu(view->makeContextMenu(row));
        std::vector<std::pair<std::string, std::string>> copies;
        if (!menu) return copies;
        for (QAction* action : menu->actions()) {
            // Cleared before each action, so an item that copies nothing yields an empty string
            // and not the text left by the item before it.
            QGuiApplication::clipboard()->clear();
            action->trigger();
            copies.emplace_back(action->text().toStdString(), QGuiApplication::clipboard()->text().toStdString());
        }
        return copies;
    }

    // Declared before the view, so that by C++ destruction order the view is destroyed first even
    // where no explicit reset has run.
    std::unique_ptr<ComparisonSession> session;
    std::unique_ptr<StructureCompareView> view;
};

TEST_F(StructureCompareViewTest, WaitsWithButtonsDisabledUntilTheFirstResult) {
    // Loads without entering structure mode, so the view starts with no structure comparison
    // requested at all. That is a different state from one that is running, yet both must look the
    // same.
    load("a.json", "{\"a\": 1}", "b.json", "{\"a\": 2}");
    makeView();
    // Run twice, once per waiting state. The filter box stays enabled while the expand and
    // collapse buttons are disabled: the filter is a setting of the session, whereas the buttons
    // act on a tree that does not exist yet.
    auto waiting = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(view->display(), Display::progress);
        EXPECT_EQ(child<QLabel>(*view, "comparisonStructureProgressLabel")->text(), "Comparing structure…");
        EXPECT_TRUE(child<QWidget>(*view, "comparisonStructureFormatTitle")->isHidden());
        EXPECT_TRUE(child<QWidget>(*view, "comparisonStructureSummary")->isHidden());
        EXPECT_FALSE(child<QWidget>(*view, "comparisonExpandAllButton")->isEnabled());
        EXPECT_FALSE(child<QWidget>(*view, "comparisonCollapseAllButton")->isEnabled());
        EXPECT_TRUE(child<QWidget>(*view, "comparisonOnlyDifferencesToggle")->isEnabled());
    };
    waiting("before any structure comparison");
    session->structure().setViewMode(ViewMode::structure);
    // Checked without processing events in between, so the switch itself must start the
    // comparison. Otherwise the second waiting check would look at the same state as the first.
    ASSERT_TRUE(session->structure().isComparing());
    waiting("while the first one runs");

    settle();
    EXPECT_EQ(view->display(), Display::table);
    EXPECT_EQ(child<QLabel>(*view, "comparisonStructureFormatTitle")->text(), "JSON");
    EXPECT_FALSE(child<QWidget>(*view, "comparisonStructureFormatTitle")->isHidden());
    EXPECT_EQ(child<QLabel>(*view, "comparisonStructureSummary")->text(), "1 changed");
    EXPECT_TRUE(child<QWidget>(*view, "comparisonExpandAllButton")->isEnabled());
    EXPECT_TRUE(child<QWidget>(*view, "comparisonCollapseAllButton")->isEnabled());
    EXPECT_EQ(child<QCheckBox>(*view, "comparisonOnlyDifferencesToggle")->toolTip(),
              "Hide keys and items that are the same on both sides");
    EXPECT_EQ(child<QLabel>(*view, "keyColumnHeader")->text(), "Key");
    EXPECT_EQ(child<QLabel>(*view, "leftColumnHeader")->text(), "a.json");
    EXPECT_EQ(child<QLabel>(*view, "rightColumnHeader")->text(), "b.json");
}

TEST_F(StructureCompareViewTest, EqualAndEmptyDocumentsShowNoDifferencesWhenFiltered) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> unfiltered;  // rows with the filter off
    };
    // Each text is loaded on both sides. Empty containers have no rows even with the filter off,
    // so they reach the no-differences page in both passes, while the other two reach it only when
    // filtered.
    const Case cases[] = {
        {"equal dictionary", "{\"a\": 1, \"b\": [1, 2]}", {"a@0", "b@0"}},
        {"equal array", "[true, {\"x\": null}]", {"[0]@0", "[1]@0"}},
        {"empty dictionaries", "{}", {}},
        {"empty arrays", "[]", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session = makeSession();
        show("a.json", c.text, "b.json", c.text);
        EXPECT_EQ(child<QLabel>(*view, "comparisonStructureSummary")->text(), "Same structure and values");
        for (bool only : {false, true}) {
            SCOPED_TRACE(only ? "only differences" : "everything");
            session->structure().setShowsOnlyDifferences(only);
            EXPECT_EQ(child<QCheckBox>(*view, "comparisonOnlyDifferencesToggle")->isChecked(), only);
            // With equal documents the filter removes every row, whatever the tree looks like. The
            // expected page follows from this list: no rows means the no-differences page,
            // otherwise the table.
            const std::vector<std::string> expected = only ? std::vector<std::string>() : c.unfiltered;
            EXPECT_EQ(outline(), expected);
            EXPECT_EQ(view->display(), expected.empty() ? Display::noDifferences : Display::table);
            for (int r = 0; r < static_cast<int>(expected.size()); ++r)
                EXPECT_EQ(data(r, Model::StatusSymbolRole).toString(), "equal");
        }
        // The filtered pass ran last, so at this point the page with these texts is the one on
        // display.
        EXPECT_EQ(child<QLabel>(*view, "noDifferencesTitle")->text(), "No Differences");
        EXPECT_EQ(child<QLabel>(*view, "noDifferencesDescription")->text(),
                  "Both documents have the same keys and values. Key order, formatting and number notation are "
                  "ignored.");
        session->structure().setShowsOnlyDifferences(false);
        view.reset();
    }
}

TEST_F(StructureCompareViewTest, TheOnlyDifferencesBoxWritesTheSessionAndKeepsOpenedBranches) {
    show("a.json", "{\"same\": {\"k\": 1}, \"x\": 1}", "b.json", "{\"same\": {\"k\": 1}, \"x\": 2}");
    EXPECT_EQ(outline(), (std::vector<std::string>{"same@0", "x@0"}));
    // The branch is unchanged and so closed by default. Opening it creates a departure that has to
    // survive while the filter hides the row.
    view->toggle(view->rows()[0]);
    EXPECT_EQ(outline(), (std::vector<std::string>{"same@0+", "k@1", "x@0"}));

    // Goes from the box to the session; the call below goes from the session back to the box. Both
    // directions must work without one update setting off the other again.
    QTest::mouseClick(child<QCheckBox>(*view, "comparisonOnlyDifferencesToggle"), Qt::LeftButton);
    EXPECT_TRUE(session->structure().showsOnlyDifferences());
    EXPECT_EQ(outline(), (std::vector<std::string>{"x@0"}));
    session->structure().setShowsOnlyDifferences(false);
    EXPECT_FALSE(child<QCheckBox>(*view, "comparisonOnlyDifferencesToggle")->isChecked());
    // The branch comes back open because filtering hides rows without touching the record of
    // opened branches.
    EXPECT_EQ(outline(), (std::vector<std::string>{"same@0+", "k@1", "x@0"}));
}

TEST_F(StructureCompareViewTest, TwoScalarsShowTheRootAsOneTintedRow) {
    // A root container is represented by its children at level 0. A scalar root has none, so the
    // root itself becomes the single row and is named by its path, "$".
    show("a.json", "1", "b.json", "2");
    EXPECT_EQ(outline(), (std::vector<std::string>{"$@0"}));
    EXPECT_EQ(data(0, Model::StatusSymbolRole).toString(), "pencil");
    EXPECT_TRUE(data(0, Model::LeftTintedRole).toBool());
    EXPECT_TRUE(data(0, Model::RightTintedRole).toBool());
    EXPECT_EQ(data(0, Model::LeftTextRole).toString(), "1");
    EXPECT_EQ(data(0, Model::RightTextRole).toString(), "2");
    EXPECT_EQ(data(0, Qt::AccessibleTextRole).toString(), "$, changed from 1 to 2");
}

TEST_F(StructureCompareViewTest, AChangedBranchOpensByItselfAndLeavesTheTintToItsChildren) {
    // Only y differs. Its parent counts as changed as well and would be tinted along with it;
    // because the parent is open, the tint stays on the row where the difference really is.
    show("a.json", "{\"a\": {\"x\": 1, \"y\": 2}, \"b\": 1}", "b.json", "{\"a\": {\"x\": 1, \"y\": 3}, \"b\": 1}");
    EXPECT_EQ(outline(), (std::vector<std::string>{"a@0+", "x@1", "y@1", "b@0"}));
    const int a = rowNamed("a");
    EXPECT_EQ(data(a, Model::StatusSymbolRole).toString(), "pencil");
    EXPECT_EQ(data(a, Model::LeftTextRole).toString(), "{2 keys}");
    EXPECT_FALSE(data(a, Model::LeftTintedRole).toBool());
    EXPECT_FALSE(data(a, Model::RightTintedRole).toBool());
    EXPECT_TRUE(data(a, Model::LeftIsContainerRole).toBool());
    EXPECT_TRUE(data(a, Model::RightIsContainerRole).toBool());
    EXPECT_EQ(data(a, Model::ToggleLabelRole).toString(), "Collapse a");

    const int y = rowNamed("y");
    EXPECT_TRUE(data(y, Model::LeftTintedRole).toBool());
    EXPECT_TRUE(data(y, Model::RightTintedRole).toBool());
    EXPECT_FALSE(data(y, Model::LeftIsContainerRole).toBool());
    EXPECT_EQ(data(y, Model::PathRole).toString(), "$.a.y");
    EXPECT_EQ(data(y, Model::ToggleLabelRole).toString(), "");
    const int x = rowNamed("x");
    EXPECT_EQ(data(x, Model::StatusSymbolRole).toString(), "equal");
    EXPECT_FALSE(data(x, Model::LeftTintedRole).toBool());

    // A child's name starts one indentation step further in.
    const StructureCompareView::ColumnWidths widths = view->widths();
    // The same rectangle is used for both levels below, so the difference of 14 pixels comes from
    // the level alone and not from the position of the row.
    const QRect rowRect = view->list()->visualRect(at(y));
    EXPECT_EQ(StructureRowView::cells(rowRect, 1, widths).name.left() -
                  StructureRowView::cells(rowRect, 0, widths).name.left(),
              14);
    // Help tags: the path over the name, the summary over a value.
    const StructureRowView::Cells cells = StructureRowView::cells(rowRect, 1, widths);
    // The points are in viewport coordinates, as visualRect returns them. A small inset from each
    // cell's left edge keeps them inside the cell, and the row's vertical centre keeps them inside
    // the row.
    EXPECT_EQ(view->toolTipAt(QPoint(cells.name.left() + 2, rowRect.center().y())), "$.a.y");
    EXPECT_EQ(view->toolTipAt(QPoint(cells.left.left() + 10, rowRect.center().y())), "2");
    EXPECT_EQ(view->toolTipAt(QPoint(cells.right.left() + 10, rowRect.center().y())), "3");
}

TEST_F(StructureCompareViewTest, TogglingRecordsDeparturesFromTheDefault) {
    // Covers three defaults at once: the changed c starts open, the unchanged s and the added n
    // start closed. An added branch is a difference but has no counterpart to compare its children
    // with, so it is not opened by itself.
    show("a.json", "{\"c\": {\"k\": 1}, \"s\": [1]}", "b.json", "{\"c\": {\"k\": 2}, \"s\": [1], \"n\": {\"m\": 0}}");
    EXPECT_EQ(outline(), (std::vector<std::string>{"c@0+", "k@1", "s@0", "n@0"}));
    // Ids are read from the model because the opened and closed sets store ids, not display names.
    const std::string changedId = data(rowNamed("c"), Model::IdRole).toString().toStdString();
    const std::string addedId = data(rowNamed("n"), Model::IdRole).toString().toStdString();

    // The row is fetched anew for every toggle. Toggling rebuilds the rows, so a reference kept
    // from before must not be used afterwards.
    view->toggle(view->rows()[static_cast<std::size_t>(rowNamed("c"))]);
    EXPECT_EQ(view->closed(), std::unordered_set<std::string>{changedId});
    EXPECT_EQ(outline(), (std::vector<std::string>{"c@0", "s@0", "n@0"}));
    EXPECT_EQ(data(rowNamed("c"), Model::ToggleLabelRole).toString(), "Expand c");
    view->toggle(view->rows()[static_cast<std::size_t>(rowNamed("c"))]);
    // Reopening a branch that is open by default removes its entry from the closed set and adds
    // nothing to the opened one. The sets thus hold differences from the default, not a full list
    // of states.
    EXPECT_TRUE(view->closed().empty());
    EXPECT_EQ(outline(), (std::vector<std::string>{"c@0+", "k@1", "s@0", "n@0"}));

    // A click on the added branch's chevron opens it.
    const int n = rowNamed("n");
    const QRect rowRect = view->list()->visualRect(at(n));
    const QRect chevron = StructureRowView::cells(rowRect, 0, view->widths()).toggle;
    // Sent to the viewport, since a scroll area's viewport is the widget that receives mouse
    // events over its items. The chevron rectangle is computed for level 0, the level of this row.
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, chevron.center());
    EXPECT_EQ(view->opened(), std::unordered_set<std::string>{addedId});
    EXPECT_EQ(outline(), (std::vector<std::string>{"c@0+", "k@1", "s@0", "n@0+", "m@1"}));
    EXPECT_FALSE(view->selection()) << "the chevron does not select its row";
}

TEST_F(StructureCompareViewTest, CollapseAndExpandAllCoverEveryBranchUntilTheNextToggle) {
    // Mixes a changed branch two levels deep with an unchanged one that holds an empty array, so
    // that both default states and a container without children are covered.
    show("a.json", "{\"c\": {\"d\": {\"k\": 1}}, \"s\": [[]]}", "b.json", "{\"c\": {\"d\": {\"k\": 2}}, \"s\": [[]]}");
    EXPECT_EQ(outline(), (std::vector<std::string>{"c@0+", "d@1+", "k@2", "s@0"}));
    QTest::mouseClick(child<QPushButton>(*view, "comparisonCollapseAllButton"), Qt::LeftButton);
    // Collapsing needs entries in the closed set alone, as unchanged branches are closed anyway.
    // Expanding is the mirror image and leaves the closed set empty.
    EXPECT_TRUE(view->opened().empty());
    // Only the top level remains; d is closed too but is out of sight below c.
    EXPECT_EQ(outline(), (std::vector<std::string>{"c@0", "s@0"}));
    QTest::mouseClick(child<QPushButton>(*view, "comparisonExpandAllButton"), Qt::LeftButton);
    EXPECT_TRUE(view->closed().empty());
    EXPECT_EQ(outline(), (std::vector<std::string>{"c@0+", "d@1+", "k@2", "s@0+", "[0]@1"}));
    // The empty array counts as open too; it has nothing to show.
    EXPECT_TRUE(data(4, Model::ExpandedRole).toBool());
    view->toggle(view->rows()[0]);
    // A toggle after expanding everything changes just its own branch: c closes while s stays
    // open, so the wholesale state is a starting point and not a mode that resets the rest.
    EXPECT_EQ(outline(), (std::vector<std::string>{"c@0", "s@0+", "[0]@1"}));
}

TEST_F(StructureCompareViewTest, AnAddedKeyOffersOnlyItsPresentValue) {
    // One key exists only on the left, one is equal on both sides and one exists only on the
    // right, which gives every presence combination a row can have.
    show("a.json", "{\"gone\": 1, \"kept\": {\"deep\": true}}", "b.json",
         "{\"kept\": {\"deep\": true}, \"new\": {\"list\": [1, \"two\"]}}");
    struct Case {
        const char* name;
        const char* symbol;
        bool leftTint;
        bool rightTint;
        std::string spoken;
        std::vector<std::pair<std::string, std::string>> copies;
    };
    // A side without the key gets no tint and no copy item. The copied containers also pin the
    // format: two spaces per level, one entry per line and no trailing newline.
    const Case cases[] = {
        {"gone",
         "minus",
         true,
         false,
         "gone, only on the left: 1",
         {{"Copy Path", "$.gone"}, {"Copy Left Value", "1"}}},
        {"kept",
         "equal",
         false,
         false,
         "kept, same: {1 key}",
         {{"Copy Path", "$.kept"},
          {"Copy Left Value", "{\n  \"deep\": true\n}"},
          {"Copy Right Value", "{\n  \"deep\": true\n}"}}},
        {"new",
         "plus",
         false,
         true,
         "new, added on the right: {1 key}",
         {{"Copy Path", "$.new"}, {"Copy Right Value", "{\n  \"list\": [\n    1,\n    \"two\"\n  ]\n}"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int row = rowNamed(c.name);
        EXPECT_EQ(data(row, Model::StatusSymbolRole).toString(), c.symbol);
        EXPECT_EQ(data(row, Model::LeftTintedRole).toBool(), c.leftTint);
        EXPECT_EQ(data(row, Model::RightTintedRole).toBool(), c.rightTint);
        EXPECT_EQ(data(row, Qt::AccessibleTextRole).toString().toStdString(), c.spoken);
        EXPECT_EQ(menuCopies(row), c.copies);
    }
    // The colours are taken from the static mapping, so this part is independent of the documents
    // loaded above.
    EXPECT_EQ(StructureRowView::statusAccent(StructuredDiffNode::Status::added), DiffPalette::Colour::insertedAccent);
    EXPECT_EQ(StructureRowView::statusAccent(StructuredDiffNode::Status::removed), DiffPalette::Colour::deletedAccent);
}

TEST_F(StructureCompareViewTest, TheTitleNamesBothFormatsWhenTheyDiffer) {
    // Used on both sides below, which shows that the title depends on the formats and not on
    // whether there are differences.
    const std::string plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>a</key><integer>1</integer>"
        "</dict></plist>\n";
    struct Case {
        const char* leftName;
        std::string left;
        const char* rightName;
        std::string right;
        const char* title;
    };
    // Different formats are both named, left first; equal formats collapse into one name.
    const Case cases[] = {
        {"a.yaml", "a: 1\n", "b.json", "{\"a\": 2}", "YAML \u2194 JSON"},
        {"a.json", "{\"a\": 1}", "b.json", "{\"a\": 2}", "JSON"},
        {"a.plist", plist, "b.plist", plist, "Property List"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        session = makeSession();
        show(c.leftName, c.left, c.rightName, c.right);
        EXPECT_EQ(child<QLabel>(*view, "comparisonStructureFormatTitle")->text().toStdString(), c.title);
        view.reset();
    }
}

TEST_F(StructureCompareViewTest, AnUnreadableSideIsNamedAndShowTextReturnsToTheText) {
    struct Case {
        const char* left;
        const char* right;
        const char* title;
    };
    // Each pair breaks exactly one side by cutting its text short, while the other side parses.
    // The title therefore has to come from the failing side.
    const Case cases[] = {
        {"{\"a\": ", "{}", "The left side can't be read"},
        {"{}", "[1,", "The right side can't be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        session = makeSession();
        show("a.json", c.left, "b.json", c.right);
        EXPECT_EQ(view->display(), Display::invalid);
        EXPECT_EQ(child<QLabel>(*view, "unreadableSideTitle")->text().toStdString(), c.title);
        auto* message = child<QLabel>(*view, "unreadableSideDescription");
        // std::get throws if the state holds another alternative, so this line also confirms that
        // the session itself, and not just the view, regards the comparison as invalid.
        const auto& invalid = std::get<StructureStates::Invalid>(*session->structure().state());
        EXPECT_EQ(message->text().toStdString(), invalid.message);
        EXPECT_FALSE(invalid.message.empty());
        EXPECT_TRUE(message->textInteractionFlags() & Qt::TextSelectableByMouse);
        // Plain text keeps a message that contains angle brackets from being rendered as markup,
        // which a label would otherwise decide from the content.
        EXPECT_EQ(message->textFormat(), Qt::PlainText);
        EXPECT_FALSE(child<QWidget>(*view, "comparisonExpandAllButton")->isEnabled());
        QPushButton* showText = nullptr;
        // Buttons with this name can exist on several pages of the stack. A lookup of the first
        // one could return a button on a hidden page, so the visible one is picked.
        for (auto* button : view->findChildren<QPushButton*>("showTextButton"))
            if (button->isVisible()) showText = button;
        ASSERT_NE(showText, nullptr);
        QTest::mouseClick(showText, Qt::LeftButton);
        EXPECT_EQ(session->structure().viewMode(), ViewMode::text);
        view.reset();
    }
}

TEST_F(StructureCompareViewTest, DocumentsWithoutAStructuredFormatAreNotCompared) {
    // One side is valid JSON, which is not enough: a single side without a structured format makes
    // the pair unsupported. The page has no format title, as there is no common comparison to
    // name.
    show("data.csv", "a,b\n", "b.json", "{}");
    EXPECT_EQ(view->display(), Display::unsupported);
    EXPECT_EQ(child<QLabel>(*view, "notStructuredTitle")->text(), "Not Structured Documents");
    EXPECT_EQ(child<QLabel>(*view, "notStructuredDescription")->text(),
              "Structure compares JSON, YAML and property list files. Open one on each side.");
    EXPECT_TRUE(child<QWidget>(*view, "comparisonStructureFormatTitle")->isHidden());
}

TEST_F(StructureCompareViewTest, AnEmptyLabelShowsThePath) {
    // An empty key would leave a blank row name, so the path stands in for it. Both sides read "{1
    // key}" although the branch changed, because a container's summary tells its size and not its
    // content.
    show("a.json", "{\"\": {\"k\": 1}}", "b.json", "{\"\": {\"k\": 2}}");
    ASSERT_EQ(outline(), (std::vector<std::string>{"$[\"\"]@0+", "k@1"}));
    EXPECT_EQ(data(0, Qt::AccessibleTextRole).toString(), "$[\"\"], changed from {1 key} to {1 key}");
    // The chevron names the label itself, empty as it is.
    EXPECT_EQ(data(0, Model::ToggleLabelRole).toString(), "Collapse ");
}

TEST_F(StructureCompareViewTest, ColumnsFollowTheTableWidth) {
    struct Case {
        int width;
        int key;
        int value;
    };
    // At 1000 the key gets 300 and each value (1000 - 300 - 40) / 2 = 330. At 500, 30 % would be
    // 150, so the minimum of 160 applies and the values get (500 - 160 - 40) / 2 = 150. At 400 the
    // values would be 100 and are raised to 120. At 200 all minimums hold, and the columns are
    // wider than the table.
    for (const Case& c : {Case{1000, 300, 330}, Case{500, 160, 150}, Case{400, 160, 120}, Case{200, 160, 120}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(StructureCompareView::columnWidths(c.width),
                  (StructureCompareView::ColumnWidths{.key = c.key, .value = c.value}));
    }
    show("a.json", "{\"a\": 1}", "b.json", "{\"a\": 2}", /*width=*/400);
    EXPECT_EQ(view->widths(), (StructureCompareView::ColumnWidths{.key = 160, .value = 120}));
    EXPECT_EQ(child<QWidget>(*view, "keyColumnHeader")->width(), 160);
    EXPECT_EQ(child<QWidget>(*view, "leftColumnHeader")->width(), 120);
    EXPECT_EQ(child<QWidget>(*view, "rightColumnHeader")->width(), 120);
    // Resizing a visible widget delivers its resize event at once, so the new widths can be read
    // without processing events.
    view->resize(1000, 500);
    EXPECT_EQ(view->widths(), (StructureCompareView::ColumnWidths{.key = 300, .value = 330}));
}

TEST_F(StructureCompareViewTest, ACopiedValueIsWholeAndReadsBackAsTheSameTree) {
    // Far longer than the limit for displayed scalars, so a copy taken from the shortened cell
    // text would fail the comparison below.
    const std::string longText(300, 'x');
    struct Case {
        const char* name;
        std::string left;
    };
    // The keys with a quote, a backslash, a line feed and a control character must be escaped
    // again when written; a plain copy of the characters would not parse as JSON.
    const Case cases[] = {
        {"nested containers", "{\"v\": {\"b\": [1, {\"c\": null}, []], \"a\": {}, \"n\": -1.5e3}}"},
        {"awkward keys", "{\"v\": {\"q\\\"uote\": 1, \"back\\\\slash\": 2, \"line\\nfeed\": 3, \"bell\\u0007\": 4}}"},
        {"long string", "{\"v\": \"" + longText + "\"}"},
        {"empty array", "{\"v\": []}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session = makeSession();
        show("a.json", c.left, "b.json", "{\"v\": 0}");
        const int row = rowNamed("v");
        const std::vector<std::pair<std::string, std::string>> copies = menuCopies(row);
        // The key exists on both sides, so the menu has a path and two values. The size is
        // asserted first because the following lines index into the list.
        ASSERT_EQ(copies.size(), 3u);
        ASSERT_EQ(copies[1].first, "Copy Left Value");
        EXPECT_EQ(copies[2], (std::pair<std::string, std::string>{"Copy Right Value", "0"}));
        // What was copied is the same value again, read as JSON.
        const StructuredValue original =
            StructuredDocument::parse(std::string_view(c.left), StructuredFormat::json).entries()[0].value;
        const StructuredValue copied =
            StructuredDocument::value(JSONDocument::parse(std::string_view(copies[1].second)));
        EXPECT_EQ(copied, original) << copies[1].second;
        if (original.isScalar()) {
            EXPECT_EQ(copies[1].second, original.scalarValue().display);
        }
        view.reset();
    }
}

TEST_F(StructureCompareViewTest, LongScalarsAreCutAtWholeCharacters) {
    struct Case {
        const char* name;
        QString piece;  // one user-perceived character
        int count;      // of them in the string; the display adds two quotes
        bool cut;
    };
    // The limit is 120 characters including the two quotes. 118 characters plus quotes are exactly
    // 120 and stay whole; 119 make 121 and are cut. An emoji takes two UTF-16 units and a flag
    // four, so counting units would cut too early or through the middle of a character.
    const Case cases[] = {
        {"emoji", QStringLiteral("\U0001F600"), 200, true},
        {"flags", QStringLiteral("\U0001F1E9\U0001F1EA"), 200, true},
        {"combining marks", QStringLiteral("e\u0301"), 200, true},
        {"exactly 120 emoji", QStringLiteral("\U0001F600"), 118, false},
        {"exactly 120 flags", QStringLiteral("\U0001F1E9\U0001F1EA"), 118, false},
        {"121 emoji", QStringLiteral("\U0001F600"), 119, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session = makeSession();
        const QString text = repeated(c.piece, c.count);
        const std::string json = "{\"v\": \"" + text.toStdString() + "\"}";
        show("a.json", json, "b.json", "{\"v\": 1}");
        const int row = rowNamed("v");
        const QString display = QStringLiteral("\"") + text + QStringLiteral("\"");
        // A cut text keeps the opening quote and 116 characters and ends in an ellipsis, 1 + 116 +
        // 1 = 118 clusters. The closing quote falls away with the rest.
        const QString expected = c.cut ? QStringLiteral("\"") + repeated(c.piece, 116) + QStringLiteral("…") : display;
        const QString shown = data(row, Model::LeftTextRole).toString();
        // Splitting a surrogate pair would leave half a character behind, which makes the string
        // invalid UTF-16.
        EXPECT_TRUE(shown.isValidUtf16());
        EXPECT_EQ(clusters(shown), c.cut ? 118 : c.count + 2);
        EXPECT_EQ(shown, expected);
        const QRect rowRect = view->list()->visualRect(at(row));
        const QRect cell = StructureRowView::cells(rowRect, 0, view->widths()).left;
        EXPECT_EQ(view->toolTipAt(QPoint(cell.left() + 10, rowRect.center().y())), expected);
        EXPECT_TRUE(data(row, Qt::AccessibleTextRole).toString().contains(expected));
        // The copy is the whole text.
        EXPECT_EQ(QString::fromStdString(menuCopies(row).at(1).second), display);
        view.reset();
    }
}

TEST_F(StructureCompareViewTest, AReComparisonKeepsTheResultOnScreenAndTheBranchesAsTheyWere) {
    show("a.json", "{\"c\": {\"k\": 1}, \"s\": {\"k\": 1}}", "b.json", "{\"c\": {\"k\": 2}, \"s\": {\"k\": 1}}");
    // Both branches are put into the opposite of their default state, so keeping them can't be
    // confused with falling back to the defaults.
    view->toggle(view->rows()[static_cast<std::size_t>(rowNamed("c"))]);
    view->toggle(view->rows()[static_cast<std::size_t>(rowNamed("s"))]);
    view->list()->setCurrentIndex(at(rowNamed("s")));
    ASSERT_EQ(view->selection(), data(rowNamed("s"), Model::IdRole).toString().toStdString());
    EXPECT_EQ(outline(), (std::vector<std::string>{"c@0", "s@0+", "k@1"}));

    testing::edit(*session, u"{\"c\": {\"k\": 3}, \"s\": {\"k\": 1}, \"t\": 0}", PaneSide::right);
    // Checked right after the edit, before the new result can have been waited for: the old table
    // stays up and the waiting page does not flash in between.
    EXPECT_EQ(view->display(), Display::table);
    settle();
    // The open and closed states carry over to the new tree by node id. The new key t has no entry
    // in either set and appears with its default.
    EXPECT_EQ(outline(), (std::vector<std::string>{"c@0", "s@0+", "k@1", "t@0"}));
    EXPECT_EQ(data(rowNamed("c"), Model::RightTextRole).toString(), "{1 key}");
    // The rows were rebuilt for the new result, so the selection has to be restored on the new
    // rows; exactly one index must be selected, with no leftover from the old ones.
    const QModelIndexList selected = view->list()->selectionModel()->selectedIndexes();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].data(Qt::DisplayRole).toString(), "s");
}

TEST_F(StructureCompareViewTest, SecondaryTextsFollowTheAppearance) {
    show("a.json", "{\"a\": 1}", "b.json", "{\"a\": 2}");
    // Two colours in turn: the second round fails if the colours were taken once at construction
    // or after the first palette change alone.
    for (QColor placeholder : {QColor(0x11, 0x22, 0x33), QColor(0xAA, 0xBB, 0xCC)}) {
        SCOPED_TRACE(placeholder.name().toStdString());
        QPalette palette = view->palette();
        palette.setColor(QPalette::PlaceholderText, placeholder);
        view->setPalette(palette);
        // Includes a label on a page that is not on display, since it must have the right colour
        // when that page comes up later.
        for (const char* name :
             {"keyColumnHeader", "rightColumnHeader", "comparisonStructureSummary", "noDifferencesDescription"}) {
            SCOPED_TRACE(name);
            QWidget* text = child<QWidget>(*view, name);
            EXPECT_EQ(text->palette().color(QPalette::Text), placeholder);
            EXPECT_EQ(text->palette().color(QPalette::WindowText), placeholder);
        }
    }
}

TEST_F(StructureCompareViewTest, AViewThatOutlivesItsSessionShowsNoRows) {
    show("a.json", "{\"a\": {\"b\": 1}}", "b.json", "{\"a\": {\"b\": 2}}");
    ASSERT_FALSE(view->rows().empty());
    // Rows point into the session's result, which is destroyed here. From then on the view must
    // hand out no rows at all.
    session.reset();
    EXPECT_TRUE(view->rows().empty());
    // Repaints immediately rather than on the next event pass, so painting is exercised with the
    // session already gone.
    view->list()->viewport()->repaint();
    QCoreApplication::processEvents();
}

// The window shows a new structure view each time it enters structure mode and its editor again
// when it leaves.
class StructureModeWindowTest : public testing::AppTest {};

TEST_F(StructureModeWindowTest, TheStructureViewTakesTheEditorsPlace) {
    auto window = std::make_unique<ComparisonWindow>(ComparisonRequest{
        .left = folder.write("a.json", "{\"c\": {\"k\": 1}}"), .right = folder.write("b.json", "{\"c\": {\"k\": 2}}")});
    window->resize(1100, 700);
    window->show();
    ComparisonSession& session = window->session();
    // The text comparison is finished first, so the structure mode below starts from a settled
    // window.
    ASSERT_TRUE(testing::processEventsUntil([&] { return session.isDiffCurrent(); }));
    QWidget* editor = window->editor().containerView();
    FileCompareView& content = window->content();
    EXPECT_EQ(content.structureView(), nullptr);

    // The second round shows that a view built on re-entry works like the first and has not
    // inherited the collapsed branches.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        session.structure().setViewMode(ViewMode::structure);
        StructureCompareView* shown = content.structureView();
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(testing::processEventsUntil([&] { return shown->display() == Display::table; }));
        EXPECT_TRUE(shown->isVisible());
        EXPECT_FALSE(editor->isVisible());
        // Every entry starts from the default expansion.
        EXPECT_TRUE(shown->closed().empty());
        shown->collapseAll();
        EXPECT_FALSE(shown->closed().empty());

        // Tracks the widget's lifetime, since the plain pointer may dangle after the switch. The
        // window lets go of the view at once, but the object itself may live on until events are
        // processed.
        QPointer<StructureCompareView> leaving = shown;
        session.structure().setViewMode(ViewMode::text);
        EXPECT_EQ(content.structureView(), nullptr);
        EXPECT_TRUE(editor->isVisible());
        ASSERT_TRUE(testing::processEventsUntil([&] { return leaving.isNull(); }));
    }
}

TEST_F(StructureModeWindowTest, ShowTextInTheViewReturnsToTheEditor) {
    auto window = std::make_unique<ComparisonWindow>(ComparisonRequest{
        .left = folder.write("a.json", "{\"c\": "), .right = folder.write("b.json", "{\"c\": {\"k\": 2}}")});
    window->resize(1100, 700);
    window->show();
    ComparisonSession& session = window->session();
    ASSERT_TRUE(testing::processEventsUntil([&] { return session.isDiffCurrent(); }));
    FileCompareView& content = window->content();
    session.structure().setViewMode(ViewMode::structure);
    // The view is tested for null first, as the condition runs repeatedly and the view might not
    // exist at every call.
    ASSERT_TRUE(testing::processEventsUntil(
        [&] { return content.structureView() && content.structureView()->display() == Display::invalid; }));
    QPushButton* showText = nullptr;
    for (auto* button : content.structureView()->findChildren<QPushButton*>("showTextButton"))
        if (button->isVisible()) showText = button;
    ASSERT_NE(showText, nullptr);
    // The click comes from a button inside the very view that the switch discards, so that view
    // must remain usable until its click handling has returned.
    QTest::mouseClick(showText, Qt::LeftButton);
    EXPECT_EQ(session.structure().viewMode(), ViewMode::text);
    EXPECT_EQ(content.structureView(), nullptr);
    EXPECT_TRUE(window->editor().containerView()->isVisible());
    // Delivers what the switch has queued while the window and its session still exist, before
    // both are destroyed at the end of the test.
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace brindleaf
