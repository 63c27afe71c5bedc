#include "core/diff/text_comparison.h"

#include "core/diff/comment_stripper.h"
#include "core/text/text_lines.h"

namespace brindleaf {

TextComparison TextComparison::compute(std::u16string_view left, std::u16string_view right, const Settings& settings) {
    const TextLines::Slices leftSplit = TextLines::split(left);
    const TextLines::Slices rightSplit = TextLines::split(right);
    const bool stripsComments = settings.options.ignoreComments;
    const CommentStripper::Result leftStripped =
        CommentStripper::lines(leftSplit.lines, left, stripsComments ? settings.leftLanguage : nullptr);
    const CommentStripper::Result rightStripped =
        CommentStripper::lines(rightSplit.lines, right, stripsComments ? settings.rightLanguage : nullptr);

    TextComparison result;
    result.diff = LineDiffer::diff(leftStripped.lines, rightStripped.lines, settings.options, settings.syncPoints,
                                   settings.workLimit);
    // Changes within lines and moves are found in the lines as shown, comments included.
    if (settings.findsInlineChanges) {
        result.inlineChanges = InlineDiffer::changes(result.diff, leftSplit.lines, rightSplit.lines, settings.options);
    }
    if (settings.detectsMovedLines) {
        result.moved = MovedLines::detect(result.diff, leftSplit.lines, rightSplit.lines, settings.options);
    }
    result.layout = DiffLayout(result.diff);
    result.textsAreIdentical = left == right;
    result.leftCommentsKept = leftStripped.commentsKept;
    result.rightCommentsKept = rightStripped.commentsKept;
    return result;
}

}  // namespace brindleaf
