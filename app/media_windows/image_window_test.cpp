/*
 * Checks the placement geometry as plain functions first, then whole windows that are driven
 * through their session and judged by titles, labels, the current page or painted pixels. Images
 * come either from PNG files saved in the fixture's folder or from a loader set on the session,
 * which makes up image and metadata from the file name so that no file has to exist. Opening and
 * comparing are asynchronous: run() carries one open to its end, and waitUntil() or settle() waits
 * for what follows. Tests that measure widths show the window and process events first, since the
 * layout isn't final before that.
 */
#include "app/media_windows/image_window.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QSlider>
#include <QTableView>
#include <QToolButton>

#include "app/base/display_text.h"
#include "app/media_windows/image_placement.h"
#include "app/media_windows/image_views.h"
#include "app/media_windows/media_test_support.h"
#include "app/media_windows/metadata_panel.h"
#include "app/requests/pair_requests.h"
#include "app/shell/app_appearance.h"
#include "app/shell/app_test.h"
#include "app/shell/symbol_images.h"
#include "app/ui/empty_state_view.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using testing::filledImage;
using testing::run;
using testing::waitUntil;

TEST(ImagePlacement, PlacesTheCanvas) {
    struct Case {
        QSizeF area;
        QSize canvas;
        double scale;
        QRectF box;
    };
    // The scale is 95% of the tighter fit and never enlarges. For 4000 × 3000 in 1000 × 600 the
    // fits are 0.25 and 0.2, so 0.2 × 0.95 = 0.19 gives a box of 760 × 570, centred at x = (1000 -
    // 760) / 2 = 120 and y = 15. The 200 and 10 pixel canvases would fit several times over but
    // stay at 0.95.
    const Case cases[] = {
        {{1000, 800}, {200, 200}, 0.95, {405, 305, 190, 190}},
        {{1000, 600}, {4000, 3000}, 0.19, {120, 15, 760, 570}},
        {{400, 400}, {10, 10}, 0.95, {195.25, 195.25, 9.5, 9.5}},
    };
    for (const Case& c : cases) {
        ImagePlacement placement = ImagePlacement::place(c.area, c.canvas);
        EXPECT_NEAR(placement.scale, c.scale, 1e-9);
        EXPECT_NEAR(placement.box.x(), c.box.x(), 1e-6);
        EXPECT_NEAR(placement.box.y(), c.box.y(), 1e-6);
        EXPECT_NEAR(placement.box.width(), c.box.width(), 1e-6);
        EXPECT_NEAR(placement.box.height(), c.box.height(), 1e-6);
    }
    // A 200 × 200 canvas holds a wide and a tall image. Both get the canvas's scale rather than a
    // fit of their own, so 200 × 100 becomes 190 × 95, and both start at the top left corner of
    // the box, which keeps their pixels aligned.
    ImagePlacement both = ImagePlacement::place({1000, 800}, {200, 200});
    EXPECT_EQ(both.imageRect({200, 100}).size(), QSizeF(190, 95));
    EXPECT_EQ(both.imageRect({100, 200}).size(), QSizeF(95, 190));
    EXPECT_EQ(both.imageRect({100, 200}).topLeft(), both.box.topLeft());
}

TEST(ImageGeometry, SwipeBlendAndOutline) {
    // The position is x divided by the width, held within 0 and 1, so a drag past either edge
    // stops there.
    EXPECT_EQ(ImageGeometry::swipeFraction(50, 100), 0.5);
    EXPECT_EQ(ImageGeometry::swipeFraction(-5, 100), 0.0);
    EXPECT_EQ(ImageGeometry::swipeFraction(500, 100), 1.0);
    EXPECT_EQ(ImageGeometry::swipeFraction(3, 0), std::nullopt);  // a collapsed box gives no position
    struct Case {
        double blend;
        int percent;
    };
    // The left image's share is cut to a whole percent, not rounded: 0.333 leaves 66.7 and gives
    // 66. The 0.9 case guards the other side of that: 1 - 0.9 is slightly below 0.1 in doubles,
    // and plain cutting would give 9 instead of 10.
    for (Case c : {Case{0, 100}, Case{1, 0}, Case{0.5, 50}, Case{0.9, 10}, Case{0.333, 66}, Case{0.7, 30}}) {
        EXPECT_EQ(ImageGeometry::blendPercentLeft(c.blend), c.percent) << c.blend;
    }
    // The changed area is scaled, widened by 3 on each side and then brought to at least 12 each
    // way, so a single pixel stays findable. Here (10, 20) at scale 0.5 is (5, 10), the corner
    // moves to (2, 7), and the side of 0.5 + 6 = 6.5 is raised to 12. The second area is large
    // enough, so it gains just the margin: 100 + 6 and 10 + 6.
    EXPECT_EQ(ImageGeometry::changedOutline(QRectF(10, 20, 1, 1), 0.5), QRectF(2, 7, 12, 12));
    EXPECT_EQ(ImageGeometry::changedOutline(QRectF(0, 0, 100, 10), 1), QRectF(-3, -3, 106, 16));
}

class ImageWindowTest : public testing::AppTest {
protected:
    // Writes PNG data whatever the name's ending says. A failed write is reported but doesn't stop
    // the test, as an ASSERT can't be used in a function that returns a value.
    fs::path save(const std::string& name, const QImage& image) {
        fs::path path = folder / name;
        EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
        return path;
    }
    // Waits until no comparison is running. It returns at once if none has started yet, so call it
    // after an open has finished; tests that open files through the constructor wait for the
    // result itself. A failed ASSERT leaves this helper, not the calling test.
    static void settle(ImageWindow& window) {
        ASSERT_TRUE(waitUntil([&] { return !window.session()->isComparing(); }));
    }
};

TEST_F(ImageWindowTest, Checkerboard) {
    QWidget widget;
    QImage canvas(25, 12, QImage::Format_ARGB32);
    // A transparent pixel also differs from the base colour, so the EXPECT_FALSE checks below
    // prove that the plain cells are painted too and not left out.
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    Checkerboard::paint(painter, QRectF(0, 0, 25, 12), widget);
    // The painter has to let go of the image before its pixels are read.
    painter.end();
    const QColor base = widget.palette().color(QPalette::Base);
    auto tinted = [&](int x, int y) { return canvas.pixelColor(x, y) != base; };
    // A cell is tinted when row plus column is even. The canvas is 25 × 12, so the checks at x =
    // 22 and y = 11 fall into cells cut off by the edge.
    EXPECT_TRUE(tinted(5, 5));    // row 0, column 0
    EXPECT_FALSE(tinted(15, 5));  // row 0, column 1
    EXPECT_TRUE(tinted(22, 5));   // row 0, column 2
    EXPECT_TRUE(tinted(15, 11));  // row 1, column 1
    EXPECT_FALSE(tinted(5, 11));  // row 1, column 0
}

TEST_F(ImageWindowTest, EmptyAndOneSided) {
    // No request and no event processing: these texts come from the refresh at the end of
    // construction. The window isn't shown, so isHidden() is used, which tells a widget's own
    // state.
    ImageWindow empty(std::nullopt);
    EXPECT_EQ(empty.windowTitle(), "Image Comparison[*]");
    EXPECT_EQ(empty.statusText(), "Open or drop an image on each side");
    EXPECT_EQ(empty.statusSymbol(), "photo.on.rectangle");
    EXPECT_TRUE(empty.metadataLink()->isHidden());
    EXPECT_EQ(empty.header(PaneSide::left)->nameText(), "No Image");
    EXPECT_EQ(empty.header(PaneSide::left)->infoText(), "Drop or choose an image");

    // The constructor starts the opening and returns before the image is there, hence the wait.
    // One image alone must not start a comparison, nor put the summary into the title.
    ImageWindow oneSided(ImageRequest{.left = std::nullopt, .right = save("b.png", filledImage(640, 480))});
    ASSERT_TRUE(waitUntil([&] { return oneSided.session()->right().image.has_value(); }));
    EXPECT_EQ(oneSided.windowTitle(), "b.png[*]");
    EXPECT_EQ(oneSided.session()->comparisonsStarted(), 0);
    EXPECT_TRUE(oneSided.header(PaneSide::right)->infoText().startsWith(QString::fromUtf8("640 \u00D7 480 \u00B7 ")));
}

TEST_F(ImageWindowTest, TitleStatusAndSymbol) {
    ImageWindow window(
        ImageRequest{.left = save("a.png", filledImage(100, 100)),
                     .right = save("b.png", filledImage(100, 100, Qt::white, {{1, 1}, {2, 2}, {3, 3}}))});
    // Waiting for the difference, not for settle(), matters here: right after construction no
    // comparison may have started. Three pixels of 100 × 100 are 3 / 10,000 = 0.03%.
    ASSERT_TRUE(waitUntil([&] { return window.session()->difference().has_value(); }));
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("a.png \u2194 b.png — 3 pixels differ (0.03%)[*]"));
    EXPECT_EQ(window.statusSymbol(), "photo.on.rectangle");
    // The same file on both sides makes the images identical, the one case with the check mark.
    run(window.session()->open(folder / "a.png", PaneSide::right));
    settle(window);
    EXPECT_EQ(window.statusText(), "The images are identical");
    EXPECT_EQ(window.statusSymbol(), "checkmark.circle");
    // A different size can't be identical, so the symbol has to go back to the neutral one.
    run(window.session()->open(save("c.png", filledImage(100, 120)), PaneSide::right));
    settle(window);
    EXPECT_EQ(window.statusSymbol(), "photo.on.rectangle");
    // Symbols are looked up by strings, which the compiler can't check, so a misspelt or missing
    // name would show up here.
    for (const char* symbol : {"photo.on.rectangle", "checkmark.circle", "photo", "photo.badge.plus", "info.circle",
                               "exclamationmark.triangle"}) {
        EXPECT_TRUE(SymbolImages::isKnown(symbol)) << symbol;
    }
}

TEST_F(ImageWindowTest, InfoLine) {
    ImageInfo info;
    info.pixelWidth = 640;
    info.pixelHeight = 480;
    info.format = "PNG";
    info.fileSize = 12'000;
    EXPECT_EQ(ImageSideHeader::infoLine(info), QString::fromUtf8("640 \u00D7 480 \u00B7 PNG \u00B7 12 KB"));
    // The frames part appears with several frames; the first expectation, with the count left at
    // its default, has none.
    info.frameCount = 3;
    EXPECT_EQ(ImageSideHeader::infoLine(info),
              QString::fromUtf8("640 \u00D7 480 \u00B7 PNG \u00B7 12 KB \u00B7 3 frames (first shown)"));
}

TEST_F(ImageWindowTest, FileTextsStayPlain) {
    ImageWindow window(std::nullopt);
    // A file name that looks like markup. QLabel's default format guesses rich text from the
    // content and would try to load an image instead of showing the name.
    run(window.session()->open(save("<img src=x>.png", filledImage(4, 4)), PaneSide::left));
    EXPECT_EQ(window.header(PaneSide::left)->nameText(), "<img src=x>.png");
    // Searches the labels of the whole window, so another label that shows the name has to be
    // plain as well.
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->text().contains("<img")) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        }
    }
    MetadataModel model;
    // Tooltips are drawn as rich text when they look like it, so the value has to arrive escaped.
    // Column 1 is the left image and column 2 the right; a missing value shows a dash in the cell
    // and says why in the tooltip.
    model.setRows({ImageMetadata::Row{.key = "Exif \u203A UserComment", .left = "<img src=x>", .right = std::nullopt}});
    EXPECT_EQ(model.data(model.index(0, 1), Qt::ToolTipRole).toString().contains("&lt;img src=x&gt;"), true);
    EXPECT_EQ(model.data(model.index(0, 2), Qt::ToolTipRole).toString(), "Not in this image");
    EXPECT_EQ(model.data(model.index(0, 2), Qt::DisplayRole).toString(), QString::fromUtf8("\u2014"));
}

TEST_F(ImageWindowTest, AHugeCommentReachesTheMetadataPanelCut) {
    // Twenty million characters, with the only difference in the last one, far beyond the cut.
    // Both the cell and the tooltip must end the value in an ellipsis and stay within a small
    // multiple of the shown length, or laying out the text would stall the window.
    const std::string comment(20'000'000, 'c');
    MetadataModel model;
    model.setRows({ImageMetadata::Row{.key = "PNG \u203A Comment", .left = comment, .right = comment + "d"}});
    for (int column : {1, 2}) {
        for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole)}) {
            const QString text = model.data(model.index(0, column), role).toString();
            EXPECT_TRUE(text.contains(QString::fromUtf8("ccc\u2026"))) << column << " " << role;
            EXPECT_LT(text.size(), static_cast<qsizetype>(2 * DisplayText::kShownCharacters));
        }
    }
}

TEST_F(ImageWindowTest, ViewsHoldTheirImagesOnlyAtTheSizeShown) {
    // At 1,920,000 pixels the images lie below kScaledWhilePainting, so the copies are made in the
    // paint itself and exist as soon as grab() returns.
    ImageWindow window(ImageRequest{.left = save("a.png", filledImage(1600, 1200)),
                                    .right = save("b.png", filledImage(1600, 1200, Qt::white, {{5, 5}}))});
    window.resize(900, 600);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.session()->difference().has_value(); }));
    // A view makes its copies when it is painted, so each mode has to be current for one grab.
    for (ImageSession::Mode mode : ImageSession::kModes) {
        window.session()->setMode(mode);
        (void)window.grab();
    }
    qint64 held = 0, shown = 0;
    for (ImagePane* pane : window.findChildren<ImagePane*>()) {
        held += pane->heldPixels();
        shown += static_cast<qint64>(pane->width()) * pane->height();
    }
    // A placed view may hold two images, left and right, so its area counts twice in the bound.
    for (PlacedImageView* view : window.findChildren<PlacedImageView*>()) {
        held += view->heldPixels();
        shown += 2 * static_cast<qint64>(view->width()) * view->height();
    }
    // Without this the two upper bounds would pass for views that had painted nothing.
    EXPECT_GT(held, 0);
    EXPECT_LE(held, shown);
    // Seven copies are possible: two panes, two each for swipe and blend, one for the difference.
    // At full size they would be 7 × 1,920,000 = 13,440,000 pixels; a quarter of that, 3,360,000,
    // is the limit.
    EXPECT_LT(held, 7 * 1600 * 1200 / 4);
}

TEST_F(ImageWindowTest, ErrorPlaceholderInEveryMode) {
    ImageWindow window(std::nullopt);
    // The file exists but holds no image, so opening fails while decoding, not while finding the
    // file.
    run(window.session()->open(folder.write("bad.png", "nope"), PaneSide::left));
    for (ImageSession::Mode mode : ImageSession::kModes) {
        window.session()->setMode(mode);
        EXPECT_EQ(window.centreContent(), window.errorPlaceholder());
        EXPECT_EQ(window.errorPlaceholder()->title(), "Can't Open the Image");
        // The headers must stay, since they hold the button for choosing another file.
        EXPECT_FALSE(window.header(PaneSide::left)->isHidden());
    }
    EXPECT_TRUE(window.errorPlaceholder()->description().contains("bad.png"));
    // A good image on the failed side clears the error. The page that returns is the difference
    // view because the loop above ended on that mode.
    run(window.session()->open(save("good.png", filledImage(4, 4)), PaneSide::left));
    EXPECT_EQ(window.centreContent()->objectName(), "imageDifferenceView");
    window.session()->setMode(ImageSession::Mode::swipe);
    EXPECT_EQ(window.centreContent()->objectName(), "imageSwipeView");
    // With one side filled the view itself stays current and explains through its own empty state
    // what is missing.
    auto* empty = window.centreContent()->findChild<EmptyStateView*>();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->description(), "Swipe needs an image on each side.");
}

TEST_F(ImageWindowTest, ASideThatFailedToOpenKeepsSayingWhy) {
    const fs::path bad = folder.write("notimage.png", "nope");
    const fs::path good = save("a.png", filledImage(4, 4));
    for (bool badOnLeft : {true, false}) {
        SCOPED_TRACE(badOnLeft ? "notimage.png a.png" : "a.png notimage.png");
        ImageWindow window(badOnLeft ? ImageRequest{.left = bad, .right = good}
                                     : ImageRequest{.left = good, .right = bad});
        const PaneSide loaded = badOnLeft ? PaneSide::right : PaneSide::left;
        // The two sides may finish in either order, so both results are awaited: the image on one
        // side and the error from the other.
        ASSERT_TRUE(waitUntil([&] {
            return window.session()->side(loaded).image.has_value() && window.session()->errorMessage().has_value();
        }));
        // Gives updates that are still queued a chance to run, as a late one from the good side
        // could wipe the error.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(window.centreContent(), window.errorPlaceholder());
        EXPECT_TRUE(window.errorPlaceholder()->description().contains("notimage.png"));
        // The good side opening again keeps the other side's failure; only that side's own open clears it.
        run(window.session()->open(good, loaded));
        EXPECT_EQ(window.centreContent(), window.errorPlaceholder());
        run(window.session()->open(good, PaneSides::opposite(loaded)));
        EXPECT_EQ(window.session()->errorMessage(), std::nullopt);
        EXPECT_NE(window.centreContent(), window.errorPlaceholder());
    }
}

TEST_F(ImageWindowTest, MetadataLinkAndPanel) {
    ImageWindow window(std::nullopt);
    EXPECT_EQ(window.metadataPanel()->shownEmptyState()->title(), "No Images");
    // The exposure differs between a.png and b.png while the DPI is equal, which makes one
    // differing field. c.png has no metadata at all.
    std::map<std::string, std::map<std::string, std::string>> metadata = {
        {"a.png", {{"Exif \u203A ExposureTime", "1/60"}, {"Image \u203A DPI", "72"}}},
        {"b.png", {{"Exif \u203A ExposureTime", "1/30"}, {"Image \u203A DPI", "72"}}},
        {"c.png", {}},
    };
    // Replaces the reading of files, so the paths below need not exist. at() throws for a name
    // that isn't in the table.
    window.session()->setLoader([metadata](const fs::path& path) {
        ImageInfo info;
        info.pixelWidth = 2;
        info.pixelHeight = 2;
        info.metadata = metadata.at(path.filename().string());
        return std::pair(filledImage(2, 2), info);
    });
    run(window.session()->open(folder / "a.png", PaneSide::left));
    run(window.session()->open(folder / "b.png", PaneSide::right));
    EXPECT_EQ(window.metadataLink()->text(), "1 metadata field differs");
    EXPECT_FALSE(window.metadataLink()->isHidden());
    EXPECT_TRUE(window.metadataPanel()->isHidden());
    // Runs the whole loop: the click sets the session's flag, and the window's refresh shows the
    // panel.
    window.metadataLink()->click();
    EXPECT_TRUE(window.session()->showsMetadata());
    EXPECT_FALSE(window.metadataPanel()->isHidden());
    MetadataModel* model = window.metadataPanel()->model();
    // Both fields are listed, the equal one too, as the filter is off. The Image field comes first
    // although the map sorts "Exif" ahead of it.
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->data(model->index(0, 0), MetadataModel::kGroupRole).toString(), "");  // "Image" left out
    EXPECT_EQ(model->data(model->index(1, 0), MetadataModel::kGroupRole).toString(), "Exif");
    EXPECT_EQ(model->data(model->index(1, 0), Qt::DisplayRole).toString(), "ExposureTime");
    EXPECT_TRUE(model->data(model->index(1, 0), Qt::ToolTipRole).toString().contains("Exif"));
    // With a.png on both sides the fields exist but none differs, so the filter leaves an empty
    // table with its own explanation, distinct from images that have no metadata.
    run(window.session()->open(folder / "a.png", PaneSide::right));
    window.session()->setMetadataShowsOnlyDifferences(true);
    EXPECT_EQ(window.metadataPanel()->shownEmptyState()->title(), "Same Metadata");
    run(window.session()->open(folder / "c.png", PaneSide::left));
    run(window.session()->open(folder / "c.png", PaneSide::right));
    window.session()->setMetadataShowsOnlyDifferences(false);
    EXPECT_EQ(window.metadataPanel()->shownEmptyState()->title(), "No Metadata");
}

// At the inspector's narrowest the field and both values stand side by side, none out of sight.
TEST_F(ImageWindowTest, MetadataColumnsFitTheNarrowestInspector) {
    // Declared before the panel, so it is destroyed after it; the panel keeps using the session.
    ImageSession session;
    session.setLoader([](const fs::path& path) {
        ImageInfo info;
        info.pixelWidth = 2;
        info.pixelHeight = 2;
        info.metadata = {{"ICC \u203A Description", path.filename().string() + " a long colour profile description"}};
        return std::pair(filledImage(2, 2), info);
    });
    run(session.open(folder / "a.png", PaneSide::left));
    run(session.open(folder / "b.png", PaneSide::right));
    MetadataPanel panel(session);
    panel.resize(panel.minimumWidth(), 400);
    panel.show();
    // Lets the layout run; before that the column widths and the scroll range aren't final.
    QCoreApplication::processEvents();
    auto* table = panel.findChild<QTableView*>("imageMetadataTable");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->model()->rowCount(), 1);
    // A maximum of 0 means there is nothing to scroll to sideways. The next check says the same of
    // the last column's right edge, and the field column must not pay for it by shrinking below
    // 110.
    EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);
    const QHeaderView& header = *table->horizontalHeader();
    EXPECT_LE(header.sectionViewportPosition(2) + header.sectionSize(2), table->viewport()->width());
    EXPECT_GE(header.sectionSize(0), 110);
}

TEST_F(ImageWindowTest, LongSummaryShortensBesideTheInspector) {
    // Sizes that differ make the longest summary; the inspector leaves the status bar its narrowest.
    ImageWindow window(std::nullopt);
    window.session()->setLoader([](const fs::path& path) {
        const bool large = path.filename() == "a.png";
        ImageInfo info;
        info.pixelWidth = large ? 640 : 100;
        info.pixelHeight = large ? 480 : 100;
        info.metadata = {{"Exif \u203A ExposureTime", large ? "1/60" : "1/30"}};
        return std::pair(filledImage(info.pixelWidth, info.pixelHeight, large ? Qt::black : Qt::white), info);
    });
    run(window.session()->open(folder / "a.png", PaneSide::left));
    run(window.session()->open(folder / "b.png", PaneSide::right));
    settle(window);
    window.session()->setShowsMetadata(true);
    window.resize(1100, 720);
    window.show();
    QCoreApplication::processEvents();
    auto* summary = window.findChild<QLabel*>("imageStatusSummary");
    ASSERT_NE(summary, nullptr);
    ASSERT_TRUE(summary->text().contains("pixels differ")) << summary->text().toStdString();
    // Makes sure that the text really doesn't fit; with a shorter summary or a smaller font the
    // checks below would prove nothing.
    ASSERT_LT(summary->width(), summary->fontMetrics().horizontalAdvance(summary->text()));
    // The summary gives way with an ellipsis; the link and the note beside it stay whole.
    EXPECT_GE(summary->width(), summary->minimumSizeHint().width());
    EXPECT_GE(window.metadataLink()->width(), window.metadataLink()->sizeHint().width());
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->text() == "Images are only read, never changed.") {
            EXPECT_GE(label->width(), label->sizeHint().width());
        }
    }
}

TEST_F(ImageWindowTest, LongFileNamesShortenInTheHeaders) {
    // Two long names that differ near their end: each header shows its name shortened with an
    // ellipsis, so the end stays in view instead of being cut off at the choose button.
    const std::string name = "holiday-photo-from-the-northern-lakes-trip-2026-edited.png";
    ImageWindow window(ImageRequest{.left = save(name, filledImage(4, 4)), .right = std::nullopt});
    ASSERT_TRUE(waitUntil([&] { return window.session()->left().image.has_value(); }));
    // The window's minimum size, where the header has the least room.
    window.resize(720, 460);
    window.show();
    QCoreApplication::processEvents();
    auto* shown = window.header(PaneSide::left)->findChild<QLabel*>("imageHeaderName");
    ASSERT_NE(shown, nullptr);
    // The label keeps the full name as its text; the shortening happens in the drawing alone.
    ASSERT_EQ(shown->text(), QString::fromStdString(name));
    const int room = shown->contentsRect().width();
    ASSERT_LT(room, shown->fontMetrics().horizontalAdvance(shown->text()));

    // Eliding in the middle keeps both ends, so names that differ near the end can still be told
    // apart.
    auto [seen, wanted] = testing::drawnAndShortened(*shown, Qt::ElideMiddle);
    EXPECT_EQ(seen, wanted);
}

TEST_F(ImageWindowTest, ALongImageLineShortensInTheHeader) {
    // A file of several frames makes the longest line under the name: it ends in an ellipsis in a
    // narrow header rather than being cut off mid-word.
    ImageWindow window(std::nullopt);
    // The image is 4 × 4 while the info claims 6400 × 4800: the line is built from the info, so a
    // long one needs no large image.
    window.session()->setLoader([](const fs::path&) {
        ImageInfo info;
        info.pixelWidth = 6400;
        info.pixelHeight = 4800;
        info.format = "Graphics Interchange Format image";
        info.fileSize = 12'345'678;
        info.frameCount = 3;
        return std::pair(filledImage(4, 4), info);
    });
    run(window.session()->open(folder / "anim.gif", PaneSide::left));
    window.resize(720, 460);
    window.show();
    QCoreApplication::processEvents();
    auto* line = window.header(PaneSide::left)->findChild<QLabel*>("imageHeaderInfo");
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(line->text().endsWith("3 frames (first shown)"));
    ASSERT_LT(line->contentsRect().width(), line->fontMetrics().horizontalAdvance(line->text()));
    EXPECT_GE(line->width(), line->minimumSizeHint().width());
}

// A large image is scaled for a view on the pool: the paint that first shows it does not wait for
// the copy, which arrives a moment later and is drawn; no view holds the image at full size.
TEST_F(ImageWindowTest, LargeImagesAreScaledForTheViewsOffTheMainThread) {
    constexpr int kWidth = 3000, kHeight = 2000;
    // The images have 6,000,000 pixels against a limit of 4,000,000. Should the limit be raised
    // past them, the test stops compiling instead of quietly checking the scaling done in the
    // paint.
    static_assert(qint64{kWidth} * kHeight > ScaledImage::kScaledWhilePainting);
    ImageWindow window(std::nullopt);
    window.session()->setLoader([](const fs::path& path) {
        QImage image = filledImage(kWidth, kHeight, path.filename() == "a.png" ? Qt::red : Qt::blue);
        ImageInfo info;
        info.pixelWidth = kWidth;
        info.pixelHeight = kHeight;
        return std::pair(image, info);
    });
    window.resize(900, 600);
    run(window.session()->open(folder / "a.png", PaneSide::left));
    run(window.session()->open(folder / "b.png", PaneSide::right));
    settle(window);
    // Shown once the images are in, so that the grab below is the first paint of each view.
    window.show();
    struct Case {
        ImageSession::Mode mode;
        std::vector<QWidget*> views;
        std::vector<QColor> centres;
    };
    // The two view classes share no base with heldPixels(), so the cast finds out which one it is.
    // A widget of another class would be a null pointer in the second line.
    auto held = [](QWidget* view) {
        if (auto* pane = qobject_cast<ImagePane*>(view)) return pane->heldPixels();
        return qobject_cast<PlacedImageView*>(view)->heldPixels();
    };
    QWidget* leftPane = window.findChild<QWidget*>("imageLeftPane");
    QWidget* rightPane = window.findChild<QWidget*>("imageRightPane");
    QWidget* difference = window.findChild<QWidget*>("imageDifferenceView");
    // Red against blue differs at each pixel, so the centre of the difference view shows the
    // highlight colour.
    for (const Case& c : {Case{ImageSession::Mode::sideBySide, {leftPane, rightPane}, {Qt::red, Qt::blue}},
                          Case{ImageSession::Mode::difference, {difference}, {QColor(255, 0, 200)}}}) {
        SCOPED_TRACE(std::string(ImageSession::rawValue(c.mode)));
        window.session()->setMode(c.mode);
        (void)window.grab();
        // The grab has asked for the copies, but no events have been processed since, so none can
        // have been delivered. A value above 0 would mean that the paint had waited for the
        // scaling.
        for (QWidget* view : c.views) EXPECT_EQ(held(view), 0) << view->objectName().toStdString();
        ASSERT_TRUE(waitUntil([&] {
            return std::all_of(c.views.begin(), c.views.end(), [&](QWidget* view) { return held(view) > 0; });
        }));
        // The second grab paints with the copies that have arrived.
        const QImage shot = window.grab().toImage();
        for (std::size_t i = 0; i < c.views.size(); ++i) {
            QWidget* view = c.views[i];
            EXPECT_LE(held(view), qint64{view->width()} * view->height());
            // The picture is of the whole window, so the view's centre is converted to window
            // coordinates first.
            EXPECT_EQ(shot.pixelColor(view->mapTo(&window, view->rect().center())), c.centres[i]);
        }
    }
}

TEST_F(ImageWindowTest, BadgesFollowTheAppearance) {
    ImageWindow window(std::nullopt);
    // The palette passes down from the window to the header, and the badge colour is worked out
    // anew at each call, so nothing has to be repainted in between.
    window.setPalette(AppAppearances::palette(AppAppearances::Look::light));
    const QColor light = window.header(PaneSide::left)->badgeColor();
    window.setPalette(AppAppearances::palette(AppAppearances::Look::dark));
    EXPECT_NE(window.header(PaneSide::left)->badgeColor(), light);
    EXPECT_EQ(window.header(PaneSide::left)->badgeColor(), QColor(0x0A, 0x84, 0xFF));
    // The checkerboard behind the images takes the dark text background at its next paint.
    QWidget* area = window.findChild<QWidget*>("imageArea");
    ASSERT_NE(area, nullptr);
    area->resize(40, 40);
    QImage shot(area->size(), QImage::Format_ARGB32);
    // Leaves out DrawChildren, so the page on top of the checkerboard isn't drawn. The pixel read
    // below lies in row 0, column 1, a plain cell, and must therefore be exactly the base colour.
    area->render(&shot, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    EXPECT_EQ(shot.pixelColor(15, 5), AppAppearances::palette(AppAppearances::Look::dark).color(QPalette::Base));
}

TEST_F(ImageWindowTest, SwipePaintsTheLine) {
    ImageWindow window(std::nullopt);
    run(window.session()->open(save("a.png", filledImage(100, 100, Qt::red)), PaneSide::left));
    run(window.session()->open(save("b.png", filledImage(100, 100, Qt::blue)), PaneSide::right));
    settle(window);
    window.session()->setMode(ImageSession::Mode::swipe);
    auto* view = qobject_cast<PlacedImageView*>(window.centreContent());
    ASSERT_NE(view, nullptr);
    window.resize(1000, 700);
    window.show();
    // The view gets its final size here; a placement taken earlier would belong to another box.
    QCoreApplication::processEvents();
    window.session()->setSwipePosition(0.5);
    const ImagePlacement place = view->placement();
    QImage shot(view->size(), QImage::Format_ARGB32);
    view->render(&shot);
    const int y = static_cast<int>(place.box.center().y());
    // The box is 95 wide, so 10 in from either edge is clear of the line in the middle.
    EXPECT_EQ(shot.pixelColor(static_cast<int>(place.box.left() + 10), y), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(static_cast<int>(place.box.right() - 10), y), QColor(Qt::blue));
    EXPECT_EQ(shot.pixelColor(static_cast<int>(place.box.left() + place.box.width() / 2), y),
              view->palette().color(QPalette::Highlight));
    // At 0 the line stands at the left edge and the right image fills the box: the point that was
    // red a moment ago must now be blue.
    window.session()->setSwipePosition(0);
    view->render(&shot);
    EXPECT_EQ(shot.pixelColor(static_cast<int>(place.box.left() + 10), y), QColor(Qt::blue));
}

}  // namespace
}  // namespace brindleaf
