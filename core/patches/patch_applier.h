#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/patches/patch.h"

namespace brindleaf {

// Applies the hunks of one file patch to a text in memory. Matching is exact; a hunk whose old
// lines are not where its header says is placed at the nearest matching position, and the offset
// found carries over to the hunks after it.
namespace PatchApplier {

struct HunkOutcome {
    std::int64_t index = 0;
    bool applied = false;
    std::int64_t offset = 0;  // where it was applied minus where it was expected; 0 when not applied
    bool operator==(const HunkOutcome&) const = default;
};

struct Result {
    std::u16string text;
    std::vector<HunkOutcome> outcomes;
    bool operator==(const Result&) const = default;

    std::int64_t failedCount() const;
    bool appliesFully() const { return failedCount() == 0; }
    bool usedOffsets() const;
};

// `text` uses line feeds only; so does the result. Never fails: hunks that match nowhere are
// recorded as not applied and leave their part of the text untouched.
Result apply(const FilePatch& patch, std::u16string_view text);

}  // namespace PatchApplier

}  // namespace brindleaf
