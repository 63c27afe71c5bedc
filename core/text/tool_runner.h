#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brindleaf {

// Runs one external tool to completion and collects what it wrote. The tool gets its arguments as
// they are (no shell) and an empty standard input; both output streams are drained at once, so a
// chatty tool never blocks on a full pipe. A non-zero status is not a failure of the runner.
class ToolRunner {
public:
    struct Output {
        // The exit code; for a tool ended by a signal, the signal's number.
        std::int32_t status = 0;
        std::string output;  // everything written to standard output
        std::string error;   // everything written to standard error
        bool operator==(const Output&) const = default;
    };

    // Runs `executable` (a path, not looked up in PATH) with `arguments`, in `workingFolder` when
    // given (else the caller's current folder), with `environment` as the whole environment when
    // given (else the current one). Throws `files::SystemError` when the tool cannot be started.
    // Returns once the tool has exited and its pipes are drained; a process the tool left behind
    // holding the pipes does not hold up the return. When the current work is cancelled the tool is
    // killed and `CancellationError` thrown.
    static Output run(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                      const std::optional<std::filesystem::path>& workingFolder = std::nullopt,
                      const std::optional<std::map<std::string, std::string>>& environment = std::nullopt);
};

}  // namespace brindleaf
