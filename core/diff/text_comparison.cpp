/*
 * Runs the stages of a comparison in order: both texts are split, comments are cut from a side
 * that has a language when the options ask, and the line differ works on the outcome. The inline
 * and move searches then take its blocks but read the uncut lines, and the layout is built from
 * the same diff.
 */
#include "core/diff/text_comparison.h"

#include "core/diff/comment_stripper.h"
#include "core/text/text_lines.h"

namespace brindleaf {

TextComparison TextComparison::compute(std::u16string_view left, std::u16string_view right, const Settings& settings) {
    const TextLines::Slices leftSplit = TextLines::split(left);
    const TextLines::Slices rightSplit = TextLines::split(right);
    const bool stripsComments = settings.options.ignoreComments;
    const SyntaxLanguage* leftLanguage = stripsComments ? settings.leftLanguage : nullptr;
    const SyntaxLanguage* rightLanguage = stripsComments ? settings.rightLanguage : nullptr;
    // Without a language to cut comments by, the lines are compared as split rather than copied.
    const CommentStripper::Result leftStripped =
        leftLanguage ? CommentStripper::lines(leftSplit.lines, left, leftLanguage) : CommentStripper::Result{};
    const CommentStripper::Result rightStripped =
        rightLanguage ? CommentStripper::lines(rightSplit.lines, right, rightLanguage) : CommentStripper::Result{};
    // These spans borrow from the stripped or split results above, which therefore have to outlive
    // the diff call. Stripping must also keep one entry per split line, since the block positions
    // found here are applied to the split lines below.
    const std::span<const std::u16string_view> leftCompared =
        leftLanguage ? std::span<const std::u16string_view>(leftStripped.lines) : leftSplit.lines;
    const std::span<const std::u16string_view> rightCompared =
        rightLanguage ? std::span<const std::u16string_view>(rightStripped.lines) : rightSplit.lines;

    TextComparison result;
    result.diff =
        LineDiffer::diff(leftCompared, rightCompared, settings.options, settings.syncPoints, settings.workLimit);
    // Changes within lines and moves are found in the lines as shown, comments included.
    if (settings.findsInlineChanges) {
        result.inlineChanges = InlineDiffer::changes(result.diff, leftSplit.lines, rightSplit.lines, settings.options);
    }
    if (settings.detectsMovedLines) {
        result.moved = MovedLines::detect(result.diff, leftSplit.lines, rightSplit.lines, settings.options);
    }
    result.layout = DiffLayout(result.diff);
    // Compares the raw input, so texts that differ merely in ignored whitespace or comments give
    // false even with an empty diff.
    result.textsAreIdentical = left == right;
    result.leftCommentsKept = leftStripped.commentsKept;
    result.rightCommentsKept = rightStripped.commentsKept;
    return result;
}

}  // namespace brindleaf
