#include "core/base/deferred_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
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

// Called by the first call of a function made by the build, in its place: finds the real function
// and sends this and every later call there.
extern "C" __attribute__((visibility("hidden"))) void* brindleafResolveDeferred(
    brindleaf::deferredLibrary::DeferredFunction* function) noexcept {
    try {
        void* address = brindleaf::deferredLibrary::symbol(function->soname, function->name);
        // Threads that resolve the same function at once store the same address.
        __atomic_store_n(&function->address, address, __ATOMIC_RELEASE);
        return address;
    } catch (const brindleaf::Error& error) {
        // There is no caller to hand a failure to: without the library nothing can go on, as when
        // the loader cannot find a library at start-up.
        const std::string message = "brindleaf: " + error.description() + "\n";
        [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, message.data(), message.size());
        std::_Exit(2);
    }
}
