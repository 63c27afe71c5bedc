#include "core/patches/command_line_comparison.h"

namespace brindleaf::CommandLineComparison {

Output run(const std::vector<std::string>&, const std::filesystem::path&) {
    Output output;
    output.standardError = "brindleaf: the command-line comparison is not available in this build\n";
    output.exitCode = 2;
    return output;
}

}  // namespace brindleaf::CommandLineComparison
