#pragma once

#include <cstdint>
#include <optional>

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "core/base/pane_side.h"
#include "core/diff/diff_layout.h"

namespace brindleaf {

class CompareEditorController;

// The strip between the two panes: every difference as a band at its rows, two painted copy
// arrows over each band, the current difference outlined. The strip is also the splitter:
// dragging it sideways changes the split ratio, a double click resets it.
class DiffGutterView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeaderHeight = 46;
    static constexpr int kButtonSize = 16;

    // A copy arrow of one difference.
    struct ArrowButton {
        TransferDirection direction;
        std::int64_t differenceIndex;
        bool operator==(const ArrowButton&) const = default;
    };

    explicit DiffGutterView(QWidget* parent = nullptr);

    CompareEditorController* controller() const noexcept { return m_controller; }
    void setController(CompareEditorController* controller) noexcept { m_controller = controller; }

    // What a screen reader says for a difference.
    static QString describe(const DiffLayout::Region& region);

    std::vector<DiffLayout::Region> visibleRegions() const;
    QRectF band(const DiffLayout::Region& region) const;
    QRectF arrowSquare(const DiffLayout::Region& region, TransferDirection direction) const;
    std::optional<ArrowButton> button(QPointF point) const;
    std::optional<DiffLayout::Region> region(QPointF point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    double rowPosition(std::int64_t row) const;
    void updateHover(std::optional<QPointF> point);
    void drawArrow(QPainter& painter, const ArrowButton& button, const QRectF& square, DiffBlockKind kind);

    CompareEditorController* m_controller = nullptr;  // the owner of this view, so it outlives it
    std::optional<ArrowButton> m_hovered;
    std::optional<ArrowButton> m_pressed;
    std::optional<QPointF> m_mouseDownPoint;
    bool m_isDraggingSplitter = false;
};

}  // namespace brindleaf
