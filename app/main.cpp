// The Brindleaf executable, and through the link bin/brindleaf the user's way into it: window-free
// comparison flags (or "--cli" first) run the command-line comparison without loading any Qt
// library; anything else loads the windowed application beside this executable. One program and no
// launcher in front, so a comparison of two small files pays for one process start, not two.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/files.h"
#include "core/cli/command_line_comparison.h"

namespace {

// How the command installer knows this program behind a link: an ELF note, which the linker places
// in the file's first page. Keep its text: earlier copies' launchers carry it too.
struct CommandNote {
    std::uint32_t nameSize = sizeof name;
    std::uint32_t descriptionSize = sizeof description;
    std::uint32_t type = 1;
    char name[12] = "Brindleaf";
    char description[32] = "The user's way into Brindleaf";
};
[[gnu::section(".note.brindleaf.launcher"), gnu::used, gnu::aligned(4)]] const CommandNote kNote;

constexpr const char* kWindowFreeFlags[] = {"--quiet",  "-q",          "--brief", "--diff",
                                            "--report", "--structure", "--help",  "-h"};

// A window-free flag anywhere among the options (before the first path and before "--") chooses
// the window-free mode, so "brindleaf -w --brief a b" compares without windows.
bool choosesWindowFreeMode(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        for (const char* flag : kWindowFreeFlags) {
            if (std::strcmp(argument, flag) == 0) return true;
        }
        if (std::strcmp(argument, "--ignore") == 0 || std::strcmp(argument, "--exclude") == 0) {
            ++i;  // their value may look like anything
            continue;
        }
        if (argument[0] != '-' || argument[1] == '\0' || std::strcmp(argument, "--") == 0) return false;
    }
    return false;
}

std::filesystem::path currentDirectory() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::current_path(error);
    if (!error) return path;
    if (const char* pwd = std::getenv("PWD"); pwd && pwd[0] == '/') return pwd;
    return "/";
}

// The folder of this program's real file, every link resolved: bin/brindleaf and the links the
// command installer makes lead here, beside the windows' library.
std::filesystem::path executableFolder() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path(".") : self.parent_path();
}

// `first` is the first argument of the comparison.
int runWindowFree(int argc, char** argv, int first) {
    // A closed pipe must give a write error, not kill the process before the exit status is set.
    ::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> arguments(argv + first, argv + argc);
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
    if (argc > 1 && std::strcmp(argv[1], "--cli") == 0) return runWindowFree(argc, argv, 2);
    if (choosesWindowFreeMode(argc, argv)) return runWindowFree(argc, argv, 1);
    return runWindows(argc, argv);
}
