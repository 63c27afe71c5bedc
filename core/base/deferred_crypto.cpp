// Forwarding definitions for the two libcrypto functions the core uses (SHA-256 of sync history
// names): the library is loaded when a digest is first needed, not at start-up.
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "core/base/deferred_library.h"

namespace {

// libcrypto frees its locks in an exit handler of its own by default, and a background job still
// hashing while the process exits then crashes on them. Nothing needs that clean-up (the process
// is ending), so the library is initialised without it before its first use.
void initialiseOnce() {
    static const bool initialised = [] {
        using Initialise = int (*)(uint64_t, const OPENSSL_INIT_SETTINGS*);
        const auto initialise =
            reinterpret_cast<Initialise>(brindleaf::deferredLibrary::symbol("libcrypto.so.3", "OPENSSL_init_crypto"));
        return initialise(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
    }();
    (void)initialised;
}

template <typename Function>
Function real(const char* name) {
    initialiseOnce();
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
