#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <QColor>

namespace brindleaf {

// The eleven things the home window offers as tiles, in three groups. Data only: what a tile does
// is the home session's.
class HomeAction {
public:
    enum Value { files, text, json, tables, images, folders, merge, folderMerge, git, history, patch };
    enum class Group { compare, merge, tools };

    constexpr HomeAction(Value value) noexcept : m_value(value) {}
    constexpr Value value() const noexcept { return m_value; }

    // In declaration order, which is the order of the tiles.
    static std::span<const HomeAction> allCases() noexcept;
    static std::span<const Group> allGroups() noexcept;
    // Exact, case-sensitive match of the raw value.
    static std::optional<HomeAction> fromRawValue(std::string_view raw) noexcept;

    std::string_view rawValue() const noexcept;
    std::string_view id() const noexcept { return rawValue(); }
    std::string_view title() const noexcept;
    std::string_view detail() const noexcept;
    // A name of the symbol table (see SymbolImages).
    std::string_view symbol() const noexcept;
    // The tile colour for the light or the dark look; the folder merge keeps one colour in both.
    QColor tint(bool dark) const noexcept;
    Group group() const noexcept;

    static std::string_view title(Group group) noexcept;
    // The members of `allCases()` in that group, in that order.
    static std::vector<HomeAction> actions(Group group);

    constexpr bool operator==(const HomeAction&) const noexcept = default;

private:
    Value m_value;
};

}  // namespace brindleaf
