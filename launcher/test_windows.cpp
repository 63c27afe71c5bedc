// Stands in for the windows' library: prints the arguments it was given, then returns $STATUS.
#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int brindleafAppMain(int argc, char** argv) {
    std::printf("windows:");
    for (int i = 1; i < argc; ++i) std::printf("[%s]", argv[i]);
    std::fflush(stdout);
    const char* status = std::getenv("STATUS");
    return status ? std::atoi(status) : 0;
}
