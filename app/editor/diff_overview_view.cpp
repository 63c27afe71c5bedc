#include "app/editor/diff_overview_view.h"

namespace brindleaf {

DiffOverviewView::DiffOverviewView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("differenceOverview"));
    setAccessibleName(QStringLiteral("Difference overview"));
    setGeometry(0, 0, 16, 400);
}

}  // namespace brindleaf
