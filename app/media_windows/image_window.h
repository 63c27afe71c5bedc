#pragma once

#include <memory>
#include <optional>

#include <QMainWindow>

#include "app/media_windows/image_session.h"
#include "app/requests/pair_requests.h"

class QAction;
class QActionGroup;
class QLabel;
class QProgressBar;
class QSlider;
class QSplitter;
class QStackedWidget;
class QToolButton;

namespace brindleaf {

class EmptyStateView;
class ImagePane;
class ImageSideHeader;
class MetadataPanel;
class PlacedImageView;
class WindowManager;

// The image comparison window: a header per side, the images in the chosen mode over a
// checkerboard, a status bar, the toolbar's mode, metadata and tolerance controls, and the
// metadata inspector. Everything shown follows its session.
class ImageWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 720;
    static constexpr int kMinimumHeight = 460;

    explicit ImageWindow(std::optional<ImageRequest> request, QWidget* parent = nullptr);
    ~ImageWindow() override;

    ImageSession* session() const { return m_session.get(); }
    ImageSideHeader* header(PaneSide side) const { return side == PaneSide::left ? m_leftHeader : m_rightHeader; }
    QString statusText() const;
    QString statusSymbol() const { return m_statusSymbolName; }
    QToolButton* metadataLink() const { return m_metadataLink; }
    MetadataPanel* metadataPanel() const { return m_metadata; }
    // What stands in the comparison area now.
    QWidget* centreContent() const;
    EmptyStateView* errorPlaceholder() const { return m_error; }

    static void registerScene(WindowManager& manager);

private:
    void refresh();

    std::unique_ptr<ImageSession> m_session;
    ImageSideHeader* m_leftHeader = nullptr;
    ImageSideHeader* m_rightHeader = nullptr;
    QStackedWidget* m_area = nullptr;
    EmptyStateView* m_error = nullptr;
    QWidget* m_sideBySide = nullptr;
    ImagePane* m_leftPane = nullptr;
    ImagePane* m_rightPane = nullptr;
    PlacedImageView* m_swipe = nullptr;
    PlacedImageView* m_blend = nullptr;
    PlacedImageView* m_difference = nullptr;
    QSplitter* m_splitter = nullptr;
    MetadataPanel* m_metadata = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_statusSymbol = nullptr;
    QString m_statusSymbolName;
    QLabel* m_summary = nullptr;
    QToolButton* m_metadataLink = nullptr;
    QActionGroup* m_modes = nullptr;
    QAction* m_metadataToggle = nullptr;
    QSlider* m_tolerance = nullptr;
    QLabel* m_toleranceValue = nullptr;
};

}  // namespace brindleaf
