// Syntax colouring, tokenized in the background and again once typing pauses.

#include "app/editor/editor_pane.h"

#include "app/base/run_in_background.h"
#include "core/base/error.h"
#include "core/text/syntax_highlighter.h"

namespace brindleaf {

void EditorPane::setSyntaxLanguage(const SyntaxLanguage* language) {
    const bool same =
        language == m_syntaxLanguage || (language && m_syntaxLanguage && language->id == m_syntaxLanguage->id);
    m_syntaxLanguage = language;
    if (!same) scheduleHighlighting(std::nullopt);
}

void EditorPane::scheduleHighlighting(std::optional<std::chrono::milliseconds> delay) {
    m_highlightStop.request_stop();
    m_highlightDelay.stop();
    if (!m_syntaxLanguage || !m_isEditableDocument) {
        m_hasHighlightTask = false;
        m_isHighlightingPending = false;
        if (!m_syntaxTokens.isEmpty()) {
            m_syntaxTokens = SyntaxTokens{};
            m_textView->viewport()->update();
        }
        return;
    }
    m_hasHighlightTask = true;
    m_isHighlightingPending = true;
    m_highlightStop = std::stop_source();
    if (delay && delay->count() > 0) {
        m_highlightDelay.start(*delay);
        return;
    }
    startHighlighting();
}

void EditorPane::startHighlighting() {
    if (!m_syntaxLanguage) return;
    ++m_highlightingPasses;
    // The text is taken once the delay is over: every change in between restarted it.
    highlight(this, sharedText(), m_syntaxLanguage, m_textVersion, m_highlightingPasses, m_highlightStop.get_token());
}

QCoro::Task<> EditorPane::highlight(QPointer<EditorPane> pane, SharedText text, const SyntaxLanguage* language,
                                    std::uint64_t version, std::uint64_t pass, std::stop_token token) {
    std::optional<SyntaxTokens> result;
    try {
        // Named, not a temporary in the co_await expression, which GCC 12 mishandles.
        auto work = [text = std::move(text), language] {
            return SyntaxHighlighter::tokens(text.str(), *language, SyntaxHighlighter::maximumLineLength);
        };
        auto task = runInBackground(TaskPriority::utility, token, std::move(work));
        SyntaxTokens tokens = co_await task;
        result = std::move(tokens);
    } catch (const CancellationError&) {
        // Superseded: the newer pass colours the text.
    }
    if (!pane || token.stop_requested()) co_return;
    if (pass == pane->m_highlightingPasses) pane->m_isHighlightingPending = false;
    // Tokens of an older text are never shown.
    if (!result || pane->m_textVersion != version) co_return;
    pane->m_syntaxTokens = std::move(*result);
    pane->m_textView->viewport()->update();
}

}  // namespace brindleaf
