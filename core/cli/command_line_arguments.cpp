// The argument grammar, the usage text and the usage errors of the window-free comparison.
#include <sys/stat.h>
#include <unicode/regex.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

#include "core/base/files.h"
#include "core/base/paths.h"
#include "core/base/unicode.h"
#include "core/cli/command_line_comparison.h"

namespace brindleaf::CommandLineComparison {

// The option names here repeat the ones `parse` compares against, so a change to one needs the
// other. The text ends without a newline; `prepare` adds it for --help.
const char* const usage =
    "Usage: brindleaf (--quiet | --brief | --diff | --report FILE) [options] LEFT RIGHT\n"
    "\n"
    "Compares two files or two folders without opening a window.\n"
    "  --quiet, -q            print nothing; only set the exit code\n"
    "  --brief                print one line per difference\n"
    "  --diff                 print a unified diff (patch)\n"
    "  --report FILE          write an HTML report to FILE\n"
    "\n"
    "Options:\n"
    "  --ignore-whitespace    ignore all whitespace\n"
    "  --ignore-whitespace-changes\n"
    "                         treat runs of whitespace as one space\n"
    "  --ignore-indentation   ignore whitespace at the start of lines\n"
    "  --ignore-trailing-whitespace\n"
    "                         ignore whitespace at the end of lines\n"
    "  --ignore-case          ignore differences in letter case\n"
    "  --ignore-blank-lines   ignore added or removed blank lines\n"
    "  --ignore-comments      ignore comments (the language comes from the file name)\n"
    "  --ignore REGEX         ignore text matching a regular expression (repeatable)\n"
    "  --exclude PATTERN      skip files and folders matching a name pattern (repeatable)\n"
    "  --structure            compare JSON, YAML or property list files by key, not by line\n"
    "                         (with --quiet or --brief)\n"
    "\n"
    "With ignore options, files that differ only in ignored ways count as the same.\n"
    "A patch always shows the exact changes.\n"
    "\n"
    "Exit status: 0 same, 1 different, 2 trouble.";

namespace {

// Thrown when no mode was given at all; the next message is for two modes that differ.
constexpr const char* kChooseOne = "choose one of --quiet, --brief, --diff and --report";
constexpr const char* kChooseOnlyOne = "choose only one of --quiet, --brief, --diff and --report";

// An absolute path without "." and ".." pieces that names what the kernel opens: ".." goes up from
// where a symbolic link leads, not lexically from the link. Pieces that do not exist are taken
// lexically. A trailing slash stays, since it asks for a folder. An empty argument names nothing
// and stays empty.
std::filesystem::path resolve(const std::string& argument, const std::filesystem::path& currentDirectory) {
    // Returning early also keeps the later call of `argument.back()` off an empty string.
    if (argument.empty()) return {};
    std::filesystem::path path = paths::expandingTilde(argument);
    if (!path.is_absolute()) path = currentDirectory / path;
    // Between pieces this is either empty, meaning the root, or starts with a slash and does not
    // end with one. Every branch below must keep that, or the next piece would be joined with a
    // doubled slash.
    std::string resolved;
    const std::string& text = path.native();
    std::size_t start = 0;
    // The last piece sets `start` to size + 1, which ends the loop. A path ending in a slash takes
    // one more turn with an empty piece, which is skipped.
    while (start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view piece(text.data() + start, end - start);
        start = end + 1;
        if (piece.empty() || piece == ".") continue;
        if (piece != "..") {
            resolved += '/';
            resolved += piece;
            continue;
        }
        // Only a link that is the last piece so far matters for "..". With /w/link leading to
        // /data/x, "/w/link/../f" becomes /data/x, then /data, then /data/f; a lexical reading
        // would give /w/f. If the link's target can't be resolved, the link's own name is dropped
        // instead.
        struct ::stat status;
        if (!resolved.empty() && ::lstat(resolved.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
            std::error_code error;
            const std::filesystem::path target = std::filesystem::canonical(resolved, error);
            if (!error) resolved = target.native() == "/" ? std::string() : target.native();
        }
        // At the root `rfind` finds nothing and returns the largest size, which `min` brings down
        // to 0, so ".." above the root stays at the root.
        resolved.erase(std::min(resolved.size(), resolved.rfind('/')));
    }
    if (resolved.empty()) return "/";
    // "dir/." asks for a folder just as "dir/" does, but its last piece was skipped above, so the
    // slash is put back for both.
    if (argument.back() == '/' || argument.ends_with("/.")) resolved += '/';
    return resolved;
}

// Empty when the pattern compiles, else ICU's reason and where it found it.
std::optional<std::string> regularExpressionError(const std::string& pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(pattern);
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(text, 0, where, status));
    if (U_SUCCESS(status) && compiled) return std::nullopt;
    // ICU counts UTF-16 units from the start of the pattern's line; say characters.
    const std::int32_t offset = std::clamp<std::int32_t>(where.offset, 0, text.length());
    std::string reason = u_errorName(status);
    // Counting code points keeps the number right after characters that take two units: an offset
    // of 3 behind one emoji and one letter is 2 characters, reported as character 3.
    reason += " at character " + std::to_string(text.countChar32(0, offset) + 1);
    if (where.line > 1) reason += " of line " + std::to_string(where.line);
    return reason;
}

}  // namespace

// Goes through the arguments once, filling the command's options as they come and gathering the
// mode and the paths aside. What depends on the whole line is checked after the loop, so options
// and paths can be mixed in any order. Throws `UsageError` at the first problem it meets.
Command parse(const std::vector<std::string>& arguments, const std::filesystem::path& currentDirectory) {
    Command command;
    std::optional<Mode> mode;
    std::vector<std::filesystem::path> paths;
    bool onlyPaths = false;

    // Repeating the same mode is accepted, so "--quiet -q" passes while "--quiet --brief" throws.
    auto setMode = [&](Mode next) {
        if (mode && !(*mode == next)) throw UsageError(kChooseOnlyOne);
        mode = std::move(next);
    };

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // An empty argument counts as a path, which also keeps `argument[0]` off an empty string.
        // A lone "-" is not a path: it falls through to the unknown options unless "--" came
        // before it.
        if (onlyPaths || argument.empty() || argument[0] != '-') {
            paths.push_back(resolve(argument, currentDirectory));
            continue;
        }
        // Takes the next argument whatever it looks like and moves `i` past it, so the loop does
        // not read it again. In "--report --diff a b" the report file is therefore named "--diff".
        // Call it once per option, since each call consumes an argument.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) throw UsageError(argument + " needs a value");
            return arguments[++i];
        };
        if (argument == "--") {
            onlyPaths = true;
        } else if (argument == "--quiet" || argument == "-q") {
            setMode(Mode::quiet());
        } else if (argument == "--brief") {
            setMode(Mode::brief());
        } else if (argument == "--diff") {
            setMode(Mode::diff());
        } else if (argument == "--report") {
            setMode(Mode::report(resolve(value(), currentDirectory)));
        } else if (argument == "--ignore-whitespace" || argument == "-w") {
            // The four whitespace options write the same field, so the last one given wins; the
            // other options add up.
            command.options.whitespace = WhitespaceComparison::ignoreAll;
        } else if (argument == "--ignore-whitespace-changes" || argument == "-b") {
            command.options.whitespace = WhitespaceComparison::ignoreChanges;
        } else if (argument == "--ignore-indentation") {
            command.options.whitespace = WhitespaceComparison::ignoreLeading;
        } else if (argument == "--ignore-trailing-whitespace") {
            command.options.whitespace = WhitespaceComparison::ignoreTrailing;
        } else if (argument == "--ignore-case" || argument == "-i") {
            command.options.ignoreCase = true;
        } else if (argument == "--ignore-blank-lines" || argument == "-B") {
            command.options.ignoreBlankLines = true;
        } else if (argument == "--ignore-comments") {
            command.options.ignoreComments = true;
        } else if (argument == "--ignore") {
            const std::string& pattern = value();
            if (pattern.empty()) throw UsageError("--ignore : The pattern is empty.");
            // Compiling the pattern here turns a bad one into a usage error before any comparison
            // starts. Only the text is kept, and the compiled form is thrown away.
            if (auto error = regularExpressionError(pattern))
                throw UsageError("--ignore " + pattern + ": This isn't a valid regular expression. (" + *error + ")");
            command.options.ignoredPatterns.push_back(pattern);
        } else if (argument == "--exclude") {
            command.excludedPatterns.push_back(value());
        } else if (argument == "--structure") {
            command.structure = true;
        } else {
            throw UsageError("unknown option " + argument);
        }
    }

    // The mode must be checked first, because the lines below read through `mode`.
    if (!mode) throw UsageError(kChooseOne);
    if (paths.size() != 2) throw UsageError("give two files or two folders to compare");
    if (command.structure && mode->kind != Mode::Kind::quiet && mode->kind != Mode::Kind::brief)
        throw UsageError("--structure works with --quiet and --brief");
    command.mode = std::move(*mode);
    command.left = std::move(paths[0]);
    command.right = std::move(paths[1]);
    return command;
}

namespace {

// The help text or a usage error when the arguments ask for no run, else the command.
std::variant<Output, Command> prepare(const std::vector<std::string>& arguments,
                                      const std::filesystem::path& currentDirectory) {
    // Help is looked for before parsing, so it wins over any usage error on the same line. The
    // search knows nothing of "--" or of option values: a file called "-h" has to be written as
    // "./-h".
    for (const std::string& argument : arguments) {
        if (argument == "-h" || argument == "--help") return Output{std::string(usage) + "\n", "", Exit::same};
    }
    try {
        // Both kinds of error become an ordinary output with the exit code for trouble, so callers
        // handle them like any finished run. Other exceptions pass through.
        return parse(arguments, currentDirectory);
    } catch (const UsageError& error) {
        return Output{"", "brindleaf: " + error.message + "\nRun “brindleaf --help” for usage.\n", Exit::trouble};
    } catch (const Error& error) {
        return Output{"", "brindleaf: " + error.description() + "\nRun “brindleaf --help” for usage.\n", Exit::trouble};
    }
}

// Standard output as a run writes it: small parts are gathered so that a folder of many small
// patches is not a write call each, large ones go straight out. After the first failure nothing
// more is written.
class StandardOutput {
public:
    // The descriptor is borrowed and never closed here. Nothing is written on destruction either,
    // so a run must end with `finish` or the gathered text is lost.
    explicit StandardOutput(int fd) : fd_(fd) {}

    void write(std::string_view part) {
        if (error_ != 0) return;
        // With 60,000 bytes gathered, a part of 10,000 does not fit in 65,536: the old bytes go
        // out first and the new part starts the next batch. Flushing before a large part is sent
        // directly keeps the output in order.
        if (buffer_.size() + part.size() <= kBufferSize) {
            buffer_ += part;
            return;
        }
        flush();
        if (part.size() < kBufferSize)
            buffer_ += part;
        else
            send(part);
    }

    // Writes what is gathered and folds a failure into `output`: trouble, unless the reader went
    // away (a closed pipe), who wanted no more, so the answer stands.
    void finish(Output& output) {
        flush();
        if (error_ == 0 || error_ == EPIPE) return;
        output.standardError += "brindleaf: can't write to standard output: " + files::errnoMessage(error_) + "\n";
        output.exitCode = Exit::trouble;
    }

private:
    static constexpr std::size_t kBufferSize = 65'536;

    void flush() {
        send(buffer_);
        // Cleared even when sending failed, so text that can no longer be written does not pile
        // up.
        buffer_.clear();
    }

    void send(std::string_view data) {
        // `errno` has to be read right after the failed write, before another call can change it.
        // EIO stands in when it is 0, because 0 in `error_` means that nothing has failed.
        if (error_ == 0 && !files::writeAll(fd_, data)) error_ = errno != 0 ? errno : EIO;
    }

    int fd_;
    int error_ = 0;
    std::string buffer_;
};

}  // namespace

// Hands the whole result back in memory; the overload below writes to a descriptor as the run
// goes.
Output run(const std::vector<std::string>& arguments, const std::filesystem::path& currentDirectory) {
    std::variant<Output, Command> prepared = prepare(arguments, currentDirectory);
    if (Output* output = std::get_if<Output>(&prepared)) return std::move(*output);
    return run(std::get<Command>(prepared));
}

Output run(const std::vector<std::string>& arguments, const std::filesystem::path& currentDirectory,
           int standardOutput) {
    StandardOutput out(standardOutput);
    std::variant<Output, Command> prepared = prepare(arguments, currentDirectory);
    Output output;
    if (Output* given = std::get_if<Output>(&prepared)) {
        output = std::move(*given);
        out.write(output.standardOutput);
        // Already passed on to `out`, so it is emptied to keep the caller from printing it a
        // second time.
        output.standardOutput.clear();
    } else {
        // The callback holds `out` by reference, which lives until this function returns.
        output = run(std::get<Command>(prepared), [&](std::string_view part) { out.write(part); });
    }
    // Comes after both branches, so a failed write of the help text also ends in trouble. It must
    // follow the run, whose result would otherwise overwrite the exit code and message set here.
    out.finish(output);
    return output;
}

}  // namespace brindleaf::CommandLineComparison
