#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/diff/diff_layout.h"
#include "core/diff/diff_options.h"
#include "core/diff/inline_differ.h"
#include "core/diff/line_diff_result.h"
#include "core/diff/line_differ.h"
#include "core/diff/moved_lines.h"
#include "core/diff/sync_point.h"
#include "core/text/syntax_language.h"

namespace brindleaf {

// The comparison of two whole texts as the comparison window shows it and the window-free mode
// reports it: their lines split, comments cut when the options ask, the line diff, the changes
// within changed lines, the moved lines and the rows they take.
struct TextComparison {
    struct Settings {
        DiffOptions options{};
        // Comments are found with these only when the options ignore comments; none keeps them.
        const SyntaxLanguage* leftLanguage = nullptr;
        const SyntaxLanguage* rightLanguage = nullptr;
        std::vector<SyncPoint> syncPoints{};
        // The window shows both; a verdict or a report needs neither.
        bool findsInlineChanges = false;
        bool detectsMovedLines = false;
        std::int64_t workLimit = LineDiffer::defaultWorkLimit;
    };

    LineDiffResult diff;
    DiffLayout layout;
    // One entry per difference of `diff` when asked for, else empty.
    std::vector<std::optional<InlineChanges>> inlineChanges;
    std::vector<MovedBlock> moved;
    // The texts are equal code unit for code unit (options aside).
    bool textsAreIdentical = false;
    // Comments were to be ignored, but the side was too long to find them in, so they counted.
    bool leftCommentsKept = false;
    bool rightCommentsKept = false;

    // Runs on any thread; the only failure is CancellationError.
    static TextComparison compute(std::u16string_view left, std::u16string_view right, const Settings& settings);
};

}  // namespace brindleaf
