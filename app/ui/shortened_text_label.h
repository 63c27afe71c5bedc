#pragma once

#include <QLabel>

namespace brindleaf {

// One line of plain text, shortened with "…" where it does not fit (in the middle or at the
// start), so that a long name or path never pushes the controls beside it out of view.
class ShortenedTextLabel : public QLabel {
    Q_OBJECT

public:
    explicit ShortenedTextLabel(Qt::TextElideMode mode, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode m_mode;
};

}  // namespace brindleaf
