#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace brindleaf {

// Outcome for one compared path.
struct FolderComparisonStatus {
    enum Type { identical, different, leftOnly, rightOnly, kindMismatch, unreadable };
    Type type = identical;
    std::string message;  // unreadable only

    FolderComparisonStatus() = default;
    FolderComparisonStatus(Type t) : type(t) {}  // NOLINT: implicit on purpose
    static FolderComparisonStatus makeUnreadable(std::string message) {
        FolderComparisonStatus status(unreadable);
        status.message = std::move(message);
        return status;
    }

    std::string_view title() const noexcept;
    // Everything but `identical` counts as a difference, unreadable entries included.
    bool isDifference() const noexcept { return type != identical; }

    bool operator==(const FolderComparisonStatus&) const = default;
};

}  // namespace brindleaf

template <>
struct std::hash<brindleaf::FolderComparisonStatus> {
    std::size_t operator()(const brindleaf::FolderComparisonStatus& status) const noexcept {
        return std::hash<std::string>()(status.message) * 31 + static_cast<std::size_t>(status.type);
    }
};
