// The pane: its text view and ruler over a text, the document it shows, wrapping and scrolling.
// What it draws around the text and its syntax colouring are in the other editor_pane_*.cpp.

#include "app/editor/editor_pane.h"

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QScrollBar>
#include <QUndoStack>

#include "app/editor/compare_editor_controller.h"
#include "app/editor/line_number_ruler_view.h"
#include "app/editor/pane_container_view.h"
#include "app/editor/text_measures.h"
#include "app/text/pane_edit_step.h"
#include "core/diff/change_transfer.h"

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

// The order matters: bindText() hands text and layout to m_textView, so the view must be stored
// first, and it styles the layout from m_metrics, which the initialiser list has already filled.
// The ruler and the container are then built around the finished view.
EditorPane::EditorPane(PaneSide side, PaneText& text, const EditorMetrics& metrics, QObject* parent)
    : QObject(parent), m_side(side), m_metrics(metrics) {
    auto* view = new PaneTextView();
    m_textView = view;
    bindText(text);
    view->setHooks(this);
    view->setFont(m_metrics.font);
    view->resize(400, 400);
    // The title is passed with its length, so it need not end in a null character.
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

    // The ruler is a separate widget and does not move with the text, so it is repainted when the
    // vertical scroll value changes. qOverload<>() picks the update() without arguments.
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, m_ruler, qOverload<>(&QWidget::update));

    m_highlightDelay.setSingleShot(true);
    m_highlightDelay.setInterval(kHighlightDelay);
    connect(&m_highlightDelay, &QTimer::timeout, this, &EditorPane::startHighlighting);
    m_buildingIndicatorDelay.setSingleShot(true);
    m_buildingIndicatorDelay.setInterval(kBuildingIndicatorDelay);
    // Fires only if background measuring outlasts the delay; finishBuilding() and showDocument()
    // stop the timer, so a text that is ready sooner never flashes the placeholder.
    connect(&m_buildingIndicatorDelay, &QTimer::timeout, this, [this] {
        m_container->setPlaceholderVisible(true);
        if (QWidget* placeholder = m_container->placeholderView()) placeholder->setVisible(true);
    });
}

// Both background jobs are cancelled first, so that no result is delivered to a pane that is gone.
// The view and the ruler then lose their pointers back to it, as they may live on.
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

// Returns true only if the setting changed. Nothing is repainted here, so that is left to the
// caller.
bool EditorPane::setShowsInvisibles(bool shows) noexcept {
    if (shows == m_showsInvisibles) return false;
    m_showsInvisibles = shows;
    return true;
}

// Typing is allowed only in a text document that is not set read-only and is not still being
// measured. Those three flags feed this one switch, so whoever changes one of them must call this
// afterwards.
void EditorPane::updateEditability() {
    if (!m_textView) return;
    // A read-only side stays selectable and searchable.
    m_textView->setReadOnly(!(m_isEditableDocument && !m_isReadOnly && !m_isBuilding));
}

// Hands the current metrics to the layout, with the paragraph style that fits the wrapping mode.
// It has to run again after a change of metrics or wrapping, and for a new layout, which starts
// without them.
void EditorPane::applyStyle() {
    m_layout->setStyle(m_metrics.font, m_metrics.lineHeight, m_metrics.insets,
                       m_wrapsLines ? m_metrics.wrappingParagraphStyle : m_metrics.paragraphStyle,
                       m_metrics.characterWidth);
}

// Points the pane at another text: the old text's signals are cut, a new layout is made and
// styled, and the view is switched over. Without the disconnect, edits of the old text would still
// reach textChanged() and be measured against the new one.
void EditorPane::bindText(PaneText& text) {
    if (m_paneText) disconnect(m_paneText, nullptr, this, nullptr);
    m_paneText = &text;
    // The layout is made for one text.
    PaneTextLayout* old = m_layout;
    m_layout = new PaneTextLayout(text, this);
    // The layout keeps a pointer to the member, so showDocument() can assign fresh tokens to it in
    // place without telling the layout.
    m_layout->setSyntaxTokens(&m_syntaxTokens);
    applyStyle();
    // Before the view's: the pane's widths and the controller's rows follow an edit before the
    // view moves its caret over them.
    connect(m_paneText, &PaneText::changed, this, &EditorPane::textChanged);
    connect(m_paneText, &PaneText::selectionRequested, this, [this](int anchor, int position) {
        if (m_textView) m_textView->setSelection(PaneSelection{anchor, position});
    });
    // The view refers to the old layout until this call, so the old one is deleted only
    // afterwards.
    m_textView->setText(m_paneText, m_layout);
    delete old;
}

// Switches to another text while keeping the document kind. The wrap width belonged to the
// replaced layout, so it is worked out again before the document is shown.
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

// Resets what depended on the previous content, then takes one of two paths. A short text is
// measured at once through recomputeLineIndex(); one of at least kBackgroundBuildLength units
// stays read-only while measure() runs and finishBuilding() completes the work. Another kind of
// document shows the placeholder instead.
void EditorPane::showDocument(PaneDocument::Kind kind) {
    // Measures still being made for an earlier text are dropped when they arrive.
    m_building.cancel();
    m_buildingIndicatorDelay.stop();
    m_kind = kind;
    const bool isText = kind == PaneDocument::Kind::text;
    m_isBuilding = isText && text().size() >= kBackgroundBuildLength;
    m_isEditableDocument = isText;
    // Later measuring only ever raises the width, so it has to start from zero, or the previous
    // text's widest line would still set it.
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
    // For a long text no range is pending here, so this updates only the ruler's thickness and
    // leaves the width to finishBuilding().
    recomputeLineIndex();
    // The map described the previous comparison; apply() supplies one for the new text.
    m_sideMap = nullptr;
    scroll(0, 0);
    m_container->setPlaceholderVisible(!isText);
    if (QWidget* placeholder = m_container->placeholderView()) placeholder->setVisible(!isText);
    if (m_isBuilding) {
        // The placeholder has just been hidden and comes back only if the timer runs out before
        // the measuring does.
        m_buildingIndicatorDelay.start();
        (void)measure(sharedText(), lineIndex(), m_metrics);
    }
    scheduleHighlighting(std::nullopt);
    m_textView->viewport()->update();
}

// The arguments are taken by value because the coroutine outlives the call: references to the
// caller's objects could dangle after the first suspension. The text is also needed after the
// wait, for the fallback.
QCoro::Task<> EditorPane::measure(SharedText text, LineIndex lines, EditorMetrics metrics) {
    auto measuring = TextMeasuring::inBackground(m_building, text, std::move(lines), metrics);
    RequestOutcome<TextMeasures> measured = co_await std::move(measuring);
    // The pane is gone, or a newer text is being measured.
    if (measured.isDropped()) co_return;
    // If the background job gave no result, the widest line is measured here and no long lines are
    // reported. finishBuilding() therefore still runs; otherwise the pane would stay read-only.
    if (!measured)
        measured.value() = TextMeasures{
            .longLines = {},
            .widestColumns = TextMeasuring::widestLineColumns(
                text.str(), IndexRange{.lowerBound = 0, .upperBound = static_cast<std::int64_t>(text.size())},
                metrics.tabWidth)};
    finishBuilding(std::move(*measured.value()));
}

// Installs the measures, lifts the building state and tells the controller. The controller's
// programmatic-change flag is set meanwhile and then put back to its earlier value instead of
// false, so an enclosing programmatic change is not ended early.
void EditorPane::finishBuilding(TextMeasures measured) {
    const bool wasProgrammatic = m_controller && m_controller->isPerformingProgrammaticChange();
    if (m_controller) m_controller->setPerformingProgrammaticChange(true);
    m_layout->adoptMeasures(std::move(measured.longLines));
    m_isBuilding = false;
    // One column more than the widest line, plus an inset on both sides. For 80 columns of 8
    // pixels and an inset of 5 that is 81 * 8 + 10 = 658.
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
    // Comes last, so the controller finds the pane measured, editable if it may be, and the flag
    // restored.
    if (m_controller) m_controller->paneDocumentDidBecomeReady(*this);
}

// index() - 1 is the last command applied, not one that was undone and awaits redo. An index of 0
// means there is none, and a command of another type is left alone. The const_cast is needed
// because QUndoStack hands out its commands as const.
void EditorPane::breakUndoCoalescing() {
    // The step on top of the window's stack takes no more typing.
    if (!m_controller) return;
    QUndoStack& stack = m_controller->undoManager();
    if (stack.index() == 0) return;
    if (auto* step = dynamic_cast<PaneEditStep*>(const_cast<QUndoCommand*>(stack.command(stack.index() - 1))))
        step->breakCoalescing();
}

// New metrics change the width of every line, so the whole text is marked as edited and measured
// again. Clearing m_contentWidth first lets it shrink, for example after a change to a smaller
// font.
void EditorPane::apply(const EditorMetrics& metrics) {
    m_metrics = metrics;
    m_textView->setFont(m_metrics.font);
    applyStyle();
    m_contentWidth = 0;
    m_pendingEditedRange = IndexRange{.lowerBound = 0, .upperBound = static_cast<std::int64_t>(lineIndex().length)};
    recomputeLineIndex();
    m_ruler->update();
}

// Follows an edit in a fixed order: syntax colours are shifted, the touched lines measured, and
// only then is the controller told, so that it sees up-to-date widths.
void EditorPane::textChanged(const PaneText::Change& change) {
    ++m_textVersion;
    const std::int64_t position = change.position;
    const std::int64_t removed = change.removed;
    const std::int64_t added = change.added;
    // A highlighting task counts even when there are no tokens yet, since its text has now
    // changed.
    if (!m_syntaxTokens.isEmpty() || m_hasHighlightTask) {
        // Colours stay on their characters until the next pass.
        m_syntaxTokens.adjustForEdit(position, removed, added);
        scheduleHighlighting(kHighlightDelay);
    }
    // The range is in positions after the edit: replacing 2 units at 10 with 3 gives 10 to 13. A
    // pure deletion gives the empty range 10 to 10, which still names the line where the remaining
    // parts met.
    const IndexRange edited{.lowerBound = position, .upperBound = position + added};
    m_pendingEditedRange = m_pendingEditedRange
                               ? IndexRange{.lowerBound = std::min(m_pendingEditedRange->lowerBound, edited.lowerBound),
                                            .upperBound = std::max(m_pendingEditedRange->upperBound, edited.upperBound)}
                               : edited;
    recomputeLineIndex();
    if (m_controller) m_controller->paneTextDidChange(*this);
}

// Reads the current line index, fits the ruler to the line count and measures the lines of the
// pending range. The content width can only grow here: deleting the widest line leaves it as it
// was until the next reset.
void EditorPane::recomputeLineIndex() {
    const LineIndex& lines = lineIndex();
    if (m_ruler) m_ruler->updateThickness(static_cast<std::int64_t>(lines.lineCount()), m_metrics.characterWidth);
    // A range that runs past the end of the text is not measured, as its positions no longer fit;
    // it is still discarded below.
    if (m_pendingEditedRange && m_pendingEditedRange->upperBound <= static_cast<std::int64_t>(lines.length)) {
        const IndexRange range = *m_pendingEditedRange;
        std::int64_t widest = 0;
        if (static_cast<std::size_t>(range.count()) >= kWholeTextMeasure) {
            const std::u16string& all = text();
            // The range is widened to whole lines, from the start of its first line to the start
            // of the line after its last. When no further line exists, the end of the text takes
            // its place.
            const auto from = lines.start(static_cast<std::ptrdiff_t>(lines.line(range.lowerBound)));
            const auto lastLine = static_cast<std::ptrdiff_t>(lines.line(range.upperBound));
            const auto to = lines.start(lastLine + 1).value_or(all.size());
            widest =
                TextMeasuring::widestLineColumns(all,
                                                 IndexRange{.lowerBound = static_cast<std::int64_t>(from.value_or(0)),
                                                            .upperBound = static_cast<std::int64_t>(to)},
                                                 m_metrics.tabWidth);
        } else {
            // Both ends are included, so even an empty range measures the one line it lies on.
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

// Takes the rows the controller worked out for this side. The side map is kept as a plain pointer,
// so it must stay alive until another apply() or showDocument() replaces it.
void EditorPane::apply(const DiffLayout::SideMap* sideMap, PanePlacement placement) {
    m_sideMap = sideMap;
    m_layout->setPlacement(std::move(placement));
    m_textView->viewport()->update();
    m_ruler->update();
}

// Changes only the visibility and keeps the rest of the placement. The comparison comes first
// because the placement may be large and is copied as a whole. No repaint is asked for here.
void EditorPane::setVisibility(const std::vector<LineVisibility>& visibility) {
    if (visibility == placement().visibility) return;
    PanePlacement changed = placement();
    changed.visibility = visibility;
    m_layout->setPlacement(std::move(changed));
}

std::vector<std::int32_t> EditorPane::wrappedFragmentCounts() {
    return m_layout->fragmentCounts();
}

// The style goes in before the width, so the layout wraps with the matching paragraph style.
// Wrapped lines have nothing to the side, so the horizontal offset goes back to 0 while the
// vertical one stays.
void EditorPane::setWrapsLines(bool wraps) {
    if (wraps == m_wrapsLines) return;
    m_wrapsLines = wraps;
    applyStyle();
    m_textView->setHorizontalScrollBarPolicy(wraps ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    updateContainerWidth();
    if (wraps) scroll(verticalOffset(), 0);
}

// Gives the layout its wrap width, or no value when lines are not wrapped. A viewport of 400 with
// insets of 5 gives 390; one of 30 would give 20 and is raised to 40. Returns true only if the
// width changed, which can also change the number of fragments per line.
bool EditorPane::updateContainerWidth() {
    std::optional<double> wanted;
    if (m_wrapsLines)
        wanted =
            std::max(kMinimumWrapWidth, std::floor(m_textView->viewport()->width() - 2 * m_metrics.insets.width()));
    if (wanted == m_layout->wrapWidth()) return false;
    m_layout->setWrapWidth(wanted);
    return true;
}

// Without wrapping, the document is as wide as the viewport or the widest line, whichever is more;
// with wrapping, the viewport alone counts. Sizes are rounded up so that no fraction of a pixel is
// cut off. The result says whether the wrap width changed.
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

// Offsets are rounded to whole pixels, and nothing is done if both bars already stand there.
// QScrollBar limits a value to its range, so an offset past the end stops at the end.
void EditorPane::scroll(double verticalOffset, double horizontalOffset) {
    const int vertical = static_cast<int>(std::lround(verticalOffset));
    const int horizontal = static_cast<int>(std::lround(horizontalOffset));
    QScrollBar* verticalBar = m_textView->verticalScrollBar();
    QScrollBar* horizontalBar = m_textView->horizontalScrollBar();
    if (verticalBar->value() == vertical && horizontalBar->value() == horizontal) return;
    verticalBar->setValue(vertical);
    horizontalBar->setValue(horizontal);
}

void EditorPane::textViewDidBecomeFirstResponder() {
    if (m_controller && m_controller->delegate()) m_controller->delegate()->editorDidFocus(m_side);
}

// Returns true when the controller answers that it opened a fold at this height; without a
// controller the click is not taken.
bool EditorPane::takesClick(double contentY) {
    return m_controller && m_controller->expandFold(contentY);
}

void EditorPane::zoom(int steps) {
    if (m_controller) m_controller->zoom(steps);
}

// The files are passed on with this pane's side, so the receiver knows where they were dropped.
// Without a controller or a delegate the drop is ignored.
void EditorPane::didReceiveDroppedFiles(const QList<QUrl>& files) {
    if (m_controller && m_controller->delegate()) m_controller->delegate()->handleDrop(files, m_side);
}

}  // namespace brindleaf
