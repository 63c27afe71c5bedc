/*
 * Shows a pair of images from an ImageSession, either in separate panes with headers or placed in
 * one shared box as swipe, blend or difference. The session holds the state: drops, buttons, the
 * slider and mouse drags write to it, and refresh and the paint code read it back. The
 * constructors call refresh once; after a later session change it has to run again for labels,
 * visibility and slider to follow. Painting asks ScaledImage::at for a copy at the shown size,
 * made at once for small images and by a background task for large ones, which requests another
 * paint when it is done.
 */
#include "app/media_windows/image_views.h"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/base/latest_request.h"
#include "app/media_windows/media_window_parts.h"
#include "app/shell/symbol_images.h"
#include "app/ui/empty_state_view.h"
#include "app/ui/file_drop_target.h"
#include "app/ui/shortened_text_label.h"
#include "app/ui/view_text.h"
#include "core/base/byte_count.h"
#include "core/base/cancellation.h"

namespace brindleaf {

namespace {

using ViewText::q;

// The slider works in whole steps while the session keeps fractions from 0 to 1, so one step is
// 0.001 and slider value 250 means 0.25.
constexpr int kSliderSteps = 1000;

QColor accent(const QWidget& widget) {
    return widget.palette().color(QPalette::Highlight);
}

// Dropped images go to the side, two of them to both sides.
FileDropTarget* imageDropTarget(QWidget* widget, ImageSession& session, PaneSide side) {
    // The handler keeps a reference to the session, so the session has to outlive the drop target.
    return new FileDropTarget(widget,
                              [&session, side](const FileDrag& drag) { return session.handleDrop(drag.paths, side); });
}

}  // namespace

// A large scale may still be running. Cancelling makes the waiting coroutine leave at its outcome
// check instead of writing to members that no longer exist.
ScaledImage::~ScaledImage() {
    m_scaling.cancel();
}

// Returns a copy of the image for painting at the given size, or nullptr when there is nothing to
// draw yet. The pointer leads to the one cached copy, which a later call or a finished background
// scale replaces, so use it at once and don't store it. The copy may still have an earlier size,
// so callers must stretch it to their target.
const QImage* ScaledImage::at(const QImage& image, QSize size) {
    // Only the size shown is kept: a full-size copy per view of an image at the pixel limit
    // costs 400 MB each.
    const qint64 key = image.cacheKey();
    // The key identifies the pixel content, so a replaced or edited image misses here even at an
    // unchanged size.
    if (key == m_key && m_scaled.size() == size) return &m_scaled;
    // Empty sizes, unscaled images and images with few enough source pixels are cheap, so they are
    // settled within the paint. The cast makes the product 64-bit.
    if (size.isEmpty() || size == image.size() ||
        static_cast<qint64>(image.width()) * image.height() <= kScaledWhilePainting) {
        // A background scale for an earlier request would otherwise finish later and overwrite the
        // copy stored here.
        m_scaling.cancel();
        // With the pending key cleared, asking again for the request just cancelled starts a new
        // task instead of waiting for one that is gone.
        m_pendingKey = 0;
        m_key = key;
        if (size.isEmpty()) {
            m_scaled = QImage();
        } else if (size == image.size()) {
            m_scaled = image;  // shares the image's pixels
        } else {
            m_scaled = image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        }
        return m_scaled.isNull() ? nullptr : &m_scaled;
    }
    // Paints can repeat while a scale is running; only a different image or size starts a new one,
    // so the running task isn't restarted by each paint.
    if (key != m_pendingKey || size != m_pendingSize) {
        m_pendingKey = key;
        m_pendingSize = size;
        (void)scale(image, size);
    }
    // Until the new size is ready, a copy of the same image at the old size stands in, which keeps
    // the picture visible during a resize. A copy of a different image is never returned.
    return key == m_key && !m_scaled.isNull() ? &m_scaled : nullptr;
}

// Takes the image by value because the coroutine outlives the call and the session may drop its
// image meanwhile.
QCoro::Task<> ScaledImage::scale(QImage image, QSize size) {
    // Read before the image is moved into the task below, which leaves this parameter empty.
    const qint64 key = image.cacheKey();
    QWidget* view = m_view;
    auto task = m_scaling.run(TaskPriority::userInitiated,
                              [image = std::move(image), size] {
                                  // Checked once before the work starts; a scale already under way
                                  // runs to its end.
                                  checkCancellation();
                                  return image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
                              },
                              {});
    RequestOutcome<QImage> scaled = co_await std::move(task);
    // The view, and this member of it, are gone, or a newer copy was asked for.
    if (!scaled) co_return;
    m_key = key;
    m_scaled = std::move(*scaled);
    // Nothing is pending now, so a later request for this same image and size can start again once
    // the copy has been replaced.
    m_pendingKey = 0;
    // The repaint calls at again, which now finds the finished copy.
    view->update();
}

namespace {

qint64 pixelsOf(const QImage& image) {
    return static_cast<qint64>(image.width()) * image.height();
}

}  // namespace

qint64 ImagePane::heldPixels() const {
    return pixelsOf(m_pixmap.held());
}

qint64 PlacedImageView::heldPixels() const {
    return pixelsOf(m_left.held()) + pixelsOf(m_right.held());
}

// --- Side header

ImageSideHeader::ImageSideHeader(ImageSession& session, PaneSide side, QWidget* parent)
    : QWidget(parent), m_session(session), m_side(side) {
    setObjectName(side == PaneSide::left ? "imageLeftHeader" : "imageRightHeader");
    m_drop = imageDropTarget(this, session, side);
    setFixedHeight(46);
    auto* row = new QHBoxLayout(this);
    // The left margin comes to 34, which keeps the labels clear of the badge that paintEvent draws
    // there.
    row->setContentsMargins(10 + 16 + 8, 0, 10, 0);  // the badge is painted in the margin
    row->setSpacing(8);
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    // File names and formats come from files: plain text, shortened where the header is too narrow
    // (a name in the middle, so its end stays in view).
    m_name = new ShortenedTextLabel(Qt::ElideMiddle, this);
    m_name->setObjectName("imageHeaderName");
    QFont nameFont = m_name->font();
    nameFont.setPointSizeF(12);
    nameFont.setWeight(QFont::DemiBold);
    m_name->setFont(nameFont);
    m_info = new ShortenedTextLabel(Qt::ElideRight, this);
    m_info->setObjectName("imageHeaderInfo");
    QFont infoFont = m_info->font();
    infoFont.setPointSizeF(10);
    m_info->setFont(infoFont);
    QPalette infoPalette = m_info->palette();
    // This stores a fixed colour in the label's own palette, so it doesn't follow a theme change
    // by itself; changeEvent sets it again.
    infoPalette.setColor(QPalette::WindowText, ViewText::secondaryColor(*this));
    m_info->setPalette(infoPalette);
    column->addWidget(m_name);
    column->addWidget(m_info);
    row->addLayout(column);
    row->addStretch(1);
    auto* choose = new QToolButton(this);
    choose->setAutoRaise(true);
    choose->setIcon(SymbolImages::icon("photo.badge.plus"));
    choose->setToolTip(q("Choose the " + ViewText::lowerSideTitle(side) + " image"));
    ViewText::name(choose, "imageChooseButton", q("Choose " + ViewText::sideTitle(side) + " Image"));
    connect(choose, &QToolButton::clicked, this, [this] { m_session.choose(m_side); });
    row->addWidget(choose);
    refresh();
}

// Builds the line under the name: 4032 by 3024 pixels in format JPEG gives "4032 × 3024 · JPEG · "
// and then the formatted file size. With 12 frames, " · 12 frames (first shown)" follows; a count
// of 0 or 1 adds nothing. Without info the line is a prompt.
QString ImageSideHeader::infoLine(const std::optional<ImageInfo>& info) {
    if (!info) return QStringLiteral("Drop or choose an image");
    std::string line = std::to_string(info->pixelWidth) + " \u00D7 " + std::to_string(info->pixelHeight) + " \u00B7 " +
                       info->format + " \u00B7 " + formatByteCount(info->fileSize);
    if (info->frameCount >= 2) line += " \u00B7 " + std::to_string(info->frameCount) + " frames (first shown)";
    return q(line);
}

void ImageSideHeader::refresh() {
    const ImageSession::Side& side = m_session.side(m_side);
    // Shows the file name without its folder. Name and info are tested separately, so a side with
    // a url but no info shows its name above the prompt.
    m_name->setText(side.url ? q(side.url->filename().string()) : QStringLiteral("No Image"));
    m_info->setText(infoLine(side.info));
    update();
}

QString ImageSideHeader::nameText() const {
    return m_name->text();
}

QString ImageSideHeader::infoText() const {
    return m_info->text();
}

QColor ImageSideHeader::badgeColor() const {
    return MediaWindowParts::sideBadgeColor(*this, m_side);
}

void ImageSideHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor background = palette().color(QPalette::Window);
    if (m_drop->isTargeted()) {
        QColor tint = accent(*this);
        tint.setAlphaF(0.12f);
        // The tint is only 12 percent opaque, so the plain background goes down first and the tint
        // is filled over it below.
        painter.fillRect(rect(), background);
        background = tint;
    }
    painter.fillRect(rect(), background);
    MediaWindowParts::paintSideBadge(painter, *this, m_side);
}

void ImageSideHeader::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Works out the secondary colour anew from the new palette. It is set on the label and not on
    // this widget, so it doesn't trigger this branch again.
    if (event->type() == QEvent::PaletteChange) {
        QPalette infoPalette = m_info->palette();
        infoPalette.setColor(QPalette::WindowText, ViewText::secondaryColor(*this));
        m_info->setPalette(infoPalette);
        update();
    }
}

// --- Side-by-side pane

ImagePane::ImagePane(ImageSession& session, PaneSide side, QWidget* parent)
    : QWidget(parent), m_session(session), m_side(side) {
    setObjectName(side == PaneSide::left ? "imageLeftPane" : "imageRightPane");
    m_drop = imageDropTarget(this, session, side);
    m_placeholder = new QWidget(this);
    auto* column = new QVBoxLayout(m_placeholder);
    column->setSpacing(10);
    column->addStretch(1);
    auto* symbol = new QLabel(m_placeholder);
    QColor tertiary = ViewText::secondaryColor(*this);
    tertiary.setAlphaF(0.6f);
    symbol->setPixmap(SymbolImages::pixmap("photo", 36, tertiary, devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol);
    auto* title = new QLabel(q(ViewText::sideTitle(side) + " Image"), m_placeholder);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* choose = new QPushButton(QStringLiteral("Choose Image\u2026"), m_placeholder);
    choose->setObjectName("imageChooseImage");
    connect(choose, &QPushButton::clicked, this, [this] { m_session.choose(m_side); });
    column->addWidget(choose, 0, Qt::AlignHCenter);
    column->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_placeholder);
    refresh();
}

// Centres the image inside a margin of 12 and keeps its proportions. For a pane of 424 by 324 and
// an image of 1000 by 500, the inner area is 400 by 300, the scale is the smaller of 0.4 and 0.6,
// and the result is 400 by 200 at (12, 62). The scale has no upper limit, so small images are
// enlarged.
QRectF ImagePane::fittedRect(QSizeF pane, QSize pixels) {
    const QRectF inner(12, 12, std::max(0.0, pane.width() - 24), std::max(0.0, pane.height() - 24));
    // Guards the divisions below. A pane no more than 24 wide or high has no inner area and also
    // gives an empty rectangle.
    if (pixels.isEmpty() || inner.isEmpty()) return {};
    const double scale = std::min(inner.width() / pixels.width(), inner.height() / pixels.height());
    const QSizeF size(pixels.width() * scale, pixels.height() * scale);
    return QRectF(inner.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

void ImagePane::refresh() {
    const ImageSession::Side& side = m_session.side(m_side);
    // The placeholder, with its choose button, fills the pane and would cover the painted image if
    // it stayed visible.
    m_placeholder->setVisible(!side.image);
    setAccessibleName(side.image ? q(ViewText::sideTitle(m_side) + " image") : QString());
    update();
}

void ImagePane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ImageSession::Side& side = m_session.side(m_side);
    if (side.image) {
        const QRectF target = fittedRect(size(), side.image->size());
        // An empty target gives an empty size, for which at returns nullptr, and nothing is drawn.
        // The source rectangle spans the whole copy whatever its size, so a rounded or older size
        // still fills the target exactly.
        if (const QImage* scaled = m_pixmap.at(*side.image, target.size().toSize()))
            painter.drawImage(target, *scaled, QRectF(QPointF(0, 0), scaled->size()));
    }
    if (m_drop->isTargeted()) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(accent(*this), 2, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setDashPattern({3, 2});  // in pen widths: 6 on, 4 off
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Drawn after the image so it lies on top. The pen is 2 wide and centred on the path, so
        // an inset of 13 puts the stroke's outer edge at 12, in line with the image margin.
        painter.drawRoundedRect(QRectF(rect()).adjusted(13, 13, -13, -13), 10, 10);
    }
}

// --- Controls

ControlsPanel::ControlsPanel(QWidget* parent) : QWidget(parent) {}

void ControlsPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor material = palette().color(QPalette::Window);
    // Slightly see-through, so the image under the controls still shows faintly.
    material.setAlphaF(0.85f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(material);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

// --- Swipe, blend and difference

PlacedImageView::PlacedImageView(ImageSession& session, Kind kind, QWidget* parent)
    : QWidget(parent), m_session(session), m_kind(kind) {
    // Both name tables are indexed by the value of Kind, so their order must match the enum:
    // swipe, blend, difference.
    static const char* names[] = {"imageSwipeView", "imageBlendView", "imageDifferenceView"};
    setObjectName(names[static_cast<int>(kind)]);
    static const char* descriptions[] = {"Swipe needs an image on each side.", "Blend needs an image on each side.",
                                         "The difference view needs an image on each side."};
    m_empty = new EmptyStateView("imageEmptyState", "photo.on.rectangle", QStringLiteral("Open Both Images"), this);
    m_empty->setDescription(QString::fromUtf8(descriptions[static_cast<int>(kind)]));

    // The difference view has nothing to adjust and gets no panel or slider, which is why refresh
    // and layoutControls test these pointers before using them.
    if (kind != Kind::difference) {
        m_controls = new ControlsPanel(this);
        auto* column = new QVBoxLayout(m_controls);
        column->setContentsMargins(8, 8, 8, 8);
        column->setSpacing(2);
        m_slider = new QSlider(Qt::Horizontal, m_controls);
        m_slider->setRange(0, kSliderSteps);
        auto* caption = new QLabel(m_controls);
        QFont small = caption->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        caption->setFont(small);
        caption->setAlignment(Qt::AlignCenter);
        QPalette captionPalette = caption->palette();
        captionPalette.setColor(QPalette::WindowText, ViewText::secondaryColor(*this));
        caption->setPalette(captionPalette);
        if (kind == Kind::swipe) {
            ViewText::name(m_slider, "imageSwipeSlider", QStringLiteral("Swipe position"));
            caption->setText(QStringLiteral("Drag to swipe: left image before the line, right image after it"));
            connect(m_slider, &QSlider::valueChanged, this,
                    [this](int value) { m_session.setSwipePosition(static_cast<double>(value) / kSliderSteps); });
            column->addWidget(m_slider);
            // layoutControls reads this maximum as the preferred width of the panel; the blend
            // panel gets more because of its two buttons.
            m_controls->setMaximumWidth(380);
        } else {
            ViewText::name(m_slider, "imageBlendSlider", QStringLiteral("Blend"));
            caption->setText(QStringLiteral("Drag to fade from the left image to the right one"));
            connect(m_slider, &QSlider::valueChanged, this,
                    [this](int value) { m_session.setBlend(static_cast<double>(value) / kSliderSteps); });
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            auto* left = new QPushButton(QStringLiteral("Left"), m_controls);
            left->setObjectName("imageBlendLeft");
            left->setToolTip(QStringLiteral("Show only the left image"));
            // The buttons change the session and leave the slider alone; the slider takes the new
            // value in refresh.
            connect(left, &QPushButton::clicked, this, [this] { m_session.setBlend(0); });
            auto* right = new QPushButton(QStringLiteral("Right"), m_controls);
            right->setObjectName("imageBlendRight");
            right->setToolTip(QStringLiteral("Show only the right image"));
            connect(right, &QPushButton::clicked, this, [this] { m_session.setBlend(1); });
            row->addWidget(left);
            row->addWidget(m_slider, 1);
            row->addWidget(right);
            column->addLayout(row);
            m_controls->setMaximumWidth(420);
        }
        column->addWidget(caption);
    }
    refresh();
}

// The difference view depends on a computed result, not on the images: both can be loaded while it
// still has no content. The other kinds need both images.
bool PlacedImageView::hasContent() const {
    if (m_kind == Kind::difference) return m_session.difference().has_value();
    return m_session.left().image && m_session.right().image;
}

// Both images share one canvas, and so one scale and one box. It takes the larger width and the
// larger height separately: 800 by 600 and 600 by 900 give 800 by 900. Painting and mouse handling
// both call this, so they agree on where the box is.
ImagePlacement PlacedImageView::placement() const {
    QSize canvas;
    if (m_kind == Kind::difference) {
        if (m_session.difference()) canvas = m_session.difference()->highlight.size();
    } else if (hasContent()) {
        canvas = QSize(std::max(m_session.left().image->width(), m_session.right().image->width()),
                       std::max(m_session.left().image->height(), m_session.right().image->height()));
    }
    return ImagePlacement::place(size(), canvas);
}

void PlacedImageView::refresh() {
    const bool content = hasContent();
    m_empty->setVisible(!content);
    if (m_controls) m_controls->setVisible(content);
    if (m_slider) {
        const double value = m_kind == Kind::swipe ? m_session.swipePosition() : m_session.blend();
        // Without the blocker, setting the slider would send its rounded value back to the
        // session: a position of 0.12345 becomes step 123 and would return as 0.123.
        const QSignalBlocker blocker(m_slider);
        m_slider->setValue(static_cast<int>(std::lround(value * kSliderSteps)));
    }
    if (m_kind == Kind::blend) {
        setAccessibleName(q("Left image blended over the right image, " +
                            std::to_string(ImageGeometry::blendPercentLeft(m_session.blend())) + " percent left"));
    } else if (m_kind == Kind::difference) {
        setAccessibleName(q("Difference image. " + m_session.summary()));
    }
    layoutControls();
    update();
}

// The panel sits over the image outside any layout, so its place is computed here: centred, 10
// above the bottom edge and at least 10 from each side. With a maximum of 380, a view 500 wide
// gives x 60 and width 380, and one 300 wide gives x 10 and width 280. A view narrower than 20
// gives width 0.
void PlacedImageView::layoutControls() {
    m_empty->setGeometry(rect());
    if (!m_controls) return;
    const int width = std::min(m_controls->maximumWidth(), std::max(0, this->width() - 20));
    const int height = m_controls->sizeHint().height();
    m_controls->setGeometry((this->width() - width) / 2, this->height() - 10 - height, width, height);
}

void PlacedImageView::resizeEvent(QResizeEvent*) {
    layoutControls();
}

void PlacedImageView::paintEvent(QPaintEvent*) {
    // The code below reads both images or the difference without checking again, so this test has
    // to come first.
    if (!hasContent()) return;
    QPainter painter(this);
    const ImagePlacement place = placement();
    // Each side has its own cache. With a shared one, the two images would push each other out on
    // every paint.
    auto draw = [&](ScaledImage& cache, const QImage& image) {
        const QRectF target = place.imageRect(image.size());
        if (const QImage* scaled = cache.at(image, target.size().toSize()))
            painter.drawImage(target, *scaled, QRectF(QPointF(0, 0), scaled->size()));
    };
    if (m_kind == Kind::difference) {
        const ImageDifference& difference = *m_session.difference();
        // This kind shows a single image, so it uses the left cache and leaves the right one
        // untouched.
        draw(m_left, difference.highlight);
        if (difference.changedBounds) {
            // The outline is computed relative to the canvas at the current scale, then moved to
            // where the box lies in the view.
            QRectF outline =
                ImageGeometry::changedOutline(*difference.changedBounds, place.scale).translated(place.box.topLeft());
            painter.setPen(QPen(accent(*this), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(outline.adjusted(1, 1, -1, -1));  // stroked inside its edge
        }
        return;
    }
    // The right image is painted whole as the bottom layer; swipe then covers part of it with the
    // left image, and blend covers it with a translucent one.
    draw(m_right, *m_session.right().image);
    if (m_kind == Kind::swipe) {
        const double split = m_session.swipePosition() * place.box.width();
        painter.save();
        painter.setClipRect(QRectF(place.box.topLeft(), QSizeF(split, place.box.height())));
        draw(m_left, *m_session.left().image);
        // The clip ends at the split, so it has to go before the dividing line is drawn; otherwise
        // the half of the line to the right of the split would be cut off.
        painter.restore();
        painter.fillRect(QRectF(place.box.left() + split - 1, place.box.top(), 2, place.box.height()), accent(*this));
    } else {
        // Only the left image is faded. At blend 0.3 it is drawn at 0.7 over the opaque right
        // image, so where both are opaque the mix is 70 percent left and 30 percent right.
        painter.setOpacity(1.0 - m_session.blend());
        draw(m_left, *m_session.left().image);
    }
}

// Takes x in view coordinates and makes it relative to the box: with the box starting at 100 and
// 400 wide, x 200 is passed on as 100 out of 400.
void PlacedImageView::swipeTo(double x) {
    const ImagePlacement place = placement();
    // A collapsed box has no position to give.
    if (std::optional<double> fraction = ImageGeometry::swipeFraction(x - place.box.left(), place.box.width())) {
        m_session.setSwipePosition(*fraction);
    }
}

void PlacedImageView::mousePressEvent(QMouseEvent* event) {
    // A drag can start only inside the box. Other presses go to the base class, which lets the
    // parent widget have them.
    if (m_kind != Kind::swipe || !hasContent() || !placement().box.contains(event->position())) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_isDragging = true;
    // The line jumps to the pointer on the press itself, without waiting for a move.
    swipeTo(event->position().x());
}

void PlacedImageView::mouseReleaseEvent(QMouseEvent* event) {
    m_isDragging = false;
    QWidget::mouseReleaseEvent(event);
}

void PlacedImageView::mouseMoveEvent(QMouseEvent* event) {
    // Content is tested again because an image can go away during a drag. The box is not tested,
    // so a drag that began inside continues when the pointer leaves it.
    if (!m_isDragging || !hasContent()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    swipeTo(event->position().x());
}

}  // namespace brindleaf
