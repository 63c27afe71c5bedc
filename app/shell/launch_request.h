#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace brindleaf {

// A request to open something that comes from outside a window: launch arguments, the desktop
// entry's "Compare with Brindleaf", a drop on the home window.
struct LaunchRequest {
    // One or two files or folders to compare or open.
    struct Items {
        std::vector<std::filesystem::path> urls;
        bool operator==(const Items&) const = default;
    };
    // A three-way merge of left and right against base, saved to output.
    struct Merge {
        std::optional<std::filesystem::path> base;
        std::filesystem::path left;
        std::filesystem::path right;
        std::optional<std::filesystem::path> output;
        bool operator==(const Merge&) const = default;
    };
    // A file holding conflict markers, to be resolved.
    struct Resolve {
        std::filesystem::path file;
        bool operator==(const Resolve&) const = default;
    };

    std::variant<Items, Merge, Resolve> value;

    static LaunchRequest items(std::vector<std::filesystem::path> urls) { return {Items{std::move(urls)}}; }
    static LaunchRequest merge(std::optional<std::filesystem::path> base, std::filesystem::path left,
                               std::filesystem::path right, std::optional<std::filesystem::path> output) {
        return {Merge{std::move(base), std::move(left), std::move(right), std::move(output)}};
    }
    static LaunchRequest resolve(std::filesystem::path file) { return {Resolve{std::move(file)}}; }

    bool operator==(const LaunchRequest&) const = default;
};

// What a launch asks for: the request (absent: only the home window) and whether the launcher
// waits for the window opened for it to close.
struct LaunchArgumentsScan {
    std::optional<LaunchRequest> request;
    bool wait = false;
};

// The launch arguments of the windowed application, turned into a request once per process.
namespace LaunchArguments {

// Called by the entry point with the process arguments (the program path included); their request
// is then not taken yet.
void setProcessArguments(std::vector<std::string> arguments);
const std::vector<std::string>& processArguments();

// The request of the process arguments, parsed against the current directory; the first call
// only, every later call gives absent. Main thread.
std::optional<LaunchRequest> takeRequest();
// Marks the arguments as used without parsing them (they were handed on another way).
void markConsumed();

// The arguments without the program path. Only file-existence tests touch the system.
std::optional<LaunchRequest> parse(const std::vector<std::string>& arguments,
                                   const std::filesystem::path& currentDirectory);
// `parse` and whether "--wait" stood among the options.
LaunchArgumentsScan scan(const std::vector<std::string>& arguments, const std::filesystem::path& currentDirectory);

// One path argument as a standardised absolute path: "~" expanded, relative against
// `currentDirectory`; absent for the empty string. No existence test.
std::optional<std::filesystem::path> resolve(const std::string& argument,
                                             const std::filesystem::path& currentDirectory);

}  // namespace LaunchArguments

}  // namespace brindleaf
