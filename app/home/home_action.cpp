/*
 * Keeps the catalogue of home actions in one constant table and answers the getters from it. A
 * getter uses the action's enum value as the row number, while listing, lookup by raw value and
 * grouping walk kAll in its order. A new action therefore needs an enumerator, a row at the same
 * position and a place in kAll. The returned texts and spans point at static data and stay valid
 * for the whole run.
 */
#include "app/home/home_action.h"

namespace brindleaf {

namespace {

// Channels from 0 to 255, as QColor's integer constructor takes them.
struct Rgb {
    int red, green, blue;
};

// One row of the table. It does not name its enumerator: only its position ties it to an action.
struct Entry {
    std::string_view rawValue;
    std::string_view title;
    std::string_view detail;
    std::string_view symbol;
    Rgb light;
    Rgb dark;
    HomeAction::Group group;
};

using Group = HomeAction::Group;

// Our own tints: a deeper shade on light backgrounds, a brighter one on dark ones.
constexpr std::array<Entry, 11> kEntries = {{
    {"files",
     "Compare Files",
     "Two files side by side, with editing and saving",
     "doc.on.doc",
     {0, 112, 230},
     {48, 145, 255},
     Group::compare},
    {"text",
     "Compare Text",
     "Paste or type two texts",
     "doc.on.clipboard",
     {0, 150, 165},
     {64, 196, 208},
     Group::compare},
    {"json",
     "Compare JSON",
     "Compare JSON, YAML and property lists by key",
     "curlybraces",
     {232, 124, 0},
     {255, 156, 44},
     Group::compare},
    {"tables",
     "Compare Tables",
     "Excel, CSV and TSV: changed cells, added and removed rows",
     "tablecells",
     {40, 160, 72},
     {60, 204, 104},
     Group::compare},
    {"images",
     "Compare Images",
     "Side by side, swipe, and highlighted pixel differences",
     "photo.on.rectangle",
     {228, 48, 108},
     {255, 82, 140},
     Group::compare},
    {"folders",
     "Compare Folders",
     "Find what differs, then sync",
     "folder",
     {84, 82, 208},
     {112, 110, 242},
     Group::compare},
    {"merge",
     "Three-Way Merge",
     "Combine two versions with their original",
     "arrow.triangle.merge",
     {150, 72, 200},
     {186, 102, 236},
     Group::merge},
    // One colour in both looks.
    {"folderMerge",
     "Merge Folders",
     "Three-way merge of whole folders into a new folder",
     "folder.badge.gearshape",
     {140, 89, 217},
     {140, 89, 217},
     Group::merge},
    {"git",
     "Git Changes",
     "Review and compare changes in a repository",
     "point.3.connected.trianglepath.dotted",
     {218, 52, 48},
     {255, 84, 76},
     Group::tools},
    {"history",
     "File History",
     "Step through the commits that changed a file",
     "clock.arrow.circlepath",
     {150, 110, 72},
     {184, 142, 102},
     Group::tools},
    {"patch",
     "Apply a Patch",
     "See what a .diff or .patch changes, then apply it",
     "bandage",
     {0, 168, 146},
     {62, 214, 190},
     Group::tools},
}};

// An action left out here would still have its texts and tint, but allCases, fromRawValue and
// actions would not find it.
constexpr std::array<HomeAction, 11> kAll = {HomeAction::files,   HomeAction::text,        HomeAction::json,
                                             HomeAction::tables,  HomeAction::images,      HomeAction::folders,
                                             HomeAction::merge,   HomeAction::folderMerge, HomeAction::git,
                                             HomeAction::history, HomeAction::patch};
constexpr std::array<Group, 3> kGroups = {Group::compare, Group::merge, Group::tools};

// Unchecked index: folderMerge has the value 7 and reads the eighth row. Swapping two rows
// compiles without complaint and gives both actions the wrong texts, colours and group.
const Entry& entry(HomeAction action) noexcept {
    return kEntries[static_cast<std::size_t>(action.value())];
}

}  // namespace

std::span<const HomeAction> HomeAction::allCases() noexcept {
    return kAll;
}

std::span<const HomeAction::Group> HomeAction::allGroups() noexcept {
    return kGroups;
}

// Compares in turn and returns the first match, so raw values have to be unique. Text that matches
// no row, the empty string included, gives nullopt.
std::optional<HomeAction> HomeAction::fromRawValue(std::string_view raw) noexcept {
    for (HomeAction action : kAll) {
        if (action.rawValue() == raw) return action;
    }
    return std::nullopt;
}

std::string_view HomeAction::rawValue() const noexcept {
    return entry(*this).rawValue;
}
std::string_view HomeAction::title() const noexcept {
    return entry(*this).title;
}
std::string_view HomeAction::detail() const noexcept {
    return entry(*this).detail;
}
std::string_view HomeAction::symbol() const noexcept {
    return entry(*this).symbol;
}

// Files, for example, gives (0, 112, 230) for the light look and (48, 145, 255) for the dark one.
QColor HomeAction::tint(bool dark) const noexcept {
    const Rgb& rgb = dark ? entry(*this).dark : entry(*this).light;
    return QColor(rgb.red, rgb.green, rgb.blue);
}

HomeAction::Group HomeAction::group() const noexcept {
    return entry(*this).group;
}

std::string_view HomeAction::title(Group group) noexcept {
    switch (group) {
        case Group::compare: return "Compare";
        case Group::merge: return "Merge";
        case Group::tools: return "Tools";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new group lacks its title.
    return "Compare";
}

// Filters kAll, which keeps the catalogue order within the group: six actions for compare, two for
// merge and three for tools.
std::vector<HomeAction> HomeAction::actions(Group group) {
    std::vector<HomeAction> result;
    for (HomeAction action : kAll) {
        if (action.group() == group) result.push_back(action);
    }
    return result;
}

}  // namespace brindleaf
