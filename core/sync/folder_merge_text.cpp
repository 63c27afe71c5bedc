/*
 * Merges the left and right versions of a file against an optional base and encodes the result as
 * bytes. Each version is loaded as text and split into lines, and mergeLines() picks one side or
 * builds a conflict. The joined lines are then encoded the way the left file was. A version that
 * isn't text ends the merge with an exception.
 */
#include "core/sync/folder_merge_text.h"

#include "core/base/error.h"
#include "core/text/file_operation_error.h"
#include "core/text/text_decoding.h"
#include "core/text/text_file_encoder.h"
#include "core/text/text_file_loader.h"
#include "core/text/text_lines.h"

namespace brindleaf::foldermerge {

namespace {

constexpr std::uint64_t kSizeLimit = 67'108'864;

class MergeTextError : public Error {
public:
    MergeTextError() : Error("One version is not text, so it can't be merged line by line.") {}
};

TextFileContent load(const std::filesystem::path& path) {
    LoadedFile file = TextFileLoader::load(path, kSizeLimit);
    const TextFileContent* text = file.content.text();
    // The pointer leads into the local `file`, so the caller gets a copy.
    if (!text) throw MergeTextError();
    return *text;
}

struct MergedLines {
    std::vector<std::u16string> lines;
    bool endsWithNewline = false;
    bool hasConflicts = false;
};

// The whole file as one chunk: taken from the side that changed it, or marked as a conflict.
MergedLines mergeLines(const TextLines& base, const TextLines& left, const TextLines& right) {
    MergedLines merged;
    // A changed final newline on the left wins, otherwise the right's state counts: base yes, left
    // yes, right no gives no.
    merged.endsWithNewline = left.endsWithNewline != base.endsWithNewline ? left.endsWithNewline : right.endsWithNewline;
    if (left.lines == right.lines || right.lines == base.lines) {
        merged.lines = left.lines;
    } else if (left.lines == base.lines) {
        merged.lines = right.lines;
    } else {
        merged.hasConflicts = true;
        merged.lines.push_back(u"<<<<<<< left");
        merged.lines.insert(merged.lines.end(), left.lines.begin(), left.lines.end());
        merged.lines.push_back(u"||||||| base");
        merged.lines.insert(merged.lines.end(), base.lines.begin(), base.lines.end());
        merged.lines.push_back(u"=======");
        merged.lines.insert(merged.lines.end(), right.lines.begin(), right.lines.end());
        merged.lines.push_back(u">>>>>>> right");
    }
    return merged;
}

}  // namespace

bool looksLikeText(std::string_view prefix) { return !TextDecoding::decode(prefix).isBinary(); }

// The left and right paths must be set, because they are dereferenced unchecked; only the base may
// be absent.
MergedText mergeText(const FolderMergeItem& item) {
    TextFileContent left = load(*item.left);
    TextFileContent right = load(*item.right);
    std::u16string baseText = item.base ? load(*item.base).text : std::u16string();

    MergedLines merged = mergeLines(TextLines(baseText), TextLines(left.text), TextLines(right.text));
    std::u16string text = TextLines::join(merged.lines, merged.endsWithNewline);

    MergedText result;
    result.hasConflicts = merged.hasConflicts;
    try {
        result.bytes = TextFileEncoder::encode(text, left.encoding, left.lineEnding);
    } catch (const FileOperationError& error) {
        // The right side can bring characters the left's encoding lacks. Only that failure falls
        // back to UTF-8; others go on to the caller.
        if (error.kind() != FileOperationError::Kind::unrepresentableText) throw;
        result.bytes = TextFileEncoder::encode(text, TextEncoding::utf8(), left.lineEnding);
    }
    return result;
}

}  // namespace brindleaf::foldermerge
