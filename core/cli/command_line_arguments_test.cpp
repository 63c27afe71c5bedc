/*
 * Pins down how command-line arguments turn into a comparison command, a usage error or the help
 * text. Tests of help and errors go through CLC::run and compare the whole Output, so both streams
 * and the exit code must match exactly. Tests of accepted arguments call CLC::parse and look at
 * the resulting Command, so no file is compared. The usage text is checked on its own for layout.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/base/paths.h"
#include "core/cli/command_line_comparison.h"

namespace brindleaf {
namespace {

namespace CLC = CommandLineComparison;
using Args = std::vector<std::string>;

// Stands in for the working folder, so the expected absolute paths don't depend on where the tests
// run.
const std::filesystem::path kHere = "/work/here";

// Usage errors carry a second line pointing to the help; failures of a run itself end after their
// message.
std::string usageError(const std::string& message) {
    return "brindleaf: " + message + "\nRun “brindleaf --help” for usage.\n";
}

TEST(CommandLineArguments, UsageText) {
    std::string text = CLC::usage;
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t feed; (feed = text.find('\n', start)) != std::string::npos; start = feed + 1)
        lines.push_back(text.substr(start, feed - start));
    // The loop stops at the last line feed, so what follows it is added here. With no final line
    // feed in the text, this is the last real line.
    lines.push_back(text.substr(start));
    ASSERT_EQ(lines.size(), 27u);
    EXPECT_NE(text.back(), '\n');
    // Descriptions start in column 26; options too long for it put theirs on the next line.
    for (const std::string& line : lines) {
        if (line.rfind("  -", 0) != 0) continue;
        // Index 24 is column 25, the blank before the description, and index 25 is column 26,
        // where it must start. A line that fails this may hold only the option, without a space
        // after its indent.
        if (line.size() > 25 && line[24] == ' ' && line[25] != ' ') continue;
        EXPECT_EQ(line.find(' ', 2), std::string::npos) << line;
    }
    EXPECT_EQ(lines[11], "                         treat runs of whitespace as one space");
}

TEST(CommandLineArguments, HelpWinsAnywhere) {
    // Help is found even where it would be the value of --exclude, after "--", or behind an
    // unknown option.
    for (const Args& args : {Args{"--quiet", "a", "b", "-h"}, Args{"--quiet", "--exclude", "-h", "a", "b"},
                             Args{"--help"}, Args{"--", "a", "--help"}, Args{"--bogus", "-h"}}) {
        CLC::Output output = CLC::run(args, kHere);
        EXPECT_EQ(output, (CLC::Output{std::string(CLC::usage) + "\n", "", 0})) << args.front();
    }
}

TEST(CommandLineArguments, UsageErrors) {
    struct Case {
        Args args;
        std::string message;
    };
    // A missing mode is reported before a wrong number of paths, as with three paths and no mode.
    // In the non-ASCII pattern the four characters take 8 bytes and 5 UTF-16 units, so a position
    // of 4 shows that whole characters are counted.
    const Case cases[] = {
        {{}, "choose one of --quiet, --brief, --diff and --report"},
        {{"a", "b", "c"}, "choose one of --quiet, --brief, --diff and --report"},
        {{"--brief", "a"}, "give two files or two folders to compare"},
        {{"--brief", "a", "b", "c"}, "give two files or two folders to compare"},
        {{"--brief", "--diff", "a", "b"}, "choose only one of --quiet, --brief, --diff and --report"},
        {{"--report", "x.html", "--report", "y.html", "a", "b"},
         "choose only one of --quiet, --brief, --diff and --report"},
        {{"--report"}, "--report needs a value"},
        {{"--brief", "a", "b", "--ignore"}, "--ignore needs a value"},
        {{"--brief", "a", "b", "--exclude"}, "--exclude needs a value"},
        {{"--brief", "--ignore", "", "a", "b"}, "--ignore : The pattern is empty."},
        // ICU's reason and where it found it, counted in characters.
        {{"--brief", "--ignore", "(", "a", "b"},
         "--ignore (: This isn't a valid regular expression. (U_REGEX_MISMATCHED_PAREN at character 2)"},
        {{"--brief", "--ignore", "\xC3\xA9\xF0\x9F\x98\x80[b", "a", "b"},
         "--ignore \xC3\xA9\xF0\x9F\x98\x80[b: This isn't a valid regular expression. "
         "(U_REGEX_MISSING_CLOSE_BRACKET at character 4)"},
        {{"--diff", "--structure", "a", "b"}, "--structure works with --quiet and --brief"},
        {{"--report", "r.html", "--structure", "a", "b"}, "--structure works with --quiet and --brief"},
        {{"--quiet", "-", "b"}, "unknown option -"},
        {{"--quiet", "--Quiet", "a", "b"}, "unknown option --Quiet"},
        {{"--wrong", "--report"}, "unknown option --wrong"},  // the first failure decides
    };
    for (const Case& c : cases) {
        CLC::Output output = CLC::run(c.args, kHere);
        EXPECT_EQ(output, (CLC::Output{"", usageError(c.message), 2})) << c.message;
    }
}

TEST(CommandLineArguments, Grammar) {
    // Repeating the same mode is allowed. After the first "--" everything is a path, even "-b" and
    // a second "--".
    CLC::Command command = CLC::parse({"-q", "--quiet", "--", "-b", "--"}, kHere);
    EXPECT_EQ(command.mode, CLC::Mode::quiet());
    EXPECT_EQ(command.left, "/work/here/-b");
    EXPECT_EQ(command.right, "/work/here/--");
    EXPECT_EQ(command.options, DiffOptions());
    EXPECT_FALSE(command.structure);

    // Options may stand before, between and after the paths. Repeated patterns are kept in order,
    // "-dash" is taken as a value, and the later -b overrides -w.
    command = CLC::parse({"a", "-w", "--brief", "-b", "-i", "-B", "--ignore-comments", "--ignore", "x+", "--exclude",
                          "*.o", "--ignore", "x+", "--exclude", "-dash", "--structure", "-i", "b"},
                         kHere);
    EXPECT_EQ(command.mode, CLC::Mode::brief());
    EXPECT_EQ(command.options, (DiffOptions{.whitespace = WhitespaceComparison::ignoreChanges,
                                            .ignoreCase = true,
                                            .ignoreBlankLines = true,
                                            .ignoredPatterns = {"x+", "x+"},
                                            .ignoreComments = true}));
    EXPECT_EQ(command.excludedPatterns, (std::vector<std::string>{"*.o", "-dash"}));
    EXPECT_TRUE(command.structure);

    // The last whitespace option wins.
    struct Case {
        Args flags;
        WhitespaceComparison whitespace;
    };
    for (const Case& c :
         {Case{{"-b", "-w"}, WhitespaceComparison::ignoreAll}, Case{{"-w", "-b"}, WhitespaceComparison::ignoreChanges},
          Case{{"--ignore-indentation"}, WhitespaceComparison::ignoreLeading},
          Case{{"-w", "--ignore-trailing-whitespace"}, WhitespaceComparison::ignoreTrailing}}) {
        SCOPED_TRACE(::testing::PrintToString(c.flags));
        Args args = c.flags;
        // A mode and two paths complete the arguments, which would otherwise be a usage error.
        args.insert(args.end(), {"--diff", "a", "b"});
        EXPECT_EQ(CLC::parse(args, kHere).options.whitespace, c.whitespace);
    }
}

TEST(CommandLineArguments, PathsAndReportFiles) {
    // A report file named like an option; the same report twice, relative and absolute.
    CLC::Command command = CLC::parse({"--report", "--quiet", "a", "b"}, kHere);
    EXPECT_EQ(command.mode, CLC::Mode::report("/work/here/--quiet"));
    // From /work/here, "../r.html" is /work/r.html, so both options name one report and don't
    // conflict.
    command = CLC::parse({"--report", "../r.html", "--report", "/work/r.html", "x/../y/./z", "/abs//b/"}, kHere);
    EXPECT_EQ(command.mode, CLC::Mode::report("/work/r.html"));
    EXPECT_EQ(command.left, "/work/here/y/z");
    EXPECT_EQ(command.right, "/abs/b/");  // the trailing slash asks for a folder
    command = CLC::parse({"--brief", "~/left", "~"}, kHere);
    // A leading "~" stands for the home folder and isn't joined to kHere.
    EXPECT_EQ(command.left, paths::standardized(paths::homeDirectory() / "left"));
    EXPECT_EQ(command.right, paths::standardized(paths::homeDirectory()));
}

}  // namespace
}  // namespace brindleaf
