/*
 * Places four child widgets side by side at full height, without a Qt layout, again after each
 * resize and each change of the split ratio. The starting ratio comes from the stored defaults.
 */
#include "app/editor/compare_container_view.h"

#include <algorithm>
#include <cmath>

#include "app/shell/app_defaults.h"

namespace brindleaf {

CompareContainerView::CompareContainerView(QWidget* leftPane, QWidget* gutter, QWidget* rightPane, QWidget* overview,
                                           QWidget* parent)
    : QWidget(parent), m_left(leftPane), m_gutter(gutter), m_right(rightPane), m_overview(overview) {
    setObjectName(QStringLiteral("compareEditor"));
    m_splitRatio = storedSplitRatio(AppDefaults::shared());
    for (QWidget* child : {leftPane, gutter, rightPane, overview}) child->setParent(this);
    resize(900, 600);
    layoutChildren();
}

double CompareContainerView::storedSplitRatio(const AppDefaults& defaults) {
    const double stored = defaults.doubleValue(kSplitRatioKey).value_or(0);
    // The negated test also catches NaN, which std::clamp would pass through.
    if (!(stored > 0)) return 0.5;
    return std::clamp(stored, kMinimumSplitRatio, kMaximumSplitRatio);
}

void CompareContainerView::setSplitRatio(double ratio) {
    if (ratio == m_splitRatio) return;
    m_splitRatio = ratio;
    layoutChildren();
}

void CompareContainerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

void CompareContainerView::layoutChildren() {
    const int width = this->width();
    const int height = this->height();
    const int available = std::max(width - kOverviewWidth, 0);
    // At width 900 and ratio 0.5, available is 884 and the sides share 836: the left gets 418, the
    // gutter starts at 418, the right at 466 with 418, the overview at 884. The right side takes
    // what rounding leaves over, so no gap appears.
    const int leftWidth = static_cast<int>(std::round(std::max(available - kGutterWidth, 0) * m_splitRatio));
    if (m_left) m_left->setGeometry(0, 0, leftWidth, height);
    if (m_gutter) m_gutter->setGeometry(leftWidth, 0, kGutterWidth, height);
    if (m_right)
        m_right->setGeometry(leftWidth + kGutterWidth, 0, std::max(available - leftWidth - kGutterWidth, 0), height);
    if (m_overview) m_overview->setGeometry(available, 0, kOverviewWidth, height);
}

}  // namespace brindleaf
