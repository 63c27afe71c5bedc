/*
 * Turns the words of a command line into at most one launch request. scan walks the words once,
 * collecting a merge triple, an output name, a resolve name, loose items and the wait flag, and
 * only then picks a request in a fixed order: merge, resolve, existing items. takeRequest feeds it
 * the stored process arguments without the program path. A flag in one process-wide state lets a
 * single call through, until setProcessArguments stores new arguments and clears it.
 */
#include "app/shell/launch_request.h"

#include <sys/stat.h>

#include <mutex>
#include <system_error>

#include "core/base/paths.h"

namespace brindleaf::LaunchArguments {

namespace {

struct ProcessArguments {
    std::mutex mutex;
    std::vector<std::string> arguments;
    bool consumed = false;
};

ProcessArguments& processState() {
    static ProcessArguments state;
    return state;
}

// As written: no tilde expansion; a relative text against the launcher's working directory.
bool existsAsWritten(const std::string& text, const std::filesystem::path& currentDirectory) {
    struct stat info {};
    std::filesystem::path path =
        !text.empty() && text.front() == '/' ? std::filesystem::path(text) : currentDirectory / text;
    // stat follows symbolic links, so a link whose target is gone counts as missing.
    return ::stat(path.c_str(), &info) == 0;
}

bool itemExists(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// A lone "-" counts as an option. The empty string does not, so scan lists it as an item and
// resolve drops it later.
bool startsWithDash(const std::string& text) {
    return !text.empty() && text.front() == '-';
}

std::filesystem::path currentDirectory() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::current_path(error);
    // With no readable working directory, relative arguments are taken against the root, so the
    // base stays absolute.
    return error ? std::filesystem::path("/") : path;
}

}  // namespace

void setProcessArguments(std::vector<std::string> arguments) {
    ProcessArguments& state = processState();
    std::lock_guard lock(state.mutex);
    state.arguments = std::move(arguments);
    state.consumed = false;
}

const std::vector<std::string>& processArguments() {
    return processState().arguments;
}

void markConsumed() {
    ProcessArguments& state = processState();
    std::lock_guard lock(state.mutex);
    state.consumed = true;
}

std::optional<LaunchRequest> takeRequest() {
    std::vector<std::string> arguments;
    {
        ProcessArguments& state = processState();
        std::lock_guard lock(state.mutex);
        if (state.consumed) return std::nullopt;
        // Set under the same lock as the test, so two calls cannot both get the request. It stays
        // set even when parsing then finds nothing to open.
        state.consumed = true;
        // The first element is the program path. The emptiness test keeps begin() + 1 within the
        // vector.
        if (!state.arguments.empty()) arguments.assign(state.arguments.begin() + 1, state.arguments.end());
    }
    // Parsing works on the copy, so the lock is not held during the file tests.
    return parse(arguments, currentDirectory());
}

std::optional<std::filesystem::path> resolve(const std::string& argument,
                                             const std::filesystem::path& currentDirectory) {
    if (argument.empty()) return std::nullopt;
    std::filesystem::path expanded = paths::expandingTilde(argument);
    const std::string& text = expanded.native();
    // The leading slash is tested after the tilde is expanded, so "~/a" is not joined to the
    // current directory.
    std::filesystem::path absolute = !text.empty() && text.front() == '/' ? expanded : currentDirectory / expanded;
    return paths::standardized(absolute);
}

LaunchArgumentsScan scan(const std::vector<std::string>& arguments, const std::filesystem::path& currentDirectory) {
    std::optional<std::vector<std::string>> mergeTriple;
    std::optional<std::string> output, resolveArgument;
    std::vector<std::string> items;
    bool wait = false;
    const std::size_t count = arguments.size();
    for (std::size_t i = 0; i < count;) {
        const std::string& argument = arguments[i];
        if (argument == "--merge") {
            // Whatever follows, even text that looks like an option.
            mergeTriple.emplace(arguments.begin() + static_cast<std::ptrdiff_t>(i + 1),
                                arguments.begin() + static_cast<std::ptrdiff_t>(std::min(i + 4, count)));
            // May step past the end, which the loop condition allows. For "--merge a b", count is
            // 3, the range is cut to two words and i becomes 4.
            i += 4;
        } else if (argument == "-o" || argument == "--output") {
            // A later option replaces an earlier one, and one without a following word clears the
            // name.
            output = i + 1 < count ? std::optional(arguments[i + 1]) : std::nullopt;
            i += 2;
        } else if (argument == "--resolve") {
            resolveArgument = i + 1 < count ? std::optional(arguments[i + 1]) : std::nullopt;
            i += 2;
        } else if (argument == "--wait") {
            wait = true;
            i += 1;
        } else if (startsWithDash(argument)) {
            // Someone else's option; a following word that names nothing on disk is its value.
            bool takesValue = i + 1 < count && !startsWithDash(arguments[i + 1]) &&
                              !existsAsWritten(arguments[i + 1], currentDirectory);
            i += takesValue ? 2 : 1;
        } else {
            items.push_back(argument);
            i += 1;
        }
    }

    LaunchArgumentsScan result{.request = std::nullopt, .wait = wait};
    // A triple that is short, or has an empty left or right, falls through to the other requests.
    // Its words were consumed above and do not come back as items. An empty base is allowed and
    // becomes absent.
    if (mergeTriple && mergeTriple->size() == 3) {
        std::optional<std::filesystem::path> left = resolve((*mergeTriple)[1], currentDirectory);
        std::optional<std::filesystem::path> right = resolve((*mergeTriple)[2], currentDirectory);
        if (left && right) {
            std::optional<std::filesystem::path> out = output ? resolve(*output, currentDirectory) : std::nullopt;
            result.request = LaunchRequest::merge(resolve((*mergeTriple)[0], currentDirectory), std::move(*left),
                                                  std::move(*right), std::move(out));
            return result;
        }
    }
    if (resolveArgument) {
        if (std::optional<std::filesystem::path> file = resolve(*resolveArgument, currentDirectory)) {
            result.request = LaunchRequest::resolve(std::move(*file));
            return result;
        }
    }
    std::vector<std::filesystem::path> existing;
    for (const std::string& item : items) {
        std::optional<std::filesystem::path> path = resolve(item, currentDirectory);
        if (path && itemExists(*path)) existing.push_back(std::move(*path));
        // Missing items do not use up a place: "a gone c" gives a and c.
        if (existing.size() == 2) break;
    }
    if (!existing.empty()) result.request = LaunchRequest::items(std::move(existing));
    return result;
}

std::optional<LaunchRequest> parse(const std::vector<std::string>& arguments,
                                   const std::filesystem::path& currentDirectory) {
    return scan(arguments, currentDirectory).request;
}

}  // namespace brindleaf::LaunchArguments
