/*
 * Stores named filter sets as raw JSON elements under one defaults key. Loading decodes the
 * elements one by one and leaves out those that fail. Saving and deleting share one helper, which
 * hands the current elements to an edit inside the defaults' update call and stores the whole
 * result. Edits touch JSON rather than decoded sets, so an element is decoded only to test its
 * name.
 */
#include "app/folder_session/folder_filter_presets.h"

#include <algorithm>
#include <optional>
#include <string>

#include "app/shell/app_defaults.h"
#include "app/shell/folder_settings.h"
#include "core/base/error.h"
#include "core/base/unicode.h"

namespace brindleaf::FolderFilterPresets {

namespace {

// Turns both kinds of failure, the program's own Error and the JSON library's exceptions, into
// nullopt, so one bad element can't stop the rest from loading.
std::optional<FolderFilterPreset> decoded(const nlohmann::json& element) {
    try {
        return FolderFilterPreset::fromJson(nlohmann::ordered_json(element));
    } catch (const Error&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::vector<nlohmann::json> storedElements(const std::optional<nlohmann::json>& stored) {
    // A missing value or one that isn't an array counts as an empty list; the next change then
    // stores an array in its place.
    if (!stored || !stored->is_array()) return {};
    return std::vector<nlohmann::json>(stored->begin(), stored->end());
}

// Whether a stored element is a set that decodes and has exactly this name.
bool isSetNamed(const nlohmann::json& element, std::string_view name) {
    // An element that doesn't decode never matches, even if its "name" text is equal, so it is
    // neither replaced nor deleted.
    std::optional<FolderFilterPreset> preset = decoded(element);
    return preset && preset->name == name;
}

// An element's name for ordering; one without a name text sorts as "".
std::string sortName(const nlohmann::json& element) {
    if (element.is_object()) {
        auto found = element.find("name");
        if (found != element.end() && found->is_string()) return found->get<std::string>();
    }
    return {};
}

void change(AppDefaults& defaults, const std::function<void(std::vector<nlohmann::json>&)>& edit) {
    defaults.update(FolderSettings::kFilterPresetsKey,
                    [&](std::optional<nlohmann::json> current) -> std::optional<nlohmann::json> {
                        // Starts from the value the update passes in, not from an earlier load,
                        // which could be out of date.
                        std::vector<nlohmann::json> elements = storedElements(current);
                        edit(elements);
                        return nlohmann::json(std::move(elements));
                    });
}

}  // namespace

std::vector<FolderFilterPreset> load(const AppDefaults& defaults) {
    std::vector<FolderFilterPreset> presets;
    for (const nlohmann::json& element : storedElements(defaults.value(FolderSettings::kFilterPresetsKey))) {
        if (std::optional<FolderFilterPreset> preset = decoded(element)) presets.push_back(std::move(*preset));
    }
    return presets;
}

void saveNamed(const FolderFilterPreset& preset, AppDefaults& defaults) {
    change(defaults, [&](std::vector<nlohmann::json>& elements) {
        // Erasing comes before appending, or the new set would match its own name and be removed
        // too.
        std::erase_if(elements, [&](const nlohmann::json& element) { return isSetNamed(element, preset.name); });
        elements.push_back(nlohmann::json(preset.toJson()));
        std::vector<std::string> names;
        names.reserve(elements.size());
        for (const nlohmann::json& element : elements) names.push_back(sortName(element));
        // The views point into `names`, which must stay unchanged until the order is computed.
        std::vector<std::string_view> views(names.begin(), names.end());
        std::vector<nlohmann::json> sorted;
        sorted.reserve(elements.size());
        // Each index is a position in the old list, so names "Set 10", "Set 9" give 1, 0; an index
        // that came twice would move from an emptied element.
        for (std::size_t index : unicode::localizedStandardOrder(views)) sorted.push_back(std::move(elements[index]));
        elements = std::move(sorted);
    });
}

void deleteNamed(std::string_view name, AppDefaults& defaults) {
    change(defaults, [&](std::vector<nlohmann::json>& elements) {
        std::erase_if(elements, [&](const nlohmann::json& element) { return isSetNamed(element, name); });
    });
}

}  // namespace brindleaf::FolderFilterPresets
