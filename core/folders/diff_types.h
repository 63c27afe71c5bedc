#pragma once

// The few values of the difference engine that the folder model carries. Interim definitions,
// in a namespace of their own, until the engine's model is available; then this header includes it.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace brindleaf {

namespace folders_interim {

enum class PaneSide { left, right };

enum class WhitespaceComparison { exact, ignoreChanges, ignoreAll, ignoreLeading, ignoreTrailing };

struct DiffOptions {
    WhitespaceComparison whitespace = WhitespaceComparison::exact;
    bool ignoreCase = false;
    bool ignoreBlankLines = false;
    std::vector<std::string> ignoredPatterns;
    bool ignoreComments = false;
    bool operator==(const DiffOptions&) const = default;
};

}  // namespace folders_interim

using folders_interim::DiffOptions;
using folders_interim::PaneSide;
using folders_interim::WhitespaceComparison;

nlohmann::ordered_json diffOptionsToJson(const DiffOptions& options);
DiffOptions diffOptionsFromJson(const nlohmann::ordered_json& json);

}  // namespace brindleaf
