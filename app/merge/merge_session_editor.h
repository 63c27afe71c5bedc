#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/diff/conflict_markers.h"
#include "core/diff/index_range.h"
#include "core/text/text_range.h"

class QUndoStack;

namespace brindleaf {

// What the merge session uses of its result editor, so that the session needs no widget header.
// Offsets are UTF-16 units of the text. Main thread.
class MergeSessionEditor {
public:
    virtual ~MergeSessionEditor() = default;

    // Replaces the whole text without undo: caret to the start, the undo history cleared, the
    // conflicts found again. Does not call the text-change callback.
    virtual void setText(std::u16string_view text) = 0;
    // A text made ready for the editor ahead of `setText`.
    class PreparedText {
    public:
        virtual ~PreparedText() = default;
    };
    using Preparer = std::function<std::unique_ptr<PreparedText>(std::u16string_view text)>;
    // Work that may run on any thread: laying a large text into the editor's document takes most
    // of a second, so a load prepares it in the background and hands it to `setText` with the
    // same text.
    virtual Preparer preparer() const = 0;
    virtual void setText(std::u16string_view text, std::unique_ptr<PreparedText> prepared) = 0;
    // The text as the user sees it edited, with the original characters behind any stand-ins.
    virtual const std::u16string& text() const = 0;
    // The conflict blocks of `text()`, in text order.
    virtual const std::vector<ConflictRegion>& conflicts() const = 0;
    // The start of every line of `text()` that reads as a conflict marker, in or out of a block.
    virtual const std::vector<std::size_t>& markerLines() const = 0;
    virtual std::optional<int> currentConflict() const = 0;
    virtual void setCurrentConflict(std::optional<int> index) = 0;
    // Colours every block again for the current conflict.
    virtual void applyHighlights() = 0;
    // Replaces `range` by `text` as one undo step named `actionName`, then calls the text-change
    // callback. False when the editor refused the change.
    virtual bool replace(IndexRange range, std::u16string_view text, const std::string& actionName) = 0;
    struct Replacement {
        IndexRange range;
        std::u16string text;
    };
    // Replaces each range (in text order, none overlapping) by its text as one undo step named
    // `actionName`, then calls the text-change callback once. False when the editor refused it.
    virtual bool replaceEach(const std::vector<Replacement>& replacements, const std::string& actionName) = 0;
    // Called after every change of the text but `setText`, once the conflicts are found again.
    virtual void setOnTextChange(std::function<void()> callback) = 0;
    // Called with each find command (`TextFinder::Action`) the application sends the text view.
    virtual void setOnFindAction(std::function<void(int action)> callback) = 0;
    // The first line of the selection, for Use Selection for Find; none without one.
    virtual std::optional<std::u16string> selectedLine() const = 0;
    // The named undo history the window's Undo and Redo use.
    virtual QUndoStack* undoStack() = 0;
    // Puts the caret before `block`, scrolls it into view and flashes its start.
    virtual void showConflict(IndexRange block) = 0;

    // The find bar's hits and the current one; selecting and showing one; the caret's offset.
    virtual void showMatches(const std::vector<TextRange>& matches, std::optional<TextRange> current) = 0;
    virtual void reveal(TextRange range) = 0;
    virtual std::size_t caretOffset() const = 0;
    // The zero-based line holding `offset`.
    virtual std::size_t lineOf(std::size_t offset) const = 0;
};

}  // namespace brindleaf
