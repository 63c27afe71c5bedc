#pragma once

#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace brindleaf {

// The find commands of windows that have no find bar of their own, sent to the focused text view
// of a window. A text view takes part when it is a QTextEdit or the editor's own text view whose
// property "usesFindBar" is true; it receives the action through its invokable
// `performTextFinderAction(int)`. Main thread.
namespace TextFinder {

enum Action : int {
    showFindInterface = 1,
    nextMatch = 2,
    previousMatch = 3,
    setSearchStringFromSelection = 7,
    showReplaceInterface = 12,
};

// Sends the action to the window's text view; the alert sound without one.
void send(int action, QWidget* window);
// The first line of the text view's selection (see `firstSelectedLine`), without a sound.
std::optional<std::u16string> selectedText(QWidget* window);
// Scrolls the text view to its selection; the alert sound without one.
void jumpToSelection(QWidget* window);

// The selection split at line breaks (LF, VT, FF, CR, CR LF, NEL, U+2028, U+2029), empty pieces
// dropped: the first piece with its spaces and tabs, or none.
std::optional<std::u16string> firstSelectedLine(std::u16string_view selection);

}  // namespace TextFinder

}  // namespace brindleaf
