// Syntax colouring, tokenized in the background and again once typing pauses.

#include "app/editor/editor_pane.h"

#include "app/base/latest_request.h"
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
    m_highlighting.cancel();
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
    m_highlightTicket = m_highlighting.begin();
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
    (void)highlight(sharedText(), m_syntaxLanguage, m_textVersion, m_highlightingPasses);
}

QCoro::Task<> EditorPane::highlight(SharedText text, const SyntaxLanguage* language, std::uint64_t version,
                                    std::uint64_t pass) {
    // Named, not a temporary in the co_await expression, which GCC 12 mishandles.
    auto work = [text = std::move(text), language] {
        return SyntaxHighlighter::tokens(text.str(), *language, SyntaxHighlighter::maximumLineLength);
    };
    // A pass of the same scheduling, started again after a delay, shares its ticket.
    auto task = m_highlighting.run(m_highlightTicket, TaskPriority::utility, std::move(work), {});
    RequestOutcome<SyntaxTokens> result = co_await std::move(task);
    // Superseded (or the pane is gone): the newer pass colours the text.
    if (result.isDropped()) co_return;
    if (pass == m_highlightingPasses) m_isHighlightingPending = false;
    // Tokens of an older text are never shown.
    if (!result || m_textVersion != version) co_return;
    m_syntaxTokens = std::move(*result);
    m_textView->viewport()->update();
}

}  // namespace brindleaf
