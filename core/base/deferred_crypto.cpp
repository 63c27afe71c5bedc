// Forwarding definitions for the two libcrypto functions the core uses (SHA-256 of sync history
// names): the library is loaded when a digest is first needed, not at start-up.
#include <openssl/evp.h>

#include "core/base/deferred_library.h"

namespace {

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(brindleaf::deferredLibrary::symbol("libcrypto.so.3", name));
}

}  // namespace

extern "C" {

const EVP_MD* EVP_sha256(void) {
    static const auto function = real<decltype(&EVP_sha256)>("EVP_sha256");
    return function();
}

int EVP_Digest(const void* data, size_t count, unsigned char* md, unsigned int* size, const EVP_MD* type,
               ENGINE* impl) {
    static const auto function = real<decltype(&EVP_Digest)>("EVP_Digest");
    return function(data, count, md, size, type, impl);
}

}  // extern "C"
