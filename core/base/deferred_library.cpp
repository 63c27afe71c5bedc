#include "core/base/deferred_library.h"

#include <dlfcn.h>

#include <string>

#include "core/base/error.h"

namespace brindleaf::deferredLibrary {

void* symbol(const char* soname, const char* name) {
    // dlopen, dlsym and dlerror are thread-safe (the error text is kept per thread), so no lock: a
    // library's start-up code may itself call a forwarded function.
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        throw Error("Brindleaf couldn\u2019t load the library \u201C" + std::string(soname) +
                    "\u201D: " + (reason ? reason : "unknown error"));
    }
    // Looking the name up through the library's own handle finds its definition, never the
    // forwarding one of the core.
    void* address = ::dlsym(handle, name);
    if (!address) {
        const char* reason = ::dlerror();
        throw Error("Brindleaf couldn\u2019t find \u201C" + std::string(name) + "\u201D in \u201C" + soname +
                    "\u201D: " + (reason ? reason : "unknown error"));
    }
    return address;
}

}  // namespace brindleaf::deferredLibrary
