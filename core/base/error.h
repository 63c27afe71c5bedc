#pragma once

#include <exception>
#include <optional>
#include <string>

namespace brindleaf {

// A failure with a complete user-facing sentence and, where useful, what the user can do about it.
// Subsystems derive their own error types from it; texts are UTF-8.
class Error : public std::exception {
public:
    explicit Error(std::string description, std::optional<std::string> recoverySuggestion = std::nullopt)
        : m_description(std::move(description)), m_recoverySuggestion(std::move(recoverySuggestion)) {}

    const std::string& description() const noexcept { return m_description; }
    const std::optional<std::string>& recoverySuggestion() const noexcept { return m_recoverySuggestion; }
    const char* what() const noexcept override { return m_description.c_str(); }

private:
    std::string m_description;
    std::optional<std::string> m_recoverySuggestion;
};

// Thrown when the work's stop token was triggered. It is deliberately not an `Error`, so that
// `catch (const Error&)` never swallows a cancellation; it is caught only where work is started.
class CancellationError : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

}  // namespace brindleaf
