#pragma once

#include <QPointer>
#include <QWidget>

#include "app/comparison/comparison_session.h"
#include "core/base/pane_side.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedLayout;

namespace brindleaf {

class FileDropTarget;

// Covers a side's text area while the side holds no text: the ways to fill an empty side, a
// spinner while a first file loads, the facts of a binary file. Its only state of its own is
// whether a drag of files is over it.
class PanePlaceholderView : public QWidget {
    Q_OBJECT

public:
    PanePlaceholderView(ComparisonSession& session, PaneSide side, QWidget* parent = nullptr);

    bool isTargeted() const noexcept;
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<ComparisonSession> m_session;
    PaneSide m_side;
    FileDropTarget* m_drop = nullptr;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_binary = nullptr;
    QWidget* m_empty = nullptr;
    QLabel* m_byteCount = nullptr;
};

}  // namespace brindleaf
