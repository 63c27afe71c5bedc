/*
 * Keeps a header, a scroll view and a placeholder placed by hand inside one widget. The
 * constructor, a setter given a different view and resizeEvent all end in layoutChildren, which
 * works every frame out again from the current size.
 */
#include "app/editor/pane_container_view.h"

#include <algorithm>

namespace brindleaf {

PaneContainerView::PaneContainerView(QWidget* scrollView, QWidget* parent) : QWidget(parent), m_scrollView(scrollView) {
    resize(400, 400);
    scrollView->setParent(this);
    layoutChildren();
}

void PaneContainerView::setHeaderView(QWidget* view) {
    if (m_header == view) return;
    // Deletion waits for the event loop, so the old header may itself have triggered this call.
    if (m_header) m_header->deleteLater();
    m_header = view;
    if (view) {
        view->setParent(this);
        view->show();
    }
    layoutChildren();
}

void PaneContainerView::setPlaceholderView(QWidget* view) {
    if (m_placeholder == view) return;
    if (m_placeholder) m_placeholder->deleteLater();
    m_placeholder = view;
    if (view) {
        view->setParent(this);
        view->raise();
        view->setVisible(m_isPlaceholderVisible);
    }
    layoutChildren();
}

void PaneContainerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

void PaneContainerView::layoutChildren() {
    const int width = this->width();
    const int height = this->height();
    if (m_header) m_header->setGeometry(0, 0, width, kHeaderHeight);
    // At a height of 30 the frame is 0 high at y 46, not -16.
    const QRect scrollFrame(0, kHeaderHeight, width, std::max(height - kHeaderHeight, 0));
    if (m_scrollView) m_scrollView->setGeometry(scrollFrame);
    if (m_placeholder) m_placeholder->setGeometry(scrollFrame);
}

}  // namespace brindleaf
