/*
 * Keeps the saved sessions as one JSON array under a single settings key, and runs the dialogs for
 * saving a new one. Reading decodes the whole array. Every change goes through `modify`, which
 * decodes, changes and encodes the list inside one update of the store. `add` keeps names unique
 * and the list sorted by name. `promptAndSave` collects the user's answers first and then leaves
 * the decision to `saveNamed`.
 */
#include "app/shell/saved_sessions.h"

#include <algorithm>

#include "app/shell/alerts.h"
#include "app/shell/app_defaults.h"
#include "app/shell/stored_path.h"
#include "core/base/blanks.h"
#include "core/base/decoding_error.h"
#include "core/base/hash_combine.h"
#include "core/base/json_fields.h"
#include "core/base/unicode.h"

namespace brindleaf {

using JsonFields::Json;

// The match is exact, including case. These words must agree with what `rawValue` gives, since
// `toJson` writes that text and `fromJson` reads it back through here.
std::optional<SavedSession::Kind> SavedSession::kindFromRawValue(std::string_view raw) noexcept {
    if (raw == "files") return Kind::files;
    if (raw == "folders") return Kind::folders;
    return std::nullopt;
}

Json SavedSession::toJson() const {
    Json json = Json::object();
    json["id"] = id.text();
    json["name"] = name;
    json["kind"] = std::string(rawValue(kind));
    json["left"] = StoredPath::toText(left);
    json["right"] = StoredPath::toText(right);
    // Options that are not set leave their key out of the object instead of storing null.
    if (diffOptions) json["diffOptions"] = Json(diffOptions->toJson());
    if (folderFilter) json["folderFilter"] = folderFilter->toJson();
    return json;
}

SavedSession SavedSession::fromJson(const Json& json) {
    using namespace JsonFields;
    const Json& fields = object(json, "saved session");
    SavedSession session;
    session.id = uuid(required(fields, "id"), "id");
    session.name = string(required(fields, "name"), "name");
    std::string kindText = string(required(fields, "kind"), "kind");
    std::optional<Kind> kind = kindFromRawValue(kindText);
    // An unknown kind fails the session instead of falling back to a default. Through `decode`
    // that makes the whole list read as empty, so a new kind must be added to `kindFromRawValue`
    // before it is ever stored.
    if (!kind) throw DecodingError("\"kind\" has the unknown value \"" + kindText + "\"");
    session.kind = *kind;
    session.left = StoredPath::fromText(string(required(fields, "left"), "left"));
    session.right = StoredPath::fromText(string(required(fields, "right"), "right"));
    session.diffOptions = read<DiffOptions>(fields, "diffOptions", [](const Json& value, std::string_view) {
        object(value, "diffOptions");
        return DiffOptions::fromJson(nlohmann::json(value));
    });
    session.folderFilter = read<FolderFilterPreset>(fields, "folderFilter", [](const Json& value, std::string_view) {
        return FolderFilterPreset::fromJson(value);
    });
    return session;
}

namespace SavedSessions {

namespace {

// Any session that does not decode makes the whole stored value unreadable: an empty list.
std::vector<SavedSession> decode(const std::optional<nlohmann::json>& stored) {
    std::vector<SavedSession> sessions;
    // A missing value and one that is not an array both count as no sessions.
    if (!stored || !stored->is_array()) return sessions;
    try {
        for (const nlohmann::json& element : *stored) sessions.push_back(SavedSession::fromJson(Json(element)));
    } catch (const DecodingError&) {
        // Returns a new empty list and not `sessions`, which may already hold the elements before
        // the bad one: if the third of three fails, the two decoded ones are dropped too.
        // Exceptions of other types pass through to the caller.
        return {};
    }
    return sessions;
}

nlohmann::json encode(const std::vector<SavedSession>& sessions) {
    nlohmann::json array = nlohmann::json::array();
    for (const SavedSession& session : sessions) array.push_back(nlohmann::json(session.toJson()));
    return array;
}

// Read-modify-write under the store's lock, so that saves from two processes both survive.
void modify(const std::function<void(std::vector<SavedSession>&)>& change) {
    AppDefaults::shared().update(kSettingKey,
                                 [&](std::optional<nlohmann::json> current) -> std::optional<nlohmann::json> {
                                     // Decodes the value the store hands in, not one loaded
                                     // earlier, so the change builds on what is stored at that
                                     // moment. If that value is unreadable, the change starts from
                                     // an empty list and the result takes its place.
                                     std::vector<SavedSession> sessions = decode(current);
                                     change(sessions);
                                     return encode(sessions);
                                 });
}

}  // namespace

std::vector<SavedSession> load() {
    return decode(AppDefaults::shared().value(kSettingKey));
}

void add(const SavedSession& session) {
    modify([&](std::vector<SavedSession>& sessions) {
        // The name decides what is replaced, whatever the ids are, and it must match exactly.
        // Erasing before the append leaves one session of that name.
        std::erase_if(sessions, [&](const SavedSession& stored) { return stored.name == session.name; });
        sessions.push_back(session);
        // Sorting uses a localized comparison, which may treat two different names as equal. Being
        // stable, it keeps such names in their stored order, with the new session after them.
        std::stable_sort(sessions.begin(), sessions.end(), [](const SavedSession& a, const SavedSession& b) {
            return unicode::localizedStandardCompare(a.name, b.name) < 0;
        });
    });
}

void remove(const Uuid& id) {
    modify([&](std::vector<SavedSession>& sessions) {
        // An id that is not in the list leaves every session in place.
        std::erase_if(sessions, [&](const SavedSession& stored) { return stored.id == id; });
    });
}

std::string trimmedName(std::string_view typed) {
    return Blanks::trimmed(typed);
}

// Compares exactly and does not trim, so callers pass a name that has been through `trimmedName`.
// The list is loaded anew for each question.
bool hasSessionNamed(std::string_view name) {
    std::vector<SavedSession> sessions = load();
    return std::any_of(sessions.begin(), sessions.end(),
                       [&](const SavedSession& stored) { return stored.name == name; });
}

std::string promptMessage() {
    return "Save Session";
}

std::string promptInformation(SavedSession::Kind kind) {
    return std::string("The session remembers both ") + (kind == SavedSession::Kind::files ? "files" : "folders") +
           " and the current options. Open it again from Home.";
}

std::string replaceMessage(std::string_view name) {
    return "A session named \u201C" + std::string(name) + "\u201D already exists.";
}

std::string replaceInformation() {
    return "Saving replaces it.";
}

SaveOutcome saveNamed(const SavedSession& session, std::string_view typedName,
                      const std::function<bool(const std::string& name)>& confirmReplace) {
    std::string name = trimmedName(typedName);
    // Comes before the lookup, so an empty or all-blank name never leads to a question about
    // replacing.
    if (name.empty()) return SaveOutcome::emptyName;
    // The callback is asked only when the name is taken, and a missing callback counts as a
    // refusal.
    if (hasSessionNamed(name) && !(confirmReplace && confirmReplace(name))) return SaveOutcome::notReplaced;
    // Only the name changes in the copy; the id, paths and options are those of `session`.
    SavedSession named = session;
    named.name = std::move(name);
    add(named);
    return SaveOutcome::saved;
}

// Takes its arguments by value because the coroutine goes on after the caller has returned, when
// references could dangle. `window` is used for the first dialog only.
QCoro::Task<> promptAndSave(SavedSession session, QWidget* window, std::function<void()> beep) {
    Alerts::NamePrompt prompt{.message = promptMessage(),
                              .information = promptInformation(session.kind),
                              .name = session.name,
                              .acceptButton = "Save"};
    std::optional<std::string> typed = co_await Alerts::shared().askForName(window, prompt);
    if (!typed) co_return;
    std::string name = trimmedName(*typed);
    bool replaces = false;
    // The question is asked here because the callback of `saveNamed` must answer at once and
    // cannot await a dialog. An empty name skips it and is left for `saveNamed` to report.
    if (!name.empty() && hasSessionNamed(name)) {
        std::vector<std::string> buttons = {"Replace", "Cancel"};
        int answer = co_await Alerts::shared().choose(nullptr, replaceMessage(name), replaceInformation(),
                                                      std::move(buttons), std::nullopt);
        // Index 0 is "Replace" in the list above.
        replaces = answer == 0;
    }
    // `replaces` is still false when no question was asked. If another process has stored the same
    // name since the check, the save is refused and that session is not overwritten unasked.
    SaveOutcome outcome = saveNamed(session, *typed, [replaces](const std::string&) { return replaces; });
    // Only an empty name beeps. A declined replacement ends silently, as the user has just chosen
    // it.
    if (outcome == SaveOutcome::emptyName && beep) beep();
}

}  // namespace SavedSessions

}  // namespace brindleaf

// Covers the same seven fields that `toJson` writes. Equal sessions must have equal hashes, so a
// field may be hashed here only if the equality comparison looks at it too.
std::size_t std::hash<brindleaf::SavedSession>::operator()(const brindleaf::SavedSession& session) const noexcept {
    using brindleaf::hashCombine;
    std::size_t seed = 0;
    hashCombine(seed, session.id);
    hashCombine(seed, session.name);
    hashCombine(seed, session.kind);
    hashCombine(seed, session.left);
    hashCombine(seed, session.right);
    hashCombine(seed, session.diffOptions);
    hashCombine(seed, session.folderFilter);
    return seed;
}
