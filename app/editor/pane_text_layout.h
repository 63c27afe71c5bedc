#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

#include "app/editor/pane_placement.h"
#include "app/text/pane_selection.h"
#include "app/text/pane_text.h"
#include "core/text/syntax_tokens.h"

class QPainter;

namespace brindleaf {

// The layout of one editor pane's text (its `PaneText`), in the text view's content coordinates:
// line k stands at the y its placement gives, hidden lines take no space, fold-marker lines are
// one line tall and every line fragment is exactly one line height. Line tops are prefix sums
// (plain arithmetic while nothing is placed), so hit-testing and drawing find their first line by
// binary search, and a line's text layout (a QTextLayout of its text with the stand-ins of
// line-breaking characters in place, see PlaceholderCharacters) is made only when it is drawn or
// asked for; the least recently made ones are let go again, so scrolling through a long text keeps
// memory flat. A line longer than `longLineLength` is never laid out whole, as shaping millions of
// characters stalls every window and takes gigabytes: while not wrapping, only a window of whole
// chunks around what is shown is laid out and drawn, placed by the advances of the text before it,
// and the line is as wide as its column count (or its text, if wider). Nothing here holds a copy of
// the text beyond the lines laid out. Main thread only.
class PaneTextLayout : public QObject {
    Q_OBJECT

public:
    // Follows `text`'s changes (only the lines an edit touched are laid out again) and resets.
    explicit PaneTextLayout(const PaneText& text, QObject* parent = nullptr);
    ~PaneTextLayout() override;

    // Lines with more UTF-16 units than this are laid out only around what is shown.
    static constexpr int longLineLength = 20'000;
    // The unit of such a window: its start and end are multiples of this (or the line's end).
    static constexpr int longLineChunk = 4'096;

    const PaneText& text() const noexcept { return *m_text; }

    // The font of the text; `characterWidth` is the advance of one column, which places the parts
    // of a long line.
    void setStyle(const QFont& font, double lineHeight, QSizeF insets, const QTextOption& option,
                  double characterWidth);
    const QFont& font() const noexcept { return m_font; }
    double lineHeight() const noexcept { return m_lineHeight; }
    QSizeF insets() const noexcept { return m_insets; }

    void setPlacement(PanePlacement placement);
    const PanePlacement& placement() const noexcept { return m_placement; }
    // Hands the placement on without a copy.
    PanePlacement takePlacement() noexcept { return std::exchange(m_placement, PanePlacement{}); }
    // Wrapping at `width` points, or none.
    void setWrapWidth(std::optional<double> width);
    std::optional<double> wrapWidth() const noexcept { return m_wrapWidth; }
    // The size the pane gives its text view; the natural size when not set (`documentSize`).
    void setDocumentSize(QSizeF size);
    QSizeF givenDocumentSize() const noexcept { return m_documentSize; }
    QSizeF documentSize() const;
    double naturalHeight() const;

    // Tokens whose colours the text is drawn in (owned by the pane; null for none). Colours are
    // applied while drawing, so new tokens need a redraw, never a relayout.
    void setSyntaxTokens(const SyntaxTokens* tokens) noexcept { m_tokens = tokens; }
    // Spans [from, to) of text positions that the coming draw finds on a highlight of `colour`
    // (the changed words), in order: a token colour that would not stay readable on it is drawn in
    // the text colour there. The draw that uses them forgets them.
    void setHighlightedSpans(std::vector<std::pair<int, int>> spans, QColor colour);
    // Spans [from, to) of text positions, in order, that the coming draw shows in `ink` instead of
    // their colour (an owner's secondary text, such as conflict markers). The draw forgets them.
    void setInkSpans(std::vector<std::pair<int, int>> spans, QColor ink);

    // An input method's composition, shown at `position` inside that line's layout (nothing:
    // none). It takes no place in the text: positions after it stay as they are.
    struct Preedit {
        int position = 0;
        QString text;
        QList<QTextLayout::FormatRange> formats;
        // Where in `text` the input method puts its caret.
        int caret = 0;
    };
    void setPreedit(std::optional<Preedit> preedit);

    // Vertical geometry.
    // The y of a line's first fragment and the height the line takes (0 when hidden).
    double lineTop(int line) const;
    double lineSpan(int line) const;
    // The line whose space (its spacing before included) holds `y`; never a hidden one.
    int lineAt(double y) const;
    // Line fragments of every line (all 1 unless wrapping); lays out every line when wrapping.
    std::vector<std::int32_t> fragmentCounts();

    // Long lines.
    bool isLongLine(int line) const;

    // The long lines of a text measured ahead, on any thread, in the style its layout is given
    // (`setStyle`'s font, tab stops and column advance), so that showing them first needs no pass
    // over their text on the main thread.
    struct LongLine;
    class Measures {
    public:
        Measures();
        Measures(Measures&&) noexcept;
        Measures& operator=(Measures&&) noexcept;
        ~Measures();

    private:
        friend class PaneTextLayout;
        std::unordered_map<int, std::unique_ptr<LongLine>> m_lines;
    };
    static Measures measureLongLines(std::u16string_view text, const LineIndex& lines, const QFont& font,
                                     const QTextOption& option, double characterWidth);
    // Takes what was measured of the text as it now stands (as loaded, unedited since); a line
    // measured in another style, or now of another length, is measured again when used.
    void adoptMeasures(Measures measures);
    // The character columns of a long line, counted as `TextMeasuring::widestLineColumns` does.
    std::int64_t lineColumns(int line) const;
    // How wide a line is drawn: a long line as wide as its columns (or its text, if wider).
    double lineWidth(int line) const;

    // The text layout that shows `line` where it meets `rect`, laid out and placed: the line's own,
    // or for a long line one of the part near `rect`, whose position 0 is the line's unit `offset`.
    struct ShownLayout {
        const QTextLayout* layout = nullptr;
        int offset = 0;
    };
    ShownLayout shownLayout(int line, const QRectF& rect) const;
    // A short line's whole layout, laid out (for moving by visual positions and fragments); null for
    // a long line.
    const QTextLayout* lineLayout(int line) const;

    // Positions, carets and fragments, for every line.
    // The text position at `point`: with Qt::FuzzyHit the nearest (the line at its y, the place
    // nearest its x); with Qt::ExactHit -1 where no character is.
    int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy = Qt::FuzzyHit) const;
    // The caret's rectangle at a text position (its line's own, in a long line its window's).
    QRectF cursorRect(int position, int width = 1) const;
    // The wrapped fragment holding `position` within its line (0 when not wrapping), and the text
    // positions [from, to) that fragment shows.
    int fragmentOf(int position) const;
    std::pair<int, int> fragmentRange(int line, int fragment) const;
    // The position of fragment `fragment` of `line` nearest to `x` (content coordinates): where a
    // caret moving up or down lands.
    int positionAt(int line, int fragment, double x) const;

    // Drawing, in content coordinates clipped to `clip`: the text of every visible line meeting it,
    // token colours, the selection and the caret (when `caret` is set) over it.
    struct DrawContext {
        QRectF clip;
        QPalette palette;
        PaneSelection selection;
        // The selection's colours (the palette's highlight, active or inactive).
        QColor selectionBackground;
        QColor selectionForeground;
        std::optional<int> caret;
        int caretWidth = 1;
    };
    void draw(QPainter& painter, const DrawContext& context);

    // Units of text handed to text layouts so far (each line or window laid out adds its length):
    // what showing and editing a text cost in shaping.
    std::int64_t laidOutLength() const noexcept { return m_laidOutLength; }
    // Units of long lines read for their summaries so far.
    std::int64_t measuredLength() const noexcept { return m_measuredLength; }

signals:
    // Part of the content (content coordinates) needs drawing again.
    void updateRequested(const QRectF& rect);
    void documentSizeChanged(QSizeF size);

private:
    // Unwrapped lines are never broken; Qt's fixed-point widths top out near this.
    static constexpr double kUnboundedWidth = 8'000'000;
    // What an update of everything asks to draw again.
    static constexpr QRectF kEverything{0, 0, 1e9, 1e9};

    struct LongLineShare;
    struct Advances;
    // Lines from `line` up to the next run's stand `step` apart, the first at `top` (its spacing
    // before included); the last run reaches the line count. Only where spacing, a fold or a
    // wrapped line breaks the rhythm does a run start. Empty while the layout is uniform.
    struct Run {
        int line = 0;
        double top = 0;
        double step = 0;
    };
    struct Cached {
        std::unique_ptr<QTextLayout> layout;
        std::list<int>::iterator use;
    };

    void textReset();
    void textChanged(const PaneText::Change& change);
    void invalidateAll();
    int lineCount() const noexcept { return m_text->lineCount(); }
    LineVisibility visibility(int line) const noexcept;
    double spacing(int line) const noexcept;
    double base() const noexcept { return m_insets.height() + m_placement.topOffset; }
    bool isUniform() const noexcept { return m_runs.empty(); }
    double regionTop(int line) const;
    const Run& runOf(int line) const;
    void rebuildTops();
    void ensureFragments();
    int measureFragments(int line);

    // Units [from, to) of the text as laid out (stand-ins in place).
    QString layoutText(int from, int to) const;
    // Where the preedit stands in a layout of units [from, to) of the text: -1 outside it.
    int preeditIn(int from, int to) const;
    // A unit of a layout showing units from `from` on, with the preedit at `preedit` (or -1), and
    // back.
    int toLayout(int position, int from, int preedit) const;
    int fromLayout(int index, int from, int preedit) const;
    // A short line's layout, laid out (not placed), made when missing.
    QTextLayout& layoutOf(int line) const;
    QTextLayout& placedLayout(int line) const;
    void dropLayout(int line);
    LongLine& longLine(int line) const;
    Advances& advances() const;
    // Answers the units it read.
    static std::int64_t summarize(LongLine& line, std::u16string_view text, Advances& advances, double stop,
                                  double characterWidth);
    static LongLineShare measureShare(std::u16string_view text, int from, int to, Advances& advances, double stop,
                                      double characterWidth);
    std::unique_ptr<QTextLayout> makeWindow(int line, const LongLine& data, int first, int end) const;
    void layOutWindow(QTextLayout& window, double indent) const;
    // The window of a long line holding chunk `chunk`: the one drawn when it does, else `made`.
    std::pair<const QTextLayout*, int> windowAt(int line, int chunk, std::unique_ptr<QTextLayout>& made) const;
    double longLineWidth(int line) const;
    int hitTestLongLine(int line, const QPointF& point, Qt::HitTestAccuracy accuracy) const;
    void addTokenFormats(QList<QTextLayout::FormatRange>& ranges, int start, int length, const QPalette& palette) const;
    void addInkFormats(QList<QTextLayout::FormatRange>& ranges, int start, int length) const;

    const PaneText* m_text = nullptr;
    QFont m_font;
    double m_lineHeight = 16;
    double m_characterWidth = 8;
    QSizeF m_insets{4, 6};
    QTextOption m_option;
    PanePlacement m_placement;
    std::optional<double> m_wrapWidth;
    QSizeF m_documentSize;
    const SyntaxTokens* m_tokens = nullptr;
    std::vector<std::pair<int, int>> m_highlighted;
    std::vector<std::pair<int, int>> m_inked;
    QColor m_ink;
    QColor m_highlight;
    std::optional<Preedit> m_preedit;
    std::vector<Run> m_runs;
    // Per line, while wrapping; `m_fragmentsStale` when some were not measured yet.
    std::vector<std::int32_t> m_fragments;
    bool m_fragmentsStale = false;
    // Short lines' layouts by line, and their lines least recently used first.
    mutable std::unordered_map<int, Cached> m_layouts;
    mutable std::list<int> m_uses;
    // Long lines' summaries and windows by line, and the lines holding a window, oldest first.
    mutable std::unordered_map<int, std::unique_ptr<LongLine>> m_longLines;
    mutable std::deque<int> m_windows;
    mutable std::unique_ptr<Advances> m_advances;
    mutable std::int64_t m_laidOutLength = 0;
    mutable std::int64_t m_measuredLength = 0;
};

}  // namespace brindleaf
