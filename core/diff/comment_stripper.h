#pragma once

#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/diff/diff_options.h"
#include "core/diff/line_diff_result.h"
#include "core/diff/sync_point.h"
#include "core/text/syntax_language.h"

namespace brindleaf {

// Cuts the comments of a text's syntax language out of its lines before they are compared.
namespace CommentStripper {

struct Result {
    Result() = default;
    Result(Result&&) = default;
    Result& operator=(Result&&) = default;
    Result(const Result&) = delete;  // the lines point into `storage`
    Result& operator=(const Result&) = delete;

    // As many lines as given: views of the text, or of `storage` where a comment was cut.
    std::vector<std::u16string_view> lines;
    std::deque<std::u16string> storage;
    // The text was too long to highlight, so its comments were kept.
    bool commentsKept = false;
};

// `lines` must be the TextLines::split of `text`. No language keeps the lines as they are.
// Throws CancellationError.
Result lines(std::span<const std::u16string_view> lines, std::u16string_view text, const SyntaxLanguage* language);

}  // namespace CommentStripper

namespace LineDiffer {

struct TextComparison {
    LineDiffResult result;
    // "Ignore comments" was on but a side was too long to highlight, so its comments counted.
    bool commentsKept = false;
};

// Two whole texts: split, comments cut when the options ask, compared with the alignment points
// and the default work limit.
TextComparison diff(std::u16string_view left, std::u16string_view right, const DiffOptions& options,
                    const SyntaxLanguage* leftLanguage, const SyntaxLanguage* rightLanguage,
                    const std::vector<SyncPoint>& syncPoints);

}  // namespace LineDiffer

}  // namespace brindleaf
