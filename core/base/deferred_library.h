#pragma once

// Libraries that only some work needs (archives, SHA-256, and ICU, oneTBB, libxml2, libplist,
// xxHash, libuuid and libacl) are loaded on first use instead of at start-up, so that the window-free mode starts
// quickly. The core calls their functions as usual; small forwarding definitions resolve the real ones here: written
// out for libarchive and libcrypto, made by the build for every function of the others the core calls
// (see cmake/DeferredFunctions.cmake).
namespace brindleaf::deferredLibrary {

// A function made by the build: where calls go (first to its resolution), and what to load.
struct DeferredFunction {
    void* address;
    const char* soname;
    const char* name;
};

// The address of `name` in the shared library `soname`, loaded on first use. Throws `Error` when
// the library or the function cannot be found.
void* symbol(const char* soname, const char* name);

}  // namespace brindleaf::deferredLibrary
