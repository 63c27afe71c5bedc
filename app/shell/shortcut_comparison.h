#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/diff/diff_options.h"

namespace brindleaf {

// The kinds of answer "Compare Files or Folders" gives.
enum class ShortcutResultKind { summary, differences, patch };

namespace ShortcutResultKinds {
std::string_view rawValue(ShortcutResultKind kind) noexcept;
std::optional<ShortcutResultKind> fromRawValue(std::string_view raw) noexcept;
std::string_view title(ShortcutResultKind kind) noexcept;
}  // namespace ShortcutResultKinds

// The comparisons behind the automation actions: the window-free comparison of two files or
// folders turned into an answer and a sentence.
namespace ShortcutComparison {

using Path = std::filesystem::path;

struct Answer {
    bool isSame = false;
    std::string resultText;       // what "Compare Files or Folders" returns
    std::string summarySentence;  // the one sentence shown with it
    bool operator==(const Answer&) const = default;
};

// The comparison could not be made; the message is the user-facing description.
class Failure : public Error {
public:
    explicit Failure(std::string message) : Error(message), message(std::move(message)) {}
    std::string message;
};

// A file handed to an action: a location on disk, or bytes with a name.
struct Input {
    std::optional<Path> file{};
    std::string bytes{};
    std::string name{};
};

// Scratch copies of inputs without a location, each in a folder of its own inside the private
// scratch folder; removed when the holder goes (the end of the action, or quitting for an opened
// comparison).
class ScratchCopies {
public:
    ScratchCopies() = default;
    ~ScratchCopies() { removeAll(); }
    ScratchCopies(const ScratchCopies&) = delete;
    ScratchCopies& operator=(const ScratchCopies&) = delete;
    ScratchCopies(ScratchCopies&& other) noexcept : m_folders(std::move(other.m_folders)) { other.m_folders.clear(); }
    ScratchCopies& operator=(ScratchCopies&& other) noexcept;

    void adopt(ScratchCopies&& other);
    void removeAll() noexcept;
    // Leaves the copies on disk for good, each with a record of its file as made, so that
    // `removeStaleCopies` can tell an unchanged copy from one the user saved into.
    void keep() noexcept;
    const std::vector<Path>& folders() const noexcept { return m_folders; }

private:
    friend Path location(const Input& input, ScratchCopies& copies);
    std::vector<Path> m_folders;
};

// Where the input is: its own location, or a new scratch copy of its bytes named with the name's
// last component only ("", "." and ".." become "file"). Throws the file system's `Error`.
Path location(const Input& input, ScratchCopies& copies);

// The name a scratch copy gets.
std::string scratchFileName(std::string_view name);

// The name of a kept copy's record, beside its file.
inline constexpr std::string_view kMadeRecordName = ".brindleaf-made";

// Removes kept copies older than `age` whose file is still exactly as it was made (same file, size
// and modification and status change times); a copy the user changed, or a folder holding anything
// else, stays. Only the private scratch folder is looked at.
void removeStaleCopies(std::chrono::seconds age) noexcept;

// Runs the window-free comparison (brief, or diff for a patch) and makes the answer. Throws
// `Failure` when the comparison ends in trouble. Blocks; call it off the main thread.
Answer compare(const Path& left, const Path& right, const DiffOptions& options, ShortcutResultKind kind);

// "3 lines added, 1 removed, 2 blocks changed." for two differing text files; none when the
// files cannot be loaded as text or no count is above 0.
std::optional<std::string> lineCounts(const Path& left, const Path& right, const DiffOptions& options);

// The options of the actions' switches.
DiffOptions options(bool ignoreWhitespace, bool ignoreCase, bool ignoreBlankLines);

}  // namespace ShortcutComparison

}  // namespace brindleaf
