#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/base/compare_editor_delegate.h"
#include "app/text/pane_document.h"
#include "app/text/pane_text.h"
#include "core/base/pane_side.h"
#include "core/diff/diff_layout.h"
#include "core/diff/inline_differ.h"
#include "core/diff/moved_lines.h"
#include "core/diff/sync_point.h"
#include "core/text/syntax_language.h"
#include "core/text/text_range.h"

class QUndoStack;

namespace brindleaf {

// What the comparison session tells its two-pane editor, which shows and edits the session's texts
// (their edits reach the session from the texts, `PaneText::changed`). The widget editor is adapted
// to this seam; a session without an editor tells nothing. Main thread.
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

}  // namespace brindleaf
