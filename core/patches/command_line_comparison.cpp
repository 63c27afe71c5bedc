/*
 * Answers a comparison run with a fixed message and the trouble exit code, and offers no summary.
 */
#include "core/patches/command_line_comparison.h"

namespace brindleaf::CommandLineComparison {

Output run(const Command&) {
    return {"", "brindleaf: the command-line comparison is not available in this build\n", Exit::trouble};
}

std::optional<std::string> summary(const DiffOptions&) { return std::nullopt; }

}  // namespace brindleaf::CommandLineComparison
