#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// The stored raw value and the shown title of each case of an enumeration, kept in one table so
// that the two directions of every mapping cannot drift apart.
namespace brindleaf {

template <typename Enum>
struct EnumEntry {
    Enum value;
    std::string_view raw;
    std::string_view title;
};

template <typename Enum, std::size_t N>
struct EnumTable {
    std::array<EnumEntry<Enum>, N> entries;

    constexpr const EnumEntry<Enum>* find(Enum value) const noexcept {
        for (const EnumEntry<Enum>& entry : entries)
            if (entry.value == value) return &entry;
        return nullptr;
    }
    constexpr std::string_view raw(Enum value) const noexcept {
        const EnumEntry<Enum>* entry = find(value);
        return entry ? entry->raw : std::string_view();
    }
    constexpr std::string_view title(Enum value) const noexcept {
        const EnumEntry<Enum>* entry = find(value);
        return entry ? entry->title : std::string_view();
    }
    constexpr std::optional<Enum> fromRaw(std::string_view raw) const noexcept {
        for (const EnumEntry<Enum>& entry : entries)
            if (entry.raw == raw) return entry.value;
        return std::nullopt;
    }
    constexpr std::optional<Enum> fromTitle(std::string_view title) const noexcept {
        for (const EnumEntry<Enum>& entry : entries)
            if (entry.title == title) return entry.value;
        return std::nullopt;
    }
};

// Deduces N: `constexpr auto kModes = makeEnumTable<Mode>({{{Mode::a, "a", "A"}, …}});`
template <typename Enum, std::size_t N>
constexpr EnumTable<Enum, N> makeEnumTable(const EnumEntry<Enum> (&entries)[N]) {
    EnumTable<Enum, N> table{};
    for (std::size_t i = 0; i < N; ++i) table.entries[i] = entries[i];
    return table;
}

}  // namespace brindleaf
