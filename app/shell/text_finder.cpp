/*
 * Carries find commands to the text view that has the focus in a window. Each command first asks
 * `target` for that view, which must be a QTextEdit or the editor's own kind and must have opted
 * in. The views are reached through property and method names at run time, so this code doesn't
 * depend on their classes.
 */
#include "app/shell/text_finder.h"

#include <QApplication>
#include <QMetaObject>
#include <QTextEdit>

namespace brindleaf::TextFinder {

namespace {

// A text view of the editor's own (not Qt's) gives its selection as "selectedPlainText" and reveals its caret
// with `revealCursor`.
bool isOwnTextView(const QWidget* widget) {
    return widget->property("selectedPlainText").isValid();
}

// The window's focused text view that uses the find bar, if any.
QWidget* target(QWidget* window) {
    if (!window) return nullptr;
    QWidget* focus = window->focusWidget();
    if (!focus) return nullptr;
    if (!qobject_cast<QTextEdit*>(focus) && !isOwnTextView(focus)) return nullptr;
    // A property that was never set reads as false, so a view has to opt in.
    return focus->property("usesFindBar").toBool() ? focus : nullptr;
}

bool isLineBreak(char16_t c) {
    switch (c) {
        case u'\n':
        case u'\v':
        case u'\f':
        case u'\r':
        case u'\u0085':
        case u'\u2028':
        case u'\u2029': return true;
        default: return false;
    }
}

}  // namespace

void send(int action, QWidget* window) {
    QWidget* view = target(window);
    // Looked up by its exact signature first, so that a view without the method gives the alert
    // sound.
    if (!view || view->metaObject()->indexOfMethod("performTextFinderAction(int)") < 0) {
        QApplication::beep();
        return;
    }
    QMetaObject::invokeMethod(view, "performTextFinderAction", Q_ARG(int, action));
}

std::optional<std::u16string> selectedText(QWidget* window) {
    QWidget* view = target(window);
    if (!view) return std::nullopt;
    QString selection;
    if (auto* edit = qobject_cast<QTextEdit*>(view))
        selection = edit->textCursor().selectedText();
    else
        selection = view->property("selectedPlainText").toString();
    // QTextCursor separates paragraphs with U+2029 instead of a newline, which `firstSelectedLine`
    // also splits at.
    return firstSelectedLine(selection.toStdU16String());
}

void jumpToSelection(QWidget* window) {
    QWidget* view = target(window);
    if (auto* edit = qobject_cast<QTextEdit*>(view))
        edit->ensureCursorVisible();
    else if (view && view->metaObject()->indexOfMethod("revealCursor()") >= 0)
        QMetaObject::invokeMethod(view, "revealCursor");
    else
        QApplication::beep();
}

std::optional<std::u16string> firstSelectedLine(std::u16string_view selection) {
    std::size_t start = 0;
    while (start < selection.size()) {
        std::size_t end = start;
        while (end < selection.size() && !isLineBreak(selection[end])) ++end;
        if (end > start) return std::u16string(selection.substr(start, end - start));
        // CR LF needs no special case: the empty piece between the two is skipped, so "\r\nab"
        // gives "ab".
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace brindleaf::TextFinder
