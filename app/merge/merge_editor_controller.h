#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUndoStack>

#include "app/base/latest_request.h"
#include "app/editor/pane_text_layout.h"
#include "app/editor/pane_text_view.h"
#include "app/editor/pane_text_view_hooks.h"
#include "app/merge/merge_result.h"
#include "app/merge/merge_session_editor.h"
#include "app/ui/editor_metrics.h"
#include "core/text/line_index.h"
#include "core/text/shared_text.h"
#include "core/text/text_range.h"

namespace brindleaf {

class MergeLineNumberRuler;

// The editable result of a merge: the session's result text shown by the editor's own text view
// (`PaneTextView` over a `PaneTextLayout`) with the line-number ruler on its ruler strip; its hooks
// draw the conflict colours, the find hits and the flash over a conflict's start behind the text.
// Every undo step is the view's, on the named undo stack the window's Undo and Redo use. The font
// and tab width are read from the settings once, when it is made. Main thread.
class MergeEditorController : public QObject, public MergeSessionEditor, public PaneTextViewHooks {
    Q_OBJECT

public:
    // How long the flash over a conflict's start shows.
    static constexpr int kIndicatorMilliseconds = 600;
    // Texts at least this long have their long lines measured in the background before they are
    // shown and edited.
    static constexpr std::size_t kBackgroundMeasureLength = 256 * 1024;

    explicit MergeEditorController(QObject* parent = nullptr);
    // In the given font and tab width rather than the settings'.
    explicit MergeEditorController(const EditorMetrics& metrics, QObject* parent = nullptr);
    ~MergeEditorController() override;

    // The widget the window shows; the controller deletes it unless the window took it.
    PaneTextView* textView() const { return m_view; }
    PaneTextLayout* textLayout() const { return m_layout; }
    MergeLineNumberRuler* ruler() const { return m_ruler; }
    const EditorMetrics& metrics() const noexcept { return m_metrics; }

    // What it shows (none before `show`).
    const std::u16string& text() const;
    const LineIndex& lineIndex() const;
    const std::vector<ConflictRegion>& conflicts() const;
    const std::vector<std::size_t>& markerLines() const;
    std::optional<int> currentConflict() const { return m_current; }

    // One colour drawn behind the text: units [from, to), across the whole width of their lines for
    // the conflicts' sections and marker lines (whose text is secondary).
    struct Highlight {
        std::int64_t from = 0;
        std::int64_t to = 0;
        QColor background;
        bool fullWidth = false;
        bool secondaryText = false;
        bool operator==(const Highlight&) const = default;
    };
    // What is drawn now, in drawing order: the conflicts in view (and a screenful either side),
    // the marker lines left outside a block, the find hits, the flash.
    std::vector<Highlight> highlights() const;

    // MergeSessionEditor
    void show(MergeResult& result) override;
    void setCurrentConflict(std::optional<int> index) override;
    bool replaceEach(const std::vector<Replacement>& replacements, const std::string& actionName) override;
    void setOnFindAction(std::function<void(int action)> callback) override { m_onFindAction = std::move(callback); }
    std::optional<std::u16string> selectedLine() const override;
    QUndoStack* undoStack() override { return &m_undoStack; }
    void showConflict(IndexRange block) override;
    // The hits are drawn over the conflict colours.
    void showMatches(const std::vector<TextRange>& matches, std::optional<TextRange> current) override;
    void reveal(TextRange range) override;
    std::size_t caretOffset() const override;

    // PaneTextViewHooks
    bool isTextReady() const override { return !m_isMeasuring; }
    void drawBehindText(QPainter& painter, const QRectF& area) override;

private:
    void textReset();
    void textChanged(const PaneText::Change& change);
    // The text's width in columns grows with the lines an edit touched; the view is as wide as
    // the widest line and as high as the text.
    void widenTo(int firstLine, int lastLine);
    void updateDocumentSize();
    void updateEditability();
    QCoro::Task<> measure(SharedText text, LineIndex lines, EditorMetrics metrics);
    void redraw();

    EditorMetrics m_metrics;
    QUndoStack m_undoStack;
    QPointer<PaneTextView> m_view;
    PaneTextLayout* m_layout = nullptr;
    MergeLineNumberRuler* m_ruler = nullptr;
    QPointer<MergeResult> m_result;
    std::function<void(int action)> m_onFindAction;
    std::optional<int> m_current;
    std::vector<TextRange> m_matches;
    std::optional<TextRange> m_currentMatch;
    std::optional<TextRange> m_indicator;
    QTimer m_indicatorTimer;
    std::int64_t m_widestColumns = 0;
    // A long text's lines being measured in the background.
    bool m_isMeasuring = false;
    LatestRequest m_measuring{this};
};

}  // namespace brindleaf
