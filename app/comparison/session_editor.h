#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/base/compare_editor_delegate.h"
#include "app/text/pane_document.h"
#include "app/text/pane_text.h"
#include "core/base/pane_side.h"
#include "core/diff/diff_layout.h"
#include "core/diff/inline_differ.h"
#include "core/diff/moved_lines.h"
#include "core/diff/sync_point.h"
#include "core/text/line_index.h"
#include "core/text/shared_text.h"
#include "core/text/syntax_language.h"
#include "core/text/text_range.h"

class QUndoStack;

namespace brindleaf {

// What the comparison session tells its two-pane editor, which shows and edits the session's texts
// (their edits reach the session from the texts, `PaneText::changed`). The widget editor is adapted
// to this seam; `PlainSessionEditor` keeps what it was told without widgets. Main thread.
class SessionEditor {
public:
    // The editor's calls back to the session, made after the change they report: focus, the caret,
    // a difference picked or asked to be copied in the gutter, files dropped, a side ready.
    using Delegate = CompareEditorDelegate;

    virtual ~SessionEditor() = default;

    virtual void setDelegate(Delegate* delegate) = 0;
    // The texts to show and edit, and the window's undo stack that their steps go on; all outlive
    // the editor. Told once, before anything else.
    virtual void showTexts(PaneText& left, PaneText& right, QUndoStack& undoStack) = 0;
    // A side's text was just loaded (or cleared) as `kind`. A large one is shown only once its
    // layout is built in the background, and until then the side takes no edits (`isDocumentReady`,
    // then the delegate's `editorDocumentDidBecomeReady`). A later call supersedes a layout still
    // being built.
    virtual void showDocument(PaneDocument::Kind kind, PaneSide side) = 0;
    virtual bool isDocumentReady(PaneSide side) const = 0;
    virtual void setReadOnly(bool readOnly, PaneSide side) = 0;
    virtual void focus(PaneSide side) = 0;
    // A finished comparison, or none (no layout, empty lists) when there is nothing to compare. The
    // layout and inline changes are handed over, not copied: they grow with the texts.
    virtual void showComparison(std::optional<DiffLayout> layout,
                                std::vector<std::optional<InlineChanges>> inlineChanges,
                                const std::vector<MovedBlock>& movedBlocks,
                                std::optional<std::int64_t> currentDifference) = 0;

    // Navigating: the current difference, showing one, and the caret on a 0-based line (the
    // editor clamps it to the side's lines).
    virtual void setCurrentDifference(std::optional<std::int64_t> index) = 0;
    virtual void revealDifference(std::int64_t index, std::optional<PaneSide> placeCaretOn) = 0;
    virtual void goToLine(std::int64_t line, PaneSide side) = 0;
    // The hand-made alignments the rows are laid out with.
    virtual void setSyncPoints(const std::vector<SyncPoint>& points) = 0;

    // The find bar's hits: the aligned row of an offset's line (the line without a layout), the
    // highlights of both sides with the current hit, and selecting and scrolling to one hit.
    virtual std::int64_t rowOfOffset(std::size_t offset, PaneSide side) const = 0;
    virtual void setSearchMatches(const std::vector<TextRange>& left, const std::vector<TextRange>& right,
                                  std::optional<std::pair<PaneSide, TextRange>> current) = 0;
    virtual void revealSearchMatch(TextRange range, PaneSide side) = 0;

    virtual void setSyntaxLanguage(const SyntaxLanguage* language, PaneSide side) = 0;

    virtual void setFoldContext(std::int64_t lines) = 0;
    virtual void setShowsInvisibles(bool shows) = 0;
    virtual void setSyncsHorizontalScrolling(bool syncs) = 0;
    virtual void setWrapsLines(bool wraps) = 0;
    virtual void setShowsOnlyDifferences(bool shows) = 0;
    // Wrapping is wanted but refused because a side is too long.
    virtual bool isWrappingLimited() const = 0;
};

// The editor's state without widgets.
class PlainSessionEditor : public SessionEditor {
public:
    PlainSessionEditor() = default;

    void setDelegate(Delegate* delegate) override { m_delegate = delegate; }
    void showTexts(PaneText& left, PaneText& right, QUndoStack& undoStack) override;
    void showDocument(PaneDocument::Kind kind, PaneSide side) override;
    bool isDocumentReady(PaneSide) const override { return true; }
    void setReadOnly(bool readOnly, PaneSide side) override { m_sides[index(side)].readOnly = readOnly; }
    void focus(PaneSide side) override;
    void showComparison(std::optional<DiffLayout> layout, std::vector<std::optional<InlineChanges>> inlineChanges,
                        const std::vector<MovedBlock>& movedBlocks,
                        std::optional<std::int64_t> currentDifference) override;
    void setCurrentDifference(std::optional<std::int64_t> index) override { m_currentDifference = index; }
    void revealDifference(std::int64_t index, std::optional<PaneSide> placeCaretOn) override {
        m_revealedDifferences.push_back({index, placeCaretOn});
    }
    void goToLine(std::int64_t line, PaneSide side) override { m_linesGoneTo.push_back({line, side}); }
    void setSyncPoints(const std::vector<SyncPoint>& points) override { m_syncPoints = points; }
    std::int64_t rowOfOffset(std::size_t offset, PaneSide side) const override;
    void setSearchMatches(const std::vector<TextRange>& left, const std::vector<TextRange>& right,
                          std::optional<std::pair<PaneSide, TextRange>> current) override;
    void revealSearchMatch(TextRange range, PaneSide side) override {
        m_revealedSearchMatches.push_back({side, range});
    }
    const SyntaxLanguage* syntaxLanguage(PaneSide side) const { return m_sides[index(side)].language; }
    void setSyntaxLanguage(const SyntaxLanguage* language, PaneSide side) override;
    void setFoldContext(std::int64_t lines) override { m_foldContext = lines; }
    void setShowsInvisibles(bool shows) override { m_showsInvisibles = shows; }
    void setSyncsHorizontalScrolling(bool syncs) override { m_syncsHorizontalScrolling = syncs; }
    void setWrapsLines(bool wraps) override;
    void setShowsOnlyDifferences(bool shows) override { m_showsOnlyDifferences = shows; }
    bool isWrappingLimited() const override { return m_wrappingLimited; }

    // What a user's edit does: the side's text becomes `text` (no undo step), through the smallest
    // replacement, as typing would.
    void edit(const std::u16string& text, PaneSide side);
    // The side's text as shown.
    const std::u16string& text(PaneSide side) const;
    PaneText* shownText(PaneSide side) const { return m_sides[index(side)].text; }
    QUndoStack* undoStack() const { return m_undoStack; }
    // What moving the caret does (0-based line and column).
    void moveCursor(std::int64_t line, std::int64_t column, PaneSide side, bool byUser);

    // Read back by tests.
    PaneDocument::Kind documentKind(PaneSide side) const { return m_sides[index(side)].kind; }
    bool isReadOnly(PaneSide side) const { return m_sides[index(side)].readOnly; }
    const std::optional<DiffLayout>& layout() const { return m_layout; }
    std::optional<std::int64_t> currentDifference() const { return m_currentDifference; }
    std::optional<PaneSide> focusedSide() const { return m_focused; }
    int showComparisonCount() const { return m_showComparisonCount; }
    int rebuildCount() const { return m_rebuildCount; }
    int languageChangeCount() const { return m_languageChangeCount; }
    std::int64_t foldContext() const { return m_foldContext; }
    bool showsInvisibles() const { return m_showsInvisibles; }
    bool syncsHorizontalScrolling() const { return m_syncsHorizontalScrolling; }
    bool wrapsLines() const { return m_wrapsLines; }
    bool showsOnlyDifferences() const { return m_showsOnlyDifferences; }
    void setWrappingLimited(bool limited) { m_wrappingLimited = limited; }
    const std::vector<std::pair<std::int64_t, std::optional<PaneSide>>>& revealedDifferences() const {
        return m_revealedDifferences;
    }
    const std::vector<std::pair<std::int64_t, PaneSide>>& linesGoneTo() const { return m_linesGoneTo; }
    const std::vector<SyncPoint>& syncPoints() const { return m_syncPoints; }
    const std::vector<TextRange>& searchMatches(PaneSide side) const { return m_searchMatches[index(side)]; }
    const std::optional<std::pair<PaneSide, TextRange>>& currentSearchMatch() const { return m_currentSearchMatch; }
    const std::vector<std::pair<PaneSide, TextRange>>& revealedSearchMatches() const { return m_revealedSearchMatches; }

private:
    struct Side {
        PaneText* text = nullptr;
        PaneDocument::Kind kind = PaneDocument::Kind::empty;
        bool readOnly = false;
        const SyntaxLanguage* language = nullptr;
    };
    static std::size_t index(PaneSide side) { return side == PaneSide::left ? 0 : 1; }

    Delegate* m_delegate = nullptr;
    std::array<Side, 2> m_sides{};
    QUndoStack* m_undoStack = nullptr;
    std::optional<DiffLayout> m_layout;
    std::optional<std::int64_t> m_currentDifference;
    std::optional<PaneSide> m_focused;
    int m_showComparisonCount = 0;
    int m_rebuildCount = 0;
    int m_languageChangeCount = 0;
    std::int64_t m_foldContext = 3;
    bool m_showsInvisibles = false;
    bool m_syncsHorizontalScrolling = true;
    bool m_wrapsLines = false;
    bool m_showsOnlyDifferences = false;
    bool m_wrappingLimited = false;
    std::vector<std::pair<std::int64_t, std::optional<PaneSide>>> m_revealedDifferences;
    std::vector<std::pair<std::int64_t, PaneSide>> m_linesGoneTo;
    std::vector<SyncPoint> m_syncPoints;
    std::array<std::vector<TextRange>, 2> m_searchMatches{};
    std::optional<std::pair<PaneSide, TextRange>> m_currentSearchMatch;
    std::vector<std::pair<PaneSide, TextRange>> m_revealedSearchMatches;
};

}  // namespace brindleaf
