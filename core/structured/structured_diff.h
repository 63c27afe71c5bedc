#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/structured/structured_value.h"

namespace brindleaf {

struct StructuredDiffSummary {
    std::int64_t changed = 0;  // places compared whole that differ
    std::int64_t added = 0;    // subtrees present only on the right
    std::int64_t removed = 0;  // subtrees present only on the left

    std::int64_t differences() const noexcept { return changed + added + removed; }
    bool operator==(const StructuredDiffSummary&) const = default;
};

struct StructuredDiffNode {
    enum class Status { same, changed, added, removed };

    // Stable between runs and unique among the nodes of one comparison, so the windows can
    // remember open and selected rows by it.
    std::string id;
    std::string path;   // "$", "$.name", "$[2]", "$[\"first name\"]"
    std::string label;  // "$", the key, "[i]" or "[l → r]"
    std::optional<StructuredValue> left;
    std::optional<StructuredValue> right;
    Status status = Status::same;
    // Absent for leaves; present, possibly empty, for compared containers.
    std::optional<std::vector<StructuredDiffNode>> children;

    bool operator==(const StructuredDiffNode&) const = default;
};

struct StructuredComparison {
    StructuredDiffNode root;
    StructuredDiffSummary summary;
    bool operator==(const StructuredComparison&) const = default;
};

namespace StructuredDiff {

// Dictionaries are matched by key, arrays aligned on the canonical texts of their elements.
// Throws only `CancellationError`.
StructuredComparison compare(const StructuredValue& left, const StructuredValue& right);

// Parses both sides (left first) and compares them; throws the first `StructuredParseError`.
StructuredComparison compare(std::string_view leftBytes, StructuredFormat format, std::string_view rightBytes);

// ".key" for identifier-like keys, otherwise "[\"key\"]" with the key quoted.
std::string pathComponent(std::string_view key);

}  // namespace StructuredDiff

}  // namespace brindleaf
