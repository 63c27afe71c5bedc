#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/pane_side.h"
#include "core/diff/diff_block.h"

namespace brindleaf {

// Copies one difference across: the target side's text with the block's lines replaced by the
// source side's lines.
namespace ChangeTransfer {

// Nothing when the block does not fit the texts (for example a block of an outdated comparison).
std::optional<std::u16string> apply(const DiffBlock& block, TransferDirection direction, std::u16string_view left,
                                    std::u16string_view right);

}  // namespace ChangeTransfer

// The smallest single replacement that turns one text into another, so that an editor can apply a
// recomputed text as one small edit. Never splits a surrogate pair.
struct TextReplacement {
    std::int64_t location = 0;  // UTF-16 offset in the old text
    std::int64_t length = 0;    // UTF-16 units of the old text replaced
    std::u16string replacement;

    static TextReplacement minimal(std::u16string_view from, std::u16string_view to);

    bool operator==(const TextReplacement&) const = default;
};

}  // namespace brindleaf
