#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

// Takes a run's standard output part by part, in order, as the run makes it, so that a long patch
// is never held twice.
using Writer = std::function<void(std::string_view)>;

// Help check, parsing, then the run. Never throws.
Output run(const std::vector<std::string>& arguments, const std::filesystem::path& currentDirectory);
// The same, writing standard output to `standardOutput` as it is made (`standardOutput` of the
// result stays empty). A failed write is trouble with its own line on standard error, unless the
// reader went away (a closed pipe): then the answer stands. Nothing is written after a failure.
Output run(const std::vector<std::string>& arguments, const std::filesystem::path& currentDirectory,
           int standardOutput);
// Throws UsageError.
Command parse(const std::vector<std::string>& arguments, const std::filesystem::path& currentDirectory);
// Runs a parsed command. Never throws.
Output run(const Command& command);
// The same, giving standard output to `write` as it is made (`standardOutput` of the result stays
// empty). What a run wrote before it failed stays written.
Output run(const Command& command, const Writer& write);

// The one-line options summary of a report, or none when nothing is ignored.
std::optional<std::string> summary(const DiffOptions& options);

}  // namespace CommandLineComparison

}  // namespace brindleaf
