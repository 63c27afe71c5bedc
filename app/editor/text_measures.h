#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "app/base/latest_request.h"
#include "app/editor/pane_text_layout.h"
#include "app/ui/editor_metrics.h"
#include "core/diff/index_range.h"
#include "core/text/line_index.h"
#include "core/text/shared_text.h"

namespace brindleaf {

// What showing a text first needs of all of it: the advances of its long lines (for the layout's
// `adoptMeasures`) and its widest line in columns (for the horizontal scroll range). A long text is
// measured on a worker, in the font, tab stops and column advance its layout has, so that showing
// it needs no pass over it on the main thread.
struct TextMeasures {
    PaneTextLayout::Measures longLines;
    std::int64_t widestColumns = 0;
};

namespace TextMeasuring {

// The widest line among units [range) of `text`, in columns: tabs to the next stop, characters
// above U+007F two columns, a surrogate pair one character.
std::int64_t widestLineColumns(std::u16string_view text, IndexRange range, int tabWidth);

TextMeasures measure(std::u16string_view text, const LineIndex& lines, const EditorMetrics& metrics);

// `measure` on a worker, as the newest request of `request`: dropped when a newer one came or its
// receiver went, without a value when it could not measure (the layout then measures what it shows).
QCoro::Task<RequestOutcome<TextMeasures>> inBackground(LatestRequest& request, SharedText text, LineIndex lines,
                                                       EditorMetrics metrics);

}  // namespace TextMeasuring

}  // namespace brindleaf
