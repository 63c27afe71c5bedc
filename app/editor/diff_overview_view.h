#pragma once

#include <QRectF>
#include <QWidget>

#include "core/diff/diff_layout.h"

namespace brindleaf {

class CompareEditorController;

// The bar at the right edge: one mark per difference at its place in the whole aligned document,
// the current difference outlined and the part the panes show. A click on a mark selects and
// reveals that difference; elsewhere it scrolls there.
class DiffOverviewView : public QWidget {
    Q_OBJECT

public:
    explicit DiffOverviewView(QWidget* parent = nullptr);

    CompareEditorController* controller() const noexcept { return m_controller; }
    void setController(CompareEditorController* controller) noexcept { m_controller = controller; }

    QRectF track() const;
    double documentHeight() const;
    double trackY(double documentOffset) const;
    double documentOffset(double trackY) const;
    QRectF markRect(const DiffLayout::Region& region) const;
    QString accessibleValue() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool showsText() const;

    CompareEditorController* m_controller = nullptr;  // the owner of this view, so it outlives it
};

}  // namespace brindleaf
