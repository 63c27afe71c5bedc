/*
 * Adapts the two-pane editor's controller to the interface a comparison session drives. Calls go
 * from the session through this class to the one controller it owns, with offsets and ranges
 * converted to the signed numbers the controller takes. Reports travel the other way without
 * passing through here: the controller calls the delegate it was given. The class keeps no state
 * besides the controller, so answers such as readiness or the row of an offset are asked for
 * afresh each time.
 */
#pragma once

#include <array>
#include <memory>

#include "app/base/compare_editor_delegate.h"
#include "app/comparison/session_editor.h"
#include "app/editor/compare_editor_controller.h"
#include "app/editor/editor_pane.h"

namespace brindleaf {

// The session's editor in a window: the two-pane comparison editor, whose reports reach the
// session directly (it is the editor's delegate). Needs the application object (it makes widgets).
class ControllerSessionEditor : public SessionEditor {
public:
    ControllerSessionEditor();
    ~ControllerSessionEditor() override;

    // The reference stays good when the owning pointer to this editor is moved, since the
    // controller lives on the heap, but it ends with the editor.
    CompareEditorController& controller() noexcept { return *m_controller; }

    void setDelegate(Delegate* delegate) override { m_controller->setDelegate(delegate); }
    // The texts and the stack are the caller's own objects, taken by reference, and must outlive
    // their use by the controller.
    void showTexts(PaneText& left, PaneText& right, QUndoStack& undoStack) override;
    void showDocument(PaneDocument::Kind kind, PaneSide side) override { m_controller->showDocument(kind, side); }
    bool isDocumentReady(PaneSide side) const override { return m_controller->isDocumentReady(side); }
    void setReadOnly(bool readOnly, PaneSide side) override { m_controller->setReadOnly(readOnly, side); }
    void focus(PaneSide side) override { m_controller->focus(side); }
    void showComparison(std::optional<DiffLayout> layout, std::vector<std::optional<InlineChanges>> inlineChanges,
                        const std::vector<MovedBlock>& movedBlocks,
                        std::optional<std::int64_t> currentDifference) override;
    void setCurrentDifference(std::optional<std::int64_t> index) override { m_controller->setCurrentDifference(index); }
    void revealDifference(std::int64_t index, std::optional<PaneSide> placeCaretOn) override {
        m_controller->reveal(index, placeCaretOn);
    }
    void goToLine(std::int64_t line, PaneSide side) override { m_controller->goToLine(line, side); }
    void setSyncPoints(const std::vector<SyncPoint>& points) override { m_controller->setSyncPoints(points); }
    std::int64_t rowOfOffset(std::size_t offset, PaneSide side) const override {
        return m_controller->row(static_cast<std::int64_t>(offset), side);
    }
    void setSearchMatches(const std::vector<TextRange>& left, const std::vector<TextRange>& right,
                          std::optional<std::pair<PaneSide, TextRange>> current) override {
        m_controller->setSearchMatches(left, right, current);
    }
    // Both ends are converted one by one because the controller takes a signed range; the hit at 4
    // to 7 stays 4 to 7.
    void revealSearchMatch(TextRange range, PaneSide side) override {
        m_controller->revealSearchMatch(
            {static_cast<std::int64_t>(range.lower), static_cast<std::int64_t>(range.upper)}, side);
    }
    // Goes straight to one pane, so the two sides can have different languages.
    void setSyntaxLanguage(const SyntaxLanguage* language, PaneSide side) override {
        m_controller->pane(side).setSyntaxLanguage(language);
    }
    void setFoldContext(std::int64_t lines) override { m_controller->setFoldContext(lines); }
    void setShowsInvisibles(bool shows) override { m_controller->setShowsInvisibles(shows); }
    void setSyncsHorizontalScrolling(bool syncs) override { m_controller->setSyncsHorizontalScrolling(syncs); }
    void setWrapsLines(bool wraps) override { m_controller->setWrapsLines(wraps); }
    void setShowsOnlyDifferences(bool shows) override { m_controller->setShowsOnlyDifferences(shows); }
    bool isWrappingLimited() const override { return m_controller->isWrappingLimited(); }

private:
    // Set in the constructor and never replaced, so the methods use it without a null check.
    std::unique_ptr<CompareEditorController> m_controller;
};

}  // namespace brindleaf
