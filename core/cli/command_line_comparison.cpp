// The comparison runs of the window-free mode: files, structured documents and folders.
#include "core/cli/command_line_comparison.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <exception>
#include <set>
#include <span>
#include <string_view>
#include <unordered_set>

#include "core/base/files.h"
#include "core/base/paths.h"
#include "core/base/task_group.h"
#include "core/base/unicode.h"
#include "core/diff/text_comparison.h"
#include "core/diff/unified_diff.h"
#include "core/folders/folder_comparer.h"
#include "core/folders/folder_comparison_progress.h"
#include "core/reports/html_report.h"
#include "core/structured/structured_diff.h"
#include "core/structured/structured_document.h"
#include "core/text/file_operation_error.h"
#include "core/text/syntax_language.h"
#include "core/text/text_decoding.h"
#include "core/text/text_file_loader.h"

namespace brindleaf::CommandLineComparison {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kSizeLimit = 67'108'864;
constexpr std::size_t kChunkSize = 262'144;
constexpr off_t kSideBySideReadSize = 8 << 20;

// A failure that ends a run with its own "brindleaf: " line.
class RunFailure : public Error {
public:
    using Error::Error;
};

Output trouble(const std::string& message) {
    return {"", "brindleaf: " + message + "\n", Exit::trouble};
}

// Names with control characters are quoted the way patch labels are, so that a line feed in a
// name cannot forge an output line.
bool hasControlCharacters(const std::string& name) {
    return std::any_of(name.begin(), name.end(), [](char c) {
        unsigned char byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

std::string shown(const std::string& name) {
    return hasControlCharacters(name) ? UnifiedDiff::quotedLabel(name) : name;
}

std::string shown(const fs::path& path) {
    return shown(path.string());
}

// Appends `name` as `shown` gives it, without a copy where it needs no quotes.
void appendShown(std::string& out, const std::string& name) {
    if (hasControlCharacters(name))
        out += UnifiedDiff::quotedLabel(name);
    else
        out += name;
}

bool ignoresTrailingWhitespace(WhitespaceComparison whitespace) {
    return whitespace == WhitespaceComparison::ignoreAll || whitespace == WhitespaceComparison::ignoreChanges ||
           whitespace == WhitespaceComparison::ignoreTrailing;
}

// Which line endings a text uses, and whether its last line has one: what options that ignore
// lines or their contents leave alone.
std::array<bool, 4> lineEndingsUsed(const TextFileContent& content) {
    const LineEndingStatistics& counts = content.lineEndingStatistics;
    return {counts.lf > 0, counts.crlf > 0, counts.cr > 0, !content.text.empty() && content.text.back() == u'\n'};
}

// An empty text has no line endings to differ in: against one whose lines were all ignored, the
// endings are those of the ignored lines.
bool lineEndingsDiffer(const TextFileContent& left, const TextFileContent& right) {
    return !left.text.empty() && !right.text.empty() && lineEndingsUsed(left) != lineEndingsUsed(right);
}

bool anyIgnoreOption(const DiffOptions& options) {
    return options.whitespace != WhitespaceComparison::exact || options.ignoreCase ||
           !options.ignoredPatterns.empty() || options.ignoreComments || options.ignoreBlankLines;
}

// How a file's bytes read as far as a patch cares. Patch tools read lines at line feeds of 8-bit
// code units: UTF-16 and UTF-32 files are binary to them.
enum class Form {
    text,    // an 8-bit text without a mark: UTF-8, Windows-1252 or Latin-1
    marked,  // UTF-8 with its mark
    wide,    // UTF-16 or UTF-32
    binary,  // not text; also a wide text when it need not be told apart
};

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
// The stretch at the start of a file on which the decoder judges a file without a mark.
constexpr std::size_t kSampleSize = 8192;

// The form the loader would find, mostly without decoding: a file without a mark or a zero byte
// at the start is judged by its first 8,192 bytes alone (any byte is valid Latin-1); a wide text
// is decoded to tell it from binary only when `decodeWide` asks for that.
Form formOf(std::string_view bytes, bool decodeWide) {
    if (bytes.starts_with(kUtf8Mark))
        return unicode::isValidUtf8(bytes.substr(kUtf8Mark.size())) ? Form::marked : Form::binary;
    const std::string_view sample = bytes.substr(0, kSampleSize);
    const bool wideMark = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") ||
                          bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4));
    if (wideMark || sample.find('\0') != std::string_view::npos) {
        if (!decodeWide) return Form::binary;
        return TextDecoding::decode(bytes).isBinary() ? Form::binary : Form::wide;
    }
    return TextDecoding::decode(sample).isBinary() ? Form::binary : Form::text;
}

// The text as the loader holds it.
std::optional<TextFileContent> textOf(std::string_view bytes) {
    DecodedContent decoded = TextDecoding::decode(bytes);
    DecodedText* text = decoded.text();
    if (!text) return std::nullopt;
    return TextFileContent(std::move(text->text), text->encoding);
}

struct LineEndingBlindComparison {
    bool equal = false;
    bool nonAscii = false;  // a byte above ASCII before the first difference or in it
};

// Compares two byte texts reading CRLF and a lone CR as LF, as the loader does. Stops at the first
// difference, which in files that differ is mostly near the start.
LineEndingBlindComparison compareIgnoringLineEndings(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    bool afterCrA = false, afterCrB = false;  // a line feed here belongs to the CR before it
    std::uint64_t seen = 0;
    for (;;) {
        if (afterCrA && i < a.size() && a[i] == '\n') ++i;
        if (afterCrB && j < b.size() && b[j] == '\n') ++j;
        afterCrA = afterCrB = false;
        const std::size_t n = std::min(a.size() - i, b.size() - j);
        std::size_t k = 0;
        for (; k + 8 <= n; k += 8) {
            std::uint64_t x, y;
            std::memcpy(&x, a.data() + i + k, 8);
            std::memcpy(&y, b.data() + j + k, 8);
            if (x != y) break;
            seen |= x;
        }
        for (; k < n && a[i + k] == b[j + k]; ++k) seen |= static_cast<unsigned char>(a[i + k]);
        if (k > 0) {
            i += k;
            j += k;
            afterCrA = afterCrB = a[i - 1] == '\r';
            continue;
        }
        const bool nonAscii = (seen & 0x8080808080808080ULL) != 0;
        if (i == a.size() || j == b.size()) return {i == a.size() && j == b.size(), nonAscii};
        const char x = a[i], y = b[j];
        if ((x == '\r' || x == '\n') && (y == '\r' || y == '\n')) {
            afterCrA = x == '\r';
            afterCrB = y == '\r';
            ++i;
            ++j;
            continue;
        }
        return {false, nonAscii || (static_cast<unsigned char>(x) | static_cast<unsigned char>(y)) >= 0x80};
    }
}

// Whether two 8-bit texts (`text` or `marked`) decode to the same text, as the loader decodes them.
bool sameText(std::string_view left, std::string_view right) {
    const auto unmarked = [](std::string_view bytes) {
        return bytes.starts_with(kUtf8Mark) ? bytes.substr(kUtf8Mark.size()) : bytes;
    };
    const std::string_view leftText = unmarked(left), rightText = unmarked(right);
    const LineEndingBlindComparison comparison = compareIgnoringLineEndings(leftText, rightText);
    if (comparison.equal) return true;
    // Up to the difference both sides are ASCII, which every 8-bit encoding reads alike.
    if (!comparison.nonAscii) return false;
    // Read in the same encoding, different bytes are different characters; only files read in
    // different encodings need decoding.
    if (unicode::isValidUtf8(leftText) && unicode::isValidUtf8(rightText)) return false;
    return textOf(left)->text == textOf(right)->text;
}

// The file's bytes, refusing anything but a regular file and anything over the size limit.
std::string readBytes(const fs::path& path) {
    files::RegularFileRead read = files::readRegularFile(path, kSizeLimit);
    switch (read.outcome) {
        case files::RegularFileRead::Outcome::read: break;
        case files::RegularFileRead::Outcome::notRegular:
            if (S_ISDIR(read.status.st_mode)) throw FileOperationError::isDirectory(path);
            throw RunFailure(shown(path) + " isn't a regular file");
        case files::RegularFileRead::Outcome::tooLarge:
            throw FileOperationError::fileTooLarge(
                path, std::max<std::uint64_t>(std::uint64_t(read.status.st_size), read.bytes.size()), kSizeLimit);
    }
    return std::move(read.bytes);
}

std::string binaryFilesDiffer(const fs::path& left, const fs::path& right) {
    return "Binary files " + shown(left) + " and " + shown(right) + " differ\n";
}

// The patch of two different files, written in their own bytes so that it rebuilds the right file
// exactly; files whose decoded texts are equal get the same-text note before it. The patch goes out
// in pieces as it is made: a long one is never held whole.
void writeTextPatch(const Writer& write, const fs::path& left, const fs::path& right, std::string_view leftBytes,
                    std::string_view rightBytes, const std::string& leftLabel, const std::string& rightLabel,
                    const std::string& header = {}) {
    if (formOf(leftBytes, /*decodeWide=*/false) == Form::binary ||
        formOf(rightBytes, /*decodeWide=*/false) == Form::binary) {
        write(binaryFilesDiffer(left, right));
        return;
    }
    if (sameText(leftBytes, rightBytes))
        write("Files " + shown(left) + " and " + shown(right) +
              " have the same text but differ in line endings or encoding\n");
    bool started = false;
    UnifiedDiff::writePatchBytes({leftBytes, leftLabel}, {rightBytes, rightLabel}, 3, [&](std::string_view piece) {
        // The header belongs to a patch: none when no line differs.
        if (!started) write(header);
        started = true;
        write(piece);
    });
}

// A report sent to a device or a pipe (/dev/stdout, a FIFO) is written into it: such a file holds
// nothing to keep and cannot be replaced.
void writeReport(const std::string& html, const fs::path& to) {
    struct ::stat status;
    if (::stat(to.c_str(), &status) == 0 && (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode))) {
        const files::FileDescriptor fd(::open(to.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
        if (!fd || !files::writeAll(fd.get(), html)) files::throwSystemError(errno, "Could not write", to);
        return;
    }
    files::writeAtomically(to, html);
}

// --- Refusals before anything is read.

enum class Kind { missing, unreachable, notFolder, folder, regular, other };

// A path with a trailing slash asks for a folder, as the kernel reads it. A path that cannot be
// looked at for another reason than its absence (a folder on the way that may not be searched) is
// unreachable, with the reason in `error`.
Kind kindOf(const fs::path& path, int* error = nullptr) {
    struct ::stat status;
    if (path.empty()) return Kind::missing;
    if (::stat(path.c_str(), &status) != 0) {
        const int code = errno;
        if (code == ENOTDIR && !path.has_filename() && ::stat(path.parent_path().c_str(), &status) == 0)
            return Kind::notFolder;
        if (error) *error = code;
        return code == ENOENT || code == ENOTDIR ? Kind::missing : Kind::unreachable;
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

// Without ignore options and without a report the answer is the bytes' alone, and so is the patch:
// the files are read once and decoded only where a wide text must be told from a binary file.
Output compareFileBytes(const Command& command, std::string_view left, std::string_view right, const Writer& write) {
    const Mode::Kind mode = command.mode.kind;
    const bool same = left == right;
    Output output{"", "", same ? Exit::same : Exit::different};
    if (same || mode == Mode::Kind::quiet) return output;
    if (mode == Mode::Kind::diff) {
        writeTextPatch(write, command.left, command.right, left, right, command.left.string(), command.right.string());
    } else if (formOf(left, /*decodeWide=*/true) == Form::binary ||
               formOf(right, /*decodeWide=*/true) == Form::binary) {
        write(binaryFilesDiffer(command.left, command.right));
    } else {
        write("Files " + shown(command.left) + " and " + shown(command.right) + " differ\n");
    }
    return output;
}

// Two large files are read side by side: most of such a read is the kernel handing out and filling
// fresh pages, which two threads do at once. When both reads fail, the left one's failure is the
// one reported, as when the files are read in turn.
std::pair<TextFileLoader::FileBytes, TextFileLoader::FileBytes> readBoth(const fs::path& left, const fs::path& right) {
    struct ::stat leftStatus, rightStatus;
    const bool large = ::stat(left.c_str(), &leftStatus) == 0 && ::stat(right.c_str(), &rightStatus) == 0 &&
                       S_ISREG(leftStatus.st_mode) && S_ISREG(rightStatus.st_mode) &&
                       leftStatus.st_size + rightStatus.st_size >= kSideBySideReadSize;
    if (!large) {
        TextFileLoader::FileBytes leftBytes = TextFileLoader::readBytes(left, kSizeLimit);
        return {std::move(leftBytes), TextFileLoader::readBytes(right, kSizeLimit)};
    }
    TextFileLoader::FileBytes leftBytes, rightBytes;
    std::exception_ptr rightFailure;
    {
        TaskGroup group;
        group.run([&] { leftBytes = TextFileLoader::readBytes(left, kSizeLimit); });
        try {
            rightBytes = TextFileLoader::readBytes(right, kSizeLimit);
        } catch (const Error&) {
            rightFailure = std::current_exception();  // thrown below unless the left read failed too
        }
        group.wait();
    }
    if (rightFailure) std::rethrow_exception(rightFailure);
    return {std::move(leftBytes), std::move(rightBytes)};
}

Output compareFiles(const Command& command, const Writer& write) {
    const auto [leftBytes, rightBytes] = readBoth(command.left, command.right);
    const Mode::Kind mode = command.mode.kind;
    const bool ignoring = anyIgnoreOption(command.options);
    if (!ignoring && mode != Mode::Kind::report)
        return compareFileBytes(command, leftBytes.view(), rightBytes.view(), write);

    const std::string leftPath = shown(command.left), rightPath = shown(command.right);
    std::optional<TextFileContent> leftContent = textOf(leftBytes.view());
    std::optional<TextFileContent> rightContent = leftContent ? textOf(rightBytes.view()) : std::nullopt;
    if (!leftContent || !rightContent) {
        bool equal = leftBytes.view() == rightBytes.view();
        Output output{"", "", equal ? Exit::same : Exit::different};
        if (mode == Mode::Kind::report) return trouble("can't make a report of binary files");
        if (mode != Mode::Kind::quiet && !equal) write("Binary files " + leftPath + " and " + rightPath + " differ\n");
        return output;
    }

    TextFileContent& leftText = *leftContent;
    TextFileContent& rightText = *rightContent;
    // The line comparison decides under ignore options and fills a report; without either, the
    // verdict is the byte comparison alone.
    std::optional<LineDiffResult> lineDiff;
    int commentsKept = 0;  // 1 left, 2 right: a side too long to find its comments in
    {
        TextComparison::Settings settings{.options = command.options};
        if (command.options.ignoreComments) {
            settings.leftLanguage = SyntaxLanguage::detect(paths::lastPathComponent(command.left));
            settings.rightLanguage = SyntaxLanguage::detect(paths::lastPathComponent(command.right));
        }
        TextComparison comparison = TextComparison::compute(leftText.text, rightText.text, settings);
        lineDiff = std::move(comparison.diff);
        commentsKept = (comparison.leftCommentsKept ? 1 : 0) | (comparison.rightCommentsKept ? 2 : 0);
    }
    bool same = leftBytes.view() == rightBytes.view();
    // No option ignores a change of encoding or mark; only whitespace options that drop trailing
    // whitespace ignore line endings.
    bool differsInForm = false;
    if (!same && ignoring && lineDiff->differences().empty()) {
        differsInForm =
            leftText.encoding != rightText.encoding ||
            (!ignoresTrailingWhitespace(command.options.whitespace) && lineEndingsDiffer(leftText, rightText));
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
                write("Files " + leftPath + " and " + rightPath + " differ in line endings or encoding\n");
            else if (!same)
                write("Files " + leftPath + " and " + rightPath + " differ\n");
            break;
        case Mode::Kind::diff:
            if (same) break;
            // Only the bytes are needed from here on.
            leftContent.reset();
            rightContent.reset();
            writeTextPatch(write, command.left, command.right, leftBytes.view(), rightBytes.view(),
                           command.left.string(), command.right.string());
            break;
        case Mode::Kind::report: {
            std::string page =
                HTMLReport::fileComparison(command.left.string(), command.right.string(), leftText.text, rightText.text,
                                           *lineDiff, summary(command.options), 3, std::chrono::system_clock::now());
            writeReport(page, command.mode.reportFile);
            break;
        }
    }
    return output;
}

// --- Structure run.

Output compareStructure(const Command& command, const Writer& write) {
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
        const bool leaf = !node.children || node.children->empty();
        // A value that became one of another kind (a list a number) is a change of its own: the
        // children list only the containers' entries, never the scalar on the other side.
        const bool kindChanged = node.status == StructuredDiffNode::Status::changed && node.left && node.right &&
                                 node.left->kind() != node.right->kind();
        if (leaf || kindChanged) {
            switch (node.status) {
                case StructuredDiffNode::Status::same: break;
                case StructuredDiffNode::Status::changed:
                    output.standardOutput += "Changed  " + shown(node.path) + ": " + valueSummary(node.left) + " → " +
                                             valueSummary(node.right) + "\n";
                    break;
                case StructuredDiffNode::Status::added:
                    output.standardOutput += "Added    " + shown(node.path) + ": " + valueSummary(node.right) + "\n";
                    break;
                case StructuredDiffNode::Status::removed:
                    output.standardOutput += "Removed  " + shown(node.path) + ": " + valueSummary(node.left) + "\n";
                    break;
            }
        }
        if (node.children)
            for (const StructuredDiffNode& child : *node.children) self(self, child);
    };
    visit(visit, comparison.root);
    write(output.standardOutput);
    output.standardOutput.clear();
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

void writeFolderDiff(const Writer& write, const FolderComparisonNode& node, const Command& command) {
    const std::string& relative = node.relativePath;
    fs::path leftURL = command.left / relative;
    fs::path rightURL = command.right / node.path(PaneSide::right);
    switch (node.status.type) {
        case FolderComparisonStatus::identical: return;
        case FolderComparisonStatus::different: {
            if (node.left && node.right && node.left->isFile() && node.right->isFile()) {
                std::optional<TextFileLoader::FileBytes> left, right;
                try {
                    left = TextFileLoader::readBytes(leftURL, kSizeLimit);
                    right = TextFileLoader::readBytes(rightURL, kSizeLimit);
                } catch (const Error&) {
                    // A side that cannot be read is shown as a binary difference.
                    left.reset();
                }
                if (left && right) {
                    std::string leftLabel = "a/" + relative, rightLabel = "b/" + relative;
                    writeTextPatch(write, leftURL, rightURL, left->view(), right->view(), leftLabel, rightLabel,
                                   "diff " + UnifiedDiff::quotedLabel(leftLabel) + " " +
                                       UnifiedDiff::quotedLabel(rightLabel) + "\n");
                    return;
                }
            }
            write(binaryFilesDiffer(leftURL, rightURL));
            return;
        }
        case FolderComparisonStatus::leftOnly:
            write("Only in " + shown(paths::deletingLastPathComponent(leftURL)) + ": " + shown(node.name()) + "\n");
            return;
        case FolderComparisonStatus::rightOnly:
            write("Only in " + shown(paths::deletingLastPathComponent(rightURL)) + ": " + shown(node.name()) + "\n");
            return;
        case FolderComparisonStatus::kindMismatch:
            write(shown(relative) + ": a file on one side and a folder on the other\n");
            return;
        case FolderComparisonStatus::unreadable:
            // The message names the item too.
            write("Can't read " + shown(relative) + ": " + shown(node.status.message()) + "\n");
            return;
    }
}

std::string briefRows(const FolderComparisonResult& result, const std::vector<const FolderComparisonNode*>& items) {
    // Moved files are listed once, as moves, rather than as a left-only and a right-only row.
    std::unordered_set<std::string_view> movedLeft;
    std::unordered_set<std::string_view> movedRight;
    movedLeft.reserve(result.movedFiles.size());
    movedRight.reserve(result.movedFiles.size());
    for (const MovedFile& moved : result.movedFiles) {
        movedLeft.insert(moved.leftPath);
        movedRight.insert(moved.rightPath);
    }
    auto titleOf = [&](const FolderComparisonNode& node) -> std::string {
        switch (node.status.type) {
            case FolderComparisonStatus::different: return "Different";
            case FolderComparisonStatus::leftOnly: return movedLeft.count(node.relativePath) ? "" : "Left only";
            case FolderComparisonStatus::rightOnly:
                return movedRight.count(node.path(PaneSide::right)) ? "" : "Right only";
            // The two kinds, as the window's rows name them ("Folder vs. link").
            case FolderComparisonStatus::kindMismatch: return node.statusTitle();
            case FolderComparisonStatus::unreadable: return "Can't read";
            case FolderComparisonStatus::identical: return "";
        }
        return "";
    };
    // Every title is padded to the longest one shown.
    std::vector<std::string> titles;
    titles.reserve(items.size());
    std::size_t width = result.movedFiles.empty() ? 0 : std::string_view("Moved").size();
    for (const FolderComparisonNode* node : items) {
        titles.push_back(titleOf(*node));
        width = std::max(width, titles.back().size());
    }
    width += 2;
    std::string out;
    // Room for the rows at once: a wide folder's list grows to hundreds of kilobytes.
    std::size_t estimate = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!titles[i].empty()) estimate += width + items[i]->relativePath.size() + 2;
    }
    for (const MovedFile& moved : result.movedFiles)
        estimate += width + moved.leftPath.size() + moved.rightPath.size() + 6;
    out.reserve(estimate);
    auto appendRow = [&](std::string_view title, auto&& appendPath) {
        const std::size_t start = out.size();
        out.append(title).append(1, ':');
        out.append(width - (out.size() - start), ' ');
        appendPath();
        out += '\n';
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (titles[i].empty()) continue;
        appendRow(titles[i], [&] {
            appendShown(out, items[i]->relativePath);
            if (items[i]->children) out += '/';
        });
    }
    for (const MovedFile& moved : result.movedFiles) {
        appendRow("Moved", [&] {
            appendShown(out, moved.leftPath);
            out += " → ";
            appendShown(out, moved.rightPath);
        });
    }
    return out;
}

Output compareFolders(const Command& command, const Writer& write) {
    std::vector<std::string> excluded = FolderComparisonOptions::defaultExcludedPatterns();
    excluded.insert(excluded.end(), command.excludedPatterns.begin(), command.excludedPatterns.end());
    FolderComparisonOptions options{.method = FolderCompareMethod::contents,
                                    .excludedPatterns = std::move(excluded),
                                    .textOptions = command.options};
    FolderComparisonProgress progress;
    // Only the brief list shows moved files; the other outputs need not look for them.
    const auto moves = command.mode.kind == Mode::Kind::brief ? FolderComparer::MoveDetection::detect
                                                              : FolderComparer::MoveDetection::skip;
    // A quiet run tells only whether there are differences and whether all could be read: the
    // summary tells both. The brief list and the patches show only what differs.
    const auto detail = command.mode.kind == Mode::Kind::quiet    ? FolderComparer::ItemDetail::summaryOnly
                        : command.mode.kind == Mode::Kind::report ? FolderComparer::ItemDetail::full
                                                                  : FolderComparer::ItemDetail::differencesOnly;
    FolderComparisonResult result =
        FolderComparer::compare(command.left, command.right, options, progress, moves, detail);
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
        case Mode::Kind::brief: write(briefRows(result, items)); break;
        case Mode::Kind::diff:
            for (const FolderComparisonNode* node : items) writeFolderDiff(write, *node, command);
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

namespace {

// Throws.
Output runChecked(const Command& given, const Writer& write) {
    Command command = given;
    for (const fs::path* side : {&given.left, &given.right}) {
        int error = 0;
        switch (kindOf(*side, &error)) {
            case Kind::missing: return trouble("no such file or folder: " + (side->empty() ? "“”" : shown(*side)));
            case Kind::unreachable: return trouble("can't read " + shown(*side) + ": " + files::errnoMessage(error));
            case Kind::notFolder: return trouble(shown(*side) + " isn't a folder");
            default: break;
        }
    }
    command.left = withoutTrailingSlash(given.left);
    command.right = withoutTrailingSlash(given.right);
    const Kind left = kindOf(command.left), right = kindOf(command.right);
    const bool folders = left == Kind::folder && right == Kind::folder;
    if (!folders && (left == Kind::folder || right == Kind::folder))
        return trouble("can't compare a file with a folder");
    if (folders) {
        // The comparer names a folder it can't list by its last name alone, which both sides
        // may share: say which one.
        for (const fs::path* side : {&command.left, &command.right}) {
            const int fd = ::open(side->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) {
                const int code = errno;
                return trouble("can't read " + shown(*side) + ": " + files::errnoMessage(code));
            }
            ::close(fd);
        }
    }
    if (!folders) {
        // Devices and pipes would block or never end.
        if (left != Kind::regular) return trouble(shown(command.left) + " isn't a regular file");
        if (right != Kind::regular) return trouble(shown(command.right) + " isn't a regular file");
    }
    if (command.mode.kind == Mode::Kind::report) {
        if (auto conflict = reportConflict(command, folders)) return trouble(*conflict);
    }
    if (folders) return compareFolders(command, write);
    return command.structure ? compareStructure(command, write) : compareFiles(command, write);
}

// Folds every failure of `body` into its "brindleaf: " line.
template <typename Body>
Output guarded(Body&& body) {
    try {
        return body();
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

}  // namespace

Output run(const Command& command, const Writer& write) {
    return guarded([&] { return runChecked(command, write); });
}

Output run(const Command& command) {
    // A failed run shows its failure alone, not what it had made before.
    return guarded([&] {
        std::string collected;
        Output output = runChecked(command, [&](std::string_view part) { collected += part; });
        output.standardOutput = std::move(collected);
        return output;
    });
}

}  // namespace brindleaf::CommandLineComparison
