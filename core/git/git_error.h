#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/error.h"

namespace brindleaf {

// The one error of the Git client. Equal when the case and its payload are equal.
class GitError : public Error {
public:
    enum class Case : std::uint8_t { notARepository, commandFailed, invalidRevision, gitNotFound };

    // `path` is the caller's path; the description names only its last component.
    static GitError notARepository(std::string path);
    // `arguments` are git's arguments without the executable; the description shows only the first.
    static GitError commandFailed(std::vector<std::string> arguments, std::int32_t status, std::string message);
    static GitError invalidRevision(std::string revision);
    static GitError gitNotFound();

    Case kind() const noexcept { return m_case; }
    const std::string& path() const noexcept { return m_text; }      // notARepository
    const std::string& revision() const noexcept { return m_text; }  // invalidRevision
    const std::string& message() const noexcept { return m_text; }   // commandFailed
    const std::vector<std::string>& arguments() const noexcept { return m_arguments; }
    std::int32_t status() const noexcept { return m_status; }

    bool operator==(const GitError& other) const {
        return m_case == other.m_case && m_text == other.m_text && m_arguments == other.m_arguments &&
               m_status == other.m_status;
    }

private:
    GitError(Case kind, std::string description, std::optional<std::string> suggestion, std::string text,
             std::vector<std::string> arguments = {}, std::int32_t status = 0);

    Case m_case;
    std::string m_text;
    std::vector<std::string> m_arguments;
    std::int32_t m_status;
};

}  // namespace brindleaf
