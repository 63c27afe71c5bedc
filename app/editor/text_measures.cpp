/*
 * Measures a text for its first display: a single scan finds the widest line in columns, and
 * PaneTextLayout supplies the advances of the long lines. Both run in one call, either directly or
 * as a cancellable background request.
 */
#include "app/editor/text_measures.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "app/base/latest_request.h"
#include "core/base/cancellation.h"

namespace brindleaf {

namespace TextMeasuring {

std::int64_t widestLineColumns(std::u16string_view text, IndexRange range, int tabWidth) {
    // Clamping `from` first and `to` against it keeps the range ordered and inside the text; a
    // range past the end is empty and gives 0.
    const std::int64_t from = std::clamp<std::int64_t>(range.lowerBound, 0, static_cast<std::int64_t>(text.size()));
    const std::int64_t to = std::clamp<std::int64_t>(range.upperBound, from, static_cast<std::int64_t>(text.size()));
    // At least 1, since the tab step divides by it.
    const std::int64_t tab = std::max(tabWidth, 1);
    std::int64_t column = 0;
    std::int64_t widest = 0;
    for (std::int64_t i = from; i < to; ++i) {
        const char16_t unit = text[i];
        if (unit == u'\t') {
            // Moves to the next stop even from a stop: with a width of 4, column 5 goes to 8 and
            // column 8 to 12.
            column = (column / tab + 1) * tab;
        } else if (unit == u'\n') {
            column = 0;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            // The low half of a pair: its high half counted already.
        } else if (unit > 127) {
            // Also reached by the high half of a pair, so an emoji made of one pair takes two
            // columns in total.
            column += 2;
        } else {
            column += 1;
        }
        // Updated at each unit, so a last line without a newline counts too.
        widest = std::max(widest, column);
    }
    return widest;
}

TextMeasures measure(std::u16string_view text, const LineIndex& lines, const EditorMetrics& metrics) {
    return TextMeasures{
        .longLines =
            PaneTextLayout::measureLongLines(text, lines, metrics.font, metrics.paragraphStyle, metrics.characterWidth),
        .widestColumns = widestLineColumns(
            text, IndexRange{.lowerBound = 0, .upperBound = static_cast<std::int64_t>(text.size())}, metrics.tabWidth)};
}

QCoro::Task<RequestOutcome<TextMeasures>> inBackground(LatestRequest& request, SharedText text, LineIndex lines,
                                                       EditorMetrics metrics) {
    // The work owns its text, index and metrics, so it needs nothing from the caller's frame once
    // started.
    auto work = [text = std::move(text), lines = std::move(lines), metrics = std::move(metrics)] {
        checkCancellation();
        return measure(text.str(), lines, metrics);
    };
    return request.run<std::exception>(TaskPriority::userInitiated, std::move(work), {});
}

}  // namespace TextMeasuring

}  // namespace brindleaf
