#pragma once

#include <QWidget>

namespace brindleaf {

class CompareEditorController;

// The strip between the two panes.
class DiffGutterView : public QWidget {
    Q_OBJECT

public:
    explicit DiffGutterView(QWidget* parent = nullptr);

    CompareEditorController* controller() const noexcept { return m_controller; }
    void setController(CompareEditorController* controller) noexcept { m_controller = controller; }

private:
    CompareEditorController* m_controller = nullptr;  // the owner of this view, so it outlives it
};

}  // namespace brindleaf
