#pragma once

// Libraries that only some work needs (archives, SHA-256) are loaded on first use instead of at
// start-up, so that the window-free mode starts quickly. The core calls their functions as usual;
// small forwarding definitions resolve the real ones here.
namespace brindleaf::deferredLibrary {

// The address of `name` in the shared library `soname`, loaded on first use. Throws `Error` when
// the library or the function cannot be found.
void* symbol(const char* soname, const char* name);

}  // namespace brindleaf::deferredLibrary
