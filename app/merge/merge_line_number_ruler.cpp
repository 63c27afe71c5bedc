/*
 * Paints the line numbers beside the merge result, reading scroll position, line geometry and text
 * from the controller at each paint. It keeps no copy of them, only the list of numbers it painted
 * last.
 */
#include "app/merge/merge_line_number_ruler.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>

#include "app/merge/merge_editor_controller.h"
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
    // Cleared before the early returns, so an empty or unready text leaves no numbers from an
    // earlier paint.
    m_painted.clear();
    QPainter painter(this);
    painter.fillRect(rect(), DiffPalette::color(DiffPalette::Colour::gutterBackground, *this));
    painter.fillRect(QRectF(width() - 0.5, event->rect().top(), 0.5, event->rect().height()),
                     DiffPalette::color(DiffPalette::Colour::separator, *this));
    // The pointer turns null if the controller is destroyed before this widget.
    if (!m_editor) return;
    PaneTextView* view = m_editor->textView();
    PaneTextLayout* layout = m_editor->textLayout();
    const std::u16string& text = m_editor->text();
    if (!view || !layout || text.empty() || !m_editor->isTextReady()) return;
    painter.setFont(m_font);
    painter.setPen(DiffPalette::color(DiffPalette::Colour::lineNumber, *this));
    const QFontMetricsF metrics(m_font);
    const double offset = view->verticalScrollBar()->value();
    const double lineHeight = layout->lineHeight();
    // The empty line after a final line break is no line of its own.
    const int count = view->text()->lineCount() - (text.back() == u'\n' ? 1 : 0);
    // Starts at the line under the top of the area to repaint and stops below its bottom, so the
    // cost does not grow with the text.
    for (int line = layout->lineAt(offset + event->rect().top()); line < count; ++line) {
        const double top = layout->lineTop(line) - offset;
        if (top > event->rect().bottom()) break;
        if (top + lineHeight < event->rect().top()) continue;
        const int number = line + 1;
        const QString label = QString::number(number);
        const double labelWidth = metrics.horizontalAdvance(label);
        const double y = top + (lineHeight - metrics.height()) / 2;
        // Right-aligned with a 6 pixel margin: a label 20 wide starts at 44 - 20 - 6 = 18.
        painter.drawText(QPointF(kThickness - labelWidth - 6, y + metrics.ascent()), label);
        m_painted.push_back(number);
    }
}

}  // namespace brindleaf
