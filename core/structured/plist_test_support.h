#pragma once

// Property lists made with the library, for the structured documents' tests only (header-only).

#include <cstdint>
#include <cstdlib>
#include <string>

#include <plist/plist.h>

namespace brindleaf::testing {

// Owns a library node for the length of a test.
struct Plist {
    plist_t node;
    ~Plist() { plist_free(node); }
};

// The node written by the library in its binary or XML form.
inline std::string serialised(plist_t node, bool binary) {
    char* bytes = nullptr;
    uint32_t length = 0;
    if (binary)
        plist_to_bin(node, &bytes, &length);
    else
        plist_to_xml(node, &bytes, &length);
    std::string out(bytes, length);
    std::free(bytes);
    return out;
}

}  // namespace brindleaf::testing
