#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QList>
#include <QPalette>
#include <QSizeF>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextOption>

#include "app/editor/pane_placement.h"
#include "core/text/syntax_tokens.h"

namespace brindleaf {

// The document layout of one editor pane: block k (line k) stands at the y its placement gives,
// hidden lines take no space, fold-marker lines are one line tall and every line fragment is
// exactly one line height. Block tops are prefix sums (plain arithmetic while nothing is placed),
// so hit-testing and drawing find their first block by binary search, and a block's text layout
// is made only when it is drawn or asked for; the least recently made ones are let go again, so
// scrolling through a long text keeps memory flat. A line longer than `longLineLength` is never laid
// out whole, as shaping millions of characters stalls every window and takes gigabytes: while not
// wrapping, only a window of whole chunks around what is shown is laid out and drawn, placed by the
// advances of the text before it, and the line is as wide as its column count (or its text, if wider).
class PaneTextLayout : public QAbstractTextDocumentLayout {
    Q_OBJECT

public:
    explicit PaneTextLayout(QTextDocument* document);
    ~PaneTextLayout() override;

    // Measures the long lines of a document being built, on any thread, in the font, tab stops and
    // column advance its layout will be given, so that showing them first needs no pass over their
    // text; `text` is the document's text as its pane keeps it. Also prepares what the text view
    // reads when it first places its caret in such a line (Qt's analysis of all of the line's
    // text), which would otherwise stall the main thread.
    static void measureLongLines(const QTextDocument& document, std::u16string_view text, double tabStopDistance,
                                 double characterWidth);

    // Lines with more UTF-16 units than this are laid out only around what is shown.
    static constexpr int longLineLength = 20'000;
    // The unit of such a window: its start and end are multiples of this (or the line's end).
    static constexpr int longLineChunk = 4'096;

    struct LongLineShare;

    // `characterWidth` is the advance of one column, which places the parts of a long line.
    void setStyle(double lineHeight, QSizeF insets, const QTextOption& option, double characterWidth);
    void setPlacement(PanePlacement placement);
    // Wrapping at `width` points, or none.
    void setWrapWidth(std::optional<double> width);
    // The size the pane gives its text view; the natural size when not set.
    void setDocumentSize(QSizeF size);
    // The size last set (invalid when none was).
    QSizeF givenDocumentSize() const noexcept { return m_documentSize; }
    // Tokens whose colours the text is drawn in (owned by the pane; null for none). Colours are
    // applied while drawing, so new tokens need a redraw, never a relayout.
    void setSyntaxTokens(const SyntaxTokens* tokens) noexcept { m_tokens = tokens; }
    // Spans [from, to) of document positions that the coming draw finds on a highlight of
    // `colour` (the changed words), in order: a token colour that would not stay readable on it
    // is drawn in the text colour there. The draw that uses them forgets them.
    void setHighlightedSpans(std::vector<std::pair<int, int>> spans, QColor colour) {
        m_highlighted = std::move(spans);
        m_highlight = colour;
    }

    // The caret in a long line as its text view blinks it there, drawn at this position instead of
    // where the paint context puts it (-1: hidden); nothing leaves it to the context.
    void setLongLineCaret(std::optional<int> position) noexcept { m_longLineCaret = position; }

    // The document's whole text as its pane keeps it (line feeds between lines, every character as
    // loaded), which long lines are read from instead of copying them out of the document.
    void setTextSource(std::function<std::u16string_view()> source) { m_textSource = std::move(source); }

    const PanePlacement& placement() const noexcept { return m_placement; }
    // Hands the placement to the layout of a document that replaces this one's, without a copy.
    PanePlacement takePlacement() noexcept { return std::exchange(m_placement, PanePlacement{}); }
    std::optional<double> wrapWidth() const noexcept { return m_wrapWidth; }
    double lineHeight() const noexcept { return m_lineHeight; }

    // The y of a line's first fragment and the height the line takes (0 when hidden).
    double lineTop(int line) const;
    double lineSpan(int line) const;
    // The block whose space (its spacing before included) holds `y`; never a hidden one.
    int lineAt(double y) const;
    // Line fragments of every block (all 1 unless wrapping); lays out every block when wrapping.
    std::vector<std::int32_t> fragmentCounts();
    double naturalHeight() const;

    // Whether `block` is laid out only around what is shown.
    bool isLongLine(const QTextBlock& block) const;
    // The character columns of a long line, counted as `EditorPane::widestLineColumns` does.
    std::int64_t lineColumns(const QTextBlock& block) const;
    // The text layout that shows `block` where it meets `rect` (document coordinates), laid out and
    // placed: the block's own, or for a long line one of the part near `rect`, whose position 0 is
    // the block's position `offset`.
    struct ShownLayout {
        const QTextLayout* layout = nullptr;
        int offset = 0;
    };
    ShownLayout shownLayout(const QTextBlock& block, const QRectF& rect) const;
    // The caret's rectangle at a document position inside a long line; nothing for other lines,
    // whose caret the text view places itself.
    std::optional<QRectF> longLineCursorRect(int position) const;
    // Where a cursor at a document position inside a long line stands after moving one character
    // forward or back (the next or previous grapheme boundary of its line, as Qt's cursor finds it),
    // read from the text around it instead of Qt's analysis of the whole line; nothing at the line's
    // edges, in other lines, or where no boundary near enough is certain.
    std::optional<int> longLineCharacterStep(int position, bool forward) const;
    // The same for a step by words, as Qt's cursor skips them: separators or a word, and the
    // white space after it.
    std::optional<int> longLineWordStep(int position, bool forward) const;

    void draw(QPainter* painter, const PaintContext& context) override;
    int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame* frame) const override;
    QRectF blockBoundingRect(const QTextBlock& block) const override;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    LineVisibility visibility(int line) const noexcept;
    double spacing(int line) const noexcept;
    double base() const noexcept { return m_insets.height() + m_placement.topOffset; }
    bool isUniform() const noexcept { return m_runs.empty(); }
    double regionTop(int line) const;
    void rebuildTops();
    void ensureFragments();
    int measureFragments(const QTextBlock& block);
    void ensureLayout(const QTextBlock& block) const;
    void addTokenFormats(QList<QTextLayout::FormatRange>& ranges, int blockStart, int blockLength,
                         const QPalette& palette) const;
    void invalidateAll();
    QList<QTextLayout::FormatRange> formatRanges(const PaintContext& context, const QTextBlock& block, int start,
                                                 int extent, bool withColours) const;
    // Units [from, to) of a block's text as drawn (stand-ins in place).
    QString lineText(const QTextBlock& block, int from, int to) const;
    struct LongLine;
    struct Advances;
    LongLine& longLine(const QTextBlock& block) const;
    // What units [from, to) of a long line's text add to its columns and width.
    static LongLineShare measureShare(std::u16string_view text, int from, int to, Advances& advances, double stop,
                                      double characterWidth);
    // The window of a long line holding chunk `chunk`: the one drawn when it does, else a new one.
    std::pair<const QTextLayout*, int> windowAt(const QTextBlock& block, int chunk,
                                                std::unique_ptr<QTextLayout>& made) const;
    std::unique_ptr<QTextLayout> makeWindow(const QTextBlock& block, const LongLine& line, int first, int end) const;
    void layOutWindow(QTextLayout& window, double indent) const;
    double longLineWidth(const QTextBlock& block) const;
    // The advances in the document's font.
    Advances& advances() const;
    static void summarize(LongLine& line, std::u16string_view text, Advances& advances, double stop,
                          double characterWidth);
    int hitTestLongLine(const QTextBlock& block, const QPointF& point, Qt::HitTestAccuracy accuracy) const;

    double m_lineHeight = 16;
    double m_characterWidth = 8;
    QSizeF m_insets{4, 6};
    QTextOption m_option;
    PanePlacement m_placement;
    std::optional<double> m_wrapWidth;
    QSizeF m_documentSize;
    int m_blockCount = 1;
    int m_characterCount = 1;
    // Per block, while wrapping; `m_fragmentsStale` when some were not measured yet.
    std::vector<std::int32_t> m_fragments;
    bool m_fragmentsStale = false;
    // Lines from `line` up to the next run's stand `step` apart, the first at `top` (its spacing
    // before included); the last run reaches line blockCount. Only where spacing, a fold or a
    // wrapped line breaks the rhythm does a run start, so a long comparison keeps a few of them
    // instead of a top for every line. Empty while the layout is uniform.
    struct Run {
        int line = 0;
        double top = 0;
        double step = 0;
    };
    std::vector<Run> m_runs;
    // The run holding `line` (at most blockCount).
    const Run& runOf(int line) const;
    // A block's text layout is current when its user state holds this generation.
    mutable int m_generation = 0;
    mutable std::deque<QTextBlock> m_laidOut;
    const SyntaxTokens* m_tokens = nullptr;
    std::vector<std::pair<int, int>> m_highlighted;
    QColor m_highlight;
    std::function<std::u16string_view()> m_textSource;
    // Long lines with a window laid out, least recently used first; their data hangs on the block.
    mutable std::deque<QTextBlock> m_longLines;
    mutable std::unique_ptr<Advances> m_advances;
    std::optional<int> m_longLineCaret;
};

}  // namespace brindleaf
