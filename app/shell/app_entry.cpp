/*
 * Writes a fixed message to stderr and returns 2, ignoring its arguments.
 */
#include "app/shell/app_entry.h"

#include <cstdio>

#include <QtGlobal>

extern "C" __attribute__((visibility("default"))) int brindleafAppMain(int, char**) {
    std::fputs("brindleaf: the windows are not available yet\n", stderr);
    return 2;
}
