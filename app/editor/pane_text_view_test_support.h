#pragma once

// Helpers for the text view's tests only (header-only, not part of the library).

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QUndoStack>

#include "app/editor/editor_test_support.h"
#include "app/editor/pane_text_layout.h"
#include "app/editor/pane_text_view.h"
#include "app/editor/reference_stand_ins_test_support.h"
#include "app/merge/merge_editor_controller.h"
#include "app/merge/merge_result.h"
#include "app/text/pane_text.h"
#include "app/ui/editor_metrics.h"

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

// The editors the view's behaviour tables run over: a comparison pane's view (a view of its own over
// a text and layout made for it, styled as the pane styles its view) and the merge result editor
// (its controller over a merge result, as the merge window shows it).
enum class ViewKind { comparisonPane, mergeResult };
inline std::string viewKindName(const ::testing::TestParamInfo<ViewKind>& info) {
    return info.param == ViewKind::comparisonPane ? "ComparisonPane" : "MergeResult";
}
inline const auto kViewKinds = ::testing::Values(ViewKind::comparisonPane, ViewKind::mergeResult);

class OwnView {
    struct Parts {
        virtual ~Parts() = default;
        virtual PaneText& text() = 0;
        virtual PaneTextLayout* layout() = 0;
        virtual QUndoStack& stack() = 0;
        virtual PaneTextView& view() = 0;
        virtual void load(std::u16string content) = 0;
    };
    struct PaneParts final : Parts {
        PaneText paneText;
        std::unique_ptr<PaneTextLayout> paneLayout;
        QUndoStack undoStack;
        PaneTextView textView;
        explicit PaneParts(const EditorMetrics& metrics) {
            paneLayout = std::make_unique<PaneTextLayout>(paneText);
            paneLayout->setStyle(metrics.font, metrics.lineHeight, metrics.insets, metrics.paragraphStyle,
                                 metrics.characterWidth);
            textView.setFont(metrics.font);
            textView.setText(&paneText, paneLayout.get());
            textView.setUndoStack(&undoStack);
        }
        PaneText& text() override { return paneText; }
        PaneTextLayout* layout() override { return paneLayout.get(); }
        QUndoStack& stack() override { return undoStack; }
        PaneTextView& view() override { return textView; }
        void load(std::u16string content) override {
            paneText.setText(SharedText(std::move(content)));
            undoStack.clear();
            // As wide as the widest line, as the pane sizes it.
            int widest = 0;
            for (int line = 0; line < paneText.lineCount(); ++line)
                widest = std::max(widest, paneText.lineLength(line));
            paneLayout->setDocumentSize(
                QSizeF((widest + 1) * QFontMetricsF(paneLayout->font()).horizontalAdvance(u'0') +
                           2 * paneLayout->insets().width(),
                       paneLayout->naturalHeight()));
        }
    };
    struct MergeParts final : Parts {
        MergeResult result;
        MergeEditorController editor;
        explicit MergeParts(const EditorMetrics& metrics) : editor(metrics) { editor.show(result); }
        PaneText& text() override { return result.text(); }
        PaneTextLayout* layout() override { return editor.textLayout(); }
        QUndoStack& stack() override { return *editor.undoStack(); }
        PaneTextView& view() override { return *editor.textView(); }
        void load(std::u16string content) override {
            result.load(SharedText(std::move(content)));
            // A long text is measured in the background before it takes edits.
            processEventsUntil([&] { return editor.isTextReady(); });
        }
    };
    static std::unique_ptr<Parts> make(ViewKind kind, const EditorMetrics& metrics) {
        if (kind == ViewKind::mergeResult) return std::make_unique<MergeParts>(metrics);
        return std::make_unique<PaneParts>(metrics);
    }
    std::unique_ptr<Parts> m_parts;

public:
    PaneText& text;
    PaneTextLayout* const layout;
    QUndoStack& stack;
    PaneTextView& view;
    const ViewKind kind;
    int cursorMoves = 0;
    int selectionChanges = 0;

    explicit OwnView(const EditorMetrics& metrics, ViewKind kind = ViewKind::comparisonPane)
        : m_parts(make(kind, metrics)),
          text(m_parts->text()),
          layout(m_parts->layout()),
          stack(m_parts->stack()),
          view(m_parts->view()),
          kind(kind) {
        QObject::connect(&view, &PaneTextView::cursorPositionChanged, [this] { ++cursorMoves; });
        QObject::connect(&view, &PaneTextView::selectionChanged, [this] { ++selectionChanges; });
    }
    void load(std::u16string content) { m_parts->load(std::move(content)); }
    std::u16string str() const { return text.str(); }
    // The size a widget beside it needs for a viewport as large as the view's (which keeps a strip for a
    // ruler, and scroll bars, where the merge result editor does).
    QSize viewportSize() const { return view.viewport()->size(); }
};

// Qt's own editor set up as the pane's view was while it showed a text document: plain text that
// never wraps, the pane's font and tab stops, a caret one pixel wide, stand-ins of line-breaking
// characters in the document and the originals in what is read and copied, pasted line breaks as
// line feeds, and no typing with Alt. Undo works on its own document. It is the reference the view
// of its own must follow key by key and click by click.
class ReferenceView : public QTextEdit {
public:
    explicit ReferenceView(const EditorMetrics& metrics) {
        setAcceptRichText(false);
        setLineWrapMode(QTextEdit::NoWrap);
        setWordWrapMode(QTextOption::NoWrap);
        setAutoFormatting(QTextEdit::AutoNone);
        setTabChangesFocus(false);
        setFont(metrics.font);
        document()->setDefaultFont(metrics.font);
        document()->setDefaultTextOption(metrics.paragraphStyle);
        document()->setUndoRedoEnabled(true);
        setTabStopDistance(metrics.paragraphStyle.tabStopDistance());
        setCursorWidth(1);
        QObject::connect(this, &QTextEdit::cursorPositionChanged, [this] { ++cursorMoves; });
        QObject::connect(this, &QTextEdit::selectionChanged, [this] { ++selectionChanges; });
        // One user step each, as the pane once pushed them onto the window's stack (typing that
        // merges into the last step adds none).
        QObject::connect(document(), &QTextDocument::undoCommandAdded, [this] { ++undoSteps; });
    }

    void load(std::u16string_view content, PaneSelection start) {
        ReferenceStandIns::setText(*document(), content);
        setSelection(start);
        cursorMoves = selectionChanges = undoSteps = 0;
    }
    std::u16string str() const { return ReferenceStandIns::text(*document()); }
    PaneSelection selection() const {
        const QTextCursor cursor = textCursor();
        return PaneSelection{cursor.anchor(), cursor.position()};
    }
    void setSelection(PaneSelection selection) {
        QTextCursor cursor(document());
        cursor.setPosition(selection.anchor);
        cursor.setPosition(selection.position, QTextCursor::KeepAnchor);
        setTextCursor(cursor);
    }
    QRect caretRect(int position) const {
        QTextCursor cursor(document());
        cursor.setPosition(position);
        return cursorRect(cursor);
    }

    int cursorMoves = 0;
    int selectionChanges = 0;
    int undoSteps = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Alt with a letter is a menu's mnemonic or nothing, never typing.
        const Qt::KeyboardModifiers modifiers = event->modifiers();
        if ((modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier) && !event->text().isEmpty()) {
            event->ignore();
            return;
        }
        // Typed after a stand-in, text would take its format and read back as the original.
        if (!event->text().isEmpty() && !isReadOnly()) {
            QTextCursor cursor = textCursor();
            if (ReferenceStandIns::prepareForTyping(cursor)) setTextCursor(cursor);
        }
        QTextEdit::keyPressEvent(event);
    }
    QMimeData* createMimeDataFromSelection() const override {
        const QTextCursor cursor = textCursor();
        return ReferenceStandIns::mimeData(*document(), cursor.selectionStart(), cursor.selectionEnd());
    }
    bool canInsertFromMimeData(const QMimeData* source) const override {
        return source->hasText() || QTextEdit::canInsertFromMimeData(source);
    }
    void insertFromMimeData(const QMimeData* source) override {
        if (isReadOnly()) return;
        QTextCursor cursor = textCursor();
        if (!ReferenceStandIns::insert(cursor, *source)) return;
        setTextCursor(cursor);
        ensureCursorVisible();
    }
};

}  // namespace brindleaf::testing
