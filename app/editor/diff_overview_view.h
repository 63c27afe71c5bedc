#pragma once

#include <QWidget>

namespace brindleaf {

class CompareEditorController;

// The strip at the right edge that shows all differences at once.
class DiffOverviewView : public QWidget {
    Q_OBJECT

public:
    explicit DiffOverviewView(QWidget* parent = nullptr);

    CompareEditorController* controller() const noexcept { return m_controller; }
    void setController(CompareEditorController* controller) noexcept { m_controller = controller; }

private:
    CompareEditorController* m_controller = nullptr;  // the owner of this view, so it outlives it
};

}  // namespace brindleaf
