/*
 * Keeps one stop token per thread; scopes swap it, and the query functions read it without being
 * passed a token.
 */
#include "core/base/cancellation.h"

#include "core/base/error.h"

namespace brindleaf {

namespace {
thread_local std::stop_token t_currentToken;
}

std::stop_token currentStopToken() noexcept {
    return t_currentToken;
}

bool isCancelled() noexcept {
    return t_currentToken.stop_requested();
}

void checkCancellation() {
    if (t_currentToken.stop_requested()) throw CancellationError();
}

// The old token is saved before the new one replaces it, so nested scopes must end in reverse
// order.
CancellationScope::CancellationScope(std::stop_token token) noexcept : m_previous(std::move(t_currentToken)) {
    t_currentToken = std::move(token);
}

CancellationScope::~CancellationScope() {
    t_currentToken = std::move(m_previous);
}

}  // namespace brindleaf
