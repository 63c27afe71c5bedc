// The Brindleaf executable: "--cli" as first argument runs the window-free comparison without
// loading any Qt library; anything else loads the windowed application beside this executable.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/files.h"
#include "core/cli/command_line_comparison.h"

namespace {

std::filesystem::path currentDirectory() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::current_path(error);
    if (!error) return path;
    if (const char* pwd = std::getenv("PWD"); pwd && pwd[0] == '/') return pwd;
    return "/";
}

std::filesystem::path executableFolder() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path(".") : self.parent_path();
}

int runWindowFree(int argc, char** argv) {
    // A closed pipe must give a write error, not kill the process before the exit status is set.
    ::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> arguments(argv + 2, argv + argc);
    // Standard output is written as it is made; a failed write is folded into the answer.
    const brindleaf::CommandLineComparison::Output output =
        brindleaf::CommandLineComparison::run(arguments, currentDirectory(), STDOUT_FILENO);
    brindleaf::files::writeAll(STDERR_FILENO, output.standardError);
    return output.exitCode;
}

int runWindows(int argc, char** argv) {
    std::filesystem::path library = executableFolder() / "libBrindleafApp.so";
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "brindleaf: cannot load the windows: %s\n", ::dlerror());
        return 2;
    }
    using Entry = int (*)(int, char**);
    auto entry = reinterpret_cast<Entry>(::dlsym(handle, "brindleafAppMain"));
    if (!entry) {
        std::fprintf(stderr, "brindleaf: cannot start the windows: %s\n", ::dlerror());
        return 2;
    }
    return entry(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--cli") == 0) return runWindowFree(argc, argv);
    return runWindows(argc, argv);
}
