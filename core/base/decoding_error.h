#pragma once

#include <string>

#include "core/base/error.h"

namespace brindleaf {

// Stored JSON (settings, saved sessions, requests) that does not have the expected shape.
class DecodingError : public Error {
public:
    explicit DecodingError(std::string detail)
        : Error("The data couldn't be read because it isn't in the correct format."), m_detail(std::move(detail)) {}

    // What was wrong, for developers; never shown to users.
    const std::string& detail() const noexcept { return m_detail; }

private:
    std::string m_detail;
};

}  // namespace brindleaf
