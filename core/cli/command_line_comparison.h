#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/diff/diff_options.h"

namespace brindleaf {

struct FolderComparisonNode;

// The window-free comparison: compares two files, folders or structured documents from a command
// line and folds every outcome, failures included, into the text of the two output streams and
// an exit code. Nothing here touches a window or a setting.
namespace CommandLineComparison {

struct Output {
    std::string standardOutput;
    std::string standardError;
    std::int32_t exitCode = 0;
    bool operator==(const Output&) const = default;
};

namespace Exit {
inline constexpr std::int32_t same = 0;
inline constexpr std::int32_t different = 1;
inline constexpr std::int32_t trouble = 2;
}  // namespace Exit

struct Mode {
    enum class Kind { report, quiet, brief, diff };
    Kind kind = Kind::brief;
    std::filesystem::path reportFile;  // only for `report`
    bool operator==(const Mode&) const = default;

    static Mode report(std::filesystem::path file) { return {Kind::report, std::move(file)}; }
    static Mode quiet() { return {Kind::quiet, {}}; }
    static Mode brief() { return {Kind::brief, {}}; }
    static Mode diff() { return {Kind::diff, {}}; }
};

struct Command {
    Mode mode;
    std::filesystem::path left;   // absolute and standardised
    std::filesystem::path right;  // absolute and standardised
    DiffOptions options;
    std::vector<std::string> excludedPatterns;
    bool structure = false;
    bool operator==(const Command&) const = default;
};

// A mistake in the arguments; `message` is the sentence printed after the program name.
class UsageError : public Error {
public:
    explicit UsageError(std::string message) : Error(message), message(std::move(message)) {}
    std::string message;
};

extern const char* const usage;

// Help check, parsing, then the run. Never throws.
Output run(const std::vector<std::string>& arguments, const std::filesystem::path& currentDirectory);
// Throws UsageError.
Command parse(const std::vector<std::string>& arguments, const std::filesystem::path& currentDirectory);
// Runs a parsed command. Never throws.
Output run(const Command& command);

// The one-line options summary of a report, or none when nothing is ignored.
std::optional<std::string> summary(const DiffOptions& options);

}  // namespace CommandLineComparison

}  // namespace brindleaf
