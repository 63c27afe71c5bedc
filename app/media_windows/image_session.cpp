/*
 * Holds two decoded images and keeps their comparison, error text and recent-items entry in step
 * with them. An open decodes in the background, returns to the main thread, stores the side and
 * ends in a compare, which launches another background run over the stored canvases. A ticket for
 * each side and one shared comparison request decide whether a finished result may still touch the
 * state. Results therefore have to pass the dropped or current check before members are written,
 * and changes go through the property setters so that views are notified.
 */
#include "app/media_windows/image_session.h"

#include <chrono>
#include <cstdio>
#include <set>

#include <QColorSpace>
#include <QImageReader>

#include "app/base/assign_property.h"
#include "app/requests/window_opener.h"
#include "app/shell/app_defaults.h"
#include "app/shell/file_panels.h"
#include "app/shell/recent_items.h"
#include "core/base/cancellation.h"
#include "core/base/error.h"
#include "core/base/locale_format.h"

namespace brindleaf {

namespace {

std::size_t index(PaneSide side) {
    return side == PaneSide::left ? 0 : 1;
}

std::string fileName(const std::filesystem::path& path) {
    return path.filename().string();
}

// Prefers the description carried by the program's own Error type; other exceptions supply what().
// The dynamic_cast needs the exception by reference, as a copy to std::exception would lose the
// derived type.
std::string describe(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Error*>(&error)) return own->description();
    return error.what();
}

}  // namespace

// The threshold test is differing × 10,000 < compared: for 1 in 10,000 that is 10,000 < 10,000,
// false, so "0.01%" is printed, while 1 in 10,001 falls under. Floating point enters only
// afterwards, for the printed digits. The check for a compared count of zero or less also keeps
// the division from running on it.
std::string ImageSummary::percentage(std::int64_t differing, std::int64_t compared) {
    // Decided in whole numbers so that exactly 1 in 10,000 is "0.01%" and no rounding moves the line.
    if (compared <= 0 || differing * 10'000 < compared) return "under 0.01%";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f%%",
                  static_cast<double>(differing) / static_cast<double>(compared) * 100.0);
    return buffer;
}

std::string ImageSummary::text(const ImageDifference& difference, const std::optional<ImageInfo>& left,
                               const std::optional<ImageInfo>& right, const std::string& locale) {
    const bool sameSize = !difference.sizesDiffer;
    // Zero differing pixels is not enough for "identical": with unequal sizes the count covers
    // only the overlap, so that case goes on to build the two-part text.
    if (difference.differingPixels == 0 && sameSize) return "The images are identical";
    std::vector<std::string> parts;
    if (difference.sizesDiffer && left && right) {
        parts.push_back("Sizes differ (" + std::to_string(left->pixelWidth) + "\u00D7" +
                        std::to_string(left->pixelHeight) + " vs " + std::to_string(right->pixelWidth) + "\u00D7" +
                        std::to_string(right->pixelHeight) + ")");
    }
    if (difference.differingPixels == 0) {
        parts.push_back("the overlapping area is identical");
    } else {
        parts.push_back(formatGroupedNumber(difference.differingPixels, locale) + " pixels differ (" +
                        percentage(difference.differingPixels, difference.comparedPixels) + ")");
    }
    std::string joined;
    for (const std::string& part : parts) joined += (joined.empty() ? "" : "; ") + part;
    return joined;
}

std::string_view ImageSession::rawValue(Mode mode) noexcept {
    switch (mode) {
        case Mode::sideBySide: return "sideBySide";
        case Mode::swipe: return "swipe";
        case Mode::blend: return "blend";
        case Mode::difference: return "difference";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer; it reads
    // as the default mode.
    return "sideBySide";
}

std::string_view ImageSession::label(Mode mode) noexcept {
    switch (mode) {
        case Mode::sideBySide: return "Side by Side";
        case Mode::swipe: return "Swipe";
        case Mode::blend: return "Blend";
        case Mode::difference: return "Difference";
    }
    return "Side by Side";
}

ImageSession::ImageSession(QObject* parent) : QObject(parent), m_loader(ImageComparer::load) {}

ImageSession::~ImageSession() {
    // The running comparison finishes on its own; its result is dropped.
    m_comparisonRun.cancel();
}

void ImageSession::attach(QWidget* window) {
    m_windowGuard = new WindowCloseGuard(window, [] { return true; });
}

QWidget* ImageSession::window() const {
    return m_windowGuard ? m_windowGuard->window() : nullptr;
}

void ImageSession::setMode(Mode mode) {
    assignProperty(this, m_mode, mode, &ImageSession::modeChanged);
}

void ImageSession::setSwipePosition(double position) {
    assignProperty(this, m_swipePosition, position, &ImageSession::swipePositionChanged);
}

void ImageSession::setBlend(double blend) {
    assignProperty(this, m_blend, blend, &ImageSession::blendChanged);
}

void ImageSession::setShowsMetadata(bool shows) {
    assignProperty(this, m_showsMetadata, shows, &ImageSession::showsMetadataChanged);
}

void ImageSession::setMetadataShowsOnlyDifferences(bool only) {
    assignProperty(this, m_metadataShowsOnlyDifferences, only, &ImageSession::metadataShowsOnlyDifferencesChanged);
}

// The new value is stored before compare() reads m_tolerance. While an image is missing, compare()
// starts nothing, and the value waits for the first real comparison.
void ImageSession::setTolerance(int tolerance) {
    if (assignProperty(this, m_tolerance, tolerance, &ImageSession::toleranceChanged)) compare();
}

// Side equality looks at the image's cache key and not its pixels, so decoding the same file again
// gives a new key and still notifies.
void ImageSession::setSide(PaneSide side, Side value) {
    assignProperty(this, m_sides[index(side)], std::move(value),
                   side == PaneSide::left ? &ImageSession::leftChanged : &ImageSession::rightChanged);
}

void ImageSession::setDifference(std::optional<ImageDifference> difference) {
    assignProperty(this, m_difference, std::move(difference), &ImageSession::differenceChanged);
}

void ImageSession::setComparing(bool comparing) {
    assignProperty(this, m_isComparing, comparing, &ImageSession::isComparingChanged);
}

void ImageSession::setComparisonFailed(bool failed) {
    assignProperty(this, m_comparisonFailed, failed, &ImageSession::comparisonFailedChanged);
}

void ImageSession::setErrorMessage(std::optional<std::string> message) {
    assignProperty(this, m_errorMessage, std::move(message), &ImageSession::errorMessageChanged);
}

// compare() leaves the previous difference in place while two images are present, so a
// re-comparison keeps showing the old result until the new one lands. "Comparing…" appears only
// when no difference is held.
std::string ImageSession::summary() const {
    if (!left().image || !right().image) return "Open or drop an image on each side";
    if (!m_difference) return m_comparisonFailed ? "The images couldn't be compared" : "Comparing…";
    return ImageSummary::text(*m_difference, left().info, right().info);
}

std::string ImageSession::title() const {
    if (left().url && right().url) return fileName(*left().url) + " \u2194 " + fileName(*right().url);
    if (left().url) return fileName(*left().url);
    if (right().url) return fileName(*right().url);
    return "Image Comparison";
}

std::vector<ImageMetadata::Row> ImageSession::metadataRows() const {
    // Stands in for a side without metadata, so its rows are built against an empty map. Being
    // static, it lets both branches of the conditional be references, with no map copied.
    static const std::map<std::string, std::string> none;
    std::vector<ImageMetadata::Row> rows =
        ImageMetadata::rows(left().info ? left().info->metadata : none, right().info ? right().info->metadata : none);
    if (m_metadataShowsOnlyDifferences)
        std::erase_if(rows, [](const ImageMetadata::Row& row) { return !row.differs(); });
    return rows;
}

// Counts over the full row list and not metadataRows(), so hiding equal rows does not alter the
// number. Nothing is returned until both sides have loaded, because a lone side would make its
// rows look like differences.
std::optional<std::int64_t> ImageSession::metadataDifferenceCount() const {
    if (!left().info || !right().info) return std::nullopt;
    std::int64_t count = 0;
    for (const ImageMetadata::Row& row : ImageMetadata::rows(left().info->metadata, right().info->metadata)) {
        if (row.differs()) ++count;
    }
    return count;
}

// Only a failure moves m_lastFailedSide; clearing leaves it. If left fails and then right fails,
// right's text shows; when right is cleared its slot is empty and the fallback brings left's text
// back. Clearing left as well leaves no message.
void ImageSession::setSideError(PaneSide side, std::optional<std::string> message) {
    if (message) m_lastFailedSide = side;
    m_sideErrors[index(side)] = std::move(message);
    const std::optional<std::string>& latest = m_sideErrors[index(m_lastFailedSide)];
    setErrorMessage(latest ? latest : m_sideErrors[index(PaneSides::opposite(m_lastFailedSide))]);
}

// The path and the earlier task are taken by value because the coroutine outlives the caller's
// statement. The previous image stays in place during the load, and a failed load leaves it and
// its difference untouched.
QCoro::Task<> ImageSession::open(Path url, PaneSide side, std::optional<QCoro::Task<>> earlier) {
    // Opening one side leaves the other side's failure standing.
    setSideError(side, std::nullopt);
    LatestRequest& opening = m_opens[index(side)];
    const LatestRequest::Ticket ticket = opening.begin();
    // The session can be destroyed while the coroutine is suspended, so this pointer is tested
    // before any member is used again.
    QPointer<ImageSession> self(this);
    struct Loaded {
        ImageInfo info;
        QImage canvas;
        QImage srgbCanvas;
    };
    std::optional<std::string> failure;
    // The loader and path are copied into the worker, which therefore never reads the session, and
    // a setLoader call meanwhile affects later opens only.
    auto task = opening.run<std::exception>(
        ticket, TaskPriority::userInitiated,
        [loader = m_loader, url] {
            auto [image, info] = loader(url);
            // Shown as the comparer works on it, in its stored values: an 8-bit image is converted in
            // place, so each side holds its pixels once. An image whose colours are stored apart from
            // sRGB's keeps an sRGB copy too, for a pair whose spaces differ.
            const QColorSpace space = image.colorSpace();
            const QColorSpace srgb(QColorSpace::SRgb);
            QImage srgbCanvas =
                ImageComparer::storeTheSameColours(space, srgb) ? QImage() : ImageComparer::canvasForm(image, srgb);
            // Has to follow the sRGB conversion, since the image is moved from here.
            QImage canvas = ImageComparer::canvasForm(std::move(image), space);
            return Loaded{std::move(info), std::move(canvas), std::move(srgbCanvas)};
        },
        [&failure](const std::exception& error) { failure = describe(error); });
    RequestOutcome<Loaded> loaded = co_await std::move(task);
    // Awaited even when this side's decoding failed, so the other side's error is recorded first
    // and this one counts as the latest. The wait is another suspension, which is why the ticket
    // is checked again after it.
    if (earlier) co_await std::move(*earlier);
    // A later open of this side owns it now (also while the earlier side came in).
    if (loaded.isDropped() || !self || !m_opens[index(side)].isCurrent(ticket)) co_return;
    if (failure) {
        setSideError(side, std::move(failure));
        co_return;
    }
    // Stored before setSide, whose signal runs directly connected slots at once; they must not
    // find the new image beside the old side's sRGB copy.
    m_srgbCanvases[index(side)] = std::move(loaded->srgbCanvas);
    setSide(side, Side{.url = url, .image = std::move(loaded->canvas), .info = std::move(loaded->info)});
    // Runs on each successful open once both paths are known, so replacing one side records the
    // new pair too.
    if (left().url && right().url) {
        RecentItems::add(RecentItem{.kind = RecentItem::Kind::images,
                                    .paths = {left().url->string(), right().url->string()},
                                    .date = std::chrono::system_clock::now()},
                         AppDefaults::shared());
    }
    compare();
}

qint64 ImageSession::heldImageBytes() const {
    std::vector<const QImage*> images;
    for (std::size_t i = 0; i < 2; ++i) {
        if (m_sides[i].image) images.push_back(&*m_sides[i].image);
        images.push_back(&m_srgbCanvases[i]);
    }
    if (m_difference) images.push_back(&m_difference->highlight);
    // Images that share pixels through implicit sharing report the same constBits() address, so
    // the set admits each buffer once. bits() would detach a shared image and make the copy this
    // is meant to count.
    std::set<const uchar*> counted;
    qint64 bytes = 0;
    for (const QImage* image : images) {
        if (!image->isNull() && counted.insert(image->constBits()).second) bytes += image->sizeInBytes();
    }
    return bytes;
}

void ImageSession::choose(PaneSide side) {
    OpenPanelRequest request{.message =
                                 std::string("Choose the ") + std::string(PaneSides::rawValue(side)) + " image."};
    for (const QByteArray& type : QImageReader::supportedMimeTypes()) request.mimeTypes.push_back(type.toStdString());
    // The panel answers later, when the session may be gone. An empty list means nothing was
    // chosen and leaves the side as it is.
    QPointer<ImageSession> self(this);
    FilePanels::shared().chooseToOpen(window(), request).then([self, side](std::vector<Path> chosen) {
        if (self && !chosen.empty()) (void)self->open(chosen.front(), side);
    });
}

// Files that are not images are filtered out before counting, so a text file and one picture act
// as a single drop on the given side. With two or more, the side is ignored and images after the
// second are left out. True means that opening has begun, not that it succeeded.
bool ImageSession::handleDrop(const std::vector<Path>& urls, PaneSide side) {
    std::vector<Path> images;
    for (const Path& url : DroppedItems::split(urls).files) {
        if (ImageComparer::isImage(url)) images.push_back(url);
    }
    if (images.empty()) return false;
    if (images.size() == 1) {
        (void)open(images.front(), side);
    } else {
        (void)openInOrder({images[0], images[1]});
    }
    return true;
}

// Needs at least two paths. The first task starts running when it is created, so its decoding is
// under way before the second open begins; handing it over as the earlier task fixes the arrival
// order.
QCoro::Task<> ImageSession::openInOrder(std::vector<Path> urls) {
    // Both are decoded at once; the right side still arrives after the left.
    QCoro::Task<> first = open(urls[0], PaneSide::left);
    co_await open(urls[1], PaneSide::right, std::move(first));
}

// The old run is cancelled before anything else so that its result cannot land on the new state.
// Superseded runs return without clearing isComparing, which thus stays true across a burst of
// calls until the last run ends.
void ImageSession::compare() {
    m_comparisonRun.cancel();
    setComparisonFailed(false);
    if (!left().image || !right().image) {
        setDifference(std::nullopt);
        return;
    }
    ++m_comparisonsStarted;
    setComparing(true);
    const bool storedAlike =
        ImageComparer::storeTheSameColours(left().image->colorSpace(), right().image->colorSpace());
    // For a Display P3 left and an sRGB right, the left yields its sRGB copy, while the right has
    // a null copy and yields its own image, already in sRGB. The returned QImage shares its pixels
    // with the member, so the worker keeps valid data even if the side is replaced.
    auto canvas = [&](std::size_t i) {
        return storedAlike || m_srgbCanvases[i].isNull() ? *m_sides[i].image : m_srgbCanvases[i];
    };
    (void)runComparison(canvas(0), canvas(1), m_tolerance, fileName(*left().url), fileName(*right().url));
}

QCoro::Task<> ImageSession::runComparison(QImage left, QImage right, int tolerance, std::string leftName,
                                          std::string rightName) {
    // A failed comparison shows as failed, without a message.
    auto task = m_comparisonRun.run<std::exception>(TaskPriority::userInitiated,
                                                    [left = std::move(left), right = std::move(right), tolerance,
                                                     leftName = std::move(leftName), rightName = std::move(rightName)] {
                                                        // A run superseded while it waited for a thread costs nothing.
                                                        checkCancellation();
                                                        return ImageComparer::compareCanvases(left, right, tolerance,
                                                                                              leftName, rightName);
                                                    },
                                                    {});
    // The destructor cancels the run as well, so the dropped check has to come before any use of a
    // member.
    RequestOutcome<ImageDifference> result = co_await std::move(task);
    // A newer comparison owns the state now.
    if (result.isDropped()) co_return;
    setComparisonFailed(!result);
    setDifference(std::move(result.value()));
    // Cleared last: whoever waits for isComparing to turn false then finds the difference or the
    // failure already in place.
    setComparing(false);
}

}  // namespace brindleaf
