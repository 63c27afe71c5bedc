#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>

namespace brindleaf {

// Folds one more value into a running hash, in order.
template <typename T>
void hashCombine(std::size_t& seed, const T& value) {
    seed ^= std::hash<T>()(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

inline void hashCombine(std::size_t& seed, const std::filesystem::path& path) {
    seed ^= std::filesystem::hash_value(path) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// An optional adds a presence marker and, when present, its value.
template <typename T>
void hashCombine(std::size_t& seed, const std::optional<T>& value) {
    hashCombine(seed, value.has_value());
    if (value) hashCombine(seed, *value);
}

}  // namespace brindleaf
