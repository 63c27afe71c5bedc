#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include "app/shell/folder_filter_preset.h"
#include "core/base/uuid.h"
#include "core/diff/diff_options.h"

class QWidget;

namespace brindleaf {

// A named file or folder comparison the user keeps, to open again from Home.
struct SavedSession {
    enum class Kind { files, folders };

    Uuid id{};
    std::string name{};
    Kind kind = Kind::files;
    std::string left{};
    std::string right{};
    std::optional<DiffOptions> diffOptions{};          // of a file session
    std::optional<FolderFilterPreset> folderFilter{};  // of a folder session

    static std::string_view rawValue(Kind kind) noexcept { return kind == Kind::files ? "files" : "folders"; }
    static std::optional<Kind> kindFromRawValue(std::string_view raw) noexcept;

    // "diffOptions" and "folderFilter" only when present; a path that is not UTF-8 as a file URL
    // (see StoredPath).
    nlohmann::ordered_json toJson() const;
    // Requires "id", "name", "kind", "left" and "right"; throws DecodingError otherwise.
    static SavedSession fromJson(const nlohmann::ordered_json& json);

    bool operator==(const SavedSession&) const = default;
};

// The saved sessions, sorted by name, kept only in `AppDefaults::shared()` under "SavedSessions"
// and read anew by every operation (main thread).
namespace SavedSessions {

inline constexpr std::string_view kSettingKey = "SavedSessions";

// The stored list in stored order; a missing or unreadable value is empty.
std::vector<SavedSession> load();
// Stores the session, replacing any of exactly the same name, and keeps the list in the file
// manager's name order.
void add(const SavedSession& session);
// Removes the session with that identifier; the list is written back even when none had it.
void remove(const Uuid& id);

// The name as the user typed it, with blanks and tabs trimmed at both ends (line breaks stay).
std::string trimmedName(std::string_view typed);
// Whether a stored session has exactly this name.
bool hasSessionNamed(std::string_view name);

// The texts of the save prompt and of the question before replacing a session.
std::string promptMessage();  // "Save Session"
std::string promptInformation(SavedSession::Kind kind);
std::string replaceMessage(std::string_view name);  // "A session named “<name>” already exists."
std::string replaceInformation();                   // "Saving replaces it."

enum class SaveOutcome { saved, emptyName, notReplaced };
// What the prompt does with the typed name once the user chose "Save": an empty name saves nothing
// (the caller beeps); a taken name saves only when `confirmReplace` (asked with the trimmed name)
// agrees; otherwise a copy of `session` under the trimmed name is added.
SaveOutcome saveNamed(const SavedSession& session, std::string_view typedName,
                      const std::function<bool(const std::string& name)>& confirmReplace);

// Asks for the name (starting with the session's) over `window` and saves under it: an empty name
// sounds `beep`; a taken one is saved only when the user answers "Replace" to the question, which
// is application-modal. Nothing need await it.
QCoro::Task<> promptAndSave(SavedSession session, QWidget* window, std::function<void()> beep);

}  // namespace SavedSessions

}  // namespace brindleaf

template <>
struct std::hash<brindleaf::SavedSession> {
    std::size_t operator()(const brindleaf::SavedSession& session) const noexcept;
};
