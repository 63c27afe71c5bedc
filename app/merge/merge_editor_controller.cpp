/*
 * Shows a merge result in a text view it owns and paints conflict sections, marker lines, search
 * hits and a brief flash behind the text. `show` binds the result's text to the view and a new
 * layout; from then on a reset of the text starts over in `textReset`, while an edit passes
 * through `textChanged`, which only widens the document. Long texts are measured in the
 * background, with the view read-only until that ends. Setters store the drawing state and ask for
 * a repaint, and `drawBehindText` has `highlights` turn that state into coloured ranges at each
 * paint. The result is referenced, not owned, so it must outlive its use here.
 */
#include "app/merge/merge_editor_controller.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <QPainter>
#include <QScrollBar>

#include "app/editor/text_measures.h"
#include "app/merge/merge_line_number_ruler.h"
#include "app/merge/merge_palette.h"
#include "app/shell/app_defaults.h"
#include "app/shell/text_finder.h"
#include "app/ui/diff_palette.h"
#include "core/base/cancellation.h"

namespace brindleaf {

namespace {

// Sections other than the current conflict's are drawn this strong.
constexpr double kDimmedAlpha = 0.55;
// The flash over a conflict covers this many characters of its start.
constexpr int kIndicatorLength = 7;

// The accessors below return references, so without a result they need empty objects that live
// longer than the call.
const std::u16string kNoText;
const LineIndex kNoLines{std::u16string_view()};
const std::vector<ConflictRegion> kNoConflicts;
const std::vector<std::size_t> kNoMarkerLines;

}  // namespace

MergeEditorController::MergeEditorController(QObject* parent)
    : MergeEditorController(EditorMetrics::fromSettings(AppDefaults::shared()), parent) {}

MergeEditorController::MergeEditorController(const EditorMetrics& metrics, QObject* parent)
    : QObject(parent), m_metrics(metrics) {
    // Created without a parent, because the controller deletes it in its destructor.
    m_view = new PaneTextView();
    m_view->setObjectName("mergeResultEditor");
    m_view->setAccessibleName("Merge result");
    m_view->setUndoStack(&m_undoStack);
    m_view->setHooks(this);
    m_view->setFont(m_metrics.font);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_ruler = new MergeLineNumberRuler(*this, m_view);
    m_view->setRuler(m_ruler);
    m_view->setRulerThickness(MergeLineNumberRuler::kThickness);

    // The callback is read at each request, so it can be set after construction; requests are
    // dropped while there is none.
    connect(m_view, &PaneTextView::textFinderActionRequested, this, [this](int action) {
        if (m_onFindAction) m_onFindAction(action);
    });
    // The document is at least as wide as the viewport, so a resize can change its size.
    connect(m_view, &PaneTextView::resized, this, &MergeEditorController::updateDocumentSize);
    // The overload without arguments is chosen because the scroll value is not wanted: the whole
    // ruler is repainted.
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, m_ruler, qOverload<>(&QWidget::update));

    m_indicatorTimer.setSingleShot(true);
    m_indicatorTimer.setInterval(kIndicatorMilliseconds);
    connect(&m_indicatorTimer, &QTimer::timeout, this, [this] {
        m_indicator.reset();
        redraw();
    });
}

MergeEditorController::~MergeEditorController() {
    // Cancelled first, so that a waiting `measure` resumes with a dropped outcome and returns
    // before it touches any member.
    m_measuring.cancel();
    // The window hosts the view but the controller owns it; the steps refer to the result's text.
    m_undoStack.clear();
    // The view may already have gone with its window, hence the check. Its hooks are taken away
    // before it is deleted, so that it cannot call back into a controller that is being destroyed.
    if (m_view) m_view->setHooks(nullptr);
    delete m_view.data();
}

const std::u16string& MergeEditorController::text() const {
    return m_result ? m_result->str() : kNoText;
}
const LineIndex& MergeEditorController::lineIndex() const {
    return m_result ? m_result->lines() : kNoLines;
}
const std::vector<ConflictRegion>& MergeEditorController::conflicts() const {
    return m_result ? m_result->conflicts() : kNoConflicts;
}
const std::vector<std::size_t>& MergeEditorController::markerLines() const {
    return m_result ? m_result->markerLines() : kNoMarkerLines;
}

void MergeEditorController::show(MergeResult& result) {
    // Without this, edits of the former text would still reach this controller, and showing the
    // same result twice would connect it twice. The former result must still exist at this point.
    if (m_result) disconnect(&m_result->text(), nullptr, this, nullptr);
    m_result = &result;
    delete m_layout;
    m_layout = new PaneTextLayout(result.text(), this);
    m_layout->setStyle(m_metrics.font, m_metrics.lineHeight, m_metrics.insets, m_metrics.paragraphStyle,
                       m_metrics.characterWidth);
    m_view->setText(&result.text(), m_layout);
    connect(&result.text(), &PaneText::textReset, this, &MergeEditorController::textReset);
    connect(&result.text(), &PaneText::changed, this, &MergeEditorController::textChanged);
    // The text was filled before the connections were made, so no signal announces it and the
    // reset is run by hand.
    textReset();
}

void MergeEditorController::textReset() {
    // The steps and the drawn hits belong to the text that went.
    m_undoStack.clear();
    m_matches.clear();
    m_currentMatch.reset();
    m_indicator.reset();
    m_indicatorTimer.stop();
    // Cancelled before the width is cleared, so that measures of the old text cannot be applied to
    // the new one.
    m_measuring.cancel();
    // Elsewhere the width only grows, so this is the one place where it can fall back.
    m_widestColumns = 0;
    const PaneText& text = m_result->text();
    // A text of exactly the threshold length already goes to the background.
    m_isMeasuring = static_cast<std::size_t>(text.size()) >= kBackgroundMeasureLength;
    if (m_isMeasuring) {
        (void)measure(text.shared(), text.lines(), m_metrics);
    } else {
        m_widestColumns = TextMeasuring::measure(text.view(), text.lines(), m_metrics).widestColumns;
    }
    updateEditability();
    m_view->setSelection(PaneSelection{});
    m_view->horizontalScrollBar()->setValue(0);
    m_view->verticalScrollBar()->setValue(0);
    updateDocumentSize();
    redraw();
}

// The arguments are taken by value because the coroutine goes on after its caller has returned,
// when references to them might no longer hold.
QCoro::Task<> MergeEditorController::measure(SharedText text, LineIndex lines, EditorMetrics metrics) {
    auto measuring = TextMeasuring::inBackground(m_measuring, std::move(text), std::move(lines), std::move(metrics));
    RequestOutcome<TextMeasures> measured = co_await std::move(measuring);
    // The controller is gone, or a newer text is being measured.
    if (measured.isDropped()) co_return;
    // A failed measurement skips this block but still reaches the lines below, so the view becomes
    // editable again instead of staying read-only. The width then stays as it was.
    if (measured) {
        m_layout->adoptMeasures(std::move(measured->longLines));
        m_widestColumns = std::max(m_widestColumns, measured->widestColumns);
    }
    m_isMeasuring = false;
    updateEditability();
    updateDocumentSize();
    redraw();
}

// Measures name lines of the text they were taken from, so typing is held off until they have been
// adopted.
void MergeEditorController::updateEditability() {
    m_view->setReadOnly(m_isMeasuring);
}

void MergeEditorController::textChanged(const PaneText::Change& change) {
    widenTo(change.firstLine, change.firstLine + change.addedBreaks);
    // Keeps the index within the list: when the last of three conflicts is resolved, index 2
    // becomes 1, and when none is left there is no current one.
    if (m_current && *m_current >= static_cast<int>(conflicts().size()))
        m_current = conflicts().empty() ? std::nullopt : std::optional<int>(static_cast<int>(conflicts().size()) - 1);
    redraw();
}

// Both ends are inclusive, and lines past the end of the text are skipped. The document is resized
// only if one of the lines is wider than the widest so far.
void MergeEditorController::widenTo(int firstLine, int lastLine) {
    const PaneText& text = m_result->text();
    const std::int64_t before = m_widestColumns;
    for (int line = firstLine; line <= lastLine && line < text.lineCount(); ++line) {
        // The layout counts a long line's columns anyway.
        const std::int64_t count =
            m_layout->isLongLine(line)
                ? m_layout->lineColumns(line)
                : TextMeasuring::widestLineColumns(text.line(line),
                                                   IndexRange{.lowerBound = 0, .upperBound = text.lineLength(line)},
                                                   m_metrics.tabWidth);
        m_widestColumns = std::max(m_widestColumns, count);
    }
    if (m_widestColumns != before) updateDocumentSize();
}

void MergeEditorController::updateDocumentSize() {
    // A resize of the view can arrive before the first `show`, when there is no layout yet.
    if (!m_layout) return;
    // One column more than the widest line, plus the insets: 80 columns at a character width of 8
    // and insets of 10 in total give 81 * 8 + 10 = 658. A viewport of 900 would win over that.
    const double widest =
        static_cast<double>(m_widestColumns + 1) * m_metrics.characterWidth + 2 * m_metrics.insets.width();
    const double width = std::max(static_cast<double>(m_view->viewport()->width()), widest);
    const QSizeF size(std::ceil(width), std::ceil(m_layout->naturalHeight()));
    // Setting an unchanged size is avoided, since this runs on each resize of the view.
    if (size != m_layout->givenDocumentSize()) m_layout->setDocumentSize(size);
}

void MergeEditorController::redraw() {
    if (!m_view) return;
    m_view->viewport()->update();
    m_ruler->update();
}

// The index is not checked here; one past the end matches no block in `highlights`, so no section
// is drawn as current.
void MergeEditorController::setCurrentConflict(std::optional<int> index) {
    m_current = index;
    redraw();
}

std::vector<MergeEditorController::Highlight> MergeEditorController::highlights() const {
    // The order is the painting order: sections and marker lines first, then search hits, then the
    // flash, so that later ones stay visible on top.
    std::vector<Highlight> result;
    if (!m_view || !m_layout || !m_result) return result;
    const DiffPalette::Appearance appearance = DiffPalette::appearance(m_view->palette());
    const QColor marker = MergePalette::color(MergePalette::Colour::marker, appearance);
    const std::vector<ConflictRegion>& blocks = conflicts();
    const std::vector<std::size_t>& lines = markerLines();
    const PaneText& text = m_result->text();
    auto markerLine = [&](std::int64_t from, std::int64_t to) {
        if (from < to) result.push_back({from, to, marker, /*fullWidth=*/true, /*secondaryText=*/true});
    };
    auto section = [&](const IndexRange& range, MergePalette::Colour colour, bool isCurrent) {
        // A side that has no lines in this conflict has an empty section and gets no colour.
        if (range.isEmpty()) return;
        const QColor fill = MergePalette::color(colour, appearance);
        result.push_back({range.lowerBound, range.upperBound,
                          isCurrent ? fill : DiffPalette::withAlpha(fill, kDimmedAlpha),
                          /*fullWidth=*/true, /*secondaryText=*/false});
    };
    // Only the blocks in view are coloured (the view's lines, and a screenful either side), so that
    // the cost of an edit or a paint does not grow with the number of conflicts.
    const double top = m_view->verticalScrollBar()->value();
    const int firstShown = m_layout->lineAt(top);
    const int lastShown = m_layout->lineAt(top + m_view->viewport()->height());
    const std::int64_t shownStart = text.lineStart(firstShown);
    const std::int64_t shownEnd = lastShown + 1 < text.lineCount() ? text.lineStart(lastShown + 1) : text.size();
    // With offsets 1000 to 1800 in view, a screenful is 800 and the range becomes 200 to 2600. An
    // empty text still counts as 1. The start can fall below zero, which the search for marker
    // lines clamps.
    const std::int64_t screen = std::max<std::int64_t>(1, shownEnd - shownStart);
    const std::int64_t shownFrom = shownStart - screen;
    const std::int64_t shownTo = shownEnd + screen;
    // The binary search relies on blocks in text order that do not overlap. A block that ends
    // exactly at `shownFrom` is left out, as its end is exclusive.
    auto firstInView = std::lower_bound(
        blocks.begin(), blocks.end(), shownFrom,
        [](const ConflictRegion& region, std::int64_t offset) { return region.block.upperBound <= offset; });
    for (auto it = firstInView; it != blocks.end(); ++it) {
        const ConflictRegion& region = *it;
        if (region.block.lowerBound > shownTo) break;
        // Counted from the start of the whole list, not from the first block in view, because
        // `m_current` is an index into all conflicts.
        const bool isCurrent = m_current == static_cast<int>(it - blocks.begin());
        // The marker lines keep the marker colour and the secondary text colour; the sections
        // between them get their side's colour and the normal text colour.
        const IndexRange& middleStart = region.base ? *region.base : region.right;
        // The gaps between the sections are the marker lines. For a block 0 to 60 with left 10 to
        // 20, right 30 to 40 and no base, they are 0 to 10, 20 to 30 and 40 to 60.
        markerLine(region.block.lowerBound, region.left.lowerBound);
        section(region.left, MergePalette::Colour::left, isCurrent);
        if (region.base) {
            markerLine(region.left.upperBound, region.base->lowerBound);
            section(*region.base, MergePalette::Colour::base, isCurrent);
            markerLine(region.base->upperBound, region.right.lowerBound);
        } else {
            markerLine(region.left.upperBound, middleStart.lowerBound);
        }
        section(region.right, MergePalette::Colour::right, isCurrent);
        markerLine(region.right.upperBound, region.block.upperBound);
    }
    // A marker line left over from a block resolved by hand looks like a block's, so it is seen.
    auto block = firstInView;
    // Both lists ascend, so `block` only moves forward and one pass settles which marker lines lie
    // inside a block.
    for (auto line = std::lower_bound(lines.begin(), lines.end(),
                                      static_cast<std::size_t>(std::max<std::int64_t>(0, shownFrom)));
         line != lines.end() && static_cast<std::int64_t>(*line) <= shownTo; ++line) {
        const auto start = static_cast<std::int64_t>(*line);
        while (block != blocks.end() && block->block.upperBound <= start) ++block;
        if (block != blocks.end() && block->block.lowerBound <= start) continue;  // in a block
        const int number = text.lineOf(static_cast<int>(start));
        // The last line has no following line whose start could end it, so the text's size does.
        const std::int64_t end = number + 1 < text.lineCount() ? text.lineStart(number + 1) : text.size();
        markerLine(start, end);
    }
    for (const TextRange& match : m_matches) {
        // The hits are tested one by one, which needs no order among them.
        if (static_cast<std::int64_t>(match.upper) < shownFrom || static_cast<std::int64_t>(match.lower) > shownTo)
            continue;
        const bool isCurrent = m_currentMatch == match;
        result.push_back(
            {static_cast<std::int64_t>(match.lower), static_cast<std::int64_t>(match.upper),
             DiffPalette::color(isCurrent ? DiffPalette::Colour::currentSearchMatch : DiffPalette::Colour::searchMatch,
                                appearance),
             /*fullWidth=*/false, /*secondaryText=*/false});
    }
    if (m_indicator)
        result.push_back({static_cast<std::int64_t>(m_indicator->lower), static_cast<std::int64_t>(m_indicator->upper),
                          DiffPalette::color(DiffPalette::Colour::currentSearchMatch, appearance),
                          /*fullWidth=*/false, /*secondaryText=*/false});
    return result;
}

// Also tells the layout which spans take the secondary text colour, so the fills and the text
// colours come from the same list of highlights.
void MergeEditorController::drawBehindText(QPainter& painter, const QRectF& area) {
    if (!m_result || !m_layout) return;
    const PaneText& text = m_result->text();
    const double lineHeight = m_layout->lineHeight();
    const std::vector<Highlight> shown = highlights();
    // Marker lines are drawn in the secondary text colour, the sections between them in the normal one.
    std::vector<std::pair<int, int>> secondary;
    for (const Highlight& highlight : shown)
        if (highlight.secondaryText)
            secondary.emplace_back(static_cast<int>(highlight.from), static_cast<int>(highlight.to));
    // The list has the markers of the blocks before the leftover ones, so sorting brings them back
    // into text order.
    std::sort(secondary.begin(), secondary.end());
    m_layout->setInkSpans(std::move(secondary), m_view->palette().color(QPalette::PlaceholderText));
    for (const Highlight& highlight : shown) {
        // `to` is clamped to no less than `from`, so a range that lies wholly past the end becomes
        // empty and is skipped.
        const int from = static_cast<int>(std::clamp<std::int64_t>(highlight.from, 0, text.size()));
        const int to = static_cast<int>(std::clamp<std::int64_t>(highlight.to, from, text.size()));
        if (from >= to) continue;
        // A section ends after its last line feed: that line is its last.
        const int first = text.lineOf(from);
        // For a section 10 to 20 whose last line feed is at 19, the line of offset 20 is already
        // the next one and would be coloured too; offset 19 gives the right line.
        const int last = highlight.fullWidth ? text.lineOf(std::max(from, to - 1)) : text.lineOf(to);
        // Starts at the painted area's top and stops below its bottom, so a long section costs
        // only the lines being painted.
        for (int line = std::max(first, m_layout->lineAt(area.top())); line <= last; ++line) {
            const double y = m_layout->lineTop(line);
            if (y > area.bottom()) break;
            if (highlight.fullWidth) {
                painter.fillRect(QRectF(area.left(), y, area.width(), lineHeight), highlight.background);
                continue;
            }
            // A hit across several lines is painted line by line, cut to each line's own text. A
            // line on which nothing of it remains is skipped.
            const int start = std::max(from, text.lineStart(line));
            const int end = std::min(to, text.lineEnd(line));
            if (end <= start) continue;
            const double left = m_layout->cursorRect(start).left();
            const double right = m_layout->cursorRect(end).left();
            painter.fillRect(QRectF(left, y, std::max(1.0, right - left), lineHeight), highlight.background);
        }
    }
}

// The current hit is recognised by its range, so `current` stands out only if it equals one of
// `matches`.
void MergeEditorController::showMatches(const std::vector<TextRange>& matches, std::optional<TextRange> current) {
    m_matches = matches;
    m_currentMatch = current;
    redraw();
}

void MergeEditorController::reveal(TextRange range) {
    if (!m_view) return;
    m_view->setSelection(PaneSelection{static_cast<int>(range.lower), static_cast<int>(range.upper)});
    m_view->revealCursor();
}

std::optional<std::u16string> MergeEditorController::selectedLine() const {
    if (!m_view) return std::nullopt;
    return TextFinder::firstSelectedLine(m_view->selectedText());
}

std::size_t MergeEditorController::caretOffset() const {
    return m_view ? static_cast<std::size_t>(m_view->selection().position) : 0;
}

bool MergeEditorController::replaceEach(const std::vector<Replacement>& replacements, const std::string& actionName) {
    // This refusal also covers the time of a background measurement, when the view is read-only;
    // callers learn of it from the result.
    if (!m_view || !m_result || m_view->isReadOnly()) return false;
    const auto length = static_cast<std::int64_t>(text().size());
    std::int64_t previousEnd = 0;
    std::vector<PaneTextView::Replacement> edits;
    edits.reserve(replacements.size());
    for (const Replacement& replacement : replacements) {
        const IndexRange& range = replacement.range;
        // The ranges must ascend without overlapping, in offsets of the text as it is before any
        // replacement: 3 to 5 followed by 5 to 7 passes, followed by 4 to 6 fails. As all are
        // checked before the first edit, a bad range leaves the text untouched.
        if (range.lowerBound < previousEnd || range.upperBound > length || range.lowerBound > range.upperBound)
            return false;
        previousEnd = range.upperBound;
        edits.push_back({.position = static_cast<int>(range.lowerBound),
                         .removed = static_cast<int>(range.count()),
                         .inserted = replacement.text});
    }
    m_view->replaceAsNamedStep(std::move(edits), QString::fromStdString(actionName));
    return true;
}

void MergeEditorController::showConflict(IndexRange block) {
    if (!m_view) return;
    // The whole block into view first, then the caret before its opening marker.
    m_view->setSelection(
        PaneSelection::caret(static_cast<int>(std::max<std::int64_t>(block.upperBound - 1, block.lowerBound))));
    m_view->revealCursor();
    m_view->setSelection(PaneSelection::caret(static_cast<int>(block.lowerBound)));
    m_view->revealCursor();
    redraw();
    // While the window is hidden, the caret still moves but no flash is started.
    if (!m_view->window()->isVisible()) return;
    // A block shorter than the flash limits it, so the text after the block is not covered.
    const std::int64_t end = std::min<std::int64_t>(block.upperBound, block.lowerBound + kIndicatorLength);
    m_indicator = TextRange{static_cast<std::size_t>(block.lowerBound), static_cast<std::size_t>(end)};
    // Starting a timer that is already running restarts it, so moving on quickly gives the new
    // conflict the full time.
    m_indicatorTimer.start();
}

}  // namespace brindleaf
