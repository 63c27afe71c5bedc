#include "app/editor/diff_gutter_view.h"

namespace brindleaf {

DiffGutterView::DiffGutterView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("differenceGutter"));
    setAccessibleName(QStringLiteral("Differences"));
    setGeometry(0, 0, 48, 400);
}

}  // namespace brindleaf
