#pragma once

#include <QFont>
#include <QPointer>
#include <QWidget>

namespace brindleaf {

class MergeEditorController;

// The line numbers left of the merge result, one per line that starts in view; the empty line
// after a final line break has none. Paints only what is visible.
class MergeLineNumberRuler : public QWidget {
    Q_OBJECT

public:
    static constexpr int kThickness = 44;

    MergeLineNumberRuler(MergeEditorController& editor, QWidget* parent);

    // The numbers painted last, in order (for tests).
    const std::vector<int>& paintedNumbers() const noexcept { return m_painted; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<MergeEditorController> m_editor;
    QFont m_font;
    std::vector<int> m_painted;
};

}  // namespace brindleaf
