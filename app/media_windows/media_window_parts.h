#pragma once

#include <filesystem>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>
#include <QColor>

#include "core/base/pane_side.h"

class QAbstractScrollArea;
class QHBoxLayout;
class QKeyEvent;
class QPainter;
class QProgressBar;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace brindleaf {

// The pieces the media windows build the same way: the side-header row, the status bar, the
// sides' badges and the opening of the sides a request names.
namespace MediaWindowParts {

// Adds the two side headers with the line between them, then the divider below the row.
void addSideHeaders(QVBoxLayout& column, QWidget* left, QWidget* right, QWidget* content);

// The status bar below the comparison area; its row holds whatever the window shows there.
struct StatusBar {
    QWidget* bar = nullptr;
    QHBoxLayout* row = nullptr;
};
StatusBar statusBar(const char* objectName, QWidget* parent);

// The small busy bar shown while a comparison runs.
QProgressBar* busyIndicator(QWidget* parent);

// The "L" or "R" badge's fill in the widget's current appearance.
QColor sideBadgeColor(const QWidget& widget, PaneSide side);

// Paints the side's badge at the start of a side header.
void paintSideBadge(QPainter& painter, const QWidget& header, PaneSide side);

// Shows the comparison's page in the content area. The page arrives after the window was shown,
// when Qt had given the first focus to a header button or to nothing, so on arriving it takes the
// focus (`focus`, the widget the keys scroll) from wherever it was.
void showComparison(QStackedWidget& area, QWidget& page, QWidget& focus);

// A view without selection has no cursor for the arrow, page, Home and End keys to move, so they
// scroll the view itself; true when the key did.
bool scrollByKey(QAbstractScrollArea& view, const QKeyEvent& event);

// Opens the sides a request names. Both are read at once; the right side is taken in after the
// left, as though they were opened one after the other (what the right side shows may depend on
// the left one). Each open looks after its session's lifetime itself.
template <typename Session>
void openRequestedSides(Session* session, std::optional<std::filesystem::path> left,
                        std::optional<std::filesystem::path> right) {
    if (left && right) {
        QCoro::Task<> first = session->open(std::move(*left), PaneSide::left);
        (void)session->open(std::move(*right), PaneSide::right, std::move(first));
    } else if (left) {
        (void)session->open(std::move(*left), PaneSide::left);
    } else if (right) {
        (void)session->open(std::move(*right), PaneSide::right);
    }
}

}  // namespace MediaWindowParts

}  // namespace brindleaf
