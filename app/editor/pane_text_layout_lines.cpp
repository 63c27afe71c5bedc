// Short lines' text layouts: made when asked for, with the preedit in place, the least recently
// used let go.

#include "app/editor/pane_text_layout.h"

#include <algorithm>
#include <iterator>

#include "app/editor/placeholder_characters.h"

namespace brindleaf {

namespace {

// Text layouts kept at once; far more than a screen shows.
constexpr std::size_t kLaidOutLimit = 4096;

}  // namespace

QString PaneTextLayout::layoutText(int from, int to) const {
    const std::u16string_view units = m_text->slice(from, to);
    QString part(reinterpret_cast<const QChar*>(units.data()), static_cast<qsizetype>(units.size()));
    for (QChar& unit : part)
        if (const auto standIn = PlaceholderCharacters::placeholder(unit.unicode())) unit = QChar(*standIn);
    return part;
}

// -1 means no preedit to show here: none set, an empty one, or one outside the range. Both ends
// count as inside, so a preedit at the line's end is shown too.
int PaneTextLayout::preeditIn(int from, int to) const {
    if (!m_preedit || m_preedit->text.isEmpty() || m_preedit->position < from || m_preedit->position > to) return -1;
    return m_preedit->position - from;
}

// The preedit's own position stays in front of it and later ones move past it: with from 10,
// preedit 3 and two composed units, position 13 gives 3 and 14 gives 6.
int PaneTextLayout::toLayout(int position, int from, int preedit) const {
    const int index = position - from;
    return preedit >= 0 && index > preedit ? index + static_cast<int>(m_preedit->text.size()) : index;
}

// An index inside the composed units falls back to the preedit's place: with the numbers of
// `toLayout`, 4 and 5 give 13 and 6 gives 14.
int PaneTextLayout::fromLayout(int index, int from, int preedit) const {
    if (preedit >= 0 && index > preedit) index = std::max(preedit, index - static_cast<int>(m_preedit->text.size()));
    return from + index;
}

QTextLayout& PaneTextLayout::layoutOf(int line) const {
    if (const auto found = m_layouts.find(line); found != m_layouts.end()) {
        // Moved to the end as the latest used; a splice leaves the stored iterator good.
        m_uses.splice(m_uses.end(), m_uses, found->second.use);
        return *found->second.layout;
    }
    const int from = m_text->lineStart(line);
    const int to = m_text->lineEnd(line);
    auto layout = std::make_unique<QTextLayout>(layoutText(from, to), m_font);
    m_laidOutLength += to - from;
    layout->setTextOption(m_option);
    layout->setCacheEnabled(true);
    if (const int preedit = preeditIn(from, to); preedit >= 0) {
        layout->setPreeditArea(preedit, m_preedit->text);
        QList<QTextLayout::FormatRange> formats = m_preedit->formats;
        for (QTextLayout::FormatRange& range : formats) range.start += preedit;
        layout->setFormats(formats);
    }
    layout->beginLayout();
    const double width = m_wrapWidth ? *m_wrapWidth : kUnboundedWidth;
    double y = 0;
    for (;;) {
        QTextLine textLine = layout->createLine();
        if (!textLine.isValid()) break;
        textLine.setLineWidth(width);
        textLine.setPosition(QPointF(0, y));
        y += m_lineHeight;
    }
    layout->endLayout();
    m_uses.push_back(line);
    QTextLayout& made = *layout;
    m_layouts.emplace(line, Cached{std::move(layout), std::prev(m_uses.end())});
    // The line just made stands last, so it outlives this trimming; a reference handed out earlier
    // may not.
    while (m_uses.size() > kLaidOutLimit) {
        m_layouts.erase(m_uses.front());
        m_uses.pop_front();
    }
    return made;
}

QTextLayout& PaneTextLayout::placedLayout(int line) const {
    QTextLayout& layout = layoutOf(line);
    // Set at each request, as a kept layout's line may have moved since.
    layout.setPosition(QPointF(m_insets.width(), lineTop(line)));
    return layout;
}

void PaneTextLayout::dropLayout(int line) {
    const auto found = m_layouts.find(line);
    if (found == m_layouts.end()) return;
    m_uses.erase(found->second.use);
    m_layouts.erase(found);
}

const QTextLayout* PaneTextLayout::lineLayout(int line) const {
    if (line < 0 || line >= lineCount() || isLongLine(line)) return nullptr;
    return &placedLayout(line);
}

}  // namespace brindleaf
