// Comparing two files as text under the user's text rules.

#include <array>

#include "core/base/paths.h"
#include "core/diff/comment_stripper.h"
#include "core/diff/line_differ.h"
#include "core/folders/folder_comparer.h"
#include "core/text/syntax_language.h"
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

bool dropsTrailingWhitespace(WhitespaceComparison whitespace) {
    return whitespace == WhitespaceComparison::ignoreAll || whitespace == WhitespaceComparison::ignoreChanges ||
           whitespace == WhitespaceComparison::ignoreTrailing;
}

// Which line endings a text uses, and whether its last line has one.
std::array<bool, 4> lineEndingsUsed(const TextFileContent& content) {
    const LineEndingStatistics& counts = content.lineEndingStatistics;
    return {counts.lf > 0, counts.crlf > 0, counts.cr > 0, !content.text.empty() && content.text.back() == u'\n'};
}

}  // namespace

bool textsMatch(const std::filesystem::path& left, const std::filesystem::path& right, const DiffOptions& options,
                bool ignoreLineEndings) {
    std::optional<LoadedFile> leftFile = loadText(left);
    if (!leftFile) return false;
    std::optional<LoadedFile> rightFile = loadText(right);
    if (!rightFile) return false;
    const TextFileContent& leftContent = *leftFile->content.text();
    const TextFileContent& rightContent = *rightFile->content.text();
    // The loader gives both texts line feeds only, so the line comparison alone would take files
    // that differ only in form for equal. No text option ignores a change of encoding or mark, and
    // only whitespace options that drop trailing whitespace ignore line endings, as for two files.
    if (leftContent.encoding != rightContent.encoding) return false;
    // An empty text has no line endings to differ in (against one whose lines were all ignored).
    if (!ignoreLineEndings && !dropsTrailingWhitespace(options.whitespace) && !leftContent.text.empty() &&
        !rightContent.text.empty() && lineEndingsUsed(leftContent) != lineEndingsUsed(rightContent))
        return false;
    const std::u16string& leftText = leftContent.text;
    const std::u16string& rightText = rightContent.text;
    TextLines::Slices leftLines = TextLines::split(leftText);
    TextLines::Slices rightLines = TextLines::split(rightText);
    if (!options.ignoreComments) {
        return LineDiffer::diff(leftLines.lines, rightLines.lines, options, LineDiffer::defaultWorkLimit)
            .differences()
            .empty();
    }
    // Each side is cut with its own file's language; a side without one keeps its comments.
    CommentStripper::Result leftCut =
        CommentStripper::lines(leftLines.lines, leftText, SyntaxLanguage::detect(paths::lastPathComponent(left)));
    CommentStripper::Result rightCut =
        CommentStripper::lines(rightLines.lines, rightText, SyntaxLanguage::detect(paths::lastPathComponent(right)));
    return LineDiffer::diff(leftCut.lines, rightCut.lines, options, LineDiffer::defaultWorkLimit).differences().empty();
}

}  // namespace brindleaf::FolderComparer
