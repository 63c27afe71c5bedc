// The user's way into Brindleaf: window-free comparison flags run the command-line mode, anything
// else opens the windows. A small static program rather than a shell script: starting a shell costs
// more than a whole comparison of two small files.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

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

constexpr std::size_t kPathCapacity = 4096;

// The few system calls the launcher makes.
namespace sys {
// A negative count is the error number.
long readLink(const char* path, char* buffer, std::size_t capacity) {
    const ssize_t length = ::readlink(path, buffer, capacity);
    return length < 0 ? -errno : length;
}
bool isExecutable(const char* path) {
    return ::access(path, X_OK) == 0;
}
int execute(const char* path, char* const* arguments, char* const* environment) {
    ::execve(path, arguments, environment);
    return errno;
}
void write(const char* text, std::size_t length) {
    if (::write(STDERR_FILENO, text, length) < 0) return;
}
[[noreturn]] void exit(int status) {
    ::_exit(status);
}
}  // namespace sys

std::size_t length(const char* text) {
    std::size_t n = 0;
    while (text[n] != '\0') ++n;
    return n;
}

bool same(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}

// Appends `text` at `end` within `buffer`'s capacity; false when it does not fit.
bool append(char* buffer, std::size_t& end, const char* text) {
    for (; *text != '\0'; ++text) {
        if (end + 1 >= kPathCapacity) return false;
        buffer[end++] = *text;
    }
    buffer[end] = '\0';
    return true;
}

void complain(const char* a, const char* b = "", const char* c = "", const char* d = "") {
    const char* parts[] = {a, b, c, d};
    for (const char* part : parts) {
        if (*part != '\0') sys::write(part, length(part));
    }
}

constexpr const char* kWindowFreeFlags[] = {"--quiet",  "-q",          "--brief", "--diff",
                                            "--report", "--structure", "--help",  "-h"};

// A window-free flag anywhere among the options (before the first path and before "--") chooses
// the window-free mode, so "brindleaf -w --brief a b" compares without windows.
bool choosesWindowFreeMode(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        for (const char* flag : kWindowFreeFlags) {
            if (same(argument, flag)) return true;
        }
        if (same(argument, "--ignore") || same(argument, "--exclude")) {
            ++i;  // their value may look like anything
            continue;
        }
        if (argument[0] != '-' || argument[1] == '\0' || same(argument, "--")) return false;
    }
    return false;
}

// This program's folder with every link resolved, so a link to the launcher (as the command
// installer makes) finds the executable beside the launcher's real file. Without /proc, the folder
// of the path it was started by.
bool programFolder(const char* argv0, char* folder, std::size_t& end) {
    const long read = sys::readLink("/proc/self/exe", folder, kPathCapacity - 1);
    if (read > 0) {
        end = std::size_t(read);
        folder[end] = '\0';
    } else {
        end = 0;
        if (argv0 == nullptr || !append(folder, end, argv0)) return false;
    }
    while (end > 0 && folder[end - 1] != '/') --end;
    if (end == 0) return false;
    if (end > 1) --end;  // keeps "/" for a program at the root
    folder[end] = '\0';
    return true;
}

// The build tree keeps the executable beside the launcher; an installation keeps the launcher in
// bin/ and the executable in lib/brindleaf/.
bool findExecutable(const char* folder, char* executable) {
    constexpr const char* kPlaces[] = {"/Brindleaf", "/../lib/brindleaf/Brindleaf"};
    for (const char* relative : kPlaces) {
        std::size_t end = 0;
        if (append(executable, end, folder) && append(executable, end, relative) && sys::isExecutable(executable))
            return true;
    }
    return false;
}

const char* errorText(int error) {
    switch (error) {
        case EACCES: return "Permission denied";
        case ENOENT: return "No such file or directory";
        case ENOEXEC: return "Exec format error";
        case E2BIG: return "Argument list too long";
        case ENOMEM: return "Cannot allocate memory";
        case ETXTBSY: return "Text file busy";
        default: return "the system refused";
    }
}

[[noreturn]] void launch(int argc, char** argv, char** environment) {
    char folder[kPathCapacity];
    char executable[kPathCapacity];
    std::size_t folderEnd = 0;
    if (!programFolder(argc > 0 ? argv[0] : nullptr, folder, folderEnd) || !findExecutable(folder, executable)) {
        complain("brindleaf: cannot find the Brindleaf executable\n");
        sys::exit(2);
    }
    // The executable's own name, "--cli" in the window-free mode, then every argument unchanged.
    // A C array rather than a std::vector, so that none of the C++ library's exception handling is
    // linked in: less for the system to map before every comparison.
    char** arguments = static_cast<char**>(::malloc((std::size_t(argc) + 3) * sizeof(char*)));
    if (arguments == nullptr) {
        complain("brindleaf: cannot run ", executable, ": ", errorText(ENOMEM));
        complain("\n");
        sys::exit(2);
    }
    int count = 0;
    arguments[count++] = executable;
    if (choosesWindowFreeMode(argc, argv)) arguments[count++] = const_cast<char*>("--cli");
    for (int i = 1; i < argc; ++i) arguments[count++] = argv[i];
    arguments[count] = nullptr;
    const int error = sys::execute(executable, arguments, environment);
    complain("brindleaf: cannot run ", executable, ": ", errorText(error));
    complain("\n");
    sys::exit(2);
}

}  // namespace

extern char** environ;

int main(int argc, char** argv) {
    launch(argc, argv, environ);
}
