// Comparing two files as text under the user's text rules.

#include "core/diff/line_differ.h"
#include "core/folders/folder_comparer.h"
#include "core/text/text_file_loader.h"
#include "core/text/text_lines.h"

namespace brindleaf::FolderComparer {

namespace {

// The decoded text of a file, or nothing when it is missing, unreadable, too large, undecodable
// or binary: such files never match as text.
std::optional<LoadedFile> loadText(const std::filesystem::path& path) {
    try {
        LoadedFile loaded = TextFileLoader::load(path, TextFileLoader::defaultSizeLimit);
        if (loaded.content.isBinary()) return std::nullopt;
        return loaded;
    } catch (const Error&) {
        return std::nullopt;
    }
}

}  // namespace

bool textsMatch(const std::filesystem::path& left, const std::filesystem::path& right, const DiffOptions& options) {
    std::optional<LoadedFile> leftFile = loadText(left);
    if (!leftFile) return false;
    std::optional<LoadedFile> rightFile = loadText(right);
    if (!rightFile) return false;
    TextLines::Slices leftLines = TextLines::split(leftFile->content.text()->text);
    TextLines::Slices rightLines = TextLines::split(rightFile->content.text()->text);
    LineDiffResult result = LineDiffer::diff(leftLines.lines, rightLines.lines, options, LineDiffer::defaultWorkLimit);
    return result.differences().empty();
}

}  // namespace brindleaf::FolderComparer
