#include "app/editor/editor_pane.h"

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QUndoStack>

#include "app/base/latest_request.h"
#include "app/editor/compare_editor_controller.h"
#include "app/editor/line_number_ruler_view.h"
#include "app/editor/pane_container_view.h"
#include "app/editor/text_measures.h"
#include "app/text/pane_edit_step.h"
#include "app/ui/diff_palette.h"
#include "core/base/error.h"
#include "core/diff/change_transfer.h"
#include "core/text/syntax_highlighter.h"

namespace brindleaf {

namespace {

// A wrapped text is never narrower than this, however narrow the pane.
constexpr double kMinimumWrapWidth = 40;
// Measuring an edit this large reads the whole text once instead of line by line.
constexpr std::size_t kWholeTextMeasure = 1 << 16;
// Typing is coloured again once it has paused this long.
constexpr std::chrono::milliseconds kHighlightDelay{200};
// A document built in the background for less than this shows no progress.
constexpr std::chrono::milliseconds kBuildingIndicatorDelay{300};

}  // namespace

EditorPane::EditorPane(PaneSide side, PaneText& text, const EditorMetrics& metrics, QObject* parent)
    : QObject(parent), m_side(side), m_metrics(metrics) {
    auto* view = new PaneTextView();
    m_textView = view;
    bindText(text);
    view->setHooks(this);
    view->setFont(m_metrics.font);
    view->resize(400, 400);
    const QString title = QString::fromUtf8(PaneSides::title(side).data(), PaneSides::title(side).size());
    view->setObjectName(side == PaneSide::left ? QStringLiteral("leftTextView") : QStringLiteral("rightTextView"));
    view->setAccessibleName(title + QStringLiteral(" file contents"));
    view->setFrameShape(QFrame::NoFrame);
    // One visible vertical scroll bar, the right pane's, drives both panes.
    view->setVerticalScrollBarPolicy(side == PaneSide::right ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_ruler = new LineNumberRulerView(view);
    m_ruler->setPane(this);
    updateEditability();

    m_container = new PaneContainerView(view);
    m_container->setObjectName(side == PaneSide::left ? QStringLiteral("leftPane") : QStringLiteral("rightPane"));

    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, m_ruler, qOverload<>(&QWidget::update));

    m_highlightDelay.setSingleShot(true);
    m_highlightDelay.setInterval(kHighlightDelay);
    connect(&m_highlightDelay, &QTimer::timeout, this, &EditorPane::startHighlighting);
    m_buildingIndicatorDelay.setSingleShot(true);
    m_buildingIndicatorDelay.setInterval(kBuildingIndicatorDelay);
    connect(&m_buildingIndicatorDelay, &QTimer::timeout, this, [this] {
        m_container->setPlaceholderVisible(true);
        if (QWidget* placeholder = m_container->placeholderView()) placeholder->setVisible(true);
    });
}

EditorPane::~EditorPane() {
    m_highlighting.cancel();
    m_building.cancel();
    // The container (and the text view in it) may still be hosted by a window.
    if (m_textView) m_textView->setHooks(nullptr);
    if (m_ruler) m_ruler->setPane(nullptr);
}

void EditorPane::setReadOnly(bool readOnly) {
    m_isReadOnly = readOnly;
    updateEditability();
}

bool EditorPane::setShowsInvisibles(bool shows) noexcept {
    if (shows == m_showsInvisibles) return false;
    m_showsInvisibles = shows;
    return true;
}

void EditorPane::updateEditability() {
    if (!m_textView) return;
    // A read-only side stays selectable and searchable.
    m_textView->setReadOnly(!(m_isEditableDocument && !m_isReadOnly && !m_isBuilding));
}

void EditorPane::applyStyle() {
    m_layout->setStyle(m_metrics.font, m_metrics.lineHeight, m_metrics.insets,
                       m_wrapsLines ? m_metrics.wrappingParagraphStyle : m_metrics.paragraphStyle,
                       m_metrics.characterWidth);
}

void EditorPane::bindText(PaneText& text) {
    if (m_paneText) disconnect(m_paneText, nullptr, this, nullptr);
    m_paneText = &text;
    // The layout is made for one text.
    PaneTextLayout* old = m_layout;
    m_layout = new PaneTextLayout(text, this);
    m_layout->setSyntaxTokens(&m_syntaxTokens);
    applyStyle();
    // Before the view's: the pane's widths and the controller's rows follow an edit before the
    // view moves its caret over them.
    connect(m_paneText, &PaneText::changed, this, &EditorPane::textChanged);
    connect(m_paneText, &PaneText::selectionRequested, this, [this](int anchor, int position) {
        if (m_textView) m_textView->setSelection(PaneSelection{anchor, position});
    });
    m_textView->setText(m_paneText, m_layout);
    delete old;
}

void EditorPane::showText(PaneText& text) {
    if (&text == m_paneText) return;
    bindText(text);
    updateContainerWidth();
    showDocument(m_kind);
}

void EditorPane::setDocument(const PaneDocument& document) {
    // The text is shared, not copied; a long text's lines were indexed where it was read.
    m_paneText->setText(document.sharedText(), document.lines());
    showDocument(document.kind());
}

void EditorPane::showDocument(PaneDocument::Kind kind) {
    // Measures still being made for an earlier text are dropped when they arrive.
    m_building.cancel();
    m_buildingIndicatorDelay.stop();
    m_kind = kind;
    const bool isText = kind == PaneDocument::Kind::text;
    m_isBuilding = isText && text().size() >= kBackgroundBuildLength;
    m_isEditableDocument = isText;
    m_contentWidth = 0;
    m_layout->setPlacement(PanePlacement{});
    ++m_textVersion;
    // The whole text was replaced: no token survives.
    m_syntaxTokens = SyntaxTokens{};
    updateEditability();
    m_textView->setSelection(PaneSelection{});
    // A long text is measured in the background.
    if (!m_isBuilding)
        m_pendingEditedRange = IndexRange{.lowerBound = 0, .upperBound = static_cast<std::int64_t>(text().size())};
    recomputeLineIndex();
    m_sideMap = nullptr;
    scroll(0, 0);
    m_container->setPlaceholderVisible(!isText);
    if (QWidget* placeholder = m_container->placeholderView()) placeholder->setVisible(!isText);
    if (m_isBuilding) {
        m_buildingIndicatorDelay.start();
        (void)measure(sharedText(), lineIndex(), m_metrics);
    }
    scheduleHighlighting(std::nullopt);
    m_textView->viewport()->update();
}

QCoro::Task<> EditorPane::measure(SharedText text, LineIndex lines, EditorMetrics metrics) {
    auto measuring = TextMeasuring::inBackground(m_building, text, std::move(lines), metrics);
    RequestOutcome<TextMeasures> measured = co_await std::move(measuring);
    // The pane is gone, or a newer text is being measured.
    if (measured.isDropped()) co_return;
    if (!measured)
        measured.value() = TextMeasures{
            .longLines = {},
            .widestColumns = TextMeasuring::widestLineColumns(
                text.str(), IndexRange{.lowerBound = 0, .upperBound = static_cast<std::int64_t>(text.size())},
                metrics.tabWidth)};
    finishBuilding(std::move(*measured.value()));
}

void EditorPane::finishBuilding(TextMeasures measured) {
    const bool wasProgrammatic = m_controller && m_controller->isPerformingProgrammaticChange();
    if (m_controller) m_controller->setPerformingProgrammaticChange(true);
    m_layout->adoptMeasures(std::move(measured.longLines));
    m_isBuilding = false;
    m_contentWidth =
        std::max(m_contentWidth, static_cast<double>(measured.widestColumns + 1) * m_metrics.characterWidth +
                                     2 * m_metrics.insets.width());
    m_buildingIndicatorDelay.stop();
    m_container->setPlaceholderVisible(false);
    if (QWidget* placeholder = m_container->placeholderView()) placeholder->setVisible(false);
    updateEditability();
    if (m_controller) m_controller->setPerformingProgrammaticChange(wasProgrammatic);
    m_textView->viewport()->update();
    m_ruler->update();
    if (m_controller) m_controller->paneDocumentDidBecomeReady(*this);
}

void EditorPane::breakUndoCoalescing() {
    // The step on top of the window's stack takes no more typing.
    if (!m_controller) return;
    QUndoStack& stack = m_controller->undoManager();
    if (stack.index() == 0) return;
    if (auto* step = dynamic_cast<PaneEditStep*>(const_cast<QUndoCommand*>(stack.command(stack.index() - 1))))
        step->breakCoalescing();
}

void EditorPane::apply(const EditorMetrics& metrics) {
    m_metrics = metrics;
    m_textView->setFont(m_metrics.font);
    applyStyle();
    m_contentWidth = 0;
    m_pendingEditedRange = IndexRange{.lowerBound = 0, .upperBound = static_cast<std::int64_t>(lineIndex().length)};
    recomputeLineIndex();
    m_ruler->update();
}

void EditorPane::textChanged(const PaneText::Change& change) {
    ++m_textVersion;
    const std::int64_t position = change.position;
    const std::int64_t removed = change.removed;
    const std::int64_t added = change.added;
    if (!m_syntaxTokens.isEmpty() || m_hasHighlightTask) {
        // Colours stay on their characters until the next pass.
        m_syntaxTokens.adjustForEdit(position, removed, added);
        scheduleHighlighting(kHighlightDelay);
    }
    const IndexRange edited{.lowerBound = position, .upperBound = position + added};
    m_pendingEditedRange = m_pendingEditedRange
                               ? IndexRange{.lowerBound = std::min(m_pendingEditedRange->lowerBound, edited.lowerBound),
                                            .upperBound = std::max(m_pendingEditedRange->upperBound, edited.upperBound)}
                               : edited;
    recomputeLineIndex();
    if (m_controller) m_controller->paneTextDidChange(*this);
}

void EditorPane::recomputeLineIndex() {
    const LineIndex& lines = lineIndex();
    if (m_ruler) m_ruler->updateThickness(static_cast<std::int64_t>(lines.lineCount()), m_metrics.characterWidth);
    if (m_pendingEditedRange && m_pendingEditedRange->upperBound <= static_cast<std::int64_t>(lines.length)) {
        const IndexRange range = *m_pendingEditedRange;
        std::int64_t widest = 0;
        if (static_cast<std::size_t>(range.count()) >= kWholeTextMeasure) {
            const std::u16string& all = text();
            const auto from = lines.start(static_cast<std::ptrdiff_t>(lines.line(range.lowerBound)));
            const auto lastLine = static_cast<std::ptrdiff_t>(lines.line(range.upperBound));
            const auto to = lines.start(lastLine + 1).value_or(all.size());
            widest =
                TextMeasuring::widestLineColumns(all,
                                                 IndexRange{.lowerBound = static_cast<std::int64_t>(from.value_or(0)),
                                                            .upperBound = static_cast<std::int64_t>(to)},
                                                 m_metrics.tabWidth);
        } else {
            const int last = m_paneText->lineOf(static_cast<int>(range.upperBound));
            for (int line = m_paneText->lineOf(static_cast<int>(range.lowerBound)); line <= last; ++line) {
                if (m_layout->isLongLine(line)) {
                    // The layout counts a long line's columns anyway.
                    widest = std::max(widest, m_layout->lineColumns(line));
                    continue;
                }
                const std::u16string_view units = m_paneText->line(line);
                widest = std::max(
                    widest,
                    TextMeasuring::widestLineColumns(
                        units, IndexRange{.lowerBound = 0, .upperBound = static_cast<std::int64_t>(units.size())},
                        m_metrics.tabWidth));
            }
        }
        m_contentWidth = std::max(
            m_contentWidth, static_cast<double>(widest + 1) * m_metrics.characterWidth + 2 * m_metrics.insets.width());
    }
    m_pendingEditedRange.reset();
}

const PanePlacement& EditorPane::placement() const noexcept {
    // Kept by the layout alone: a long text's placement is large.
    return m_layout->placement();
}

void EditorPane::apply(const DiffLayout::SideMap* sideMap, PanePlacement placement) {
    m_sideMap = sideMap;
    m_layout->setPlacement(std::move(placement));
    m_textView->viewport()->update();
    m_ruler->update();
}

void EditorPane::setVisibility(const std::vector<LineVisibility>& visibility) {
    if (visibility == placement().visibility) return;
    PanePlacement changed = placement();
    changed.visibility = visibility;
    m_layout->setPlacement(std::move(changed));
}

std::vector<std::int32_t> EditorPane::wrappedFragmentCounts() {
    return m_layout->fragmentCounts();
}

void EditorPane::setWrapsLines(bool wraps) {
    if (wraps == m_wrapsLines) return;
    m_wrapsLines = wraps;
    applyStyle();
    m_textView->setHorizontalScrollBarPolicy(wraps ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    updateContainerWidth();
    if (wraps) scroll(verticalOffset(), 0);
}

bool EditorPane::updateContainerWidth() {
    std::optional<double> wanted;
    if (m_wrapsLines)
        wanted =
            std::max(kMinimumWrapWidth, std::floor(m_textView->viewport()->width() - 2 * m_metrics.insets.width()));
    if (wanted == m_layout->wrapWidth()) return false;
    m_layout->setWrapWidth(wanted);
    return true;
}

bool EditorPane::setContentHeight(double height) {
    double width = m_textView->viewport()->width();
    if (!m_wrapsLines) width = std::max(width, m_contentWidth);
    m_layout->setDocumentSize(QSizeF(std::ceil(std::max(width, 0.0)), std::ceil(height)));
    return updateContainerWidth();
}

double EditorPane::horizontalOffset() const {
    return m_textView->horizontalScrollBar()->value();
}

double EditorPane::verticalOffset() const {
    return m_textView->verticalScrollBar()->value();
}

double EditorPane::visibleHeight() const {
    return m_textView->viewport()->height();
}

void EditorPane::scroll(double verticalOffset, double horizontalOffset) {
    const int vertical = static_cast<int>(std::lround(verticalOffset));
    const int horizontal = static_cast<int>(std::lround(horizontalOffset));
    QScrollBar* verticalBar = m_textView->verticalScrollBar();
    QScrollBar* horizontalBar = m_textView->horizontalScrollBar();
    if (verticalBar->value() == vertical && horizontalBar->value() == horizontal) return;
    verticalBar->setValue(vertical);
    horizontalBar->setValue(horizontal);
}

void EditorPane::drawDecorations(QPainter& painter, const QRectF& rect) {
    // Until its document is shown, a long text has no rows to mark.
    if (!m_controller || m_isBuilding) return;
    using namespace DiffPalette;
    const CompareEditorController& controller = *m_controller;
    const Appearance look = appearance(m_textView->palette());
    const RowGeometry& geometry = controller.geometry();
    const std::int64_t first = std::max<std::int64_t>(geometry.row(rect.top()), 0);
    const std::int64_t end = std::max(geometry.row(rect.bottom()) + 1, first);
    const IndexRange rows{.lowerBound = first, .upperBound = end};
    const bool outdated = controller.isDiffOutdated();
    // Rows across the drawn rectangle, cut to it: a region may be millions of pixels tall.
    const auto band = [&](double top, double bottom) {
        top = std::max(top, rect.top());
        bottom = std::min(bottom, rect.bottom());
        return QRectF(rect.left(), top, rect.width(), std::max(bottom - top, 0.0));
    };
    // The changed words drawn here, for the text drawn over them next.
    std::vector<std::pair<int, int>> highlighted;

    for (const Fold& fold : controller.folds(rows)) drawFoldMarker(painter, fold, rect);

    for (const DiffLayout::Region& region : controller.regions(rows)) {
        const std::int64_t lines = region.block.lines(m_side).count();
        const std::int64_t top = region.rows.lowerBound;
        if (lines > 0) {
            QColor fill = fillColor(region.block.kind, look);
            if (outdated && region.block.kind != DiffBlockKind::equal) fill = withAlpha(fill, 0.5);
            painter.fillRect(band(geometry.y(top), geometry.y(top + lines)), fill);
        }
        if (region.rows.count() > lines)
            drawSpacer(painter, band(geometry.y(top + lines), geometry.y(region.rows.upperBound)), region.block.kind,
                       look);
        if (region.block.kind == DiffBlockKind::changed && !outdated)
            drawInlineChanges(painter, region, rect, highlighted);
        if (controller.currentDifference() == region.differenceIndex) {
            const QColor outline = color(Colour::currentOutline, look);
            painter.fillRect(QRectF(rect.left(), geometry.y(top), rect.width(), 1.5), outline);
            painter.fillRect(QRectF(rect.left(), geometry.y(region.rows.upperBound) - 1.5, rect.width(), 1.5), outline);
        }
    }

    if (m_sideMap && !controller.movedBlocks().empty()) {
        const QColor fill = withAlpha(color(Colour::movedFill, look), outdated ? 0.5 : 1.0);
        const QColor mark = color(Colour::movedAccent, look);
        for (const MovedBlock& moved : controller.movedBlocks()) {
            const IndexRange& lines = moved.lines(m_side);
            for (std::int64_t line = lines.lowerBound; line < lines.upperBound; ++line) {
                const auto row = m_sideMap->row(line);
                if (!row || !rows.contains(*row)) continue;
                const QRectF area = band(geometry.y(*row), geometry.y(*row + 1));
                painter.fillRect(area, fill);
                painter.fillRect(QRectF(rect.left(), area.top(), 3, area.height()), mark);
            }
        }
    }

    if (m_sideMap && !controller.syncPoints().empty()) {
        QPen pen(color(Colour::syncPointAccent, look), 1.5);
        pen.setDashPattern({5 / 1.5, 3 / 1.5});
        painter.save();
        painter.setPen(pen);
        for (const SyncPoint& point : controller.syncPoints()) {
            const auto row = m_sideMap->row(point.line(m_side));
            if (!row || !rows.contains(*row)) continue;
            const double top = geometry.y(*row) + 0.75;
            const double bottom = geometry.y(*row + 1) - 0.75;
            painter.drawLine(QPointF(rect.left(), top), QPointF(rect.right(), top));
            painter.drawLine(QPointF(rect.left(), bottom), QPointF(rect.right(), bottom));
        }
        painter.restore();
    }

    m_layout->setHighlightedSpans(std::move(highlighted), color(Colour::changedEmphasis, look));
    drawSearchMatches(painter, rect);
}

void EditorPane::drawFoldMarker(QPainter& painter, const Fold& fold, const QRectF& rect) {
    using namespace DiffPalette;
    const Appearance look = appearance(m_textView->palette());
    const RowGeometry& geometry = m_controller->geometry();
    const QRectF marker(rect.left(), geometry.y(fold.rows.lowerBound), rect.width(),
                        geometry.height(fold.rows.lowerBound));
    painter.fillRect(marker, color(Colour::spacerFill, look));
    const QColor separator = color(Colour::separator, look);
    painter.fillRect(QRectF(marker.left(), marker.top(), marker.width(), 0.5), separator);
    painter.fillRect(QRectF(marker.left(), marker.bottom() - 0.5, marker.width(), 0.5), separator);
    const std::int64_t count = (m_side == PaneSide::left ? fold.leftLines : fold.rightLines).count();
    const QString label = QStringLiteral("\u22EF  %1 unchanged %2 \u2014 click to show")
                              .arg(count)
                              .arg(count == 1 ? QStringLiteral("line") : QStringLiteral("lines"));
    QFont font = QApplication::font();
    font.setPointSizeF(11);
    const QFontMetricsF fontMetrics(font);
    const double x = std::max(m_metrics.insets.width(), horizontalOffset() + 8);
    const double y = marker.center().y() - fontMetrics.height() / 2;
    painter.save();
    painter.setFont(font);
    painter.setPen(m_textView->palette().color(QPalette::PlaceholderText));
    // Qt places text in fixed point, which overflows some 16 million points along a long line:
    // the label is drawn from near its place, the painter moved there.
    painter.translate(std::floor(x), 0);
    painter.drawText(QPointF(x - std::floor(x), y + fontMetrics.ascent()), label);
    painter.restore();
}

void EditorPane::drawInlineChanges(QPainter& painter, const DiffLayout::Region& region, const QRectF& rect,
                                   std::vector<std::pair<int, int>>& highlighted) {
    if (!m_sideMap) return;
    const auto ranges = m_controller->inlineRanges(region.differenceIndex, m_side);
    if (!ranges || ranges->empty()) return;
    const IndexRange& lines = region.block.lines(m_side);
    const LineIndex& index = lineIndex();
    const auto blockStart = index.start(static_cast<std::ptrdiff_t>(lines.lowerBound));
    if (!blockStart) return;
    const RowGeometry& geometry = m_controller->geometry();
    const QColor fill = DiffPalette::color(DiffPalette::Colour::changedEmphasis, *m_textView);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    for (std::int64_t line = lines.lowerBound; line < lines.upperBound; ++line) {
        if (line < static_cast<std::int64_t>(placement().visibility.size()) &&
            placement().visibility[line] != LineVisibility::visible)
            continue;
        const auto row = m_sideMap->row(line);
        const auto lineStart = index.start(static_cast<std::ptrdiff_t>(line));
        if (!row || !lineStart) continue;
        if (geometry.y(*row) + geometry.height(*row) < rect.top() || geometry.y(*row) > rect.bottom()) continue;
        const auto next = index.start(static_cast<std::ptrdiff_t>(line + 1));
        const std::int64_t lineEnd =
            next ? static_cast<std::int64_t>(*next) - 1 : static_cast<std::int64_t>(index.length);
        const std::int64_t relativeStart = static_cast<std::int64_t>(*lineStart - *blockStart);
        const std::int64_t relativeEnd = lineEnd - static_cast<std::int64_t>(*blockStart);
        if (line >= m_paneText->lineCount()) continue;
        const int linePosition = static_cast<int>(*lineStart);
        const auto [layout, offset] = m_layout->shownLayout(static_cast<int>(line), rect);
        for (const IndexRange& range : *ranges) {
            const std::int64_t from = std::max(range.lowerBound, relativeStart);
            const std::int64_t to = std::min(range.upperBound, relativeEnd);
            if (range.isEmpty() || from >= to) continue;
            const int inBlockFrom = static_cast<int>(from - relativeStart) - offset;
            const int inBlockTo = static_cast<int>(to - relativeStart) - offset;
            highlighted.emplace_back(linePosition + static_cast<int>(from - relativeStart),
                                     linePosition + static_cast<int>(to - relativeStart));
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine textLine = layout->lineAt(i);
                const int partFrom = std::max(inBlockFrom, textLine.textStart());
                const int partTo = std::min(inBlockTo, textLine.textStart() + textLine.textLength());
                if (partFrom >= partTo) continue;
                const double left = textLine.cursorToX(partFrom);
                const double right = textLine.cursorToX(partTo);
                const QPointF origin = layout->position();
                painter.drawRoundedRect(QRectF(origin.x() + left, origin.y() + textLine.y() + 1,
                                               std::max(right - left, 2.0), m_metrics.lineHeight - 2),
                                        2, 2);
            }
        }
    }
    painter.restore();
}

bool EditorPane::isLineVisible(std::int64_t line) const noexcept {
    const auto& visibility = placement().visibility;
    return line < 0 || line >= static_cast<std::int64_t>(visibility.size()) ||
           visibility[static_cast<std::size_t>(line)] == LineVisibility::visible;
}

std::pair<int, int> EditorPane::linesIn(const QRectF& rect) const {
    const int first = m_layout->lineAt(rect.top());
    const int last = std::max(first, m_layout->lineAt(rect.bottom()));
    return {first, last + 1};
}

void EditorPane::setSearchMatches(std::vector<TextRange> matches, std::optional<TextRange> current) {
    if (matches == m_searchMatches && current == m_currentSearchMatch) return;
    m_searchMatches = std::move(matches);
    m_currentSearchMatch = current;
    m_textView->viewport()->update();
}

void EditorPane::drawSearchMatches(QPainter& painter, const QRectF& rect) {
    if (m_searchMatches.empty()) return;
    const auto [firstLine, endLine] = linesIn(rect);
    if (endLine > m_paneText->lineCount()) return;
    const auto start = static_cast<std::size_t>(m_paneText->lineStart(firstLine));
    const auto end = static_cast<std::size_t>(m_paneText->lineEnd(endLine - 1) + 1);
    const QColor match = DiffPalette::color(DiffPalette::Colour::searchMatch, *m_textView);
    const QColor current = DiffPalette::color(DiffPalette::Colour::currentSearchMatch, *m_textView);
    auto it = std::partition_point(m_searchMatches.begin(), m_searchMatches.end(),
                                   [start](const TextRange& range) { return range.upper <= start; });
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    for (; it != m_searchMatches.end() && it->lower < end; ++it)
        fill(painter, *it, m_currentSearchMatch == *it ? current : match, rect);
    painter.restore();
}

void EditorPane::fill(QPainter& painter, const TextRange& range, const QColor& colour, const QRectF& rect) {
    if (range.upper > lineIndex().length) return;
    const auto line = static_cast<std::int64_t>(lineIndex().line(range.lower));
    if (!isLineVisible(line)) return;  // folded or hidden
    painter.setBrush(colour);
    const int from = static_cast<int>(range.lower);
    const int to = static_cast<int>(range.upper);
    for (int number = m_paneText->lineOf(from); number < m_paneText->lineCount(); ++number) {
        const int lineStart = m_paneText->lineStart(number);
        if (lineStart > to) break;
        if (!isLineVisible(number)) continue;
        const auto [layout, offset] = m_layout->shownLayout(number, rect);
        const QPointF origin = layout->position();
        const int blockFrom = std::max(from - lineStart, 0) - offset;
        const int blockTo = std::min(to - lineStart, m_paneText->lineLength(number) + 1) - offset;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine fragment = layout->lineAt(i);
            const int partFrom = std::max(blockFrom, fragment.textStart());
            const int partTo = std::min(blockTo, fragment.textStart() + fragment.textLength());
            if (partFrom >= partTo || !(fragment.height() > 0)) continue;
            const double left = fragment.cursorToX(partFrom);
            const double right = fragment.cursorToX(partTo);
            painter.drawRoundedRect(QRectF(origin.x() + left - 1, origin.y() + fragment.y() + 0.5,
                                           std::max(right - left, 2.0) + 2, m_metrics.lineHeight - 1),
                                    3, 3);
        }
    }
}

void EditorPane::drawInvisibles(QPainter& painter, const QRectF& rect) {
    if (!m_showsInvisibles || !m_isEditableDocument || m_paneText->isEmpty()) return;
    const auto [firstLine, endLine] = linesIn(rect);
    const QFontMetricsF fontMetrics(m_metrics.font);
    painter.save();
    painter.setFont(m_metrics.font);
    painter.setPen(DiffPalette::color(DiffPalette::Colour::lineNumber, *m_textView));
    const int lastLine = m_paneText->lineCount() - 1;
    for (int line = firstLine; line < endLine && line <= lastLine; ++line) {
        if (!isLineVisible(line)) continue;
        // A long line carries markers in the part drawn.
        const bool isLong = m_layout->isLongLine(line);
        const PaneTextLayout::ShownLayout shown = m_layout->shownLayout(line, rect);
        const QTextLayout* layout = shown.layout;
        if (!layout || layout->lineCount() == 0) continue;
        const int offset = shown.offset;
        const QPointF origin = layout->position();
        const std::u16string_view lineUnits = m_paneText->line(line);
        const QString text = isLong ? layout->text()
                                    : QString(reinterpret_cast<const QChar*>(lineUnits.data()),
                                              static_cast<qsizetype>(lineUnits.size()));
        const auto marker = [&](int position, QChar unit) {
            QString glyph;
            bool centred = false;
            switch (unit.unicode()) {
                case u'\t': glyph = QStringLiteral("\u2192"); break;
                case u'\n': glyph = QStringLiteral("\u00AC"); break;
                case u' ':
                    glyph = QStringLiteral("\u00B7");
                    centred = true;
                    break;
                case 0x00A0:
                    glyph = QStringLiteral("\u00B0");
                    centred = true;
                    break;
                default: return;
            }
            const QTextLine fragment = layout->lineForTextPosition(position);
            if (!fragment.isValid() || !(fragment.height() > 0)) return;
            double x = origin.x() + fragment.cursorToX(position);
            if (x > rect.right() || x + m_metrics.characterWidth < rect.left()) return;
            if (centred) x += (m_metrics.characterWidth - fontMetrics.horizontalAdvance(glyph)) / 2;
            // Qt places text in fixed point, which overflows some 16 million points along a long
            // line: the marker is drawn from near its place, the painter moved there.
            const double shift = isLong ? std::floor(x) : 0;
            painter.translate(shift, 0);
            painter.drawText(QPointF(x - shift, origin.y() + fragment.y() + fragment.ascent()), glyph);
            painter.translate(-shift, 0);
        };
        for (int i = 0; i < text.size(); ++i) marker(i, text[i]);
        // The line feed that ends every line but the last.
        const bool reachesEnd = offset + text.size() == m_paneText->lineLength(line);
        if (line != lastLine && reachesEnd) marker(static_cast<int>(text.size()), QChar(u'\n'));
    }
    painter.restore();
}

void EditorPane::setSyntaxLanguage(const SyntaxLanguage* language) {
    const bool same =
        language == m_syntaxLanguage || (language && m_syntaxLanguage && language->id == m_syntaxLanguage->id);
    m_syntaxLanguage = language;
    if (!same) scheduleHighlighting(std::nullopt);
}

void EditorPane::scheduleHighlighting(std::optional<std::chrono::milliseconds> delay) {
    m_highlighting.cancel();
    m_highlightDelay.stop();
    if (!m_syntaxLanguage || !m_isEditableDocument) {
        m_hasHighlightTask = false;
        m_isHighlightingPending = false;
        if (!m_syntaxTokens.isEmpty()) {
            m_syntaxTokens = SyntaxTokens{};
            m_textView->viewport()->update();
        }
        return;
    }
    m_hasHighlightTask = true;
    m_isHighlightingPending = true;
    m_highlightTicket = m_highlighting.begin();
    if (delay && delay->count() > 0) {
        m_highlightDelay.start(*delay);
        return;
    }
    startHighlighting();
}

void EditorPane::startHighlighting() {
    if (!m_syntaxLanguage) return;
    ++m_highlightingPasses;
    // The text is taken once the delay is over: every change in between restarted it.
    (void)highlight(sharedText(), m_syntaxLanguage, m_textVersion, m_highlightingPasses);
}

QCoro::Task<> EditorPane::highlight(SharedText text, const SyntaxLanguage* language, std::uint64_t version,
                                    std::uint64_t pass) {
    // Named, not a temporary in the co_await expression, which GCC 12 mishandles.
    auto work = [text = std::move(text), language] {
        return SyntaxHighlighter::tokens(text.str(), *language, SyntaxHighlighter::maximumLineLength);
    };
    // A pass of the same scheduling, started again after a delay, shares its ticket.
    auto task = m_highlighting.run(m_highlightTicket, TaskPriority::utility, std::move(work), {});
    RequestOutcome<SyntaxTokens> result = co_await std::move(task);
    // Superseded (or the pane is gone): the newer pass colours the text.
    if (result.isDropped()) co_return;
    if (pass == m_highlightingPasses) m_isHighlightingPending = false;
    // Tokens of an older text are never shown.
    if (!result || m_textVersion != version) co_return;
    m_syntaxTokens = std::move(*result);
    m_textView->viewport()->update();
}

void EditorPane::textViewDidBecomeFirstResponder() {
    if (m_controller && m_controller->delegate()) m_controller->delegate()->editorDidFocus(m_side);
}

bool EditorPane::takesClick(double contentY) {
    return m_controller && m_controller->expandFold(contentY);
}

void EditorPane::zoom(int steps) {
    if (m_controller) m_controller->zoom(steps);
}

void EditorPane::didReceiveDroppedFiles(const QList<QUrl>& files) {
    if (m_controller && m_controller->delegate()) m_controller->delegate()->handleDrop(files, m_side);
}

}  // namespace brindleaf
