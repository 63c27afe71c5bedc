/*
 * Cuts the comment ranges reported by the syntax highlighter out of lines that are already split,
 * and compares two whole texts with or without that step. Stripping keeps the number of lines, so
 * line indices in the comparison still fit the uncut texts. Lines without a comment remain views
 * of the caller's text, while cut ones view strings owned by the result.
 */
#include "core/diff/comment_stripper.h"

#include "core/diff/line_differ.h"
#include "core/text/syntax_highlighter.h"
#include "core/text/text_lines.h"

namespace brindleaf {

namespace CommentStripper {

Result lines(std::span<const std::u16string_view> lines, std::u16string_view text, const SyntaxLanguage* language) {
    Result result;
    result.lines.assign(lines.begin(), lines.end());
    if (!language) return result;
    if (text.size() > SyntaxHighlighter::maximumLength) {
        result.commentsKept = true;
        return result;
    }
    const SyntaxTokens tokens = SyntaxHighlighter::tokens(text, *language);
    std::vector<IndexRange> comments;
    for (std::size_t k = 0; k < tokens.count(); ++k) {
        if (tokens.kinds[k] == SyntaxTokenKind::comment) comments.push_back({tokens.starts[k], tokens.ends[k]});
    }
    if (comments.empty()) return result;

    // The first comment that does not end before the current line. It only moves forward, and
    // stays put while a block comment runs on over further lines.
    std::size_t c = 0;
    std::int64_t lineStart = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::int64_t s = lineStart;
        const std::int64_t e = s + static_cast<std::int64_t>(lines[i].size());
        lineStart = e + 1;
        while (c < comments.size() && comments[c].upperBound <= s) ++c;
        if (c == comments.size()) break;
        std::u16string cut;
        bool changed = false;
        std::int64_t p = s;
        for (std::size_t k = c; k < comments.size() && comments[k].lowerBound < e; ++k) {
            const std::int64_t lo = std::max(comments[k].lowerBound, s);
            const std::int64_t hi = std::min(std::max(comments[k].upperBound, s), e);
            if (lo != hi) {
                cut.append(lines[i].substr(static_cast<std::size_t>(p - s), static_cast<std::size_t>(lo - p)));
                p = hi;
                changed = true;
            }
        }
        if (changed) {
            cut.append(lines[i].substr(static_cast<std::size_t>(p - s)));
            // A deque leaves its elements in place when it grows, so the views of earlier cut
            // lines stay valid.
            result.storage.push_back(std::move(cut));
            result.lines[i] = result.storage.back();
        }
    }
    return result;
}

}  // namespace CommentStripper

namespace LineDiffer {

TextComparison diff(std::u16string_view left, std::u16string_view right, const DiffOptions& options,
                    const SyntaxLanguage* leftLanguage, const SyntaxLanguage* rightLanguage,
                    const std::vector<SyncPoint>& syncPoints) {
    const TextLines::Slices leftSplit = TextLines::split(left);
    const TextLines::Slices rightSplit = TextLines::split(right);
    if (!options.ignoreComments) {
        return {diff(std::span<const std::u16string_view>(leftSplit.lines),
                     std::span<const std::u16string_view>(rightSplit.lines), options, syncPoints, defaultWorkLimit),
                false};
    }
    const CommentStripper::Result leftLines = CommentStripper::lines(leftSplit.lines, left, leftLanguage);
    const CommentStripper::Result rightLines = CommentStripper::lines(rightSplit.lines, right, rightLanguage);
    // Both stripped results must live until this call returns, since the spans may view their
    // storage.
    return {diff(std::span<const std::u16string_view>(leftLines.lines),
                 std::span<const std::u16string_view>(rightLines.lines), options, syncPoints, defaultWorkLimit),
            leftLines.commentsKept || rightLines.commentsKept};
}

}  // namespace LineDiffer

}  // namespace brindleaf
