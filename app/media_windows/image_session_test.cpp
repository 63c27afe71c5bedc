/*
 * Checks the summary wording as plain functions, then drives real sessions through opening,
 * dropping, tolerance changes, overlapping loads and failures. Most session tests write small PNG
 * files or swap in a loader, run the open to its end, then wait for isComparing to fall before
 * reading results. That wait is needed because an open finishes as soon as it has started the
 * comparison, not when the comparison is done. The overlap tests hold a chosen read at a gate,
 * which makes the order of completion fixed and not a matter of timing.
 */
#include "app/media_windows/image_session.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QSignalSpy>

#include <atomic>

#include "app/media_windows/media_test_support.h"
#include "app/media_windows/media_window_parts.h"
#include "app/shell/app_defaults.h"
#include "app/shell/app_test.h"
#include "app/shell/recent_items.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using testing::filledImage;
using testing::run;
using testing::waitUntil;

// Googletest builds a new fixture for each test, so the session starts without images, errors or a
// comparison count.
class ImageSessionTest : public testing::AppTest {
protected:
    // PNG is lossless, so the exact pixel counts expected by the tests survive the trip through
    // the file.
    fs::path save(const std::string& name, const QImage& image) {
        fs::path path = folder / name;
        EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
        return path;
    }
    // When the session already holds a pair, opening the left side first compares the new left
    // with the old right; the second open supersedes that run, so the wait ends on the intended
    // pair. The ASSERT leaves only this helper, not the calling test.
    void openBoth(const QImage& left, const QImage& right) {
        run(session.open(save("a.png", left), PaneSide::left));
        run(session.open(save("b.png", right), PaneSide::right));
        ASSERT_TRUE(waitUntil([&] { return !session.isComparing(); }));
    }
    ImageSession session;
};

ImageInfo infoOf(std::int64_t width, std::int64_t height, std::map<std::string, std::string> metadata = {}) {
    ImageInfo info;
    info.pixelWidth = width;
    info.pixelHeight = height;
    info.format = "PNG";
    info.metadata = std::move(metadata);
    return info;
}

// Sets only the fields the summary text reads; the highlight image stays null.
ImageDifference differenceOf(std::int64_t differing, std::int64_t compared, bool sizesDiffer = false) {
    ImageDifference difference;
    difference.differingPixels = differing;
    difference.comparedPixels = compared;
    difference.sizesDiffer = sizesDiffer;
    return difference;
}

TEST(ImageSummary, Texts) {
    struct Case {
        ImageDifference difference;
        ImageInfo left;
        ImageInfo right;
        std::string locale;
        std::string text;
    };
    // The cases surround the 0.01% limit: 1 of 10,000 is on it and prints a number, 1 of 10,001 is
    // just below. 12,345 of 1,000,000 is 1.2345%, cut to two decimals; the German locale changes
    // the grouping of the count but not the decimal point of the percentage.
    const Case cases[] = {
        {differenceOf(0, 100), infoOf(10, 10), infoOf(10, 10), "en_US", "The images are identical"},
        {differenceOf(0, 10'000, true), infoOf(100, 100), infoOf(100, 120), "en_US",
         "Sizes differ (100\u00D7100 vs 100\u00D7120); the overlapping area is identical"},
        {differenceOf(3, 10'000), infoOf(100, 100), infoOf(100, 100), "en_US", "3 pixels differ (0.03%)"},
        {differenceOf(1, 10'000), infoOf(100, 100), infoOf(100, 100), "en_US", "1 pixels differ (0.01%)"},
        {differenceOf(1, 10'001), infoOf(100, 100), infoOf(100, 100), "en_US", "1 pixels differ (under 0.01%)"},
        {differenceOf(1, 1'000'000), infoOf(1000, 1000), infoOf(1000, 1000), "en_US", "1 pixels differ (under 0.01%)"},
        {differenceOf(12'345, 1'000'000), infoOf(1000, 1000), infoOf(1000, 1000), "en_US",
         "12,345 pixels differ (1.23%)"},
        {differenceOf(12'345, 1'000'000), infoOf(1000, 1000), infoOf(1000, 1000), "de_DE",
         "12.345 pixels differ (1.23%)"},
        {differenceOf(5, 10'000, true), infoOf(100, 100), infoOf(120, 100), "en_US",
         "Sizes differ (100\u00D7100 vs 120\u00D7100); 5 pixels differ (0.05%)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ImageSummary::text(c.difference, c.left, c.right, c.locale), c.text) << c.text;
    }
    // Nothing compared must give text and not a division by zero.
    EXPECT_EQ(ImageSummary::percentage(0, 0), "under 0.01%");
    EXPECT_EQ(ImageSummary::percentage(10'000, 10'000), "100.00%");
}

TEST_F(ImageSessionTest, NewSessionAndOneSide) {
    EXPECT_EQ(session.summary(), "Open or drop an image on each side");
    EXPECT_EQ(session.title(), "Image Comparison");
    run(session.open(save("b.png", filledImage(4, 4)), PaneSide::right));
    EXPECT_TRUE(session.right().image);
    EXPECT_FALSE(session.left().url);
    EXPECT_EQ(session.title(), "b.png");
    // The open did reach compare(), but with the left image missing it returns before the counter
    // is raised.
    EXPECT_EQ(session.comparisonsStarted(), 0);
    EXPECT_FALSE(session.difference());
    EXPECT_FALSE(session.isComparing());
}

TEST_F(ImageSessionTest, SummariesOfRealImages) {
    openBoth(filledImage(100, 100), filledImage(100, 100));
    EXPECT_EQ(session.summary(), "The images are identical");
    EXPECT_EQ(session.title(), "a.png \u2194 b.png");
    // The same file names are written again with new contents, so this also shows that a session
    // reads a path afresh on each open. The extra 20 rows on the right lie outside the overlap and
    // are not counted as differing pixels.
    openBoth(filledImage(100, 100), filledImage(100, 120));
    EXPECT_EQ(session.summary(), "Sizes differ (100\u00D7100 vs 100\u00D7120); the overlapping area is identical");
    // Three changed pixels of 100 × 100 are 3 of 10,000, hence 0.03%.
    openBoth(filledImage(100, 100), filledImage(100, 100, Qt::white, {{1, 1}, {2, 2}, {50, 60}}));
    EXPECT_EQ(session.summary(), "3 pixels differ (0.03%)");
    openBoth(filledImage(100, 100), filledImage(100, 100, Qt::white, {{1, 1}}));
    EXPECT_EQ(session.summary(), "1 pixels differ (0.01%)");
}

TEST_F(ImageSessionTest, FailedOpenKeepsTheSideAndOnlyThatSidesNextOpenClearsIt) {
    run(session.open(save("a.png", filledImage(4, 4)), PaneSide::left));
    run(session.open(folder.write("bad.png", "not an image"), PaneSide::left));
    ASSERT_TRUE(session.errorMessage());
    EXPECT_NE(session.errorMessage()->find("bad.png"), std::string::npos) << *session.errorMessage();
    // A failed open must leave the earlier image's path in place and only report the error.
    EXPECT_EQ(session.left().url, folder / "a.png");
    // A successful open of the right side must not wipe the left side's failure, which is still
    // unresolved.
    run(session.open(folder / "a.png", PaneSide::right));
    ASSERT_TRUE(session.errorMessage());
    EXPECT_NE(session.errorMessage()->find("bad.png"), std::string::npos);
    // Both sides failing: the latest failure is shown, and the other one once that side opens.
    run(session.open(folder.write("worse.png", "nor this"), PaneSide::right));
    EXPECT_NE(session.errorMessage()->find("worse.png"), std::string::npos);
    // The right side is now clean, so the message falls back to the left's stored failure; the
    // left's own successful open then removes the last one.
    run(session.open(folder / "a.png", PaneSide::right));
    EXPECT_NE(session.errorMessage()->find("bad.png"), std::string::npos);
    run(session.open(folder / "a.png", PaneSide::left));
    EXPECT_FALSE(session.errorMessage());
}

TEST_F(ImageSessionTest, Drops) {
    fs::path one = save("1.png", filledImage(2, 2));
    fs::path two = save("2.png", filledImage(3, 3));
    fs::path three = save("3.png", filledImage(4, 4));
    fs::path text = folder.write("notes.txt", "text");
    EXPECT_FALSE(session.handleDrop({text}, PaneSide::left));
    EXPECT_FALSE(session.left().url);
    // The text file is skipped, the first two images fill left and right although the drop was on
    // the right, and the third is not used.
    EXPECT_TRUE(session.handleDrop({text, one, two, three}, PaneSide::right));
    // The right side arrives after the left, so waiting for it alone is enough to check both.
    ASSERT_TRUE(waitUntil([&] { return session.right().url.has_value(); }));
    EXPECT_EQ(session.left().url, one);
    EXPECT_EQ(session.right().url, two);

    ImageSession other;
    EXPECT_TRUE(other.handleDrop({three}, PaneSide::right));
    ASSERT_TRUE(waitUntil([&] { return other.right().url.has_value(); }));
    EXPECT_FALSE(other.left().url);
}

TEST_F(ImageSessionTest, Tolerance) {
    run(session.open(save("a.png", filledImage(10, 10)), PaneSide::left));
    // With one image there is nothing to compare, but the value has to be kept for the comparison
    // that the second open starts.
    session.setTolerance(5);
    EXPECT_EQ(session.comparisonsStarted(), 0);
    EXPECT_FALSE(session.difference());
    // White is 255 in each channel and this grey 250, a distance of 5. Tolerance 5 accepts it, so
    // the images count as identical; tolerance 4 rejects it in all 10 × 10 pixels, giving 100
    // pixels and 100.00%.
    QImage grey = filledImage(10, 10, QColor(250, 250, 250));
    run(session.open(save("b.png", grey), PaneSide::right));
    ASSERT_TRUE(waitUntil([&] { return !session.isComparing(); }));
    EXPECT_EQ(session.comparisonsStarted(), 1);
    EXPECT_EQ(session.summary(), "The images are identical");
    // Writing the value already held must not start another comparison, so the count stays at 1.
    session.setTolerance(5);
    EXPECT_EQ(session.comparisonsStarted(), 1);
    session.setTolerance(4);
    EXPECT_EQ(session.comparisonsStarted(), 2);
    ASSERT_TRUE(waitUntil([&] { return !session.isComparing(); }));
    EXPECT_EQ(session.summary(), "100 pixels differ (100.00%)");
}

TEST_F(ImageSessionTest, ToleranceDragLeavesOnlyTheLastResult) {
    QImage left = filledImage(1200, 1000);
    QImage right = left.copy();
    for (int y = 0; y < right.height(); ++y) {
        // Only even columns change, and their red drops by x % 64, at most 62. The tolerance range
        // of 1 to 64 thus passes through many different results and ends on one where no pixel
        // differs, which a stale result would not match.
        for (int x = 0; x < right.width(); x += 2) right.setPixelColor(x, y, QColor(255 - (x % 64), 255, 255));
    }
    openBoth(left, right);
    QSignalSpy differences(&session, &ImageSession::differenceChanged);
    // The loop does not return to the event loop, so each call supersedes the run before it and
    // only the run for 64 can deliver. The spy then sees one change, because compare() keeps the
    // old difference while it runs.
    for (int tolerance = 1; tolerance <= 64; ++tolerance) session.setTolerance(tolerance);
    ASSERT_TRUE(waitUntil([&] { return !session.isComparing(); }));
    EXPECT_EQ(differences.count(), 1);
    ASSERT_TRUE(session.difference());
    EXPECT_EQ(*session.difference(), ImageComparer::compare(left, right, 64, "a.png", "b.png"));
    // One comparison from openBoth plus 64 tolerance changes.
    EXPECT_EQ(session.comparisonsStarted(), 65);
}

TEST_F(ImageSessionTest, MetadataRows) {
    std::map<std::string, std::map<std::string, std::string>> metadata = {
        {"a.png", {{"Exif \u203A ExposureTime", "1/60"}, {"Exif \u203A Make", "Acme"}, {"TIFF \u203A Only", "x"}}},
        {"b.png", {{"Exif \u203A ExposureTime", "1/30"}, {"Exif \u203A Make", "Acme"}}},
    };
    // The paths need not exist, since this loader builds the image and metadata itself. The map is
    // captured by value because the loader runs on a background thread.
    session.setLoader([metadata](const fs::path& path) {
        return std::pair(filledImage(2, 2), infoOf(2, 2, metadata.at(path.filename().string())));
    });
    run(session.open(folder / "a.png", PaneSide::left));
    // With the right side missing, the left's three entries are still listed, but there is no
    // difference count yet.
    EXPECT_EQ(session.metadataRows().size(), 3u);
    EXPECT_FALSE(session.metadataDifferenceCount());
    run(session.open(folder / "b.png", PaneSide::right));
    EXPECT_EQ(session.metadataRows().size(), 3u);
    // ExposureTime has two values and Only exists on the left, which makes 2; Make is equal and is
    // the row the filter removes. The count is the same with the filter on.
    EXPECT_EQ(session.metadataDifferenceCount(), 2);
    session.setMetadataShowsOnlyDifferences(true);
    std::vector<ImageMetadata::Row> rows = session.metadataRows();
    ASSERT_EQ(rows.size(), 2u);
    for (const ImageMetadata::Row& row : rows) EXPECT_NE(row.key, "Exif \u203A Make");
    EXPECT_EQ(session.metadataDifferenceCount(), 2);
}

TEST_F(ImageSessionTest, RecentItemOnceBothSidesAreSet) {
    fs::path a = save("a.png", filledImage(2, 2));
    fs::path b = save("b.png", filledImage(2, 2));
    fs::path c = save("c.png", filledImage(2, 2));
    run(session.open(a, PaneSide::left));
    // One side alone is not a pair and must leave the list empty.
    EXPECT_TRUE(RecentItems::load(AppDefaults::shared()).empty());
    run(session.open(b, PaneSide::right));
    std::vector<RecentItem> items = RecentItems::load(AppDefaults::shared());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, RecentItem::Kind::images);
    EXPECT_EQ(items[0].paths, (std::vector<std::string>{a.string(), b.string()}));
    run(session.open(c, PaneSide::right));
    // Opening b again repeats the first pair. It moves to the front and is not added twice, so two
    // items remain, with the pair of a and c second.
    run(session.open(b, PaneSide::right));
    items = RecentItems::load(AppDefaults::shared());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].paths, (std::vector<std::string>{a.string(), b.string()}));
    EXPECT_EQ(items[1].paths, (std::vector<std::string>{a.string(), c.string()}));
}

TEST_F(ImageSessionTest, AnOverlappedOpenOfASideChangesNothing) {
    fs::path large = save("large.png", filledImage(8, 8));
    fs::path small = save("small.png", filledImage(2, 2));
    fs::path left = save("left.png", filledImage(2, 2));
    // Shared ownership keeps the gate alive for loader copies held by background work.
    auto gate = std::make_shared<testing::ReadGate>();
    session.setLoader([gate](const fs::path& path) {
        gate->pass(path);
        return ImageComparer::load(path);
    });
    run(session.open(left, PaneSide::left));
    gate->hold(large);
    // The task starts at once and its read stops at the gate; keeping it in a variable lets the
    // test await it after the newer open has finished.
    QCoro::Task<> first = session.open(large, PaneSide::right);
    run(session.open(small, PaneSide::right));
    ASSERT_TRUE(waitUntil([&] { return !session.isComparing(); }));
    // Taken after the small image's comparison has ended, so any later rise could come only from
    // the stale open.
    const std::int64_t started = session.comparisonsStarted();
    gate->release(large);
    // Running the first open to its end shows that it returns quietly: no side replaced, no
    // comparison started and no recent item for the large file.
    run(std::move(first));
    EXPECT_EQ(session.right().url, small);
    EXPECT_EQ(session.comparisonsStarted(), started);
    std::vector<RecentItem> items = RecentItems::load(AppDefaults::shared());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].paths, (std::vector<std::string>{left.string(), small.string()}));
}

// A request's two sides, and two dropped images, are decoded at once, yet the right side still
// arrives after the left, and of two failures the right one's is shown, as when they open in turn.
TEST_F(ImageSessionTest, TwoSidesAreDecodedAtOnceAndArriveLeftFirst) {
    const fs::path a = save("a.png", filledImage(4, 4));
    const fs::path b = save("b.png", filledImage(4, 4, Qt::white, {{1, 1}}));
    const fs::path badA = folder.write("bad-a.png", "not an image");
    const fs::path badB = folder.write("bad-b.png", "nor this");
    enum class Way { request, drop };
    // Each way of opening is tried with readable and unreadable files, four rounds in all, each
    // with its own session that hides the fixture's.
    for (Way way : {Way::request, Way::drop}) {
        for (bool bad : {false, true}) {
            SCOPED_TRACE(std::string(way == Way::request ? "request" : "drop") + (bad ? ", both unreadable" : ""));
            const fs::path left = bad ? badA : a;
            const fs::path right = bad ? badB : b;
            ImageSession session;
            auto gate = std::make_shared<testing::ReadGate>();
            auto rightDecoded = std::make_shared<std::atomic<bool>>(false);
            session.setLoader([gate, rightDecoded, right](const fs::path& path) {
                gate->pass(path);
                // The flag is set in a destructor so that it goes up when load returns and also
                // when it throws, as it does for the unreadable files.
                struct Mark {
                    bool isRight;
                    std::atomic<bool>& decoded;
                    ~Mark() {
                        if (isRight) decoded = true;
                    }
                } mark{path == right, *rightDecoded};
                return ImageComparer::load(path);
            });
            std::vector<PaneSide> arrivals;
            // Recorded in signal order, which is the order in which the sides were set.
            QObject::connect(&session, &ImageSession::leftChanged, [&] { arrivals.push_back(PaneSide::left); });
            QObject::connect(&session, &ImageSession::rightChanged, [&] { arrivals.push_back(PaneSide::right); });
            auto held = gate->holdUntilScopeEnds(left);
            if (way == Way::request) {
                MediaWindowParts::openRequestedSides(&session, left, right);
            } else {
                ASSERT_TRUE(session.handleDrop({left, right}, PaneSide::right));
            }
            // The right side is decoded while the left one is still held back, and waits for it.
            ASSERT_TRUE(waitUntil([&] { return rightDecoded->load(); }));
            // Gives a right side that failed to wait for the left a chance to arrive, so the two
            // checks below would catch it.
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
            EXPECT_FALSE(session.right().url);
            EXPECT_FALSE(session.errorMessage());
            gate->release(left);
            if (bad) {
                // The left's error is shown first and the right's then replaces it, so the wait
                // looks for the right file's name and not just for any message.
                ASSERT_TRUE(waitUntil([&] {
                    return session.errorMessage() && session.errorMessage()->find("bad-b.png") != std::string::npos;
                }));
                EXPECT_FALSE(session.left().url);
            } else {
                ASSERT_TRUE(waitUntil([&] { return session.difference().has_value(); }));
                EXPECT_EQ(arrivals, (std::vector<PaneSide>{PaneSide::left, PaneSide::right}));
                // One changed pixel of 4 × 4 is 1 of 16, or 6.25%.
                EXPECT_EQ(session.summary(), "1 pixels differ (6.25%)");
            }
        }
    }
}

// Each side's pixels are held once, in the form they are compared in: two images and their
// highlight, and one sRGB copy more for an image whose colour space stores colours apart.
TEST_F(ImageSessionTest, HoldsEachImageOnceBesideTheHighlight) {
    // ARGB32 takes 4 bytes a pixel, so one buffer is 12,288 bytes.
    constexpr qint64 kBuffer = 64 * 48 * 4;
    struct Case {
        QColorSpace::NamedColorSpace left;
        qint64 held;
    };
    // Two sRGB sides and the highlight make 3 buffers, 36,864 bytes. A Display P3 left adds its
    // sRGB copy, making 4 and 49,152 bytes.
    for (Case c : {Case{QColorSpace::SRgb, 3 * kBuffer}, Case{QColorSpace::DisplayP3, 4 * kBuffer}}) {
        SCOPED_TRACE(c.held / kBuffer);
        ImageSession session;
        session.setLoader([&](const fs::path& path) {
            QImage image(64, 48, QImage::Format_ARGB32);
            image.fill(path.filename() == "a.png" ? Qt::white : Qt::gray);
            image.setColorSpace(QColorSpace(path.filename() == "a.png" ? c.left : QColorSpace::SRgb));
            return std::pair(image, infoOf(64, 48));
        });
        run(session.open(folder / "a.png", PaneSide::left));
        run(session.open(folder / "b.png", PaneSide::right));
        ASSERT_TRUE(waitUntil([&] { return session.difference().has_value(); }));
        EXPECT_EQ(session.heldImageBytes(), c.held);
        // White against grey differs in every pixel, in either colour space, so all 3,072 are
        // counted.
        EXPECT_EQ(session.difference()->differingPixels, 64 * 48);
    }
}

TEST_F(ImageSessionTest, AFailedComparisonSaysSo) {
    // Each image is small, but the canvas of both is too large to compare.
    session.setLoader([](const fs::path& path) {
        // The widest and the tallest side together span 100,000 × 100,000, ten thousand million
        // pixels, though each image has only 100,000.
        QImage image = path.filename() == "wide.png" ? filledImage(100'000, 1) : filledImage(1, 100'000);
        return std::pair(image, infoOf(image.width(), image.height()));
    });
    run(session.open(folder / "wide.png", PaneSide::left));
    run(session.open(folder / "tall.png", PaneSide::right));
    // A failure also has to end the comparing state, or this wait would run out.
    ASSERT_TRUE(waitUntil([&] { return !session.isComparing(); }));
    EXPECT_FALSE(session.difference());
    EXPECT_TRUE(session.comparisonFailed());
    EXPECT_EQ(session.summary(), "The images couldn't be compared");
}

}  // namespace
}  // namespace brindleaf
