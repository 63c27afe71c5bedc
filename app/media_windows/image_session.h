#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QImage>
#include <QObject>
#include <QPointer>

#include "app/base/latest_request.h"
#include "app/shell/window_helpers.h"
#include "core/base/pane_side.h"
#include "core/media/image_comparer.h"
#include "core/media/image_metadata.h"

class QWidget;

namespace brindleaf {

// The summary line of an image comparison; `locale` groups the count ("" is the user's).
namespace ImageSummary {
std::string text(const ImageDifference& difference, const std::optional<ImageInfo>& left,
                 const std::optional<ImageInfo>& right, const std::string& locale = {});
// "0.03%", or "under 0.01%" when fewer than one pixel in 10,000 differs (or none was compared).
std::string percentage(std::int64_t differing, std::int64_t compared);
}  // namespace ImageSummary

// The model of one image comparison window: two image files, their decoded images, a pixel
// comparison under a per-channel tolerance, the view mode with its settings, and the two files'
// metadata. Views read its state (one change signal per property; an equal write does not notify)
// and call its operations. Decoding and comparing run in the background. Main thread only.
class ImageSession final : public QObject {
    Q_OBJECT

public:
    using Path = std::filesystem::path;

    struct Side {
        std::optional<Path> url;
        // In the comparer's form (`ImageComparer::canvasForm`, in its stored values), shown as it is.
        std::optional<QImage> image;
        std::optional<ImageInfo> info;
        bool operator==(const Side& other) const {
            return url == other.url && image.has_value() == other.image.has_value() &&
                   (!image || image->cacheKey() == other.image->cacheKey()) && info == other.info;
        }
    };

    enum class Mode { sideBySide, swipe, blend, difference };
    static constexpr std::array<Mode, 4> kModes = {Mode::sideBySide, Mode::swipe, Mode::blend, Mode::difference};
    static std::string_view rawValue(Mode mode) noexcept;
    static std::string_view label(Mode mode) noexcept;

    // Decodes one file; `ImageComparer::load` unless a test holds it back. Runs in the background.
    using Loader = std::function<std::pair<QImage, ImageInfo>(const Path&)>;

    explicit ImageSession(QObject* parent = nullptr);
    ~ImageSession() override;

    // The window the open panels are sheets of; nothing is left unsaved, so it always closes.
    void attach(QWidget* window);
    QWidget* window() const;
    void setLoader(Loader loader) { m_loader = std::move(loader); }

    // --- State
    const Side& left() const noexcept { return m_sides[0]; }
    const Side& right() const noexcept { return m_sides[1]; }
    const Side& side(PaneSide side) const noexcept { return m_sides[side == PaneSide::left ? 0 : 1]; }
    const std::optional<ImageDifference>& difference() const noexcept { return m_difference; }
    bool isComparing() const noexcept { return m_isComparing; }
    // The last comparison failed (no difference is held, none is running).
    bool comparisonFailed() const noexcept { return m_comparisonFailed; }
    const std::optional<std::string>& errorMessage() const noexcept { return m_errorMessage; }
    Mode mode() const noexcept { return m_mode; }
    void setMode(Mode mode);
    double swipePosition() const noexcept { return m_swipePosition; }
    void setSwipePosition(double position);
    double blend() const noexcept { return m_blend; }
    void setBlend(double blend);
    bool showsMetadata() const noexcept { return m_showsMetadata; }
    void setShowsMetadata(bool shows);
    bool metadataShowsOnlyDifferences() const noexcept { return m_metadataShowsOnlyDifferences; }
    void setMetadataShowsOnlyDifferences(bool only);
    int tolerance() const noexcept { return m_tolerance; }
    // A new value re-compares; the value held does nothing.
    void setTolerance(int tolerance);

    std::string summary() const;
    std::string title() const;
    std::vector<ImageMetadata::Row> metadataRows() const;
    std::optional<std::int64_t> metadataDifferenceCount() const;
    // The bytes of the images the session holds (sides, sRGB copies, the highlight), each buffer
    // counted once however many of them share it.
    qint64 heldImageBytes() const;
    // Comparisons started so far (each `compare()` with both images present).
    std::int64_t comparisonsStarted() const noexcept { return m_comparisonsStarted; }

    // --- Operations
    // Loads the file into the side, then re-compares; a failure sets `errorMessage`, which stays
    // until that side opens again (an open of the other side keeps it). An open that a later open
    // of the same side superseded changes nothing. `earlier`, an open of the other side started
    // before this one, is awaited once the file is decoded and before the side is set, so that two
    // sides decoded at once arrive in the order they were asked for.
    QCoro::Task<> open(Path url, PaneSide side, std::optional<QCoro::Task<>> earlier = std::nullopt);
    void choose(PaneSide side);
    // Opens the dropped images (one on its side; two or more: the first left, the second right);
    // false when none is an image.
    bool handleDrop(const std::vector<Path>& urls, PaneSide side);
    // Cancels the running comparison and starts another when both images are present.
    void compare();

signals:
    void leftChanged();
    void rightChanged();
    void differenceChanged();
    void isComparingChanged();
    void comparisonFailedChanged();
    void errorMessageChanged();
    void modeChanged();
    void swipePositionChanged();
    void blendChanged();
    void showsMetadataChanged();
    void metadataShowsOnlyDifferencesChanged();
    void toleranceChanged();

private:
    QCoro::Task<> runComparison(QImage left, QImage right, int tolerance, std::string leftName, std::string rightName);
    QCoro::Task<> openInOrder(std::vector<Path> urls);
    void setSide(PaneSide side, Side value);
    void setDifference(std::optional<ImageDifference> difference);
    void setComparing(bool comparing);
    void setComparisonFailed(bool failed);
    void setErrorMessage(std::optional<std::string> message);
    void setSideError(PaneSide side, std::optional<std::string> message);

    std::array<Side, 2> m_sides;
    // Each side's image in sRGB (null when that is the same), converted once when it loads, for a
    // pair whose spaces store colours apart; the side's own image is in the comparer's form.
    std::array<QImage, 2> m_srgbCanvases;
    std::optional<ImageDifference> m_difference;
    bool m_isComparing = false;
    bool m_comparisonFailed = false;
    std::optional<std::string> m_errorMessage;
    // Each side's failed open, until that side opens again; the message is the latest of them.
    std::array<std::optional<std::string>, 2> m_sideErrors;
    PaneSide m_lastFailedSide = PaneSide::left;
    Mode m_mode = Mode::sideBySide;
    double m_swipePosition = 0.5;
    double m_blend = 0.5;
    bool m_showsMetadata = false;
    bool m_metadataShowsOnlyDifferences = false;
    int m_tolerance = 0;
    LatestRequest m_comparisonRun{this};
    std::int64_t m_comparisonsStarted = 0;
    // The latest open of each side; an older one that finishes later is dropped.
    std::array<LatestRequest, 2> m_opens{LatestRequest(this), LatestRequest(this)};
    Loader m_loader;
    QPointer<WindowCloseGuard> m_windowGuard;  // owned by the window
};

}  // namespace brindleaf
