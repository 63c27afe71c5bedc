#include "app/merge/merge_line_number_ruler.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>

#include "app/merge/merge_editor_controller.h"
#include "app/merge/merge_text_view.h"
#include "app/ui/diff_palette.h"

namespace brindleaf {

MergeLineNumberRuler::MergeLineNumberRuler(MergeEditorController& editor, QWidget* parent)
    : QWidget(parent), m_editor(&editor) {
    setObjectName("mergeLineNumberRuler");
    m_font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    m_font.setPointSizeF(10);
    m_font.setWeight(QFont::Normal);
    setFixedWidth(kThickness);
}

void MergeLineNumberRuler::paintEvent(QPaintEvent* event) {
    m_painted.clear();
    QPainter painter(this);
    painter.fillRect(rect(), DiffPalette::color(DiffPalette::Colour::gutterBackground, *this));
    painter.fillRect(QRectF(width() - 0.5, event->rect().top(), 0.5, event->rect().height()),
                     DiffPalette::color(DiffPalette::Colour::separator, *this));
    if (!m_editor) return;
    MergeTextView* view = m_editor->textView();
    const std::u16string& text = m_editor->text();
    if (!view || text.empty()) return;
    painter.setFont(m_font);
    painter.setPen(DiffPalette::color(DiffPalette::Colour::lineNumber, *this));
    const QFontMetricsF metrics(m_font);
    const double bottom = event->rect().bottom();
    const bool endsWithNewline = text.back() == u'\n';
    // Every line is one block, so the block number is the line's.
    for (QTextBlock block = view->firstShownBlock(); block.isValid(); block = block.next()) {
        const QRectF fragment = view->blockRect(block);
        if (fragment.top() > bottom) break;
        // The empty line after a final line break is no line of its own.
        if (endsWithNewline && !block.next().isValid()) break;
        if (fragment.bottom() < event->rect().top()) continue;
        const int number = block.blockNumber() + 1;
        const QString label = QString::number(number);
        const double labelWidth = metrics.horizontalAdvance(label);
        const double y = fragment.top() + (fragment.height() - metrics.height()) / 2;
        painter.drawText(QPointF(kThickness - labelWidth - 6, y + metrics.ascent()), label);
        m_painted.push_back(number);
    }
}

}  // namespace brindleaf
