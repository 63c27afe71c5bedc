#pragma once

#include <filesystem>
#include <string>

#include "core/base/error.h"

namespace brindleaf {

// A folder comparison that cannot start or cannot read a root.
class FolderComparisonError : public Error {
public:
    enum Kind { notAFolder, unreadable };

    static FolderComparisonError makeNotAFolder(const std::filesystem::path& path);
    static FolderComparisonError makeUnreadable(const std::string& message);

    Kind kind() const noexcept { return m_kind; }
    // The full path for `notAFolder`, the listing message for `unreadable`.
    const std::string& detail() const noexcept { return m_detail; }

private:
    FolderComparisonError(Kind kind, std::string detail, std::string description, std::string suggestion)
        : Error(std::move(description), std::move(suggestion)), m_kind(kind), m_detail(std::move(detail)) {}

    Kind m_kind;
    std::string m_detail;
};

}  // namespace brindleaf
