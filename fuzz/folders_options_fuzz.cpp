// Stored folder options and exclusion rules are read back from settings and saved filter sets:
// any JSON must decode or fail cleanly, and decoded rules must match without crashing.

#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "core/base/error.h"
#include "core/folders/folder_comparison_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brindleaf;
    nlohmann::ordered_json json =
        nlohmann::ordered_json::parse(std::string(reinterpret_cast<const char*>(data), size), nullptr, false);
    if (json.is_discarded()) return 0;
    try {
        FolderComparisonOptions options = FolderComparisonOptions::fromJson(json);
        (void)FolderComparisonOptions::fromJson(options.toJson());
        FolderItem file(FolderItem::Kind::file, 1234, FolderDate(std::chrono::seconds(1700000000)));
        (void)options.isExcluded("name.txt");
        (void)options.exclusionRules.matches("name.txt", "dir/name.txt", file);
        for (const FolderRule& rule : options.exclusionRules.rules) (void)rule.problem();
    } catch (const Error&) {
    }
    return 0;
}
