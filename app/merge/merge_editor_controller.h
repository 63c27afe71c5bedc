#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QUndoStack>

#include "app/merge/merge_session_editor.h"
#include "app/merge/merge_text_view.h"
#include "app/ui/editor_metrics.h"
#include "core/text/line_index.h"
#include "core/text/text_range.h"

namespace brindleaf {

class MergeLineNumberRuler;

// The editable result of a merge: its text view with the line-number ruler, the conflict blocks
// found after every change, their colours (extra selections, outside the document and its undo)
// and the named undo history. The font and tab width are read from the settings once, when it is
// made. Main thread.
class MergeEditorController : public QObject, public MergeSessionEditor {
    Q_OBJECT

public:
    // How long the flash over a conflict's start shows.
    static constexpr int kIndicatorMilliseconds = 600;

    explicit MergeEditorController(QObject* parent = nullptr);
    ~MergeEditorController() override;

    // The widget the window shows; the controller deletes it unless the window took it.
    MergeTextView* textView() const { return m_view; }
    MergeLineNumberRuler* ruler() const { return m_ruler; }
    const LineIndex& lineIndex() const noexcept { return m_lineIndex; }
    const EditorMetrics& metrics() const noexcept { return m_metrics; }

    void setText(std::u16string_view text) override;
    Preparer preparer() const override;
    void setText(std::u16string_view text, std::unique_ptr<PreparedText> prepared) override;
    const std::u16string& text() const override { return m_text; }
    const std::vector<ConflictRegion>& conflicts() const override { return m_conflicts; }
    const std::vector<std::size_t>& markerLines() const override { return m_markerLines; }
    std::optional<int> currentConflict() const override { return m_current; }
    void setCurrentConflict(std::optional<int> index) override { m_current = index; }
    void applyHighlights() override;
    bool replace(IndexRange range, std::u16string_view text, const std::string& actionName) override;
    bool replaceEach(const std::vector<Replacement>& replacements, const std::string& actionName) override;
    void setOnTextChange(std::function<void()> callback) override { m_onTextChange = std::move(callback); }
    void setOnFindAction(std::function<void(int action)> callback) override { m_onFindAction = std::move(callback); }
    std::optional<std::u16string> selectedLine() const override;
    QUndoStack* undoStack() override { return &m_undoStack; }
    void showConflict(IndexRange block) override;

    // The hits are drawn over the conflict colours.
    void showMatches(const std::vector<TextRange>& matches, std::optional<TextRange> current) override;
    void reveal(TextRange range) override;
    std::size_t caretOffset() const override;
    std::size_t lineOf(std::size_t offset) const override {
        return m_lineIndex.line(static_cast<std::ptrdiff_t>(offset));
    }

    // Reads the text again and finds its conflicts and lines, keeping `currentConflict` valid.
    void refreshConflicts();

private:
    // One change of the document: the text, its lines and its conflicts follow it, read again only
    // around the change (the whole text when the change does not fit what is kept).
    void documentDidChange(int position, int removed, int added);
    void textDidChange();
    bool applyChange(std::size_t position, std::size_t removed, std::size_t added);
    // The marker lines after a change of `m_text`, read again only over the lines it touched.
    void applyMarkerChange(std::size_t position, std::size_t removed, std::size_t added);

    // Shows `document` (of no thread, made by `preparer`) in place of the view's document.
    void adopt(QTextDocument* document);
    void connectDocument(QTextDocument* document);
    void undoStepAdded();
    void breakUndoCoalescing();
    void showSelections();

    EditorMetrics m_metrics;
    QUndoStack m_undoStack;
    QPointer<MergeTextView> m_view;
    MergeLineNumberRuler* m_ruler = nullptr;
    std::function<void()> m_onTextChange;
    std::function<void(int action)> m_onFindAction;
    std::u16string m_text;
    std::vector<ConflictRegion> m_conflicts;
    std::vector<std::size_t> m_markerLines;
    LineIndex m_lineIndex;
    std::optional<int> m_current;
    bool m_isSettingText = false;
    bool m_isReplacing = false;
    std::optional<QString> m_pendingActionName;
    QList<QTextEdit::ExtraSelection> m_conflictSelections;
    QList<QTextEdit::ExtraSelection> m_matchSelections;
    std::optional<QTextEdit::ExtraSelection> m_indicator;
    QTimer m_indicatorTimer;
};

}  // namespace brindleaf
