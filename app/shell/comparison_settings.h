#pragma once

#include <cstdint>
#include <string_view>

#include "core/diff/diff_options.h"

namespace brindleaf {

class AppDefaults;

// The settings of text comparisons: their keys and defaults. The comparison session starts from
// them and writes each one back when the user changes it; the settings window reads and writes
// them here too, without the session.
struct ComparisonSettings {
    static constexpr std::string_view kDiffOptionsKey = "DiffOptions";
    static constexpr std::string_view kSyntaxHighlightingKey = "SyntaxHighlighting";
    static constexpr std::string_view kSyncHorizontalScrollingKey = "SyncHorizontalScrolling";
    static constexpr std::string_view kWrapLinesKey = "WrapLines";
    static constexpr std::string_view kDetectMovedLinesKey = "DetectMovedLines";
    static constexpr std::string_view kShowWhitespaceKey = "ShowWhitespace";
    static constexpr std::string_view kFoldContextLinesKey = "FoldContextLines";
    static constexpr std::string_view kReloadChangedFilesKey = "ReloadChangedFiles";

    DiffOptions options{};
    bool isSyntaxHighlightingEnabled = true;
    bool syncsHorizontalScrolling = true;
    bool wrapsLines = false;
    bool detectsMovedLines = true;
    bool showsWhitespace = false;
    std::int64_t contextLines = 3;
    bool reloadsChangedFiles = true;

    // Reads every setting without writing any; a stored value that does not decode gives the default.
    static ComparisonSettings fromSettings(const AppDefaults& defaults);
    static void storeOptions(const DiffOptions& options, AppDefaults& defaults);
};

}  // namespace brindleaf
