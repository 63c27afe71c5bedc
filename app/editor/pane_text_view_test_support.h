#pragma once

// Helpers for the text view's tests only (header-only, not part of the library).

#include <algorithm>
#include <memory>
#include <string>

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextCursor>
#include <QUndoStack>

#include "app/editor/diff_text_view.h"
#include "app/editor/editor_pane.h"
#include "app/editor/editor_test_support.h"
#include "app/editor/pane_line_layout.h"
#include "app/editor/pane_text.h"
#include "app/editor/pane_text_view.h"
#include "app/editor/placeholder_characters.h"

namespace brindleaf::testing {

// One key as the user presses it.
struct Key {
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text;
};
inline Key key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The text a key types, as a keyboard gives it.
    QString text;
    if (code == Qt::Key_Return || code == Qt::Key_Enter) text = QStringLiteral("\r");
    if (code == Qt::Key_Tab) text = QStringLiteral("\t");
    if (code == Qt::Key_Backspace) text = QStringLiteral("\b");
    if (code == Qt::Key_Delete) text = QStringLiteral("\x7f");
    if (code == Qt::Key_Space) text = QStringLiteral(" ");
    if (modifiers & Qt::ControlModifier) text.clear();
    return Key{code, modifiers, text};
}
inline Key typed(const char16_t* text) {
    return Key{0, Qt::NoModifier, QString::fromUtf16(text)};
}

inline void press(QWidget* widget, const Key& k) {
    QKeyEvent override(QEvent::ShortcutOverride, k.key, k.modifiers, k.text);
    QApplication::sendEvent(widget, &override);
    QKeyEvent down(QEvent::KeyPress, k.key, k.modifiers, k.text);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, k.key, k.modifiers, k.text);
    QApplication::sendEvent(widget, &up);
}

inline void sendMouse(QWidget* viewport, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), button, buttons, modifiers);
    QApplication::sendEvent(viewport, &event);
}

// A text view of its own over a text and layout made for it, styled as the old pane's view.
struct OwnView {
    PaneText text;
    std::unique_ptr<PaneLineLayout> layout;
    QUndoStack stack;
    PaneTextView view;
    int cursorMoves = 0;
    int selectionChanges = 0;

    explicit OwnView(const EditorMetrics& metrics) {
        layout = std::make_unique<PaneLineLayout>(text);
        layout->setStyle(metrics.font, metrics.lineHeight, metrics.insets, metrics.paragraphStyle,
                         metrics.characterWidth);
        view.setFont(metrics.font);
        view.setText(&text, layout.get());
        view.setUndoStack(&stack);
        QObject::connect(&view, &PaneTextView::cursorPositionChanged, [this] { ++cursorMoves; });
        QObject::connect(&view, &PaneTextView::selectionChanged, [this] { ++selectionChanges; });
    }
    void load(std::u16string content) {
        text.setText(SharedText(std::move(content)));
        stack.clear();
        // As wide as the widest line, as the pane sizes it.
        int widest = 0;
        for (int line = 0; line < text.lineCount(); ++line) widest = std::max(widest, text.lineLength(line));
        layout->setDocumentSize(
            QSizeF((widest + 1) * QFontMetricsF(layout->font()).horizontalAdvance(u'0') + 2 * layout->insets().width(),
                   layout->naturalHeight()));
    }
    std::u16string str() const { return text.str(); }
};

}  // namespace brindleaf::testing
