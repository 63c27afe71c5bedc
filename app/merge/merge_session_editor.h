#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/diff/index_range.h"
#include "core/text/text_range.h"

class QUndoStack;

namespace brindleaf {

class MergeResult;

// What the merge session tells its result editor, and asks of it, so that the session needs no
// widget header: the editor shows and edits the session's `MergeResult` and makes its undo steps;
// the session hears of every edit from the result's text itself. Offsets are UTF-16 units of the
// text. Main thread.
class MergeSessionEditor {
public:
    virtual ~MergeSessionEditor() = default;

    // The result to show from now on (once, by the session that owns it and outlives the editor's
    // use of it).
    virtual void show(MergeResult& result) = 0;
    // The conflict drawn as current; the colours follow.
    virtual void setCurrentConflict(std::optional<int> index) = 0;
    struct Replacement {
        IndexRange range;
        std::u16string text;
    };
    // Replaces each range (in text order, none overlapping) by its text as one undo step named
    // `actionName` that merges with no typing. False when the editor refused it.
    virtual bool replaceEach(const std::vector<Replacement>& replacements, const std::string& actionName) = 0;
    bool replace(IndexRange range, std::u16string_view text, const std::string& actionName) {
        return replaceEach({Replacement{.range = range, .text = std::u16string(text)}}, actionName);
    }
    // Called with each find command (`TextFinder::Action`) the application sends the text view.
    virtual void setOnFindAction(std::function<void(int action)> callback) = 0;
    // The first line of the selection, for Use Selection for Find; none without one.
    virtual std::optional<std::u16string> selectedLine() const = 0;
    // The named undo history the window's Undo and Redo use; the editor makes every step on it.
    virtual QUndoStack* undoStack() = 0;
    // Puts the caret before `block`, scrolls it into view and flashes its start.
    virtual void showConflict(IndexRange block) = 0;

    // The find bar's hits and the current one; selecting and showing one; the caret's offset.
    virtual void showMatches(const std::vector<TextRange>& matches, std::optional<TextRange> current) = 0;
    virtual void reveal(TextRange range) = 0;
    virtual std::size_t caretOffset() const = 0;
};

}  // namespace brindleaf
