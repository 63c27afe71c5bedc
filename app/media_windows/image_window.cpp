/*
 * Builds the comparison window around one ImageSession and keeps what it shows in step with it.
 * The constructor makes the session first and hands it to the headers, image views and metadata
 * panel, then hangs an observer on it that calls refresh(). Data runs in a loop: a control writes
 * its new value to the session, the session reports a change, and refresh() copies the session's
 * state into the widgets. That copying must not count as user input, so refresh() blocks the
 * signals of the controls that would answer it. Destruction goes the other way round, views before
 * session.
 */
#include "app/media_windows/image_window.h"

#include <QAction>
#include <QActionGroup>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/base/display_text.h"
#include "app/base/session_observer.h"
#include "app/media_windows/image_placement.h"
#include "app/media_windows/image_views.h"
#include "app/media_windows/media_window_parts.h"
#include "app/media_windows/metadata_panel.h"
#include "app/requests/pair_requests.h"
#include "app/shell/symbol_images.h"
#include "app/shell/window_manager.h"
#include "app/ui/empty_state_view.h"
#include "app/ui/shortened_text_label.h"
#include "app/ui/view_text.h"

namespace brindleaf {

namespace {

using ViewText::q;

// The comparison area: the checkerboard behind whatever mode stands in it.
class CheckerboardStack : public QStackedWidget {
public:
    using QStackedWidget::QStackedWidget;

protected:
    // Replaces the stack's own painting and fills its whole area, so the pattern shows wherever
    // the current page leaves its ground unpainted. The widget goes along as the source of the
    // colours.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        Checkerboard::paint(painter, rect(), *this);
    }
};

}  // namespace

ImageWindow::ImageWindow(std::optional<ImageRequest> request, QWidget* parent) : QMainWindow(parent) {
    setObjectName("imageWindow");
    m_session = std::make_unique<ImageSession>();
    // The handlers below capture this raw pointer; the window owns the session and lets go of it
    // in the destructor.
    ImageSession* session = m_session.get();

    auto* content = new QWidget(this);
    content->setMinimumSize(kMinimumWidth, kMinimumHeight);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_leftHeader = new ImageSideHeader(*session, PaneSide::left, content);
    m_rightHeader = new ImageSideHeader(*session, PaneSide::right, content);
    MediaWindowParts::addSideHeaders(*column, m_leftHeader, m_rightHeader, content);

    m_area = new CheckerboardStack(content);
    m_area->setObjectName("imageArea");
    m_error = new EmptyStateView("imageErrorPlaceholder", "exclamationmark.triangle",
                                 QStringLiteral("Can't Open the Image"), m_area);
    m_sideBySide = new QWidget(m_area);
    m_sideBySide->setObjectName("imageSideBySide");
    auto* panes = new QHBoxLayout(m_sideBySide);
    panes->setContentsMargins(0, 0, 0, 0);
    panes->setSpacing(1);
    m_leftPane = new ImagePane(*session, PaneSide::left, m_sideBySide);
    m_rightPane = new ImagePane(*session, PaneSide::right, m_sideBySide);
    panes->addWidget(m_leftPane, 1);
    panes->addWidget(ViewText::verticalDivider(m_sideBySide));
    panes->addWidget(m_rightPane, 1);
    m_swipe = new PlacedImageView(*session, PlacedImageView::Kind::swipe, m_area);
    m_blend = new PlacedImageView(*session, PlacedImageView::Kind::blend, m_area);
    m_difference = new PlacedImageView(*session, PlacedImageView::Kind::difference, m_area);
    // The casts give the braced list one element type, which the loop needs. The order of the
    // pages is free: refresh() picks a page by pointer, not by its index in the stack.
    for (QWidget* page : {static_cast<QWidget*>(m_error), m_sideBySide, static_cast<QWidget*>(m_swipe),
                          static_cast<QWidget*>(m_blend), static_cast<QWidget*>(m_difference)}) {
        m_area->addWidget(page);
    }
    column->addWidget(m_area, 1);
    column->addWidget(ViewText::divider(content));

    auto [status, statusRow] = MediaWindowParts::statusBar("imageStatusBar", content);
    m_progress = MediaWindowParts::busyIndicator(status);
    m_statusSymbol = new QLabel(status);
    // Beside the inspector the bar is narrow: the summary gives way with an ellipsis (the subtitle
    // holds it whole) rather than being cut off under the link and the note.
    m_summary = new ShortenedTextLabel(Qt::ElideRight, status);
    m_summary->setObjectName("imageStatusSummary");
    QFont statusFont = m_summary->font();
    statusFont.setPointSizeF(11);
    statusFont.setWeight(QFont::Medium);
    m_summary->setFont(statusFont);
    m_metadataLink = new QToolButton(status);
    m_metadataLink->setObjectName("imageMetadataLink");
    m_metadataLink->setAutoRaise(true);
    m_metadataLink->setCursor(Qt::PointingHandCursor);
    m_metadataLink->setToolTip(QStringLiteral("Show the metadata panel"));
    connect(m_metadataLink, &QToolButton::clicked, this, [session] { session->setShowsMetadata(true); });
    auto* note = new QLabel(QStringLiteral("Images are only read, never changed."), status);
    QPalette notePalette = note->palette();
    notePalette.setColor(QPalette::WindowText, ViewText::secondaryColor(*this));
    note->setPalette(notePalette);
    statusRow->addWidget(m_progress);
    statusRow->addWidget(m_statusSymbol);
    statusRow->addWidget(m_summary);
    statusRow->addWidget(m_metadataLink);
    statusRow->addStretch(1);
    statusRow->addWidget(note);
    column->addWidget(status);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName("imageSplitter");
    // A collapsible pane can be dragged to width 0, which the splitterMoved handler below takes as
    // closing the inspector.
    m_splitter->setChildrenCollapsible(true);
    m_splitter->addWidget(content);
    m_metadata = new MetadataPanel(*session, m_splitter);
    m_metadata->setMaximumWidth(600);
    m_splitter->addWidget(m_metadata);
    // Width gained by enlarging the window goes to the images; the inspector keeps its own.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setSizes({800, 380});
    // Dragging the handle emits this signal, setSizes() does not, so refresh() can size the panes
    // without ending up here.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this, session] {
        // Dragging the inspector shut closes it.
        if (m_splitter->sizes().value(1) == 0) session->setShowsMetadata(false);
    });
    setCentralWidget(m_splitter);

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName("imageToolbar");
    toolbar->setMovable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* viewLabel = new QLabel(QStringLiteral("View"), toolbar);
    toolbar->addWidget(viewLabel);
    m_modes = new QActionGroup(this);
    m_modes->setExclusive(true);
    const QString modeHelp = QStringLiteral(
        "Show the images side by side, swipe between them, blend one into the other, or highlight the pixels that "
        "differ");
    // The actions join the group in the order of kModes, and refresh() finds the one to check by
    // the number of the mode, so that order has to match the enum's values.
    for (ImageSession::Mode mode : ImageSession::kModes) {
        QAction* action = toolbar->addAction(q(ImageSession::label(mode)));
        action->setObjectName(q(std::string("imageMode.") + std::string(ImageSession::rawValue(mode))));
        action->setCheckable(true);
        action->setToolTip(modeHelp);
        m_modes->addAction(action);
        // triggered comes from a user's choice and not from setChecked(), which is why refresh()
        // can check a mode without blocking signals. The metadata button's toggled fires for both.
        connect(action, &QAction::triggered, this, [session, mode] { session->setMode(mode); });
    }
    toolbar->addSeparator();
    m_metadataToggle = toolbar->addAction(SymbolImages::icon("info.circle"), QStringLiteral("Metadata"));
    m_metadataToggle->setObjectName("imageMetadataToggle");
    m_metadataToggle->setCheckable(true);
    m_metadataToggle->setToolTip(
        QStringLiteral("Compare the images' metadata: resolution, color profile, camera and EXIF details"));
    connect(m_metadataToggle, &QAction::toggled, this, [session](bool on) { session->setShowsMetadata(on); });
    toolbar->addSeparator();
    auto* tolerance = new QWidget(toolbar);
    tolerance->setObjectName("imageTolerance");
    tolerance->setToolTip(QStringLiteral(
        "Ignore color differences up to this amount (0\u2013255 per channel), such as compression noise"));
    tolerance->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* toleranceRow = new QHBoxLayout(tolerance);
    toleranceRow->setContentsMargins(0, 0, 0, 0);
    toleranceRow->setSpacing(6);
    auto* toleranceLabel = new QLabel(QStringLiteral("Tolerance"), tolerance);
    QPalette captionPalette = toleranceLabel->palette();
    captionPalette.setColor(QPalette::WindowText, ViewText::secondaryColor(*this));
    toleranceLabel->setPalette(captionPalette);
    m_tolerance = new QSlider(Qt::Horizontal, tolerance);
    ViewText::name(m_tolerance, "imageToleranceSlider", QStringLiteral("Tolerance"));
    m_tolerance->setRange(0, 64);
    m_tolerance->setFixedWidth(110);
    connect(m_tolerance, &QSlider::valueChanged, this, [session](int value) { session->setTolerance(value); });
    m_toleranceValue = new QLabel(tolerance);
    m_toleranceValue->setObjectName("imageToleranceValue");
    // The fixed width keeps the row still when the number grows from one digit to two, as from 9
    // to 10.
    m_toleranceValue->setFixedWidth(22);
    m_toleranceValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_toleranceValue->setFont(digits);
    toleranceRow->addWidget(toleranceLabel);
    toleranceRow->addWidget(m_tolerance);
    toleranceRow->addWidget(m_toleranceValue);
    toolbar->addWidget(tolerance);
    addToolBar(Qt::TopToolBarArea, toolbar);

    session->attach(this);
    // refresh() uses the widgets without null checks, so the observer comes after the last of them
    // has been made.
    new SessionObserver(session, this, [this] { refresh(); });
    // The panel updates its content through these three signals; the window's refresh() merely
    // shows or hides it.
    for (auto signal : {&ImageSession::leftChanged, &ImageSession::rightChanged,
                        &ImageSession::metadataShowsOnlyDifferencesChanged}) {
        connect(session, signal, m_metadata, &MetadataPanel::refresh);
    }
    // Fills in the texts and the page of a window without images before any requested file starts
    // to open.
    refresh();

    if (request) {
        MediaWindowParts::openRequestedSides(session, request->left, request->right);
    }
}

// Members are destroyed before the QWidget base deletes the child widgets, so leaving the views to
// the base would give them a session that is already gone. Deleting the central widget here takes
// the splitter, headers, views and panel down first.
ImageWindow::~ImageWindow() {
    // The views read the session to the end.
    delete takeCentralWidget();
    m_session.reset();
}

// The whole sentence, even when the label draws it shortened.
QString ImageWindow::statusText() const {
    return m_summary->text();
}

QWidget* ImageWindow::centreContent() const {
    return m_area->currentWidget();
}

// Copies the session's state into the widgets whatever has changed, so it can run any number of
// times with the same result.
void ImageWindow::refresh() {
    const ImageSession& session = *m_session;
    // The summary joins the title when both sides have an image. With b.png alone the title stays
    // "b.png[*]", while the status bar still shows the summary.
    const bool bothImages = session.left().image && session.right().image;
    setWindowTitle(DisplayText::windowTitle(DisplayText::visible(session.title()),
                                            bothImages ? DisplayText::visible(session.summary()) : std::string()));
    m_leftHeader->refresh();
    m_rightHeader->refresh();
    m_leftPane->refresh();
    m_rightPane->refresh();
    m_swipe->refresh();
    m_blend->refresh();
    m_difference->refresh();

    // An error outranks the mode: its page stands in for each mode's view, yet the mode stays in
    // the session, so the chosen view returns once the error is gone.
    if (session.errorMessage()) {
        m_error->setDescription(q(*session.errorMessage()));
        m_area->setCurrentWidget(m_error);
    } else {
        // Indexed by the numeric value of the mode, so a mode added to the enum needs its page
        // here at the same position; a value past the last entry would read outside the array.
        QWidget* pages[] = {m_sideBySide, m_swipe, m_blend, m_difference};
        m_area->setCurrentWidget(pages[static_cast<int>(session.mode())]);
    }
    m_modes->actions().at(static_cast<int>(session.mode()))->setChecked(true);

    m_progress->setVisible(session.isComparing());
    // Without a finished comparison there is no difference, which counts as not identical and
    // gives the neutral symbol.
    const bool identical = session.difference() && session.difference()->isIdentical();
    m_statusSymbolName = identical ? QStringLiteral("checkmark.circle") : QStringLiteral("photo.on.rectangle");
    m_statusSymbol->setPixmap(SymbolImages::pixmap(m_statusSymbolName.toStdString(), 14,
                                                   identical ? ViewText::green() : ViewText::secondaryColor(*this),
                                                   devicePixelRatioF()));
    m_summary->setText(q(session.summary()));
    // The link is hidden for no count and for 0. A count of 1 reads "1 metadata field differs", 2
    // reads "2 metadata fields differ"; without a count the old text stays behind the hidden link.
    const std::optional<std::int64_t> count = session.metadataDifferenceCount();
    m_metadataLink->setVisible(count && *count >= 1);
    if (count) {
        m_metadataLink->setText(
            q(std::to_string(*count) + " metadata " + (*count == 1 ? "field differs" : "fields differ")));
    }

    {
        // setChecked() would emit toggled, whose handler would write to the session in the middle
        // of this update.
        const QSignalBlocker blocker(m_metadataToggle);
        m_metadataToggle->setChecked(session.showsMetadata());
    }
    // Equal values mean that panel and session disagree: hidden while it should show, or the
    // reverse. isHidden() gives the panel's own state even before the window is on screen, which
    // isVisible() would not. The sizes are set on this change alone, so a width the user has
    // dragged survives other refreshes; a splitter 1100 wide is divided into 719 and 380.
    if (m_metadata->isHidden() == session.showsMetadata()) {
        m_metadata->setVisible(session.showsMetadata());
        if (session.showsMetadata()) m_splitter->setSizes({std::max(0, m_splitter->width() - 381), 380});
    }
    {
        // Blocked for the same reason as the toggle. setValue() clamps to 0 to 64, and with the
        // signal off a clamped value isn't written back to the session.
        const QSignalBlocker blocker(m_tolerance);
        m_tolerance->setValue(session.tolerance());
    }
    m_toleranceValue->setText(QString::number(session.tolerance()));
}

void ImageWindow::registerScene(WindowManager& manager) {
    const Scenes::Scene scene{.identifier = ImageRequest::kScene,
                              .kind = Scenes::Kind::valueGroup,
                              .title = "Image Comparison",
                              .defaultWidth = 1100,
                              .defaultHeight = 720,
                              .kindName = "image comparison",
                              .decode = &SceneValue::decode<ImageRequest>};
    // Builds the window from a scene's value. get() gives null when the value holds no
    // ImageRequest, and the window then starts without images.
    manager.registerScene(scene, [](const SceneValue& value) -> QWidget* {
        std::optional<ImageRequest> request;
        if (const auto* given = value.get<ImageRequest>()) request = *given;
        return new ImageWindow(std::move(request));
    });
}

}  // namespace brindleaf
