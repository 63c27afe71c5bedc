#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace brindleaf {

// The window-free comparison: takes the arguments after "--cli" and never fails; every problem
// arrives as text on standard error with a non-zero exit code.
namespace CommandLineComparison {

struct Output {
    std::string standardOutput;
    std::string standardError;
    std::int32_t exitCode = 0;
    bool operator==(const Output&) const = default;
};

Output run(const std::vector<std::string>& arguments, const std::filesystem::path& currentDirectory);

}  // namespace CommandLineComparison

}  // namespace brindleaf
