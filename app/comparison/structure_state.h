#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/pane_side.h"
#include "core/structured/structured_diff.h"
#include "core/structured/structured_value.h"

class QUndoStack;

namespace brindleaf {

// How a comparison window shows its sides: line by line, or key by key as structured documents.
enum class ViewMode { text, structure };

namespace ViewModes {
constexpr std::string_view rawValue(ViewMode mode) noexcept {
    return mode == ViewMode::text ? "text" : "structure";
}
}  // namespace ViewModes

// What the structure view shows.
namespace StructureStates {
struct Compared {
    StructuredComparison comparison;
    StructuredFormat left = StructuredFormat::json;
    StructuredFormat right = StructuredFormat::json;
    bool operator==(const Compared&) const = default;
};
// Reading or parsing that side failed; `message` is the error's own text.
struct Invalid {
    PaneSide side = PaneSide::left;
    std::string message;
    bool operator==(const Invalid&) const = default;
};
// A comparison runs and no earlier result is shown.
struct Comparing {
    bool operator==(const Comparing&) const = default;
};
// A side has no structured format.
struct Unsupported {
    bool operator==(const Unsupported&) const = default;
};
}  // namespace StructureStates

using StructureState = std::variant<StructureStates::Compared, StructureStates::Invalid, StructureStates::Comparing,
                                    StructureStates::Unsupported>;

namespace StructureView {

// What the format of one side is decided from.
struct SideFacts {
    bool isLoaded = false;        // a file, untitled text or a revision
    bool isDocumentText = false;  // text extracted from an office or PDF document
    bool isBinary = false;
    std::optional<std::filesystem::path> name{};  // the revision's working file, else the file
    std::optional<std::filesystem::path> url{};
    std::u16string_view editorText{};  // the side's current text (a text side)
};

// The structured format of a side: a text side by its name and its first 512 characters, a binary
// side only as a property list, by its name and first 512 bytes. Reads at most 512 bytes.
std::optional<StructuredFormat> structuredFormat(const SideFacts& side);

// One side's input to the structure job: its bytes, or for a binary side the file to read.
struct JobInput {
    PaneSide side = PaneSide::left;
    StructuredFormat format = StructuredFormat::json;
    std::optional<std::string> bytes{};
    std::optional<std::filesystem::path> url{};
};

// Files read by the job are refused beyond this size, as the sides' loads are.
inline constexpr std::uint64_t kReadLimit = 64ull * 1024 * 1024;

// Parses both sides (left first; the first failure is the result) and compares them. Runs in the
// background; throws only `CancellationError`.
StructureState run(const JobInput& left, const JobInput& right);

// "Same structure and values", or the non-zero counts ("2 changed · 1 removed"); none unless
// compared.
std::optional<std::string> summaryText(const std::optional<StructureState>& state);

// Where the structure view's marked row stands among the differences: the places the summary
// counts (changed values compared whole, the top of each added or removed subtree), in the order
// of the rows.
struct Difference {
    std::string id;
    std::string path;
    bool operator==(const Difference&) const = default;
};
struct DifferenceSteps {
    std::vector<Difference> differences;
    std::optional<std::size_t> current;   // the marked row is this difference
    std::optional<std::size_t> previous;  // the difference above the marked row (the last without one)
    std::optional<std::size_t> next;      // the difference below it (the first without one)
    bool operator==(const DifferenceSteps&) const = default;
};
// Nothing to step through unless compared. A marked row that the result no longer holds counts as
// none.
DifferenceSteps differenceSteps(const std::optional<StructureState>& state, const std::optional<std::string>& marked);
// Finds a newly marked row among the same differences, without collecting them again.
void locate(DifferenceSteps& steps, const std::optional<StructureState>& state,
            const std::optional<std::string>& marked);

// The ids of the nodes above the node `id`, the root first; none when no node has that id.
std::optional<std::vector<std::string>> ancestors(const StructuredDiffNode& root, std::string_view id);

}  // namespace StructureView

// The Format JSON and Format XML commands over both sides.
namespace Formatting {

using Transform = std::function<std::u16string(std::u16string_view)>;

Transform json(bool sortKeys);
Transform xml();

struct Side {
    PaneSide side = PaneSide::left;
    bool takesPart = false;  // loaded text, not a revision, not document text, not locked
    std::u16string text{};
};

struct Plan {
    // The sides whose text changes, with their new text; sides already formatted are left out.
    std::vector<std::pair<PaneSide, std::u16string>> replacements;
    // When a side does not parse: the message's title and informative text; nothing changes then.
    std::optional<std::pair<std::string, std::string>> failure;
};

// Formats every side that takes part, left first. `formatName` is "JSON" or "XML".
Plan plan(std::string_view formatName, const std::vector<Side>& sides, const Transform& transform);

// Applies the replacements as one undo step named `actionName` on `stack`, through `replace`
// (which pushes the side's own step).
void applyAsOneStep(QUndoStack& stack, const std::string& actionName,
                    const std::vector<std::pair<PaneSide, std::u16string>>& replacements,
                    const std::function<void(PaneSide, const std::u16string&)>& replace);

}  // namespace Formatting

}  // namespace brindleaf
