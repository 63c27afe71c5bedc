#include "app/ui/shortened_text_label.h"

#include <cmath>

#include <QPainter>

namespace brindleaf {

namespace {

// A name may hold line breaks; the label shows them as spaces, as one line.
QString oneLine(QString text) {
    for (QChar& c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return text;
}

}  // namespace

ShortenedTextLabel::ShortenedTextLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), m_mode(mode) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ShortenedTextLabel::sizeHint() const {
    // Rounded up: a width rounded down would make the text one fraction too wide to show whole.
    const QFontMetricsF metrics(font());
    const QMargins margins = contentsMargins();
    const auto width = static_cast<int>(std::ceil(metrics.horizontalAdvance(oneLine(text()))));
    return {width + margins.left() + margins.right() + 2 * margin(),
            static_cast<int>(std::ceil(metrics.height())) + margins.top() + margins.bottom() + 2 * margin()};
}

QSize ShortenedTextLabel::minimumSizeHint() const {
    return {QFontMetrics(font()).horizontalAdvance(QStringLiteral("…")) * 3, sizeHint().height()};
}

void ShortenedTextLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    QString shown = fontMetrics().elidedText(oneLine(text()), m_mode, contentsRect().width());
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shown);
}

}  // namespace brindleaf
