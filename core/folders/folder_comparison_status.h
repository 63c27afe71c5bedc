#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/folders/boxed.h"

namespace brindleaf {

// Outcome for one compared path.
struct FolderComparisonStatus {
    enum Type : std::uint8_t { identical, different, leftOnly, rightOnly, kindMismatch, unreadable };
    Type type = identical;

    FolderComparisonStatus() = default;
    FolderComparisonStatus(Type t) : type(t) {}  // NOLINT: implicit on purpose
    static FolderComparisonStatus makeUnreadable(std::string message) {
        FolderComparisonStatus status(unreadable);
        if (!message.empty()) status.m_message = std::move(message);
        return status;
    }

    // Why the entry cannot be read (unreadable only; empty otherwise).
    const std::string& message() const noexcept {
        static const std::string kNone;
        return m_message ? *m_message : kNone;
    }

    std::string_view title() const noexcept;
    // Everything but `identical` counts as a difference, unreadable entries included.
    bool isDifference() const noexcept { return type != identical; }

    bool operator==(const FolderComparisonStatus&) const = default;

private:
    Boxed<std::string> m_message;  // held apart: nearly every status has none
};

}  // namespace brindleaf

template <>
struct std::hash<brindleaf::FolderComparisonStatus> {
    std::size_t operator()(const brindleaf::FolderComparisonStatus& status) const noexcept {
        return std::hash<std::string>()(status.message()) * 31 + static_cast<std::size_t>(status.type);
    }
};
