// The main of the window benchmark programs that have none of their own.
#include "bench/window_bench_program.h"

int main(int argc, char** argv) {
    return brindleaf::benchmarks::runWindowBenchmarks(argc, argv);
}
