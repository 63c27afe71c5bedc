/*
 * Checks the tree model of a folder comparison, first alone and then behind a real table view. The
 * fixture puts a hand-built result into a session and has it compute its rows; a test then points
 * a model at those rows or builds a view on the session. Later changes go in through the session
 * as a name query, layout or result, and show up in the table's selection, current row and
 * expansion. Since the model reads the session's rows in place, the session has to outlive models
 * and views.
 */
#include "app/folder_window/folder_result_model.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QTest>
#include <QTreeView>

#include "app/folder_session/folder_comparison_session.h"
#include "app/folder_session/folder_session_test_support.h"
#include "app/folder_window/folder_compare_view.h"
#include "app/shell/app_test.h"

namespace brindleaf {
namespace {

using Status = FolderComparisonStatus;
using testing::fileNode;
using testing::folderNode;

// The summary's count is a fixed 1, not counted from `nodes`, so it says nothing about the rows.
FolderComparisonResult resultOf(std::vector<FolderComparisonNode> nodes) {
    FolderComparisonResult result;
    result.left = "/l";
    result.right = "/r";
    result.nodes = std::move(nodes);
    result.summary.identical = 1;
    return result;
}

// The tests address these nodes by position: `src` is row 0, the two oddly named files are rows 1
// and 2, `readme.md` is row 3. Inserting or reordering entries breaks them. The bytes FF and FE
// occur in no valid UTF-8, which forces the replacement character on display.
std::vector<FolderComparisonNode> fixture() {
    return {
        folderNode("src", Status::different,
                   {fileNode("src/main.cpp", Status::different), fileNode("src/util.cpp", Status::identical),
                    folderNode("src/deep", Status::identical, {fileNode("src/deep/x.h", Status::identical)})}),
        fileNode("\xff.txt", Status::leftOnly, 1, std::nullopt),
        fileNode("\xfe.txt", Status::rightOnly, std::nullopt, 1),
        fileNode("readme.md", Status::identical),
    };
}

class FolderResultModelTest : public testing::AppTest {
protected:
    // The rows are computed from the result, so the result goes in first. A name query or layout
    // change in the tests below needs no `updateRows` call of its own.
    FolderResultModelTest() {
        session.setResult(resultOf(fixture()));
        session.updateRows();
    }

    FolderComparisonSession session;
};

TEST_F(FolderResultModelTest, RowsAreKeyedByTheirPathBytesNotTheirDisplayText) {
    FolderResultModel model;
    model.reset(&session.rows(), FolderLayout::table);
    ASSERT_EQ(model.rowCount(), 4);
    QModelIndex first = model.index(1, 0);
    QModelIndex second = model.index(2, 0);
    // Both show the replacement character, yet stay two rows with their own bytes.
    EXPECT_EQ(first.data().toString(), second.data().toString());
    EXPECT_EQ(FolderResultModel::path(first), "\xff.txt");
    EXPECT_EQ(FolderResultModel::path(second), "\xfe.txt");
    EXPECT_EQ(model.indexes({"\xff.txt"}).size(), 1u);
    EXPECT_EQ(model.indexes({"\xff.txt"}).front(), first);

    // Walks down from the top, because the model learns a node's parent as it makes the index.
    // Only then are the parents asked for, from `leaf` back up to the invalid index above `src`.
    QModelIndex src = model.index(0, 0);
    ASSERT_EQ(model.rowCount(src), 3);
    QModelIndex deep = model.index(2, 0, src);
    QModelIndex leaf = model.index(0, 0, deep);
    EXPECT_EQ(FolderResultModel::path(leaf), "src/deep/x.h");
    EXPECT_EQ(model.parent(leaf), deep);
    EXPECT_EQ(model.parent(deep), src);
    EXPECT_FALSE(model.parent(src).isValid());
    EXPECT_TRUE(model.flags(leaf) & Qt::ItemNeverHasChildren);
    EXPECT_FALSE(model.flags(deep) & Qt::ItemNeverHasChildren);
}

TEST_F(FolderResultModelTest, TheColumnsOfEachLayout) {
    FolderResultModel model;
    model.reset(&session.rows(), FolderLayout::table);
    QStringList titles;
    for (int c = 0; c < model.columnCount(); ++c)
        titles << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(titles, (QStringList{"Name", "Status", "Left Size", "Left Modified", "Right Size", "Right Modified"}));
    model.reset(&session.rows(), FolderLayout::sideBySide);
    titles.clear();
    for (int c = 0; c < model.columnCount(); ++c)
        titles << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    // The right-hand "Size " and "Modified " end in a space, so all seven titles differ; the
    // comparison is exact.
    EXPECT_EQ(titles, (QStringList{"Left", "Size", "Modified", "", "Right", "Size ", "Modified "}));
    // A right-only file shows a dash for its missing left name, and nothing in the symbol column's text.
    QModelIndex rightOnly = model.index(2, 0);
    EXPECT_EQ(rightOnly.data().toString(), QStringLiteral("—"));
    EXPECT_EQ(rightOnly.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Missing"));
    EXPECT_EQ(model.index(2, 3).data().toString(), QString());
    EXPECT_EQ(model.index(2, 3).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Right only"));
}

TEST_F(FolderResultModelTest, SelectionAndExpansionSurviveARefilterAndALayoutSwitch) {
    FolderCompareView view(session);
    view.resize(900, 500);
    QTreeView* table = view.table();
    FolderResultModel* model = view.model();
    QModelIndex src = model->index(0, 0);
    table->expand(src);
    QModelIndex main = model->index(0, 0, src);
    // `Rows` widens the selection to the whole row, which `selectedRows` requires before it lists
    // one. `Select` adds to what is already selected, so the next call keeps this row.
    table->selectionModel()->select(main, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    table->selectionModel()->select(model->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(view.selection(), (FolderCompareView::Paths{"readme.md", "src/main.cpp"}));
    EXPECT_EQ(view.expanded(), (FolderCompareView::Paths{"src"}));

    // What the table itself has selected, as opposed to `view.selection()`, the remembered paths.
    // The two differ while a selected row is filtered out.
    auto selectedPaths = [&] {
        FolderCompareView::Paths paths;
        for (const QModelIndex& index : table->selectionModel()->selectedRows())
            paths.insert(FolderResultModel::path(index));
        return paths;
    };

    // A query that hides readme.md: it stays selected in the view's set but selects nothing.
    session.setNameQuery("main");
    EXPECT_EQ(selectedPaths(), (FolderCompareView::Paths{"src/main.cpp"}));
    EXPECT_EQ(view.selection(), (FolderCompareView::Paths{"readme.md", "src/main.cpp"}));
    // `src` stays as row 0 because it holds the matching `src/main.cpp`.
    EXPECT_TRUE(table->isExpanded(model->index(0, 0)));

    session.setNameQuery("");
    EXPECT_EQ(selectedPaths(), (FolderCompareView::Paths{"readme.md", "src/main.cpp"}));
    EXPECT_TRUE(table->isExpanded(model->index(0, 0)));

    session.setLayout(FolderLayout::sideBySide);
    EXPECT_EQ(model->columnCount(), 7);
    // The table went from six columns to seven, so the selection must cover the new width too or
    // `selectedRows` would leave these rows out.
    EXPECT_EQ(selectedPaths(), (FolderCompareView::Paths{"readme.md", "src/main.cpp"}));
    EXPECT_TRUE(table->isExpanded(model->index(0, 0)));
    session.setLayout(FolderLayout::table);

    // Ids of rows that no longer exist select nothing.
    view.select({"gone.txt"});
    EXPECT_TRUE(selectedPaths().empty());
    EXPECT_EQ(view.selection(), (FolderCompareView::Paths{"gone.txt"}));
}

// The arrow keys go on from the row the user was on, after a re-filter and after the table was
// away for a failed comparison, as the selection does.
TEST_F(FolderResultModelTest, TheKeyboardRowSurvivesARefilterAndAnError) {
    FolderCompareView view(session);
    view.resize(900, 500);
    view.show();
    QTreeView* table = view.table();
    FolderResultModel* model = view.model();
    auto currentPath = [&] { return FolderResultModel::path(table->currentIndex()); };
    table->setFocus();
    table->setCurrentIndex(model->index(2, 0));
    ASSERT_EQ(currentPath(), "\xfe.txt");

    // Every file in the fixture has a dot in its name, so this query filters again without hiding
    // the current file or the one after it.
    session.setNameQuery(".");
    EXPECT_EQ(currentPath(), "\xfe.txt");
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(currentPath(), "readme.md");

    // No rows while the error shows; the same rows back afterwards.
    session.setNameQuery("");
    session.setResult(std::nullopt);
    session.updateRows();
    ASSERT_TRUE(session.rows().empty());
    session.setResult(resultOf(fixture()));
    session.updateRows();
    EXPECT_EQ(currentPath(), "readme.md");
    EXPECT_EQ(view.selection(), (FolderCompareView::Paths{"readme.md"}));
    QTest::keyClick(table, Qt::Key_Up);
    EXPECT_EQ(currentPath(), "\xfe.txt");
}

// The table reads the session's nodes in place: rows recomputed equal (a recompare of unchanged
// folders) must not move them, or the table paints freed nodes.
TEST_F(FolderResultModelTest, RowsRecomputedEqualStayWhereTheTableReadsThem) {
    FolderCompareView view(session);
    view.resize(900, 500);
    view.show();
    view.table()->expand(view.model()->index(0, 0));
    // The address of the first node is noted before the recompare. Equal contents at another
    // address would fail the check below.
    const FolderComparisonNode* shown = session.rows().data();
    session.setResult(resultOf(fixture()));
    session.updateRows();
    EXPECT_EQ(session.rows().data(), shown);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    // Painting makes the table read its nodes through the pointers it holds, including the
    // children of the expanded `src`.
    view.render(&image);
}

TEST_F(FolderResultModelTest, ColumnsCannotBeNarrowedBelowTheirOwnMinimum) {
    FolderCompareView view(session);
    QHeaderView* header = view.table()->header();
    EXPECT_EQ(header->sectionSize(0), 320);
    // A width of 50 is raised to 180 here, and 10 to 60 in column 2. One minimum for the whole
    // header could not give both results.
    header->resizeSection(0, 50);
    EXPECT_EQ(header->sectionSize(0), 180);
    header->resizeSection(2, 10);
    EXPECT_EQ(header->sectionSize(2), 60);
}

}  // namespace
}  // namespace brindleaf
