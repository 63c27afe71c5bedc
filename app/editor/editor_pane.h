#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "app/base/latest_request.h"
#include "app/editor/compare_editor_controller.h"
#include "app/editor/line_number_ruler_view.h"
#include "app/editor/pane_container_view.h"
#include "app/editor/pane_placement.h"
#include "app/editor/pane_text_layout.h"
#include "app/editor/pane_text_view.h"
#include "app/editor/pane_text_view_hooks.h"
#include "app/editor/text_measures.h"
#include "app/text/pane_document.h"
#include "app/text/pane_text.h"
#include "app/ui/editor_metrics.h"
#include "core/base/pane_side.h"
#include "core/diff/diff_layout.h"
#include "core/diff/index_range.h"
#include "core/text/line_index.h"
#include "core/text/shared_text.h"
#include "core/text/syntax_language.h"
#include "core/text/syntax_tokens.h"
#include "core/text/text_range.h"

class QPainter;
class QRectF;
class QUndoStack;

namespace brindleaf {

class CompareEditorController;
class PaneContainerView;

// One side of the comparison editor: the layout and text view over the side's text (owned by
// whoever loads and saves it, the comparison session in a window) and their frame, the row
// placement the controller computed, and the reports of its focus and drops; its text view's
// owner. Edits reach the text's owner as the text's own change signal, not through the pane.
class EditorPane : public QObject, public PaneTextViewHooks {
    Q_OBJECT

public:
    // Shows `text`, which must outlive the pane or be replaced first (`showText`).
    EditorPane(PaneSide side, PaneText& text, const EditorMetrics& metrics, QObject* parent = nullptr);
    ~EditorPane() override;

    PaneSide side() const noexcept { return m_side; }
    PaneContainerView* container() const noexcept { return m_container; }
    // The text view is its own scroll view.
    PaneTextView* textView() const noexcept { return m_textView; }
    LineNumberRulerView* ruler() const noexcept { return m_ruler; }
    PaneText& paneText() const noexcept { return *m_paneText; }
    PaneTextLayout* textLayout() const noexcept { return m_layout; }
    CompareEditorController* controller() const noexcept { return m_controller; }
    void setController(CompareEditorController* controller) noexcept { m_controller = controller; }

    const LineIndex& lineIndex() const noexcept { return m_paneText->lines(); }
    // The rows of this side's lines in the controller's layout; none without one.
    const DiffLayout::SideMap* sideMap() const noexcept { return m_sideMap; }
    bool isEditableDocument() const noexcept { return m_isEditableDocument; }
    bool isReadOnly() const noexcept { return m_isReadOnly; }
    void setReadOnly(bool readOnly);
    const PanePlacement& placement() const noexcept;
    bool showsInvisibles() const noexcept { return m_showsInvisibles; }
    // Answers whether the flag changed.
    bool setShowsInvisibles(bool shows) noexcept;
    bool wrapsLines() const noexcept { return m_wrapsLines; }
    const EditorMetrics& metrics() const noexcept { return m_metrics; }
    std::uint64_t textVersion() const noexcept { return m_textVersion; }
    double contentWidth() const noexcept { return m_contentWidth; }

    // The side's text: line feeds between lines, every character as loaded or typed.
    const std::u16string& text() const noexcept { return m_paneText->str(); }
    // The same text as storage shared with its other holders.
    SharedText sharedText() const noexcept { return m_paneText->shared(); }

    // Texts at least this long are measured in the background before they are shown.
    static constexpr std::size_t kBackgroundBuildLength = 256 * 1024;
    // Shows another text, as of the kind the pane showed (a new layout over it).
    void showText(PaneText& text);
    // The shown text was just loaded (`PaneText::setText`) as `kind`: an empty or binary side shows
    // the placeholder and takes no edits. A long text shows an empty, read-only pane (with the
    // placeholder's progress after a moment) until its lines, measured off the main thread, can be
    // shown; a later call supersedes a text still being measured.
    void showDocument(PaneDocument::Kind kind);
    // Loads `document` into the shown text and shows it.
    void setDocument(const PaneDocument& document);
    PaneDocument::Kind documentKind() const noexcept { return m_kind; }
    // The text is shown and takes edits.
    bool isDocumentReady() const noexcept { return !m_isBuilding; }
    void apply(const EditorMetrics& metrics);

    // Placement, visibility, wrapping, sizing and scrolling.
    // `sideMap` is the controller's, kept there until the next call.
    void apply(const DiffLayout::SideMap* sideMap, PanePlacement placement);
    void setVisibility(const std::vector<LineVisibility>& visibility);
    std::vector<std::int32_t> wrappedFragmentCounts();
    void setWrapsLines(bool wraps);
    bool updateContainerWidth();
    // Gives the text view the document height the row geometry computed; answers whether the
    // wrapping width changed.
    bool setContentHeight(double height);
    double horizontalOffset() const;
    double verticalOffset() const;
    double visibleHeight() const;
    void scroll(double verticalOffset, double horizontalOffset);

    // Syntax colouring: tokens made off the main thread 0.2 s after the last change of the
    // characters, shifted along with the edits in between, and drawn as colours (never attributes
    // of the text, so colouring neither relayouts nor touches undo).
    const SyntaxLanguage* syntaxLanguage() const noexcept { return m_syntaxLanguage; }
    // A language with the id of the current one changes nothing.
    void setSyntaxLanguage(const SyntaxLanguage* language);
    const SyntaxTokens& syntaxTokens() const noexcept { return m_syntaxTokens; }
    // A pass is waiting for its delay or tokenizing.
    bool isHighlightingPending() const noexcept { return m_isHighlightingPending; }
    // Tokenizing passes started so far.
    std::uint64_t highlightingPassCount() const noexcept { return m_highlightingPasses; }

    // Search matches of this side (UTF-16 ranges in text order) and the current one.
    const std::vector<TextRange>& searchMatches() const noexcept { return m_searchMatches; }
    const std::optional<TextRange>& currentSearchMatch() const noexcept { return m_currentSearchMatch; }
    void setSearchMatches(std::vector<TextRange> matches, std::optional<TextRange> current);

    // Drawing hooks of the text view, in document coordinates.
    void drawDecorations(QPainter& painter, const QRectF& rect);
    void drawInvisibles(QPainter& painter, const QRectF& rect);

    // Calls of the text view.
    void textViewDidBecomeFirstResponder();
    // The next edit starts a new undo step instead of merging with the last one.
    void breakUndoCoalescing();
    void didReceiveDroppedFiles(const QList<QUrl>& files) override;

    // The text view's hooks: the decorations behind its text, the invisibles over it, a click on a
    // fold marker, focus, zoom of both panes.
    bool isTextReady() const override { return isDocumentReady(); }
    void drawBehindText(QPainter& painter, const QRectF& area) override { drawDecorations(painter, area); }
    void drawOverText(QPainter& painter, const QRectF& area) override { drawInvisibles(painter, area); }
    bool takesClick(double contentY) override;
    void didGainFocus() override { textViewDidBecomeFirstResponder(); }
    void zoom(int steps) override;

private:
    void drawFoldMarker(QPainter& painter, const Fold& fold, const QRectF& rect);
    void drawInlineChanges(QPainter& painter, const DiffLayout::Region& region, const QRectF& rect,
                           std::vector<std::pair<int, int>>& highlighted);
    void drawSearchMatches(QPainter& painter, const QRectF& rect);
    void fill(QPainter& painter, const TextRange& range, const QColor& colour, const QRectF& rect);
    // The lines whose space meets `rect` and the UTF-16 range they hold.
    std::pair<int, int> linesIn(const QRectF& rect) const;
    bool isLineVisible(std::int64_t line) const noexcept;
    void scheduleHighlighting(std::optional<std::chrono::milliseconds> delay);
    void startHighlighting();
    QCoro::Task<> highlight(SharedText text, const SyntaxLanguage* language, std::uint64_t version, std::uint64_t pass);
    void bindText(PaneText& text);
    void textChanged(const PaneText::Change& change);
    void recomputeLineIndex();
    void updateEditability();
    void applyStyle();
    QCoro::Task<> measure(SharedText text, LineIndex lines, EditorMetrics metrics);
    void finishBuilding(TextMeasures measured);

    PaneSide m_side;
    EditorMetrics m_metrics;
    QPointer<CompareEditorController> m_controller;
    PaneText* m_paneText = nullptr;
    PaneTextLayout* m_layout = nullptr;
    QPointer<PaneTextView> m_textView;
    QPointer<LineNumberRulerView> m_ruler;
    QPointer<PaneContainerView> m_container;
    const DiffLayout::SideMap* m_sideMap = nullptr;
    PaneDocument::Kind m_kind = PaneDocument::Kind::empty;
    bool m_isEditableDocument = false;
    bool m_isReadOnly = false;
    bool m_showsInvisibles = false;
    bool m_wrapsLines = false;
    std::uint64_t m_textVersion = 0;
    double m_contentWidth = 0;
    std::optional<IndexRange> m_pendingEditedRange;
    const SyntaxLanguage* m_syntaxLanguage = nullptr;
    SyntaxTokens m_syntaxTokens;
    // The last scheduling found a language and a text document: edits keep shifting the tokens.
    bool m_hasHighlightTask = false;
    bool m_isHighlightingPending = false;
    QTimer m_highlightDelay;
    LatestRequest m_highlighting{this};
    LatestRequest::Ticket m_highlightTicket;
    std::uint64_t m_highlightingPasses = 0;
    std::vector<TextRange> m_searchMatches;
    std::optional<TextRange> m_currentSearchMatch;
    // A long text being measured in the background, and the pause before its progress shows.
    bool m_isBuilding = false;
    LatestRequest m_building{this};
    QTimer m_buildingIndicatorDelay;
};

}  // namespace brindleaf
