/*
 * Turns a comparison of two files or folders into an answer text and one sentence, and looks after
 * the scratch copies needed when an input is bytes rather than a path. `location` gives each input
 * a path, writing bytes into a new folder that a `ScratchCopies` holder remembers, and `compare`
 * runs the window-free comparison on two such paths and builds the sentence from its exit code and
 * output. The holder deletes its folders when it goes, unless `keep` has written a record beside
 * each copy and let go of them. `removeStaleCopies` later checks those records against the files
 * to decide what to delete.
 */
#include "app/shell/shortcut_comparison.h"

#include <sys/stat.h>

#include <cerrno>

#include <QString>

#include "core/base/enum_table.h"
#include "core/base/files.h"
#include "core/base/paths.h"
#include "core/base/uuid.h"
#include "core/base/xdg.h"
#include "core/cli/command_line_comparison.h"
#include "core/diff/comment_stripper.h"
#include "core/text/syntax_language.h"
#include "core/text/text_file_loader.h"

namespace brindleaf {

namespace ShortcutResultKinds {

namespace {
// The three functions below all read this table, so a new kind needs its row here to have a raw
// value and a title.
constexpr auto kKinds = makeEnumTable<ShortcutResultKind>({
    {ShortcutResultKind::summary, "summary", "Summary"},
    {ShortcutResultKind::differences, "differences", "List of Differences"},
    {ShortcutResultKind::patch, "patch", "Patch (Unified Diff)"},
});
}  // namespace

std::string_view rawValue(ShortcutResultKind kind) noexcept {
    return kKinds.raw(kind);
}
std::optional<ShortcutResultKind> fromRawValue(std::string_view raw) noexcept {
    return kKinds.fromRaw(raw);
}
std::string_view title(ShortcutResultKind kind) noexcept {
    return kKinds.title(kind);
}

}  // namespace ShortcutResultKinds

namespace ShortcutComparison {

namespace {

// 64 MiB, the limit handed to the loader for each side. It concerns the counts alone: when loading
// throws, `lineCounts` is absent and the answer is still made.
constexpr std::uint64_t kCountsSizeLimit = 67'108'864;

// Cuts out the program's own prefix wherever it occurs, trims the ends and capitalizes the first
// letter: "brindleaf: no such file\n" becomes "No such file". If nothing is left, a general
// sentence stands in.
std::string failureMessage(std::string standardError) {
    std::string text;
    constexpr std::string_view prefix = "brindleaf: ";
    std::string_view rest = standardError;
    for (std::size_t at; (at = rest.find(prefix)) != std::string_view::npos; rest.remove_prefix(at + prefix.size()))
        text.append(rest.substr(0, at));
    text.append(rest);
    QString message = QString::fromStdString(text).trimmed();
    if (message.isEmpty()) return "The comparison failed.";
    return (message.left(1).toUpper() + message.mid(1)).toStdString();
}

// Follows symbolic links, so a link to a folder counts as one. A path that cannot be examined
// counts as no folder.
bool isFolder(const Path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

ScratchCopies& ScratchCopies::operator=(ScratchCopies&& other) noexcept {
    if (this != &other) {
        // The folders held so far are deleted from disk first; once the list is overwritten,
        // nobody would remember them. The test for self-assignment keeps this from deleting the
        // very folders being assigned.
        removeAll();
        m_folders = std::move(other.m_folders);
        other.m_folders.clear();
    }
    return *this;
}

void ScratchCopies::adopt(ScratchCopies&& other) {
    m_folders.insert(m_folders.end(), other.m_folders.begin(), other.m_folders.end());
    // Emptied so that the other holder's destructor does not delete the folders that now belong
    // here.
    other.m_folders.clear();
}

// Forgets a folder even when deleting it fails, so it is tried only once.
void ScratchCopies::removeAll() noexcept {
    for (const Path& folder : m_folders) {
        std::error_code ignored;  // already gone, or removed by the user: nothing to do
        std::filesystem::remove_all(folder, ignored);
    }
    m_folders.clear();
}

namespace {

// "size inode modification-ns change-ns": what the record keeps of a copy's file.
std::string recordOf(const struct ::stat& status) {
    // One number from both parts of the time: 5 s and 20 ns give 5000000020.
    auto nanoseconds = [](const timespec& time) {
        return std::to_string(static_cast<long long>(time.tv_sec) * 1'000'000'000LL + time.tv_nsec);
    };
    // The change time is there because programs can set a file's modification time back, but not
    // its change time. `keep` writes this text and `removeStaleCopies` compares it byte for byte,
    // so both must go on using this one format.
    return std::to_string(status.st_size) + " " + std::to_string(status.st_ino) + " " + nanoseconds(status.st_mtim) +
           " " + nanoseconds(status.st_ctim) + "\n";
}

// The one file of a copy's folder besides its record, if that is all the folder holds.
std::optional<Path> onlyCopy(const Path& folder) {
    std::optional<Path> copy;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().filename() == kMadeRecordName) continue;
        if (copy) return std::nullopt;
        copy = entry.path();
    }
    // A folder that cannot be opened runs the loop zero times, and an empty one does too; both end
    // as absent.
    if (error) return std::nullopt;
    return copy;
}

}  // namespace

// Emptying the list at the end is what makes the copies outlive the holder, as its destructor then
// finds nothing to delete.
void ScratchCopies::keep() noexcept {
    for (const Path& folder : m_folders) {
        struct ::stat status;
        std::optional<Path> copy = onlyCopy(folder);
        // A folder without exactly one copy gets no record, and `removeStaleCopies` passes over
        // folders that have none.
        if (!copy || ::lstat(copy->c_str(), &status) != 0) continue;
        try {
            files::writeAtomically(folder / kMadeRecordName, recordOf(status), {.noReplace = true});
        } catch (const Error&) {
            // Without a record the copy is never taken for stale: it stays.
        }
    }
    m_folders.clear();
}

// A folder must pass every test in turn: its name, a single copy, a record, the age, and a record
// that matches the file. Failing any of them leaves it in place.
void removeStaleCopies(std::chrono::seconds age) noexcept {
    std::error_code error;
    Path scratch;
    try {
        scratch = xdg::scratchFolder("Shortcuts");
    } catch (const Error&) {
        return;
    }
    const auto now = std::chrono::system_clock::now();
    for (const auto& entry : std::filesystem::directory_iterator(scratch, error)) {
        const Path folder = entry.path();
        // Must match the start of the folder name made in `location`.
        if (!folder.filename().string().starts_with("Brindleaf-Shortcuts-")) continue;
        struct ::stat record, file;
        const Path recordPath = folder / kMadeRecordName;
        std::optional<Path> copy = onlyCopy(folder);
        if (!copy || ::lstat(recordPath.c_str(), &record) != 0 || ::lstat(copy->c_str(), &file) != 0) continue;
        // The age counts from when the record was written, that is from `keep`, not from the
        // copy's own times.
        const auto made = std::chrono::system_clock::from_time_t(record.st_mtim.tv_sec);
        if (now - made < age) continue;
        files::RegularFileRead read;
        try {
            // 256 bytes are ample: four numbers of at most 20 characters, three spaces and a
            // newline make 84.
            read = files::readRegularFile(recordPath, 256);
        } catch (const Error&) {
            continue;
        }
        if (read.outcome != files::RegularFileRead::Outcome::read || read.bytes != recordOf(file)) continue;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

// Keeps the copy inside its own folder whatever the name holds: "../../x.txt" gives "x.txt", and
// "notes/" gives "file", since nothing follows the slash.
std::string scratchFileName(std::string_view name) {
    std::size_t slash = name.rfind('/');
    std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    if (last.empty() || last == "." || last == "..") return "file";
    return std::string(last);
}

Path location(const Input& input, ScratchCopies& copies) {
    if (input.file) {
        if (!input.file->is_absolute())
            throw Failure("The path “" + input.file->string() + "” isn't a full path starting with “/”.");
        return paths::standardized(*input.file);
    }
    // A fresh folder per copy lets two inputs with the same name stand side by side, each keeping
    // its name for the answer's sentence.
    Path folder = xdg::scratchFolder("Shortcuts") / ("Brindleaf-Shortcuts-" + Uuid::random().text());
    // Open to the owner only. `mkdir` fails on an existing path, so a folder that is already there
    // is never reused.
    if (::mkdir(folder.c_str(), 0700) != 0) files::throwSystemError(errno, "Could not create the folder", folder);
    // Remembered before the file is written, so that the holder still removes the folder if
    // writing throws.
    copies.m_folders.push_back(folder);
    Path file = folder / scratchFileName(input.name);
    files::writeAtomically(file, input.bytes, {.noReplace = true});
    return file;
}

DiffOptions options(bool ignoreWhitespace, bool ignoreCase, bool ignoreBlankLines) {
    return DiffOptions{
        .whitespace = ignoreWhitespace ? WhitespaceComparison::ignoreAll : WhitespaceComparison::exact,
        .ignoreCase = ignoreCase,
        .ignoreBlankLines = ignoreBlankLines,
    };
}

// Counts that are 0 are left out, and the noun follows the number: one deleted line alone gives "1
// removed.", one changed block alone "1 block changed."
std::optional<std::string> lineCounts(const Path& left, const Path& right, const DiffOptions& options) {
    LineDiffResult result;
    try {
        LoadedFile leftFile = TextFileLoader::load(left, kCountsSizeLimit);
        LoadedFile rightFile = TextFileLoader::load(right, kCountsSizeLimit);
        const TextFileContent* leftText = leftFile.content.text();
        const TextFileContent* rightText = rightFile.content.text();
        // One side that isn't text is enough to give up, as there are no lines to set against each
        // other.
        if (!leftText || !rightText) return std::nullopt;
        result = LineDiffer::diff(leftText->text, rightText->text, options,
                                  SyntaxLanguage::detect(paths::lastPathComponent(left)),
                                  SyntaxLanguage::detect(paths::lastPathComponent(right)), {})
                     .result;
    } catch (const Error&) {
        return std::nullopt;  // no counts: the sentence ends after "differ."
    }
    const DiffStatistics& statistics = result.statistics();
    std::vector<std::string> parts;
    if (std::int64_t added = statistics.insertedLines)
        parts.push_back(std::to_string(added) + (added == 1 ? " line" : " lines") + " added");
    if (std::int64_t removed = statistics.deletedLines) parts.push_back(std::to_string(removed) + " removed");
    if (std::int64_t changed = statistics.changedBlocks)
        parts.push_back(std::to_string(changed) + (changed == 1 ? " block" : " blocks") + " changed");
    if (parts.empty()) return std::nullopt;
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text + ".";
}

// Summary and differences both use the brief mode; they differ only in which text becomes
// `resultText`.
Answer compare(const Path& left, const Path& right, const DiffOptions& options, ShortcutResultKind kind) {
    CommandLineComparison::Command command{
        .mode = kind == ShortcutResultKind::patch ? CommandLineComparison::Mode::diff()
                                                  : CommandLineComparison::Mode::brief(),
        .left = left,
        .right = right,
        .options = options,
        .excludedPatterns = {},
        .structure = false,
    };
    CommandLineComparison::Output output = CommandLineComparison::run(command);
    // Checked before any output is used; below this, an exit code other than `same` is taken to
    // mean that the two differ.
    if (output.exitCode == CommandLineComparison::Exit::trouble) throw Failure(failureMessage(output.standardError));

    std::string title = "“" + paths::lastPathComponent(left) + "” and “" + paths::lastPathComponent(right) + "”";
    std::string sentence;
    if (output.exitCode == CommandLineComparison::Exit::same) {
        sentence = title + " are the same.";
    } else if (isFolder(left)) {
        // A patch of two folders has many lines per item; the brief list has one.
        std::string list = output.standardOutput;
        if (kind == ShortcutResultKind::patch) {
            command.mode = CommandLineComparison::Mode::brief();
            list = CommandLineComparison::run(command).standardOutput;
        }
        std::size_t items = 0;
        // Counts the lines that aren't empty, with or without a final newline: "a\n\nb" gives 2.
        std::string_view rest = list;
        while (!rest.empty()) {
            std::size_t newline = rest.find('\n');
            if ((newline == std::string_view::npos ? rest.size() : newline) > 0) ++items;
            rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
        }
        sentence = title + " differ: " + std::to_string(items) + (items == 1 ? " item." : " items.");
    } else {
        sentence = title + " differ.";
        if (std::optional<std::string> counts = lineCounts(left, right, options)) sentence += " " + *counts;
    }
    return Answer{
        .isSame = output.exitCode == CommandLineComparison::Exit::same,
        .resultText = kind == ShortcutResultKind::summary ? sentence : output.standardOutput,
        .summarySentence = sentence,
    };
}

}  // namespace ShortcutComparison

}  // namespace brindleaf
