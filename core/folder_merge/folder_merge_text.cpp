/*
 * Merges the versions of one file line by line and encodes the result in the left side's format.
 * mergeText() loads each version through load(), which throws for content that isn't text, then
 * joins the lines of the merge's chunks and encodes them, with UTF-8 as the fallback. It writes
 * nothing to disk, so a throw leaves no trace in the result folder.
 */
#include "core/folder_merge/folder_merge_text.h"

#include "core/base/error.h"
#include "core/diff/three_way_merge.h"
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
    if (!text) throw MergeTextError();
    return *text;
}

}  // namespace

bool looksLikeText(std::string_view prefix) {
    return !TextDecoding::decode(prefix).isBinary();
}

MergedText mergeText(const FolderMergeItem& item) {
    // Needs both sides present; the writer copies the surviving side itself when one is missing.
    TextFileContent left = load(*item.left);
    TextFileContent right = load(*item.right);
    std::u16string baseText = item.base ? load(*item.base).text : std::u16string();

    ThreeWayMerge merge(baseText, left.text, right.text);
    const ConflictLabels labels{"left", "base", "right"};
    std::vector<std::u16string> lines;
    for (const MergeChunk& chunk : merge.chunks()) {
        std::vector<std::u16string> part = merge.lines(chunk, std::nullopt, labels);
        lines.insert(lines.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    // The side that changed the final line feed against the base wins. With a base and left that
    // end in one and a right that doesn't, left equals base, so the right's false is used.
    bool endsWithNewline = merge.left().endsWithNewline != merge.base().endsWithNewline ? merge.left().endsWithNewline
                                                                                        : merge.right().endsWithNewline;
    std::u16string text = TextLines::join(lines, endsWithNewline);

    MergedText result;
    result.hasConflicts = !merge.conflictIndices().empty();
    try {
        result.bytes = TextFileEncoder::encode(text, left.encoding, left.lineEnding);
    } catch (const FileOperationError& error) {
        // Only text that the encoding can't hold has a fallback; other encoding failures go to the
        // caller.
        if (error.kind() != FileOperationError::Kind::unrepresentableText) throw;
        result.bytes = TextFileEncoder::encode(text, TextEncoding::utf8(), left.lineEnding);
        result.savedAsUTF8 = true;
    }
    return result;
}

}  // namespace brindleaf::foldermerge
