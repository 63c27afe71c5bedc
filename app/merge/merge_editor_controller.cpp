#include "app/merge/merge_editor_controller.h"

#include <algorithm>

#include <QPlainTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "app/editor/pane_undo_step.h"
#include "app/editor/placeholder_characters.h"
#include "app/merge/merge_line_number_ruler.h"
#include "app/merge/merge_palette.h"
#include "app/merge/merge_text_view.h"
#include "app/shell/app_defaults.h"
#include "app/shell/text_finder.h"
#include "app/text/line_index_edit.h"
#include "app/ui/diff_palette.h"

namespace brindleaf {

namespace {

// Sections other than the current conflict's are drawn this strong.
constexpr double kDimmedAlpha = 0.55;
// The flash over a conflict covers this many characters of its start.
constexpr int kIndicatorLength = 7;

QTextEdit::ExtraSelection selection(QTextDocument* document, std::int64_t from, std::int64_t to,
                                    QTextCharFormat format) {
    QTextEdit::ExtraSelection extra;
    extra.cursor = QTextCursor(document);
    extra.cursor.setPosition(static_cast<int>(from));
    extra.cursor.setPosition(static_cast<int>(to), QTextCursor::KeepAnchor);
    extra.format = std::move(format);
    return extra;
}

// A document filled off the main thread; it belongs to no thread until the editor takes it.
class PreparedDocument final : public MergeSessionEditor::PreparedText {
public:
    explicit PreparedDocument(std::unique_ptr<QTextDocument> made) : document(std::move(made)) {}
    std::unique_ptr<QTextDocument> document;
};

void style(QTextDocument& document, const EditorMetrics& metrics) {
    document.setDefaultFont(metrics.font);
    document.setDefaultTextOption(metrics.paragraphStyle);
    document.setDocumentMargin(metrics.insets.width());
}

}  // namespace

MergeEditorController::MergeEditorController(QObject* parent)
    : QObject(parent), m_metrics(EditorMetrics::fromSettings(AppDefaults::shared())) {
    m_view = new MergeTextView();
    m_view->setObjectName("mergeResultEditor");
    m_view->setAccessibleName("Merge result");
    m_view->setUndoStack(&m_undoStack);
    m_view->setFont(m_metrics.font);
    QTextDocument* document = m_view->document();
    style(*document, m_metrics);
    m_view->setTabStopDistance(m_metrics.paragraphStyle.tabStopDistance());
    m_ruler = new MergeLineNumberRuler(*this, m_view);
    m_view->setRuler(m_ruler, MergeLineNumberRuler::kThickness);

    connectDocument(document);
    connect(m_view, &MergeTextView::textFinderActionRequested, this, [this](int action) {
        if (m_onFindAction) m_onFindAction(action);
    });
    connect(m_view, &MergeTextView::appearanceChanged, this, &MergeEditorController::applyHighlights);
    // Scrolling brings other blocks into view.
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, &MergeEditorController::applyHighlights);
    connect(m_view, &MergeTextView::resized, this, &MergeEditorController::applyHighlights);
    connect(m_view, &QPlainTextEdit::updateRequest, m_ruler, [ruler = m_ruler](const QRect&, int) { ruler->update(); });

    m_indicatorTimer.setSingleShot(true);
    m_indicatorTimer.setInterval(kIndicatorMilliseconds);
    connect(&m_indicatorTimer, &QTimer::timeout, this, [this] {
        m_indicator.reset();
        showSelections();
    });
}

MergeEditorController::~MergeEditorController() {
    // The window hosts the view but the controller owns it.
    m_undoStack.clear();
    delete m_view.data();
}

void MergeEditorController::connectDocument(QTextDocument* document) {
    connect(document, &QTextDocument::contentsChange, this, &MergeEditorController::documentDidChange);
    connect(document, &QTextDocument::undoCommandAdded, this, &MergeEditorController::undoStepAdded);
}

MergeSessionEditor::Preparer MergeEditorController::preparer() const {
    return [metrics = m_metrics](std::u16string_view text) -> std::unique_ptr<PreparedText> {
        auto document = std::make_unique<QTextDocument>();
        style(*document, metrics);
        PlaceholderCharacters::setText(*document, text);
        // Of no thread, so the main thread can take it (and anyone can delete it unused).
        document->moveToThread(nullptr);
        return std::make_unique<PreparedDocument>(std::move(document));
    };
}

void MergeEditorController::setText(std::u16string_view text) {
    setText(text, nullptr);
}

void MergeEditorController::setText(std::u16string_view text, std::unique_ptr<PreparedText> prepared) {
    if (!m_view) return;
    m_isSettingText = true;
    auto* ready = dynamic_cast<PreparedDocument*>(prepared.get());
    if (ready && ready->document) {
        ready->document->moveToThread(thread());
        adopt(ready->document.release());
    } else {
        PlaceholderCharacters::setText(*m_view->document(), text);
    }
    m_isSettingText = false;
    m_undoStack.clear();
    breakUndoCoalescing();
    m_view->setTextCursor(QTextCursor(m_view->document()));
    refreshConflicts();
}

void MergeEditorController::adopt(QTextDocument* document) {
    // The undo steps and the drawn selections belong to the document that goes.
    m_undoStack.clear();
    m_conflictSelections.clear();
    m_matchSelections.clear();
    m_indicator.reset();
    m_indicatorTimer.stop();
    m_view->setExtraSelections({});
    QPointer<QTextDocument> previous = m_view->document();
    document->setParent(m_view);
    document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    m_view->setDocument(document);
    connectDocument(document);
    // The view's first document is its own and goes with it; the ones handed over are ours.
    if (previous && previous->parent() == m_view) previous->deleteLater();
}

void MergeEditorController::refreshConflicts() {
    m_text = m_view ? PlaceholderCharacters::text(*m_view->document()) : std::u16string();
    m_lineIndex = LineIndex(m_text);
    m_conflicts = ConflictMarkers::conflicts(m_text);
    m_markerLines = ConflictMarkers::markerLines(m_text);
    if (m_current && *m_current >= static_cast<int>(m_conflicts.size()))
        m_current = m_conflicts.empty() ? std::nullopt : std::optional<int>(static_cast<int>(m_conflicts.size()) - 1);
    applyHighlights();
    if (m_ruler) m_ruler->update();
}

void MergeEditorController::documentDidChange(int position, int removed, int added) {
    if (m_isSettingText || !m_view) return;
    if (position < 0 || removed < 0 || added < 0 ||
        !applyChange(static_cast<std::size_t>(position), static_cast<std::size_t>(removed),
                     static_cast<std::size_t>(added))) {
        refreshConflicts();
    } else {
        if (m_current && *m_current >= static_cast<int>(m_conflicts.size()))
            m_current =
                m_conflicts.empty() ? std::nullopt : std::optional<int>(static_cast<int>(m_conflicts.size()) - 1);
        applyHighlights();
        if (m_ruler) m_ruler->update();
    }
    // A replacement reports itself once it is complete.
    if (!m_isReplacing) textDidChange();
}

bool MergeEditorController::applyChange(std::size_t position, std::size_t removed, std::size_t added) {
    QTextDocument* document = m_view->document();
    const std::size_t oldLength = m_text.size();
    const auto newLength = static_cast<std::size_t>(std::max(0, document->characterCount() - 1));
    // The document counts its final paragraph separator in some changes; those are read whole.
    if (position > oldLength || removed > oldLength - position || oldLength - removed + added != newLength)
        return false;
    const std::u16string inserted =
        PlaceholderCharacters::text(*document, static_cast<int>(position), static_cast<int>(position + added));
    if (inserted.size() != added) return false;
    m_text.replace(position, removed, inserted);

    std::vector<std::size_t> insertedStarts;
    for (std::size_t i = 0; i < inserted.size(); ++i)
        if (inserted[i] == u'\n') insertedStarts.push_back(position + i + 1);
    if (!applyEdit(m_lineIndex, position, removed, added, insertedStarts)) return false;
    applyMarkerChange(position, removed, added);

    // The scanner is idle after a block's closing line, so the blocks that end before the change
    // stand, and so do those after it from the first one whose end the new scan meets again.
    const auto oldEnd = static_cast<std::int64_t>(position + removed);
    const auto at = static_cast<std::int64_t>(position);
    const std::int64_t delta = static_cast<std::int64_t>(added) - static_cast<std::int64_t>(removed);
    std::size_t before = 0;  // blocks kept as they are
    while (before < m_conflicts.size() && m_conflicts[before].block.upperBound < at) ++before;
    std::size_t after = before;  // the first block kept after the change
    while (after < m_conflicts.size() && m_conflicts[after].block.lowerBound < oldEnd) ++after;
    const std::int64_t from = before == 0 ? 0 : m_conflicts[before - 1].block.upperBound;
    const bool toEnd = after == m_conflicts.size();
    const std::int64_t to =
        toEnd ? static_cast<std::int64_t>(m_text.size()) : m_conflicts[after].block.upperBound + delta;
    std::vector<ConflictRegion> found = ConflictMarkers::conflicts(
        std::u16string_view(m_text).substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
    std::size_t keptAfter = after + 1;
    if (toEnd) {
        keptAfter = m_conflicts.size();
    } else if (found.empty() || found.back().block.upperBound != to - from) {
        // The block after the change is no longer one: everything from the start of the window on.
        found = ConflictMarkers::conflicts(std::u16string_view(m_text).substr(static_cast<std::size_t>(from)));
        keptAfter = m_conflicts.size();
    }
    auto shift = [](IndexRange& range, std::int64_t by) {
        range.lowerBound += by;
        range.upperBound += by;
    };
    for (ConflictRegion& region : found) {
        shift(region.block, from);
        shift(region.left, from);
        if (region.base) shift(*region.base, from);
        shift(region.right, from);
    }
    std::vector<ConflictRegion> conflicts;
    conflicts.reserve(before + found.size() + (m_conflicts.size() - keptAfter));
    conflicts.insert(conflicts.end(), std::make_move_iterator(m_conflicts.begin()),
                     std::make_move_iterator(m_conflicts.begin() + static_cast<std::ptrdiff_t>(before)));
    conflicts.insert(conflicts.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    for (std::size_t i = keptAfter; i < m_conflicts.size(); ++i) {
        ConflictRegion region = std::move(m_conflicts[i]);
        shift(region.block, delta);
        shift(region.left, delta);
        if (region.base) shift(*region.base, delta);
        shift(region.right, delta);
        conflicts.push_back(std::move(region));
    }
    m_conflicts = std::move(conflicts);
    return true;
}

void MergeEditorController::applyMarkerChange(std::size_t position, std::size_t removed, std::size_t added) {
    // The lines from the one the change starts in to the one it ends in, whole; a marker line is
    // never longer than a line, and the editor's lines end only in LF.
    const std::u16string_view text(m_text);
    const std::size_t lineStart = position == 0 ? 0 : text.rfind(u'\n', position - 1) + 1;
    const std::size_t newEnd = position + added;
    const std::size_t lineBreak = text.find(u'\n', newEnd);
    const std::size_t lineEnd = lineBreak == std::u16string_view::npos ? text.size() : lineBreak + 1;
    const std::size_t oldLineEnd = lineEnd - added + removed;  // the same place before the change
    auto first = std::lower_bound(m_markerLines.begin(), m_markerLines.end(), lineStart);
    auto last = std::lower_bound(first, m_markerLines.end(), oldLineEnd);
    std::vector<std::size_t> found = ConflictMarkers::markerLines(text.substr(lineStart, lineEnd - lineStart));
    for (std::size_t& start : found) start += lineStart;
    for (auto it = last; it != m_markerLines.end(); ++it) *it = *it - removed + added;
    const auto at = m_markerLines.erase(first, last);
    m_markerLines.insert(at, found.begin(), found.end());
}

void MergeEditorController::textDidChange() {
    if (m_onTextChange) m_onTextChange();
}

void MergeEditorController::applyHighlights() {
    m_conflictSelections.clear();
    if (!m_view) return;
    QTextDocument* document = m_view->document();
    const DiffPalette::Appearance appearance = DiffPalette::appearance(m_view->palette());
    const QColor marker = MergePalette::color(MergePalette::Colour::marker, appearance);
    const QColor secondary = m_view->palette().color(QPalette::PlaceholderText);
    auto markerLine = [&](std::int64_t from, std::int64_t to) {
        if (from >= to) return;
        QTextCharFormat format;
        format.setBackground(marker);
        format.setForeground(secondary);
        format.setProperty(QTextFormat::FullWidthSelection, true);
        m_conflictSelections.push_back(selection(document, from, to, format));
    };
    auto section = [&](const IndexRange& range, MergePalette::Colour colour, bool isCurrent) {
        if (range.isEmpty()) return;
        QTextCharFormat format;
        QColor fill = MergePalette::color(colour, appearance);
        format.setBackground(isCurrent ? fill : DiffPalette::withAlpha(fill, kDimmedAlpha));
        format.setProperty(QTextFormat::FullWidthSelection, true);
        m_conflictSelections.push_back(selection(document, range.lowerBound, range.upperBound, format));
    };
    // Only the blocks in view are coloured (the view's lines, and a screenful either side), so that
    // the cost of an edit does not grow with the number of conflicts.
    const int firstShown = m_view->firstShownBlock().position();
    const int lastShown = m_view->cursorForPosition(QPoint(0, m_view->viewport()->height())).block().position() +
                          m_view->cursorForPosition(QPoint(0, m_view->viewport()->height())).block().length();
    const std::int64_t screen = std::max(1, lastShown - firstShown);
    const std::int64_t shownFrom = firstShown - screen;
    const std::int64_t shownTo = lastShown + screen;
    auto firstInView = std::lower_bound(
        m_conflicts.begin(), m_conflicts.end(), shownFrom,
        [](const ConflictRegion& region, std::int64_t offset) { return region.block.upperBound <= offset; });
    for (std::size_t i = static_cast<std::size_t>(firstInView - m_conflicts.begin()); i < m_conflicts.size(); ++i) {
        const ConflictRegion& region = m_conflicts[i];
        if (region.block.lowerBound > shownTo) break;
        const bool isCurrent = m_current == static_cast<int>(i);
        // The marker lines keep the marker colour and the secondary text colour; the sections
        // between them get their side's colour and the normal text colour.
        const IndexRange& middleStart = region.base ? *region.base : region.right;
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
    for (auto line = std::lower_bound(m_markerLines.begin(), m_markerLines.end(),
                                      static_cast<std::size_t>(std::max<std::int64_t>(0, shownFrom)));
         line != m_markerLines.end() && static_cast<std::int64_t>(*line) <= shownTo; ++line) {
        const auto start = static_cast<std::int64_t>(*line);
        while (block != m_conflicts.end() && block->block.upperBound <= start) ++block;
        if (block != m_conflicts.end() && block->block.lowerBound <= start) continue;  // in a block
        const std::size_t lineBreak = m_text.find(u'\n', *line);
        markerLine(start, static_cast<std::int64_t>(lineBreak == std::u16string::npos ? m_text.size() : lineBreak + 1));
    }
    showSelections();
}

void MergeEditorController::showMatches(const std::vector<TextRange>& matches, std::optional<TextRange> current) {
    m_matchSelections.clear();
    if (!m_view) return;
    const DiffPalette::Appearance appearance = DiffPalette::appearance(m_view->palette());
    for (const TextRange& match : matches) {
        QTextCharFormat format;
        const bool isCurrent = current == match;
        format.setBackground(DiffPalette::color(
            isCurrent ? DiffPalette::Colour::currentSearchMatch : DiffPalette::Colour::searchMatch, appearance));
        m_matchSelections.push_back(selection(m_view->document(), static_cast<std::int64_t>(match.lower),
                                              static_cast<std::int64_t>(match.upper), format));
    }
    showSelections();
}

void MergeEditorController::reveal(TextRange range) {
    if (!m_view) return;
    QTextCursor cursor(m_view->document());
    cursor.setPosition(static_cast<int>(range.lower));
    cursor.setPosition(static_cast<int>(range.upper), QTextCursor::KeepAnchor);
    m_view->setTextCursor(cursor);
    m_view->ensureCursorVisible();
}

std::optional<std::u16string> MergeEditorController::selectedLine() const {
    if (!m_view) return std::nullopt;
    const QTextCursor cursor = m_view->textCursor();
    const std::u16string selected =
        PlaceholderCharacters::text(*m_view->document(), cursor.selectionStart(), cursor.selectionEnd());
    return TextFinder::firstSelectedLine(selected);
}

std::size_t MergeEditorController::caretOffset() const {
    return m_view ? static_cast<std::size_t>(m_view->textCursor().position()) : 0;
}

void MergeEditorController::showSelections() {
    if (!m_view) return;
    QList<QTextEdit::ExtraSelection> all = m_conflictSelections;
    all.append(m_matchSelections);
    if (m_indicator) all.append(*m_indicator);
    m_view->setExtraSelections(all);
}

bool MergeEditorController::replace(IndexRange range, std::u16string_view text, const std::string& actionName) {
    return replaceEach({Replacement{.range = range, .text = std::u16string(text)}}, actionName);
}

bool MergeEditorController::replaceEach(const std::vector<Replacement>& replacements, const std::string& actionName) {
    if (!m_view || m_view->isReadOnly()) return false;
    const auto length = static_cast<std::int64_t>(m_text.size());
    std::int64_t previousEnd = 0;
    for (const Replacement& replacement : replacements) {
        const IndexRange& range = replacement.range;
        if (range.lowerBound < previousEnd || range.upperBound > length || range.lowerBound > range.upperBound)
            return false;
        previousEnd = range.upperBound;
    }
    const QString name = QString::fromStdString(actionName);
    m_undoStack.beginMacro(name);
    breakUndoCoalescing();
    m_pendingActionName = name;
    m_isReplacing = true;
    // One edit block: the document reports one change and records one step. From the last range
    // back, so the earlier ones keep their offsets and nothing between them is rewritten.
    QTextCursor cursor(m_view->document());
    cursor.beginEditBlock();
    for (auto replacement = replacements.rbegin(); replacement != replacements.rend(); ++replacement) {
        cursor.setPosition(static_cast<int>(replacement->range.lowerBound));
        cursor.setPosition(static_cast<int>(replacement->range.upperBound), QTextCursor::KeepAnchor);
        PlaceholderCharacters::insert(cursor, replacement->text);
    }
    cursor.endEditBlock();
    m_isReplacing = false;
    m_pendingActionName.reset();
    m_undoStack.endMacro();
    // Typing after the replacement is a step of its own.
    breakUndoCoalescing();
    textDidChange();
    return true;
}

void MergeEditorController::showConflict(IndexRange block) {
    if (!m_view) return;
    QTextCursor cursor(m_view->document());
    // The whole block into view first, then the caret before its opening marker.
    cursor.setPosition(static_cast<int>(std::max<std::int64_t>(block.upperBound - 1, block.lowerBound)));
    m_view->setTextCursor(cursor);
    m_view->ensureCursorVisible();
    cursor.setPosition(static_cast<int>(block.lowerBound));
    m_view->setTextCursor(cursor);
    m_view->ensureCursorVisible();
    // Scrolling to the caret does not always pass through the scroll bar's signal, so the blocks
    // now in view are coloured here.
    applyHighlights();
    if (!m_view->window()->isVisible()) return;
    QTextCharFormat format;
    format.setBackground(
        DiffPalette::color(DiffPalette::Colour::currentSearchMatch, DiffPalette::appearance(m_view->palette())));
    const std::int64_t end = std::min<std::int64_t>(block.upperBound, block.lowerBound + kIndicatorLength);
    m_indicator = selection(m_view->document(), block.lowerBound, end, format);
    showSelections();
    m_indicatorTimer.start();
}

void MergeEditorController::breakUndoCoalescing() {
    // A document merges a typed character into the previous undo level only while it is modified.
    if (m_view) m_view->document()->setModified(false);
}

void MergeEditorController::undoStepAdded() {
    if (!m_view) return;
    m_undoStack.push(new PaneUndoStep(m_view->document(), m_pendingActionName.value_or(QStringLiteral("Typing"))));
}

}  // namespace brindleaf
