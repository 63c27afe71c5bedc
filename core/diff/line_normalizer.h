#pragma once

#include <string>
#include <string_view>

#include "core/diff/diff_options.h"
#include "core/diff/ignore_rules.h"

namespace brindleaf {

// The comparison key of a line: what is left after the options removed what the user ignores.
// Keys compare by canonical equivalence (compare their NFC forms).
namespace LineNormalizer {

// `rules` must be compiled from the same options' `ignoredPatterns`.
std::u16string key(std::u16string_view line, const DiffOptions& options, const IgnoreRules& rules);

// The same key without a copy for exact options: answers `line` itself, or a view of `buffer`,
// into which the key was written.
std::u16string_view key(std::u16string_view line, const DiffOptions& options, const IgnoreRules& rules,
                        std::u16string& buffer);

}  // namespace LineNormalizer

}  // namespace brindleaf
