#pragma once

#include <cstdint>
#include <optional>

#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace brindleaf {

class PaneTextView;
class EditorPane;

// The line numbers at the left of a pane. Rows are not lines: a spacer row gets no number, a fold
// marker row gets "⋯", rows hidden in a fold get nothing, and a wrapped line is numbered once, on
// its first fragment. A thin bar in the difference's accent marks this side's changed lines. Its
// width follows the number of digits the line count needs.
class LineNumberRulerView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kInitialThickness = 36;

    explicit LineNumberRulerView(PaneTextView* textView);

    EditorPane* pane() const noexcept;
    void setPane(EditorPane* pane) noexcept;
    const QFont& numberFont() const noexcept { return m_numberFont; }

    int requiredThickness() const noexcept { return m_thickness; }
    static int thickness(std::int64_t lineCount, double characterWidth);
    // Called after every rebuild of the pane's line index; answers whether the width changed.
    bool updateThickness(std::int64_t lineCount, double characterWidth);

    // What row `row` shows: a line number, "⋯", or nothing.
    std::optional<QString> label(std::int64_t row) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The number of a row that is neither hidden nor a fold marker; nothing for a spacer row.
    std::optional<QString> number(std::int64_t row) const;

    QPointer<EditorPane> m_pane;
    QPointer<PaneTextView> m_textView;
    QFont m_numberFont;
    int m_thickness = kInitialThickness;
};

}  // namespace brindleaf
