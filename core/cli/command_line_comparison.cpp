// The comparison runs of the window-free mode: files, structured documents and folders.
#include "core/cli/command_line_comparison.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <set>
#include <span>

#include "core/base/files.h"
#include "core/base/paths.h"
#include "core/base/unicode.h"
#include "core/diff/comment_stripper.h"
#include "core/diff/line_differ.h"
#include "core/diff/unified_diff.h"
#include "core/folders/file_content_comparer.h"
#include "core/folders/folder_comparer.h"
#include "core/folders/folder_comparison_progress.h"
#include "core/reports/html_report.h"
#include "core/structured/structured_diff.h"
#include "core/structured/structured_document.h"
#include "core/text/file_operation_error.h"
#include "core/text/syntax_language.h"
#include "core/text/text_file_loader.h"
#include "core/text/text_lines.h"

namespace brindleaf::CommandLineComparison {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kSizeLimit = 67'108'864;
constexpr std::size_t kChunkSize = 262'144;

// A failure that ends a run with its own "brindleaf: " line.
class RunFailure : public Error {
public:
    using Error::Error;
};

Output trouble(const std::string& message) { return {"", "brindleaf: " + message + "\n", Exit::trouble}; }

// Names with control characters are quoted the way patch labels are, so that a line feed in a
// name cannot forge an output line.
std::string shown(const std::string& name) {
    bool control = std::any_of(name.begin(), name.end(), [](char c) {
        unsigned char byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    return control ? UnifiedDiff::quotedLabel(name) : name;
}

std::string shown(const fs::path& path) { return shown(path.string()); }

bool ignoresTrailingWhitespace(WhitespaceComparison whitespace) {
    return whitespace == WhitespaceComparison::ignoreAll ||
           whitespace == WhitespaceComparison::ignoreChanges ||
           whitespace == WhitespaceComparison::ignoreTrailing;
}

// Which line endings a text uses, and whether its last line has one: what options that ignore
// lines or their contents leave alone.
std::array<bool, 4> lineEndingsUsed(const TextFileContent& content) {
    const LineEndingStatistics& counts = content.lineEndingStatistics;
    return {counts.lf > 0, counts.crlf > 0, counts.cr > 0,
            !content.text.empty() && content.text.back() == u'\n'};
}

bool anyIgnoreOption(const DiffOptions& options) {
    return options.whitespace != WhitespaceComparison::exact || options.ignoreCase ||
           !options.ignoredPatterns.empty() || options.ignoreComments || options.ignoreBlankLines;
}

// Patch tools read lines at line feeds of 8-bit code units; UTF-16 and UTF-32 files are binary to them.
bool patchToolsCanApply(const TextFileContent& content) {
    switch (content.encoding.encoding) {
        case StringEncoding::utf16LittleEndian:
        case StringEncoding::utf16BigEndian:
        case StringEncoding::utf32LittleEndian:
        case StringEncoding::utf32BigEndian:
            return false;
        default:
            return true;
    }
}

// The file's bytes, refusing anything but a regular file and anything over the size limit.
std::string readBytes(const fs::path& path) {
    files::RegularFileRead read = files::readRegularFile(path, kSizeLimit);
    switch (read.outcome) {
        case files::RegularFileRead::Outcome::read:
            break;
        case files::RegularFileRead::Outcome::notRegular:
            if (S_ISDIR(read.status.st_mode)) throw FileOperationError::isDirectory(path);
            throw RunFailure(shown(path) + " isn't a regular file");
        case files::RegularFileRead::Outcome::tooLarge:
            throw FileOperationError::fileTooLarge(
                path, std::max<std::uint64_t>(std::uint64_t(read.status.st_size), read.bytes.size()),
                kSizeLimit);
    }
    return std::move(read.bytes);
}

std::string binaryFilesDiffer(const fs::path& left, const fs::path& right) {
    return "Binary files " + shown(left) + " and " + shown(right) + " differ\n";
}

// The patch of two different text files, written in their own bytes so that it rebuilds the right
// file exactly; files whose decoded texts are equal get the same-text note before it.
std::string textPatch(const fs::path& left, const fs::path& right, TextFileContent&& leftText,
                      TextFileContent&& rightText, const std::string& leftLabel,
                      const std::string& rightLabel, const std::string& header = {}) {
    if (!patchToolsCanApply(leftText) || !patchToolsCanApply(rightText))
        return binaryFilesDiffer(left, right);
    const bool sameText = leftText.text == rightText.text;
    // Only the bytes are needed from here on.
    leftText = {};
    rightText = {};
    const std::string leftBytes = readBytes(left);
    const std::string rightBytes = readBytes(right);
    std::string patch = UnifiedDiff::patchBytes({leftBytes, leftLabel}, {rightBytes, rightLabel}, 3);
    std::string note = sameText ? "Files " + shown(left) + " and " + shown(right) +
                                      " have the same text but differ in line endings or encoding\n"
                                : std::string();
    if (patch.empty()) return note;
    return note + header + patch;
}

void writeReport(const std::string& html, const fs::path& to) { files::writeAtomically(to, html); }

// --- Refusals before anything is read.

enum class Kind { missing, notFolder, folder, regular, other };

// A path with a trailing slash asks for a folder, as the kernel reads it.
Kind kindOf(const fs::path& path) {
    struct ::stat status;
    if (path.empty()) return Kind::missing;
    if (::stat(path.c_str(), &status) != 0) {
        if (errno == ENOTDIR && !path.has_filename() && ::stat(path.parent_path().c_str(), &status) == 0)
            return Kind::notFolder;
        return Kind::missing;
    }
    if (S_ISDIR(status.st_mode)) return Kind::folder;
    if (S_ISREG(status.st_mode)) return Kind::regular;
    return Kind::other;
}

// The path without the trailing slash that asked for a folder.
fs::path withoutTrailingSlash(const fs::path& path) {
    return path.has_filename() || path == path.root_path() ? path : path.parent_path();
}

struct Identity {
    dev_t device;
    ino_t inode;
    bool operator==(const Identity&) const = default;
    auto operator<=>(const Identity&) const = default;
};

std::optional<Identity> identityOf(const fs::path& path) {
    struct ::stat status;
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return Identity{status.st_dev, status.st_ino};
}

// Every folder of a tree, as the file system knows them (symbolic links are not followed, as
// the comparison does not follow them).
std::set<Identity> folderIdentities(const fs::path& root) {
    std::set<Identity> identities;
    if (auto id = identityOf(root)) identities.insert(*id);
    std::error_code error;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
    for (; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        if (it->is_symlink(ignored) || !it->is_directory(ignored)) continue;
        if (auto id = identityOf(it->path())) identities.insert(*id);
    }
    return identities;
}

// The kernel's protected-symlink rule: in a world-writable sticky folder, a link is followed only
// by its owner or when the folder's owner owns it, so that another user cannot aim our write.
bool isForeignLinkInSharedFolder(const fs::path& path) {
    struct ::stat link, folder;
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return false;
    if (::stat(path.parent_path().c_str(), &folder) != 0) return false;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return shared && link.st_uid != ::geteuid() && link.st_uid != folder.st_uid;
}

// A report must never replace what is being compared, by whatever path it is reached.
std::optional<std::string> reportConflict(const Command& command, bool folders) {
    const fs::path& report = command.mode.reportFile;
    if (isForeignLinkInSharedFolder(report))
        return "the report file " + shown(report) +
               " is a symbolic link of another user in a shared folder; choose another file";
    const std::optional<Identity> reportId = identityOf(report);
    for (const fs::path& input : {command.left, command.right}) {
        const std::optional<Identity> inputId = identityOf(input);
        if (folders) {
            // The folder the report goes into: the nearest one that exists.
            fs::path into = report.parent_path();
            std::optional<Identity> intoId;
            while (!(intoId = identityOf(into)) && into != into.parent_path()) into = into.parent_path();
            const std::set<Identity> inside = folderIdentities(input);
            if (paths::isSameOrInside(report, input) || (intoId && inside.count(*intoId)) ||
                (reportId && inside.count(*reportId)))
                return "the report file " + shown(report) + " is inside the compared folder " + shown(input);
        } else if (report == input || (reportId && reportId == inputId)) {
            return "the report file " + shown(report) + " is one of the compared files";
        }
    }
    return std::nullopt;
}

// A read error naming the whole path and without advice meant for the windows.
std::string describeForCommandLine(const FileOperationError& error) {
    std::string description = error.description();
    if (error.path().empty()) return description;
    std::string name = paths::lastPathComponent(error.path());
    if (!unicode::isValidUtf8(name)) name = unicode::toUtf8(std::u16string_view(unicode::toUtf16(name)));
    const std::string quoted = "“" + name + "”";
    const std::size_t at = description.find(quoted);
    if (at == std::string::npos) return description;
    return description.replace(at, quoted.size(), "“" + shown(error.path()) + "”");
}

// --- File run.

Output compareFiles(const Command& command) {
    LoadedFile left = TextFileLoader::load(command.left, kSizeLimit);
    LoadedFile right = TextFileLoader::load(command.right, kSizeLimit);
    const Mode::Kind mode = command.mode.kind;
    const std::string leftPath = shown(command.left), rightPath = shown(command.right);

    if (left.content.isBinary() || right.content.isBinary()) {
        bool equal = FileContentComparer::contentsEqual(command.left, command.right, kChunkSize);
        Output output{"", "", equal ? Exit::same : Exit::different};
        if (mode == Mode::Kind::report) return trouble("can't make a report of binary files");
        if (mode != Mode::Kind::quiet && !equal)
            output.standardOutput = "Binary files " + leftPath + " and " + rightPath + " differ\n";
        return output;
    }

    TextFileContent& leftText = *left.content.text();
    TextFileContent& rightText = *right.content.text();
    const bool ignoring = anyIgnoreOption(command.options);
    // The line comparison decides under ignore options and fills a report; without either, the
    // verdict is the byte comparison alone.
    std::optional<LineDiffResult> lineDiff;
    int commentsKept = 0;  // 1 left, 2 right: a side too long to find its comments in
    if (ignoring || mode == Mode::Kind::report) {
        const TextLines::Slices leftSplit = TextLines::split(leftText.text);
        const TextLines::Slices rightSplit = TextLines::split(rightText.text);
        std::span<const std::u16string_view> leftLines = leftSplit.lines, rightLines = rightSplit.lines;
        CommentStripper::Result leftStripped, rightStripped;
        if (command.options.ignoreComments) {
            leftStripped = CommentStripper::lines(leftLines, leftText.text,
                                                  SyntaxLanguage::detect(paths::lastPathComponent(command.left)));
            rightStripped = CommentStripper::lines(rightLines, rightText.text,
                                                   SyntaxLanguage::detect(paths::lastPathComponent(command.right)));
            leftLines = leftStripped.lines;
            rightLines = rightStripped.lines;
            commentsKept = (leftStripped.commentsKept ? 1 : 0) | (rightStripped.commentsKept ? 2 : 0);
        }
        lineDiff = LineDiffer::diff(leftLines, rightLines, command.options, LineDiffer::defaultWorkLimit);
    }
    bool same = FileContentComparer::contentsEqual(command.left, command.right, kChunkSize);
    // No option ignores a change of encoding or mark; only whitespace options that drop trailing
    // whitespace ignore line endings.
    bool differsInForm = false;
    if (!same && ignoring && lineDiff->differences().empty()) {
        differsInForm = leftText.encoding != rightText.encoding ||
                        (!ignoresTrailingWhitespace(command.options.whitespace) &&
                         lineEndingsUsed(leftText) != lineEndingsUsed(rightText));
        same = !differsInForm;
    }
    Output output{"", "", same ? Exit::same : Exit::different};
    if (commentsKept) {
        for (const fs::path* side : {&command.left, &command.right}) {
            if (commentsKept & (side == &command.left ? 1 : 2))
                output.standardError += "brindleaf: comments in " + shown(*side) +
                                        " were compared: the text is longer than 16,000,000 characters\n";
        }
    }

    switch (mode) {
        case Mode::Kind::quiet: break;
        case Mode::Kind::brief:
            if (differsInForm)
                output.standardOutput =
                    "Files " + leftPath + " and " + rightPath + " differ in line endings or encoding\n";
            else if (!same)
                output.standardOutput = "Files " + leftPath + " and " + rightPath + " differ\n";
            break;
        case Mode::Kind::diff:
            if (same) break;
            output.standardOutput =
                textPatch(command.left, command.right, std::move(leftText), std::move(rightText),
                          command.left.string(), command.right.string());
            break;
        case Mode::Kind::report: {
            std::string page = HTMLReport::fileComparison(command.left.string(), command.right.string(), leftText.text,
                                                          rightText.text, *lineDiff, summary(command.options), 3,
                                                          std::chrono::system_clock::now());
            writeReport(page, command.mode.reportFile);
            break;
        }
    }
    return output;
}

// --- Structure run.

Output compareStructure(const Command& command) {
    std::optional<StructuredValue> values[2];
    const fs::path* sides[2] = {&command.left, &command.right};
    std::string bytes[2];
    StructuredFormat formats[2];
    for (int i = 0; i < 2; ++i) {
        bytes[i] = readBytes(*sides[i]);
        std::string name = paths::lastPathComponent(*sides[i]);
        std::optional<StructuredFormat> format = StructuredFormats::detect(name, bytes[i]);
        if (!format) throw RunFailure(shown(*sides[i]) + " isn't JSON, YAML or a property list");
        formats[i] = *format;
    }
    for (int i = 0; i < 2; ++i) {
        try {
            values[i] = StructuredDocument::parse(bytes[i], formats[i]);
        } catch (const Error& error) {
            // Either side may be the broken one: say which.
            std::string message = shown(*sides[i]) + ": " + shown(error.description());
            if (error.recoverySuggestion()) message += " " + shown(*error.recoverySuggestion());
            throw RunFailure(message);
        }
    }
    StructuredComparison comparison = StructuredDiff::compare(*values[0], *values[1]);
    Output output{"", "", comparison.summary.differences() != 0 ? Exit::different : Exit::same};
    if (command.mode.kind != Mode::Kind::brief) return output;

    // Keys and values come from the files: their control characters must not reach the terminal.
    auto valueSummary = [](const std::optional<StructuredValue>& value) {
        return value ? shown(value->summary()) : std::string();
    };
    auto visit = [&](auto& self, const StructuredDiffNode& node) -> void {
        bool leaf = !node.children || node.children->empty();
        if (leaf) {
            switch (node.status) {
                case StructuredDiffNode::Status::same: break;
                case StructuredDiffNode::Status::changed:
                    output.standardOutput += "Changed  " + shown(node.path) + ": " + valueSummary(node.left) +
                                             " → " + valueSummary(node.right) + "\n";
                    break;
                case StructuredDiffNode::Status::added:
                    output.standardOutput +=
                        "Added    " + shown(node.path) + ": " + valueSummary(node.right) + "\n";
                    break;
                case StructuredDiffNode::Status::removed:
                    output.standardOutput +=
                        "Removed  " + shown(node.path) + ": " + valueSummary(node.left) + "\n";
                    break;
            }
        }
        if (node.children)
            for (const StructuredDiffNode& child : *node.children) self(self, child);
    };
    visit(visit, comparison.root);
    return output;
}

// --- Folder run.

void collectDiffering(const std::vector<FolderComparisonNode>& nodes, std::vector<const FolderComparisonNode*>& out) {
    for (const FolderComparisonNode& node : nodes) {
        if (node.status.type == FolderComparisonStatus::identical) continue;
        if (node.status.type == FolderComparisonStatus::different && node.children) {
            collectDiffering(*node.children, out);
            continue;
        }
        out.push_back(&node);
    }
}

std::string folderDiff(const FolderComparisonNode& node, const Command& command) {
    const std::string& relative = node.relativePath;
    fs::path leftURL = command.left / relative;
    fs::path rightURL = command.right / node.path(PaneSide::right);
    switch (node.status.type) {
        case FolderComparisonStatus::identical: return {};
        case FolderComparisonStatus::different: {
            if (node.left && node.right && node.left->isFile() && node.right->isFile()) {
                std::optional<LoadedFile> left, right;
                try {
                    left = TextFileLoader::load(leftURL, kSizeLimit);
                    right = TextFileLoader::load(rightURL, kSizeLimit);
                } catch (const Error&) {
                    // A side that cannot be read as text is shown as a binary difference.
                    left.reset();
                }
                if (left && right && !left->content.isBinary() && !right->content.isBinary()) {
                    std::string leftLabel = "a/" + relative, rightLabel = "b/" + relative;
                    return textPatch(leftURL, rightURL, std::move(*left->content.text()),
                                     std::move(*right->content.text()), leftLabel, rightLabel,
                                     "diff " + UnifiedDiff::quotedLabel(leftLabel) + " " +
                                         UnifiedDiff::quotedLabel(rightLabel) + "\n");
                }
            }
            return binaryFilesDiffer(leftURL, rightURL);
        }
        case FolderComparisonStatus::leftOnly:
            return "Only in " + shown(paths::deletingLastPathComponent(leftURL)) + ": " + shown(node.name) + "\n";
        case FolderComparisonStatus::rightOnly:
            return "Only in " + shown(paths::deletingLastPathComponent(rightURL)) + ": " + shown(node.name) + "\n";
        case FolderComparisonStatus::kindMismatch:
            return shown(relative) + ": a file on one side and a folder on the other\n";
        case FolderComparisonStatus::unreadable:
            // The message names the item too.
            return "Can't read " + shown(relative) + ": " + shown(node.status.message) + "\n";
    }
    return {};
}

std::string briefRows(const FolderComparisonResult& result, const std::vector<const FolderComparisonNode*>& items) {
    std::set<std::string> movedKeys;
    for (const MovedFile& moved : result.movedFiles) {
        movedKeys.insert("L" + moved.leftPath);
        movedKeys.insert("R" + moved.rightPath);
    }
    std::vector<std::pair<std::string, std::string>> rows;
    for (const FolderComparisonNode* node : items) {
        const FolderComparisonStatus::Type type = node->status.type;
        if (type == FolderComparisonStatus::leftOnly && movedKeys.count("L" + node->relativePath)) continue;
        if (type == FolderComparisonStatus::rightOnly && movedKeys.count("R" + node->path(PaneSide::right))) continue;
        std::string title;
        switch (type) {
            case FolderComparisonStatus::different: title = "Different"; break;
            case FolderComparisonStatus::leftOnly: title = "Left only"; break;
            case FolderComparisonStatus::rightOnly: title = "Right only"; break;
            case FolderComparisonStatus::kindMismatch: title = "File vs. folder"; break;
            case FolderComparisonStatus::unreadable: title = "Can't read"; break;
            case FolderComparisonStatus::identical: continue;
        }
        rows.emplace_back(title, shown(node->relativePath) + (node->children ? "/" : ""));
    }
    for (const MovedFile& moved : result.movedFiles)
        rows.emplace_back("Moved", shown(moved.leftPath) + " → " + shown(moved.rightPath));
    std::size_t width = 0;
    for (const auto& row : rows) width = std::max(width, row.first.size());
    width += 2;
    std::string out;
    for (const auto& [title, path] : rows) {
        std::string head = title + ":";
        head.resize(std::max(head.size(), width), ' ');
        out += head + path + "\n";
    }
    return out;
}

Output compareFolders(const Command& command) {
    std::vector<std::string> excluded = FolderComparisonOptions::defaultExcludedPatterns();
    excluded.insert(excluded.end(), command.excludedPatterns.begin(), command.excludedPatterns.end());
    FolderComparisonOptions options{.method = FolderCompareMethod::contents,
                                    .excludedPatterns = std::move(excluded),
                                    .textOptions = command.options};
    FolderComparisonProgress progress;
    // Only the brief list shows moved files; the other outputs need not look for them.
    const auto moves = command.mode.kind == Mode::Kind::brief ? FolderComparer::MoveDetection::detect
                                                              : FolderComparer::MoveDetection::skip;
    FolderComparisonResult result =
        FolderComparer::compare(command.left, command.right, options, progress, moves);
    Output output{"", "", result.summary.differences() != 0 ? Exit::different : Exit::same};
    // What could not be read is listed with the rest, but the answer is not known: trouble.
    if (result.summary.unreadable != 0) {
        output.exitCode = Exit::trouble;
        output.standardError = "brindleaf: " + std::to_string(result.summary.unreadable) +
                               (result.summary.unreadable == 1 ? " item" : " items") + " could not be read\n";
    }
    std::vector<const FolderComparisonNode*> items;
    collectDiffering(result.nodes, items);
    switch (command.mode.kind) {
        case Mode::Kind::quiet: break;
        case Mode::Kind::brief: output.standardOutput = briefRows(result, items); break;
        case Mode::Kind::diff:
            for (const FolderComparisonNode* node : items) output.standardOutput += folderDiff(*node, command);
            break;
        case Mode::Kind::report: {
            std::string page = HTMLReport::folderComparison(command.left, command.right, result.nodes, result.summary,
                                                            false, std::chrono::system_clock::now());
            writeReport(page, command.mode.reportFile);
            break;
        }
    }
    return output;
}

}  // namespace

std::optional<std::string> summary(const DiffOptions& options) {
    std::vector<std::string> items;
    if (options.whitespace != WhitespaceComparison::exact)
        items.emplace_back(WhitespaceComparisons::title(options.whitespace));
    if (options.ignoreCase) items.push_back("Ignore Case");
    if (options.ignoreBlankLines) items.push_back("Ignore Blank Lines");
    if (options.ignoreComments) items.push_back("Ignore Comments");
    if (!options.ignoredPatterns.empty())
        items.push_back(std::to_string(options.ignoredPatterns.size()) + " ignore rule(s)");
    if (items.empty()) return std::nullopt;
    std::string joined;
    for (const std::string& item : items) {
        if (!joined.empty()) joined += " · ";
        joined += item;
    }
    return joined;
}

Output run(const Command& given) {
    try {
        Command command = given;
        for (const fs::path* side : {&given.left, &given.right}) {
            switch (kindOf(*side)) {
                case Kind::missing:
                    return trouble("no such file or folder: " + (side->empty() ? "“”" : shown(*side)));
                case Kind::notFolder:
                    return trouble(shown(*side) + " isn't a folder");
                default:
                    break;
            }
        }
        command.left = withoutTrailingSlash(given.left);
        command.right = withoutTrailingSlash(given.right);
        const Kind left = kindOf(command.left), right = kindOf(command.right);
        const bool folders = left == Kind::folder && right == Kind::folder;
        if (!folders && (left == Kind::folder || right == Kind::folder))
            return trouble("can't compare a file with a folder");
        if (!folders) {
            // Devices and pipes would block or never end.
            if (left != Kind::regular) return trouble(shown(command.left) + " isn't a regular file");
            if (right != Kind::regular) return trouble(shown(command.right) + " isn't a regular file");
        }
        if (command.mode.kind == Mode::Kind::report) {
            if (auto conflict = reportConflict(command, folders)) return trouble(*conflict);
        }
        if (folders) return compareFolders(command);
        return command.structure ? compareStructure(command) : compareFiles(command);
    } catch (const FileOperationError& error) {
        return trouble(describeForCommandLine(error));
    } catch (const Error& error) {
        std::string message = error.description();
        if (error.recoverySuggestion()) message += " " + *error.recoverySuggestion();
        return trouble(message);
    } catch (const CancellationError&) {
        return trouble("The comparison was cancelled.");
    } catch (const std::exception& error) {
        return trouble(error.what());
    }
}

}  // namespace brindleaf::CommandLineComparison
