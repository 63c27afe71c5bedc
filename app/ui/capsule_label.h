#pragma once

#include <string>
#include <string_view>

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
    // A symbol before the text, in the text's colour. (A QLabel holds either a text or a pixmap, so
    // the symbol is kept apart.)
    void setSymbol(std::string_view symbol);
    const std::string& symbol() const { return m_symbol; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_text;
    QColor m_fill;
    std::string m_symbol;
};

}  // namespace brindleaf
