/*
 * Detects whether a side holds structured data, parses two sides and diffs them as trees, and
 * derives a summary line and difference navigation from the result. run yields either an invalid
 * side or a comparison, and the summary and navigation functions give nothing for the former.
 * Navigation relies on one shared walk order: differenceSteps lists the differences depth first
 * and locate counts them the same way. The formatting half first plans replacements for the sides,
 * then applies such a list as one undo step.
 */
#include "app/comparison/structure_state.h"

#include <exception>

#include <QString>
#include <QUndoStack>

#include "core/base/error.h"
#include "core/base/files.h"
#include "core/base/unicode.h"
#include "core/structured/json_document.h"
#include "core/structured/structured_document.h"
#include "core/structured/xml_formatter.h"

namespace brindleaf {

namespace StructureView {
namespace {

// Counts UTF-16 units for text in the editor and bytes for a file on disk.
constexpr std::size_t kSniffLength = 512;

std::optional<std::string> lastComponent(const std::optional<std::filesystem::path>& path) {
    if (!path) return std::nullopt;
    return path->filename().string();
}

// The start of a file for sniffing: whether it opened, and at most its first 512 bytes (none when
// the read fails or the file is empty).
struct FileHead {
    // Kept apart from `bytes` because the two failures differ: an unopened file gets no format at
    // all, while an opened one without bytes can still be judged by name.
    bool opened = false;
    std::optional<std::string> bytes{};
};

FileHead firstBytes(const std::filesystem::path& path) {
    files::OpenedFile opened;
    try {
        opened = files::openForReading(path);
    } catch (const Error&) {
        return {};  // a file that cannot be opened has no format, whatever its name
    }
    try {
        std::string bytes(kSniffLength, '\0');
        // The buffer is sized first so the read has room, then cut to the number of bytes that
        // arrived.
        bytes.resize(files::readUpTo(opened.fd.get(), bytes.data(), bytes.size(), path));
        if (bytes.empty()) return {.opened = true};
        return {.opened = true, .bytes = std::move(bytes)};
    } catch (const Error&) {
        return {.opened = true};  // unreadable: judged by its name alone
    }
}

std::string messageOf(const std::exception& error) {
    return error.what();
}

}  // namespace

// A text side is judged by its name and the start of the editor's text, a binary side by its name
// and the start of its file. A binary side without a path has no format.
std::optional<StructuredFormat> structuredFormat(const SideFacts& side) {
    if (!side.isLoaded || side.isDocumentText) return std::nullopt;
    std::optional<std::string> name = lastComponent(side.name ? side.name : side.url);
    std::optional<std::string_view> nameView;
    // The view borrows from `name`, which must therefore live until detection is done.
    if (name) nameView = *name;
    if (!side.isBinary) {
        std::u16string_view head = side.editorText.substr(0, std::min(side.editorText.size(), kSniffLength));
        // Never cut a surrogate pair in half.
        if (head.size() == kSniffLength && head.back() >= 0xD800 && head.back() <= 0xDBFF) head.remove_suffix(1);
        std::string bytes = unicode::toUtf8(head);
        return StructuredFormats::detect(nameView, bytes);
    }
    if (!side.url) return std::nullopt;
    FileHead head = firstBytes(*side.url);
    if (!head.opened) return std::nullopt;
    std::optional<std::string_view> data;
    if (head.bytes) data = *head.bytes;
    auto format = StructuredFormats::detect(nameView, data);
    // A property list is the one format accepted in binary form; a binary file that detection
    // takes for another format, perhaps by its name, gets none.
    if (format != StructuredFormat::propertyList) return std::nullopt;
    return format;
}

// The left side is handled first, so when both are invalid the left one is reported.
StructureState run(const JobInput& left, const JobInput& right) {
    std::optional<StructuredValue> values[2];
    const JobInput* inputs[2] = {&left, &right};
    for (int i = 0; i < 2; ++i) {
        const JobInput& input = *inputs[i];
        std::string bytes;
        try {
            // Bytes already in memory take precedence over the path, so the file is not read then.
            if (input.bytes) {
                bytes = *input.bytes;
            } else {
                if (!input.url) return StructureStates::Invalid{input.side, "The file could not be read."};
                files::RegularFileRead read = files::readRegularFile(*input.url, kReadLimit);
                if (read.outcome != files::RegularFileRead::Outcome::read) {
                    return StructureStates::Invalid{input.side,
                                                    "“" + input.url->filename().string() + "” could not be read."};
                }
                bytes = std::move(read.bytes);
            }
            values[i] = StructuredDocument::parse(std::string_view(bytes), input.format);
        } catch (const CancellationError&) {
            // Caught ahead of the general handler, so a cancelled job ends as cancelled and is not
            // reported as an invalid side.
            throw;
        } catch (const std::exception& error) {
            return StructureStates::Invalid{input.side, messageOf(error)};
        }
    }
    // Both values are set here, since each failure above has returned or thrown.
    return StructureStates::Compared{StructuredDiff::compare(*values[0], *values[1]), left.format, right.format};
}

// With 2 changed, 0 added and 1 removed the text is "2 changed · 1 removed". No state, or an
// invalid side, gives no text.
std::optional<std::string> summaryText(const std::optional<StructureState>& state) {
    if (!state) return std::nullopt;
    const auto* compared = std::get_if<StructureStates::Compared>(&*state);
    if (!compared) return std::nullopt;
    const StructuredDiffSummary& summary = compared->comparison.summary;
    if (summary.differences() == 0) return "Same structure and values";
    std::string text;
    auto add = [&](std::int64_t count, const char* word) {
        if (count == 0) return;
        if (!text.empty()) text += " · ";
        text += std::to_string(count) + word;
    };
    add(summary.changed, " changed");
    add(summary.added, " added");
    add(summary.removed, " removed");
    return text;
}

namespace {

// True when both sides hold the same kind of container, so the change lies in the children. A
// dictionary replaced by an array is not compared by parts and counts as one difference.
bool isComparedByParts(const StructuredDiffNode& node) {
    if (!node.children || !node.left || !node.right) return false;
    return (node.left->isDictionary() && node.right->isDictionary()) || (node.left->isArray() && node.right->isArray());
}

// A place the summary counts; nothing below it is counted again.
bool isDifference(const StructuredDiffNode& node) {
    using Status = StructuredDiffNode::Status;
    return node.status == Status::added || node.status == Status::removed ||
           (node.status == Status::changed && !isComparedByParts(node));
}

}  // namespace

// Lists the differences from top to bottom and then places `marked` among them. Without a
// comparison the result is empty.
DifferenceSteps differenceSteps(const std::optional<StructureState>& state, const std::optional<std::string>& marked) {
    DifferenceSteps steps;
    const auto* compared = state ? std::get_if<StructureStates::Compared>(&*state) : nullptr;
    if (!compared) return steps;
    // Depth is bounded by the readers' nesting limits.
    auto collect = [&](auto& self, const StructuredDiffNode& node) -> void {
        if (isDifference(node)) {
            steps.differences.push_back({.id = node.id, .path = node.path});
            // Not descending keeps a subtree as one step: an added object with three members is a
            // single difference.
            return;
        }
        if (!node.children) return;
        for (const StructuredDiffNode& child : *node.children) self(self, child);
    };
    collect(collect, compared->comparison.root);
    locate(steps, state, marked);
    return steps;
}

// Can be called again when the mark moves, without collecting again, but `steps.differences` must
// come from the same `state`: the positions set here are indexes into that list, found by counting
// in the tree.
void locate(DifferenceSteps& steps, const std::optional<StructureState>& state,
            const std::optional<std::string>& marked) {
    steps.current.reset();
    steps.previous.reset();
    steps.next.reset();
    const std::size_t count = steps.differences.size();
    const auto* compared = state ? std::get_if<StructureStates::Compared>(&*state) : nullptr;
    if (!compared || count == 0) return;
    // Differences counted up to and including the marked row, and whether it is one of them. Every
    // node is visited, also below a difference, since the marked row may be inside an added or
    // removed subtree.
    std::optional<std::size_t> seenAtMark;
    bool markIsDifference = false;
    std::size_t seen = 0;
    auto find = [&](auto& self, const StructuredDiffNode& node, bool insideDifference) -> bool {
        // Nodes inside a difference are visited but not counted, so after the nth difference
        // `seen` is n and its index is n - 1.
        const bool counted = !insideDifference && isDifference(node);
        if (counted) ++seen;
        if (node.id == *marked) {
            seenAtMark = seen;
            markIsDifference = counted;
            return true;
        }
        if (!node.children) return false;
        for (const StructuredDiffNode& child : *node.children)
            if (self(self, child, insideDifference || counted)) return true;
        return false;
    };
    // The walk dereferences `marked`, so it runs only when there is one.
    if (marked) find(find, compared->comparison.root, false);
    // With no mark, or one that is not in the tree, next starts at the first difference and
    // previous at the last.
    if (!seenAtMark) {
        steps.previous = count - 1;
        steps.next = 0;
        return;
    }
    // With three differences and the mark on the second, two have been seen: current is 1,
    // previous 0 and next 2.
    if (markIsDifference) steps.current = *seenAtMark - 1;
    // Above the mark: the difference before it, or the one whose subtree holds it.
    const std::size_t above = markIsDifference ? *seenAtMark - 1 : *seenAtMark;
    // On an unchanged row between the first and second difference, one has been seen, so previous
    // is 0 and next is 1. Inside the second one's subtree, previous is 1, the enclosing difference
    // itself.
    if (above > 0) steps.previous = above - 1;
    // There is no wrapping around: at or after the last difference, next stays empty.
    if (*seenAtMark < count) steps.next = *seenAtMark;
}

// Returns the ids from the root down to the parent, without `id` itself. The root gives an empty
// list, an unknown id gives no list.
std::optional<std::vector<std::string>> ancestors(const StructuredDiffNode& root, std::string_view id) {
    std::vector<std::string> path;
    auto find = [&](auto& self, const StructuredDiffNode& node) -> bool {
        if (node.id == id) return true;
        if (!node.children) return false;
        path.push_back(node.id);
        for (const StructuredDiffNode& child : *node.children)
            if (self(self, child)) return true;
        // Undone only when the subtree lacks the id; on success the ids stay in place and form the
        // result.
        path.pop_back();
        return false;
    };
    if (!find(find, root)) return std::nullopt;
    return path;
}

}  // namespace StructureView

namespace Formatting {

Transform json(bool sortKeys) {
    return [sortKeys](std::u16string_view text) { return JSONDocument::format(text, 2, sortKeys); };
}

Transform xml() {
    return [](std::u16string_view text) { return XMLFormatter::format(text); };
}

// All or nothing: one side that fails to format cancels the plan for both. Sides that take no part
// are not even parsed, so they cannot cause a failure.
Plan plan(std::string_view formatName, const std::vector<Side>& sides, const Transform& transform) {
    Plan result;
    for (const Side& side : sides) {
        if (!side.takesPart) continue;
        std::u16string formatted;
        try {
            formatted = transform(side.text);
        } catch (const CancellationError&) {
            throw;
        } catch (const std::exception& error) {
            std::string name(PaneSides::rawValue(side.side));
            // Drops what an earlier side had contributed, so a failure never comes with
            // replacements.
            result.replacements.clear();
            result.failure.emplace("The " + name + " side isn't valid " + std::string(formatName) + ".", error.what());
            return result;
        }
        // Text that is already formatted adds no replacement and so no undo step.
        if (formatted != side.text) result.replacements.emplace_back(side.side, std::move(formatted));
    }
    return result;
}

// Commands that `replace` pushes on this same stack between the two macro calls are undone
// together.
void applyAsOneStep(QUndoStack& stack, const std::string& actionName,
                    const std::vector<std::pair<PaneSide, std::u16string>>& replacements,
                    const std::function<void(PaneSide, const std::u16string&)>& replace) {
    // An empty macro would still leave a step on the stack that undoes nothing.
    if (replacements.empty()) return;
    stack.beginMacro(QString::fromStdString(actionName));
    for (const auto& [side, text] : replacements) replace(side, text);
    stack.endMacro();
}

}  // namespace Formatting

}  // namespace brindleaf
