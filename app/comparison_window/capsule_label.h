#pragma once

#include <QColor>
#include <QLabel>

namespace brindleaf {

// A short text on a capsule: the text in a colour, the capsule filled with the same colour at a
// low opacity (or in a fill of its own). Used for the change counts and the header's badges.
class CapsuleLabel : public QLabel {
    Q_OBJECT

public:
    explicit CapsuleLabel(QWidget* parent = nullptr);

    void setColors(QColor text, QColor fill);
    QColor textColor() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_text;
    QColor m_fill;
};

}  // namespace brindleaf
