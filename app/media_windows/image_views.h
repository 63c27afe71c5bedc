#pragma once

#include <cstdint>

#include <qcoro/qcorotask.h>
#include <QImage>
#include <QWidget>

#include "app/base/latest_request.h"
#include "app/media_windows/image_placement.h"
#include "app/media_windows/image_session.h"

class QLabel;
class QSlider;
class QToolButton;

namespace brindleaf {

class EmptyStateView;
class FileDropTarget;

// One image of a view at the size shown, made once per image and size. A large image is scaled
// on the shared pool, so that a paint never waits for it: until its copy is there the view draws
// the last copy of the same image stretched (while the view is resized), or nothing, and it is
// repainted when the copy arrives.
class ScaledImage {
public:
    explicit ScaledImage(QWidget* view) : m_view(view), m_scaling(view) {}
    ScaledImage(const ScaledImage&) = delete;
    ScaledImage& operator=(const ScaledImage&) = delete;
    ~ScaledImage();

    // The copy to draw `image` from at `size`; null when there is none of this image yet.
    const QImage* at(const QImage& image, QSize size);
    // What the view holds of the image; never more than the size shown.
    const QImage& held() const noexcept { return m_scaled; }

    // Images up to this many pixels are scaled in the paint itself: it takes about a millisecond.
    static constexpr qint64 kScaledWhilePainting = 4'000'000;

private:
    QCoro::Task<> scale(QImage image, QSize size);

    QWidget* m_view;
    qint64 m_key = 0;
    QImage m_scaled;
    // The copy being made, if any; a newer request supersedes it.
    qint64 m_pendingKey = 0;
    QSize m_pendingSize;
    LatestRequest m_scaling;
};

// The strip above one side: badge, file name, image facts and the choose button; a drop target.
class ImageSideHeader : public QWidget {
    Q_OBJECT

public:
    ImageSideHeader(ImageSession& session, PaneSide side, QWidget* parent = nullptr);
    void refresh();
    QString nameText() const;
    QString infoText() const;
    // "640 × 480 · PNG · 12 KB", then " · 3 frames (first shown)" for several frames.
    static QString infoLine(const std::optional<ImageInfo>& info);
    // The badge's fill in the widget's current appearance.
    QColor badgeColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    ImageSession& m_session;
    PaneSide m_side;
    QLabel* m_name = nullptr;
    QLabel* m_info = nullptr;
    FileDropTarget* m_drop = nullptr;
};

// One side in the side-by-side mode: the image fitted to the pane, or the placeholder.
class ImagePane : public QWidget {
    Q_OBJECT

public:
    ImagePane(ImageSession& session, PaneSide side, QWidget* parent = nullptr);
    void refresh();
    // The pixels the pane holds of its image: at most what it shows.
    qint64 heldPixels() const;
    // Where the image is drawn: fitted into the pane less 12 points, aspect kept.
    static QRectF fittedRect(QSizeF pane, QSize pixels);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ImageSession& m_session;
    PaneSide m_side;
    QWidget* m_placeholder = nullptr;
    ScaledImage m_pixmap{this};
    FileDropTarget* m_drop = nullptr;
};

// The translucent box of a mode's controls at the bottom centre.
class ControlsPanel : public QWidget {
public:
    explicit ControlsPanel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Swipe, blend and difference: both images (or the highlight) placed on one canvas.
class PlacedImageView : public QWidget {
    Q_OBJECT

public:
    enum class Kind { swipe, blend, difference };
    PlacedImageView(ImageSession& session, Kind kind, QWidget* parent = nullptr);
    void refresh();
    ImagePlacement placement() const;
    QSlider* slider() const { return m_slider; }
    // The pixels the view holds of its images: at most what it shows.
    qint64 heldPixels() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool hasContent() const;
    void swipeTo(double x);
    void layoutControls();

    ImageSession& m_session;
    Kind m_kind;
    bool m_isDragging = false;  // a press inside the box moves the line until release
    EmptyStateView* m_empty = nullptr;
    ControlsPanel* m_controls = nullptr;
    QSlider* m_slider = nullptr;
    ScaledImage m_left{this};
    ScaledImage m_right{this};
};

}  // namespace brindleaf
