#pragma once

#include <QPointer>
#include <QWidget>

#include "core/base/pane_side.h"

class QLabel;
class QPushButton;

namespace brindleaf {

class FileDropTarget;
class FolderComparisonSession;

// One side's half of the window while a folder is missing: what the side holds, an invitation to
// drop or choose a folder, and a dashed outline while a drag with files is over it.
class FolderDropZone : public QWidget {
    Q_OBJECT

public:
    // The outline's dashes and gaps in pen widths (6 and 4 points at a width of 2).
    static constexpr qreal kDash[] = {3, 2};

    FolderDropZone(FolderComparisonSession& session, PaneSide side, QWidget* parent = nullptr);

    bool isTargeted() const noexcept;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QPointer<FolderComparisonSession> m_session;
    PaneSide m_side;
    FileDropTarget* m_drop = nullptr;
    QLabel* m_symbol = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_hint = nullptr;
    QPushButton* m_choose = nullptr;
};

}  // namespace brindleaf
