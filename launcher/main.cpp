// The user's way into Brindleaf: window-free comparison flags run the command-line mode, anything
// else opens the windows. A small static program rather than a shell script: starting a shell costs
// more than a whole comparison of two small files.
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// How the command installer knows a copy of this launcher: an ELF note, which the linker places in
// the file's first page. Keep its text.
struct LauncherNote {
    std::uint32_t nameSize = sizeof name;
    std::uint32_t descriptionSize = sizeof description;
    std::uint32_t type = 1;
    char name[12] = "Brindleaf";
    char description[32] = "The user's way into Brindleaf";
};
[[gnu::section(".note.brindleaf.launcher"), gnu::used, gnu::aligned(4)]] const LauncherNote kNote;

constexpr const char* kWindowFreeFlags[] = {"--quiet",  "-q",          "--brief", "--diff",
                                            "--report", "--structure", "--help",  "-h"};

bool isWindowFreeFlag(const char* argument) {
    for (const char* flag : kWindowFreeFlags) {
        if (std::strcmp(argument, flag) == 0) return true;
    }
    return false;
}

// A window-free flag anywhere among the options (before the first path and before "--") chooses
// the window-free mode, so "brindleaf -w --brief a b" compares without windows.
bool choosesWindowFreeMode(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (isWindowFreeFlag(argument)) return true;
        if (std::strcmp(argument, "--ignore") == 0 || std::strcmp(argument, "--exclude") == 0) {
            ++i;  // their value may look like anything
            continue;
        }
        if (argument[0] != '-' || argument[1] == '\0' || std::strcmp(argument, "--") == 0) return false;
    }
    return false;
}

// This program's folder with every link resolved, so a link to the launcher (as the command
// installer makes) finds the executable beside the launcher's real file.
bool programFolder(const char* argv0, char (&folder)[PATH_MAX]) {
    ssize_t length = ::readlink("/proc/self/exe", folder, sizeof folder - 1);
    if (length > 0) {
        folder[length] = '\0';
    } else if (argv0 == nullptr || std::strchr(argv0, '/') == nullptr || ::realpath(argv0, folder) == nullptr) {
        return false;  // without /proc, only a path that names the program helps
    }
    char* slash = std::strrchr(folder, '/');
    if (slash == nullptr) return false;
    slash[slash == folder ? 1 : 0] = '\0';
    return true;
}

bool findExecutable(const char* folder, char (&executable)[PATH_MAX]) {
    // The build tree keeps the executable beside the launcher; an installation keeps the launcher in
    // bin/ and the executable in lib/brindleaf/.
    constexpr const char* kPlaces[] = {"/Brindleaf", "/../lib/brindleaf/Brindleaf"};
    for (const char* relative : kPlaces) {
        int length = std::snprintf(executable, sizeof executable, "%s%s", folder, relative);
        if (length > 0 && length < int(sizeof executable) && ::access(executable, X_OK) == 0) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    char folder[PATH_MAX];
    char executable[PATH_MAX];
    if (!programFolder(argc > 0 ? argv[0] : nullptr, folder) || !findExecutable(folder, executable)) {
        std::fputs("brindleaf: cannot find the Brindleaf executable\n", stderr);
        return 2;
    }
    const bool windowFree = choosesWindowFreeMode(argc, argv);
    // The executable's own name, "--cli" in the window-free mode, then every argument unchanged.
    char** arguments = static_cast<char**>(std::malloc(sizeof(char*) * (std::size_t(argc) + 3)));
    if (arguments == nullptr) return 2;
    int count = 0;
    arguments[count++] = executable;
    if (windowFree) arguments[count++] = const_cast<char*>("--cli");
    for (int i = 1; i < argc; ++i) arguments[count++] = argv[i];
    arguments[count] = nullptr;
    ::execv(executable, arguments);
    const int error = errno;
    std::free(arguments);
    std::fprintf(stderr, "brindleaf: cannot run %s: %s\n", executable, std::strerror(error));
    return 2;
}
