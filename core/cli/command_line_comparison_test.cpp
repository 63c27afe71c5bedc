// The window-free mode as a user meets it: the built executable, run without a display, on
// fixtures made here; standard output, standard error and exit status are checked exactly.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include "core/base/files.h"
#include "core/base/test_support.h"
#include "core/cli/command_line_comparison.h"
#include "core/cli/command_line_test_support.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using testing::CliResult;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::runCli;

// Begins with the line feed that ends the message, so a test writes its sentence without one.
// Mistakes in the arguments end with this tail; troubles met while running, such as a missing
// file, are expected with a plain line feed and no hint, though both exit with 2.
const std::string kUsageTail = "\nRun “brindleaf --help” for usage.\n";

// GoogleTest makes a new object of this class for each test, so each test starts in an empty
// folder of its own and may reuse names such as l.txt. Files written here are named to the program
// relative to that folder, while the expected messages use absolute paths.
class CommandLine : public ::testing::Test {
protected:
    // Must stay declared before `dir`: members are initialised in order of declaration, and `dir`
    // asks this folder for its path.
    testing::TemporaryFolder folder;
    // Expected messages are put together from this string and compared byte for byte, so it is
    // canonical: a temporary folder reached through a symbolic link would otherwise have two
    // spellings.
    std::string dir = fs::canonical(folder.path()).string();

    // Returns the absolute path spelled with `dir`, ready to be put into an expected message. The
    // name may contain folders, and a second call with the same name replaces the contents, which
    // the table-driven tests rely on.
    std::string write(const std::string& name, const std::string& content) {
        folder.write(name, content);
        return dir + "/" + name;
    }
    // Relative names in `args` are looked up in `dir`, where `write` puts its files.
    CliResult run(const std::vector<std::string>& args) { return runCli(args, dir); }

    // The shell's `command -v` succeeds when it finds the program, and `&&` makes the whole line
    // succeed only when both are found, so 0 means that patch and git are both there.
    static bool havePatchTools() {
        return std::system("command -v patch >/dev/null && command -v git >/dev/null") == 0;
    }

    // Applies `patch` with GNU patch and with git apply to copies of `left` (a file or a folder)
    // and expects each copy to hold `right`'s bytes: every file of both sides is rebuilt, except
    // those the patch calls binary and the `excluded` ones, which stay as they were.
    void expectRebuilds(const fs::path& left, const fs::path& right, const std::string& patch,
                        const std::set<std::string>& excluded = {}) {
        // A machine without the tools leaves out the rebuilding alone; the exact expectations
        // around each call still run.
        if (!havePatchTools()) return;
        const fs::path patchFile = folder.write("rebuild.diff", patch);
        const bool folders = fs::is_directory(left);
        // Gathers the names that are regular files on both sides. A file on one side only gets an
        // "Only in" line without contents, so no tool could rebuild it, and a file that faces a
        // folder has no right-hand bytes to compare with.
        std::vector<fs::path> relatives;
        if (folders) {
            for (const auto& entry : fs::recursive_directory_iterator(left))
                if (entry.is_regular_file() && fs::is_regular_file(right / fs::relative(entry.path(), left)))
                    relatives.push_back(fs::relative(entry.path(), left));
        }
        // Each tool starts from a fresh copy of the left side. A copy already patched by the first
        // tool would make the second one fail or prove nothing.
        for (const std::string tool : {"patch", "git"}) {
            SCOPED_TRACE(tool);
            const fs::path work = folder / ("rebuilt-" + tool);
            fs::remove_all(work);
            fs::create_directories(work);
            // One leading part is stripped from the labels of a folder patch, which begin with a/
            // and b/. For two files this is replaced by the number of parts before the name:
            // /tmp/x/a.txt has the parts /, tmp, x and a.txt, so 4 - 1 = 3 leaves a.txt.
            std::string strip = "1";
            fs::path target = work;
            if (folders) {
                fs::copy(left, work, fs::copy_options::recursive);
            } else {
                target = work / left.filename();
                fs::copy_file(left, target);
                // The labels are the absolute paths: strip all but the name.
                strip = std::to_string(std::distance(left.begin(), left.end()) - 1);
            }
            // Both tools run inside the copy. For a file pair GNU patch is told which file to
            // change, so the labels don't matter to it. git has to find the file through the
            // labels, hence the demand that both sides share one name. `--no-backup-if-mismatch`
            // keeps patch from leaving extra .orig files in the copy.
            std::string command = "cd '" + work.string() + "' && ";
            if (tool == "patch")
                command +=
                    folders ? "patch -s -p1 --no-backup-if-mismatch -i '" + patchFile.string() + "'"
                            : "patch -s --no-backup-if-mismatch '" + target.string() + "' '" + patchFile.string() + "'";
            else if (folders || left.filename() == right.filename())
                command += "git apply -p" + strip + " '" + patchFile.string() + "'";
            else
                continue;  // git names the file to patch from the labels
            // What the tools print is thrown away, so the patch itself is shown when one of them
            // refuses it.
            EXPECT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << patch;
            if (!folders) {
                EXPECT_EQ(testing::readFile(target), testing::readFile(right));
                continue;
            }
            for (const fs::path& relative : relatives) {
                SCOPED_TRACE(relative.string());
                // A file the patch doesn't change must still hold the left bytes after patching,
                // so it is compared with the left side. Binary files are recognised by the patch's
                // own line, which names them by whole path even in a folder run, and not by the a/
                // label.
                const bool kept =
                    excluded.count(relative.string()) ||
                    patch.find("Binary files " + (left / relative).string() + " and ") != std::string::npos;
                EXPECT_EQ(testing::readFile(work / relative), testing::readFile((kept ? left : right) / relative));
            }
        }
    }
};

TEST_F(CommandLine, RunsTheBuiltExecutable) {
    // The sanitizer build has no windowed application and so no executable; the same code then
    // runs in process.
    if (!testing::haveExecutable()) GTEST_SKIP() << "no Brindleaf executable in this build";
    // Help is an answer, so it goes to standard output with status 0. The mistakes below leave
    // standard output empty and exit with 2.
    EXPECT_EQ(run({"--help"}), (CliResult{std::string(CommandLineComparison::usage) + "\n", "", 0}));
    EXPECT_EQ(run({}),
              (CliResult{"", "brindleaf: choose one of --quiet, --brief, --diff and --report" + kUsageTail, 2}));
    // No file called a, b or c exists in this test, and the message is about their number: the
    // arguments are checked before the file system is asked about them.
    EXPECT_EQ(run({"--brief", "a", "b", "c"}),
              (CliResult{"", "brindleaf: give two files or two folders to compare" + kUsageTail, 2}));
    EXPECT_EQ(run({"--diff", "--structure", "a", "b"}),
              (CliResult{"", "brindleaf: --structure works with --quiet and --brief" + kUsageTail, 2}));
    // The pattern is compiled while the arguments are parsed, so a broken one is a usage error
    // carrying the regular expression library's own code and position, and the missing files a and
    // b are not mentioned.
    EXPECT_EQ(run({"--brief", "--ignore", "(", "a", "b"}),
              (CliResult{"",
                         "brindleaf: --ignore (: This isn't a valid regular expression. "
                         "(U_REGEX_MISMATCHED_PAREN at character 2)" +
                             kUsageTail,
                         2}));
}

// The libraries that only some runs need are loaded when a run needs them, and a plain text
// comparison needs none of them, nor the shared core and C++ runtime (the executable carries its
// own copies). The dynamic loader names each library it loads.
TEST_F(CommandLine, LoadsLibrariesOnlyWhenARunNeedsThem) {
    if (!testing::haveExecutable()) GTEST_SKIP() << "no Brindleaf executable in this build";
#ifndef BRINDLEAF_DEFERS_LIBRARIES
    GTEST_SKIP() << "this build links the libraries at start-up";
#endif
    write("a.txt", "one\ntwo\n");
    write("b.txt", "one\nTWO\n");
    write("a.plist", "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><key>k</key><true/></dict></plist>\n");
    write("b.plist", "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><key>k</key><false/></dict></plist>\n");
    // Folders whose names are all on one side, two of their files alike: no pair of files is read,
    // so the task pool is never needed.
    write("left/one.txt", "moved\n");
    write("left/two.txt", "left\n");
    write("right/three.txt", "moved\n");
    write("right/four.txt", "right\n");
    // Written without the version that follows a shared library's name, because each entry is
    // searched for as the start of the name the loader prints after "file=".
    const std::vector<std::string> deferred = {"libicuuc.so",  "libicui18n.so", "libtbb.so",    "libxml2.so",
                                               "libplist-2.0", "libarchive.so", "libcrypto.so", "libxxhash.so",
                                               "libuuid.so",   "libacl.so",     "libstdc++.so", "libBrindleafCore.so"};
    // The cases are checked at two strengths. With `needed` empty, no entry of `deferred` may be
    // loaded. Otherwise the entries in `needed` must be loaded, those in `unloaded` must not, and
    // the rest are left unchecked, since one library may bring in another. In the last case
    // libicuuc.so must appear and libtbb.so must not, while libicui18n.so may do either.
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::vector<std::string> needed;         // none: no deferred library may be loaded
        std::vector<std::string> unloaded = {};  // may not be loaded even where others are needed
    };
    const Case cases[] = {
        {{"--brief", "a.txt", "b.txt"}, 1, {}},
        {{"--quiet", "a.txt", "a.txt"}, 0, {}},
        {{"--diff", "a.txt", "b.txt"}, 1, {}},
        {{"--brief", "--ignore-case", "-w", "a.txt", "b.txt"}, 0, {}},
        // Comments are found by the file's language, whose names are collated.
        {{"--quiet", "--ignore-comments", "a.txt", "b.txt"}, 1, {"libicuuc.so", "libicui18n.so"}},
        {{"--quiet", "--structure", "a.plist", "b.plist"}, 1, {"libxml2.so"}},
        // Only the brief list orders names and looks for moved files.
        {{"--quiet", "left", "right"}, 1, {}},
        {{"--brief", "left", "right"}, 1, {"libicuuc.so", "libxxhash.so"}, {"libtbb.so"}},
    };
    // The program inherits this variable, and its dynamic loader then writes what it loads to
    // standard error. That is why the results below are searched for names and not compared
    // exactly. It is removed after the loop so that later tests get clean error output.
    ASSERT_EQ(::setenv("LD_DEBUG", "files", 1), 0);
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::PrintToString(test.arguments));
        CliResult result = run(test.arguments);
        EXPECT_EQ(result.status, test.status) << result.err;
        for (const std::string& library : deferred) {
            const bool loaded = result.err.find("file=" + library) != std::string::npos;
            const bool needed = std::find(test.needed.begin(), test.needed.end(), library) != test.needed.end();
            // Runs the check for each library when nothing is needed, and otherwise just for the
            // ones listed as needed; `needed` is then also the expected value of `loaded`.
            if (test.needed.empty() || needed) {
                EXPECT_EQ(loaded, needed) << library;
            }
            const bool unloaded = std::find(test.unloaded.begin(), test.unloaded.end(), library) != test.unloaded.end();
            if (unloaded) {
                EXPECT_FALSE(loaded) << library;
            }
        }
    }
    ::unsetenv("LD_DEBUG");
}

// Nothing is looked for in the executable's own folder before a comparison: each look is a failed
// open of some system library there. The dynamic loader names every file it tries.
TEST_F(CommandLine, LooksForNoLibraryBesideTheExecutable) {
    if (!testing::haveExecutable()) GTEST_SKIP() << "no Brindleaf executable in this build";
#ifndef BRINDLEAF_DEFERS_LIBRARIES
    GTEST_SKIP() << "this build links the shared core, found beside the executable";
#endif
    write("a.txt", "one\n");
    write("b.txt", "two\n");
    // Makes the loader print each path it tries while searching, successful or not, which shows a
    // failed look that a list of loaded files would leave out.
    ASSERT_EQ(::setenv("LD_DEBUG", "libs", 1), 0);
    const CliResult result = run({"--brief", "a.txt", "b.txt"});
    ::unsetenv("LD_DEBUG");
    EXPECT_EQ(result.status, 1) << result.err;
    // Shows that the loader's listing was captured at all. Without it, the absence checked next
    // would also hold for an empty text.
    EXPECT_NE(result.err.find("trying file="), std::string::npos) << result.err;
    // The closing slash ends the folder's name, so a neighbouring folder whose name merely starts
    // the same way isn't taken for it.
    const std::string beside = "trying file=" + testing::brindleafExecutable().parent_path().string() + "/";
    EXPECT_EQ(result.err.find(beside), std::string::npos) << result.err;
}

TEST_F(CommandLine, TextFiles) {
    std::string a = write("a.txt", "one\ntwo\nthree\n");
    std::string same = write("same.txt", "one\ntwo\nthree\n");
    std::string b = write("b.txt", "one\nTWO\nthree\n");
    std::string crlf = write("crlf.txt", "one\r\ntwo\r\nthree\r\n");
    std::string noNewline = write("nonl.txt", "one\ntwo\nthree");

    // Sameness is told by the status alone: nothing is printed, not even in the modes that
    // describe differences.
    EXPECT_EQ(run({"--brief", "a.txt", "same.txt"}), (CliResult{"", "", 0}));
    EXPECT_EQ(run({"--quiet", "a.txt", "b.txt"}), (CliResult{"", "", 1}));
    // The folder sub doesn't exist, yet the argument is accepted and the message shows the path
    // with "./sub/.." already resolved.
    EXPECT_EQ(run({"--brief", "a.txt", "./sub/../b.txt"}),
              (CliResult{"Files " + a + " and " + b + " differ\n", "", 1}));
    EXPECT_EQ(run({"--diff", "a.txt", "b.txt"}),
              (CliResult{"--- " + a + "\n+++ " + b + "\n@@ -1,3 +1,3 @@\n one\n-two\n+TWO\n three\n", "", 1}));
    // Absolute arguments work like relative ones, and a comparison without differences gives an
    // empty patch without even its two header lines.
    EXPECT_EQ(run({"--diff", a, same}), (CliResult{"", "", 0}));

    // Line endings only.
    EXPECT_EQ(run({"--brief", "a.txt", "crlf.txt"}), (CliResult{"Files " + a + " and " + crlf + " differ\n", "", 1}));
    // A line's ending is part of its exact text: the patch changes every line.
    CliResult endings = run({"--diff", "a.txt", "crlf.txt"});
    EXPECT_EQ(
        endings,
        (CliResult{"Files " + a + " and " + crlf + " have the same text but differ in line endings or encoding\n--- " +
                       a + "\n+++ " + crlf + "\n@@ -1,3 +1,3 @@\n-one\n-two\n-three\n+one\r\n+two\r\n+three\r\n",
                   "", 1}));
    // The two names differ, so this is checked with GNU patch alone; the same holds for the other
    // rebuilds in this test.
    expectRebuilds(a, crlf, endings.out);
    // The carriage return before a line feed counts as trailing whitespace, so ignoring whitespace
    // makes the two files the same. No note about line endings is then printed either, because the
    // verdict is "same".
    EXPECT_EQ(run({"--brief", "-w", "a.txt", "crlf.txt"}), (CliResult{"", "", 0}));
    EXPECT_EQ(run({"--diff", "--ignore-whitespace", "a.txt", "crlf.txt"}), (CliResult{"", "", 0}));

    // A missing final newline.
    EXPECT_EQ(run({"--diff", "a.txt", "nonl.txt"}),
              (CliResult{"--- " + a + "\n+++ " + noNewline +
                             "\n@@ -1,3 +1,3 @@\n one\n two\n-three\n+three\n\\ No newline at end of file\n",
                         "", 1}));
    expectRebuilds(a, noNewline, run({"--diff", "a.txt", "nonl.txt"}).out);
    expectRebuilds(a, b, run({"--diff", "a.txt", "b.txt"}).out);
}

// Files this large are read side by side and searched with more than one thread; the patch must
// still rebuild the right file.
TEST_F(CommandLine, LargeFilesGiveAPatchThatRebuildsTheRightOne) {
    // A fixed seed gives the same sequence with each standard library, so a failure can be
    // repeated.
    std::mt19937 random(5);
    std::string left, right;
    // The number runs from 0 to 4999 and starts again, so each line occurs 32 times in the left
    // file. A line by itself then doesn't tell where it belongs, which makes the search for
    // matching lines hard and a wrongly joined result likely to show in the rebuilt file.
    for (int i = 0; i < 160000; ++i) {
        const std::string line = "line " + std::to_string(i % 5000) + " of a long text that repeats itself\n";
        left += line;
        // Three of 400 values make a change: one removes the line, one adds a line after it and
        // one puts another repeated line in its place. Over 160,000 lines that comes to about
        // 1,200 changes, spread over the whole file.
        switch (random() % 400) {
            case 0: break;  // removed
            case 1: right += line + "an added line " + std::to_string(i) + "\n"; break;
            case 2: right += "line " + std::to_string(random() % 5000) + " of a long text that repeats itself\n"; break;
            default: right += line;
        }
    }
    ASSERT_GE(left.size() + right.size(), std::size_t{8} << 20);
    // One name on both sides, so that git apply can take the patch too.
    const std::string a = write("old/big.txt", left), b = write("new/big.txt", right);
    const CliResult result = run({"--diff", "old/big.txt", "new/big.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "");
    // The patch is too long to spell out, so just its start is compared; that the rest is right is
    // shown by rebuilding.
    EXPECT_THAT(result.out, ::testing::StartsWith("--- " + a + "\n+++ " + b + "\n@@ "));
    expectRebuilds(a, b, result.out);
    EXPECT_EQ(run({"--brief", "old/big.txt", "new/big.txt"}),
              (CliResult{"Files " + a + " and " + b + " differ\n", "", 1}));
}

TEST_F(CommandLine, BinaryAndMissingInputs) {
    std::string text = write("t.txt", "text\n");
    // The length is given because the contents begin with a zero byte: built from the bare
    // literal, the string would be empty and the file would not be binary.
    std::string bin = write("b.bin", std::string("\0\1\2\3", 4));
    std::string bin2 = write("b2.bin", std::string("\0\1\2\3", 4));
    write("folder/x", "x");
    EXPECT_EQ(run({"--diff", "t.txt", "b.bin"}),
              (CliResult{"Binary files " + text + " and " + bin + " differ\n", "", 1}));
    EXPECT_EQ(run({"--brief", "b.bin", "b2.bin"}), (CliResult{"", "", 0}));
    // These two files are identical, yet the result is trouble and not "same": a report of binary
    // files is refused whatever the verdict would be, and no page is left behind.
    EXPECT_EQ(run({"--report", "r.html", "b.bin", "b2.bin"}),
              (CliResult{"", "brindleaf: can't make a report of binary files\n", 2}));
    EXPECT_FALSE(fs::exists(folder / "r.html"));

    EXPECT_EQ(run({"--brief", "t.txt", "nope"}),
              (CliResult{"", "brindleaf: no such file or folder: " + dir + "/nope\n", 2}));
    // When both are missing, the left one is named and the right one is not mentioned.
    EXPECT_EQ(run({"--brief", "gone", "nope"}),
              (CliResult{"", "brindleaf: no such file or folder: " + dir + "/gone\n", 2}));
    // A file against a folder has no verdict, so it is trouble and not a difference, whichever
    // side the folder is on. Inside two compared folders the same mismatch is an ordinary
    // difference with status 1.
    EXPECT_EQ(run({"--brief", "t.txt", "folder"}),
              (CliResult{"", "brindleaf: can't compare a file with a folder\n", 2}));
    EXPECT_EQ(run({"--brief", "folder", "t.txt"}),
              (CliResult{"", "brindleaf: can't compare a file with a folder\n", 2}));
}

TEST_F(CommandLine, RefusesDevicesAndPipes) {
    std::string text = write("t.txt", "text\n");
    // Nothing ever opens the other end of this pipe, so a plain open for reading would wait for
    // ever. In the same way /dev/zero never comes to an end, so both have to be turned away before
    // they are read.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--brief", "/dev/zero", "t.txt"},
                                                 {"--brief", "--structure", "t.txt", "/dev/zero"},
                                                 {"--diff", "t.txt", "fifo"}}) {
        // Picks the argument that isn't t.txt, which may be on either side: with t.txt last it is
        // the one before it. A relative name such as fifo is then made absolute, as the message
        // prints it.
        std::string named = args.back() == "t.txt" ? args[args.size() - 2] : args.back();
        if (named[0] != '/') named = dir + "/" + named;
        EXPECT_EQ(run(args), (CliResult{"", "brindleaf: " + named + " isn't a regular file\n", 2})) << named;
    }
    // Structured files have the same 64 MiB limit as every other read (a sparse file costs nothing).
    write("big.json", "");
    // One byte past the limit, 67,108,865 bytes. Growing the file this way adds a hole and no
    // data, so the test needs hardly any disk space.
    fs::resize_file(folder / "big.json", 64 * 1024 * 1024 + 1);
    write("small.json", "{}");
    CliResult big = run({"--brief", "--structure", "small.json", "big.json"});
    EXPECT_EQ(big.status, 2);
    EXPECT_EQ(big.out, "");
    EXPECT_THAT(big.err, HasSubstr("big.json"));
}

TEST_F(CommandLine, IgnoreOptions) {
    struct Case {
        std::string left, right;
        std::vector<std::string> options;
        int status;
    };
    // Each pair of near-identical cases marks a border between options. With -b a run of spaces
    // equals one space, so "a b" matches "a   b" but not "ab"; with -w the space vanishes and "ab"
    // matches too. The --ignore pattern blanks out the id alone, so a change from v=1 to v=2 still
    // counts.
    const Case cases[] = {
        {"a b\n", "ab\n", {"-w"}, 0},
        {"a b\n", "ab\n", {"-b"}, 1},
        {"a b\n", "a   b\n", {"-b"}, 0},
        {"a b\n", "ab\n", {"-b", "-w"}, 0},  // the last whitespace option wins
        {"a b\n", "ab\n", {"-w", "-b"}, 1},
        {"  a\n", "a\n", {"--ignore-indentation"}, 0},
        {"a  \n", "a\n", {"--ignore-indentation"}, 1},
        {"a  \n", "a\n", {"--ignore-trailing-whitespace"}, 0},
        {"Hello\n", "hello\n", {"-i"}, 0},
        {"Hello\n", "hello\n", {}, 1},
        {"a\nb\n", "a\n\nb\n", {"-B"}, 0},
        {"v=1 id=17\n", "v=1 id=99\n", {"--ignore", "id=[0-9]+"}, 0},
        {"v=1 id=17\n", "v=2 id=99\n", {"--ignore", "id=[0-9]+"}, 1},
    };
    // --quiet leaves the status as the whole answer, so each case can demand that both streams are
    // empty. The options go before the two paths.
    for (const Case& c : cases) {
        write("l.txt", c.left);
        write("r.txt", c.right);
        std::vector<std::string> args = {"--quiet"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"l.txt", "r.txt"});
        EXPECT_EQ(run(args), (CliResult{"", "", c.status})) << c.left << " / " << c.right;
    }
    // Comments go by the language of each file's name.
    struct CommentCase {
        std::string name, left, right;
        std::vector<std::string> options;
        int status;
    };
    // The case with the block comment is the same without -B: its two lines hold nothing but the
    // comment, and such lines do not count as lines at all. A comment at the end of a line, in
    // contrast, leaves the rest of the line behind, its spaces included.
    const CommentCase comments[] = {
        {"c", "int x = 1; // note\n", "int x = 1; // other\n", {}, 0},
        {"c", "int x = 1; // note\n", "int x = 1;\n", {}, 1},  // the space before the comment stays
        {"c", "int x = 1; // note\n", "int x = 1;\n", {"-b"}, 0},
        {"c", "a();\n/* one\n two */\nb();\n", "a();\nb();\n", {}, 0},
        {"c", "a();\n", "b();\n", {}, 1},
        {"py", "x = 1  # note\n", "x = 1  # changed\n", {}, 0},
        {"txt", "x // a\n", "x // b\n", {}, 1},  // no language, no comments
    };
    for (const CommentCase& c : comments) {
        write("l." + c.name, c.left);
        write("r." + c.name, c.right);
        std::vector<std::string> args = {"--quiet", "--ignore-comments"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"l." + c.name, "r." + c.name});
        EXPECT_EQ(run(args), (CliResult{"", "", c.status})) << c.left << " / " << c.right;
    }

    // The verdict follows the options, but a patch always shows the exact changes.
    write("l.txt", "Hello\nsame\n");
    // With -i the first two lines match and "new" alone keeps the files different, so the status
    // is 1. The patch nevertheless replaces all three lines, since it has to rebuild the right
    // file exactly.
    write("r.txt", "hello\nSAME\nnew\n");
    CliResult result = run({"--diff", "-i", "l.txt", "r.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.out, HasSubstr("-Hello\n-same\n+hello\n+SAME\n+new\n"));
    // Without the added line nothing is left that counts, and the patch is empty although the
    // bytes still differ.
    write("r.txt", "hello\nSAME\n");
    EXPECT_EQ(run({"--diff", "-i", "l.txt", "r.txt"}), (CliResult{"", "", 0}));
}

TEST_F(CommandLine, StructureRuns) {
    write("l.json", R"({"name": "x", "nested": {"a": 1, "list": [1, 2]}, "gone": true})");
    write("r.json", R"({"name": "x", "nested": {"a": 2, "list": [1, 2]}, "new": "hi"})");
    // The same data as l.json with its keys in another order at both levels; object keys are
    // matched by name, so this file counts as the same.
    write("same.json", R"({"gone": true, "nested": {"list": [1, 2], "a": 1}, "name": "x"})");
    write("t.txt", "just text\n");
    CliResult result = run({"--brief", "--structure", "l.json", "r.json"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "");
    EXPECT_THAT(result.out, HasSubstr("Changed  $.nested.a: 1 → 2\n"));
    EXPECT_THAT(result.out, HasSubstr("Removed  $.gone: true\n"));
    EXPECT_THAT(result.out, HasSubstr("Added    $.new: \"hi\"\n"));
    // A container whose entries changed isn't reported itself, only the entry $.nested.a is. The
    // count of three line feeds below then shows that nothing else is listed.
    EXPECT_THAT(result.out, Not(HasSubstr("$.nested:")));
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 3);
    EXPECT_EQ(run({"--quiet", "--structure", "l.json", "r.json"}), (CliResult{"", "", 1}));
    EXPECT_EQ(run({"--brief", "--structure", "l.json", "same.json"}), (CliResult{"", "", 0}));
    // The check for a known format comes first, so a plain text file is trouble and not a
    // structure that differs.
    EXPECT_EQ(run({"--brief", "--structure", "t.txt", "l.json"}),
              (CliResult{"", "brindleaf: " + dir + "/t.txt isn't JSON, YAML or a property list\n", 2}));

    // Each side in its own format.
    write("r.yaml", "name: x\nnested:\n  a: 2\n  list: [1, 2]\nnew: hi\n");
    EXPECT_EQ(run({"--brief", "--structure", "l.json", "r.yaml"}),
              (CliResult{"Changed  $.nested.a: 1 → 2\nAdded    $.new: \"hi\"\nRemoved  $.gone: true\n", "", 1}));
    write("same.yml", "gone: true\nname: x\nnested: {a: 1, list: [1, 2]}\n");
    EXPECT_EQ(run({"--quiet", "--structure", "same.yml", "l.json"}), (CliResult{"", "", 0}));

    // Used as a printf format with one gap, the version, so that the two files differ in that
    // single value. The filled text stays far below the size of the buffer.
    const char* plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Version</key>"
        "<string>%s</string><key>Count</key><integer>3</integer></dict></plist>\n";
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, plist, "1.0");
    write("l.plist", buffer);
    std::snprintf(buffer, sizeof buffer, plist, "1.1");
    write("r.plist", buffer);
    EXPECT_EQ(run({"--brief", "--structure", "l.plist", "r.plist"}),
              (CliResult{"Changed  $.Version: \"1.0\" → \"1.1\"\n", "", 1}));

    // A value of another kind on each side is one change, before its containers' entries.
    write("l.yaml", "a: 1\nb: [1, 2]\n");
    write("r2.yaml", "a: 1\nb: 7\n");
    EXPECT_EQ(run({"--brief", "--structure", "l.yaml", "r2.yaml"}),
              (CliResult{"Changed  $.b: [2 items] → 7\nRemoved  $.b[0]: 1\nRemoved  $.b[1]: 2\n", "", 1}));
    EXPECT_EQ(run({"--brief", "--structure", "r2.yaml", "l.yaml"}),
              (CliResult{"Changed  $.b: 7 → [2 items]\nAdded    $.b[0]: 1\nAdded    $.b[1]: 2\n", "", 1}));

    // Ends in the middle of an object. The parser's own words follow the program name, so the test
    // checks the beginning alone.
    write("broken.json", "{\"a\": ");
    result = run({"--brief", "--structure", "broken.json", "l.json"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // Searching backwards from position 0 can find a match nowhere but at the start, so this
    // expression means "begins with". The tests below use the same form.
    EXPECT_EQ(result.err.rfind("brindleaf: ", 0), 0u);
}

// left: different, left-only folder, moved file, file-vs-folder, excluded items.
void makeTrees(testing::TemporaryFolder& folder) {
    folder.write("L/changed.txt", "a\nb\nc\n");
    folder.write("R/changed.txt", "a\nB\nc\n");
    folder.write("L/same.txt", "same\n");
    folder.write("R/same.txt", "same\n");
    // A whole folder that is missing on the right: the runs name the folder once and don't list
    // inner.txt.
    folder.write("L/old/inner.txt", "x\n");
    folder.write("R/added.txt", "new\n");
    // The same contents under two names in one folder. The brief list pairs them as a move; a
    // patch reports them as two one-sided files.
    folder.write("L/docs/moved.md", "moved content\n");
    folder.write("R/docs/renamed.md", "moved content\n");
    // One name that is a file on the left and a folder on the right.
    folder.write("L/kind", "a file\n");
    folder.write("R/kind/child", "in a folder\n");
    folder.write("L/deep/er/nested.txt", "1\n2\n");
    folder.write("R/deep/er/nested.txt", "1\n2\n3\n");
    // Different on both sides but left out by default, so it must not show in a run whatever the
    // options. The two build.o files below differ as well, and they disappear only when a run is
    // given --exclude "*.o".
    folder.write("L/.git/HEAD", "ref\n");
    folder.write("R/.git/HEAD", "other\n");
    folder.write("L/build.o", "obj1");
    folder.write("R/build.o", "obj2");
}

// A kind mismatch is named by its two kinds, as the window's rows name it.
TEST_F(CommandLine, FolderRunsNameBothKindsOfAMismatch) {
    // The folder target is equal on both sides, so that place is the only item the list can name.
    folder.write("L/target/inside.txt", "x\n");
    folder.write("R/target/inside.txt", "x\n");
    folder.write("L/place/child.txt", "y\n");
    // The right-hand place is a link to a real folder. If the link were followed, a folder would
    // be compared with a folder and the difference would be reported in terms of their contents;
    // the expected line shows that the link itself is what counts.
    fs::create_directory_symlink(folder / "R/target", folder / "R/place");
    CliResult brief = run({"--brief", "L", "R"});
    EXPECT_EQ(brief.err, "");
    EXPECT_EQ(brief.status, 1);
    EXPECT_EQ(brief.out, "Folder vs. link: place\n");

    // A report run prints nothing and still tells the verdict by its status; the page carries the
    // same words as the brief list.
    EXPECT_EQ(run({"--report", "report.html", "L", "R"}), (CliResult{"", "", 1}));
    EXPECT_THAT(testing::readFile(folder / "report.html"), HasSubstr("<td class=\"status\">Folder vs. link</td>"));
}

TEST_F(CommandLine, FolderRuns) {
    makeTrees(folder);
    CliResult brief = run({"--brief", "--exclude", "*.o", "L", "R"});
    EXPECT_EQ(brief.err, "");
    EXPECT_EQ(brief.status, 1);
    // Names line up behind the widest label in the list. "File vs. folder:" has 16 characters and
    // one space after it, so "Different:", with 10, gets seven spaces. A list with "Different:"
    // alone has just one space. A moved file takes a single line with both its names.
    EXPECT_EQ(brief.out,
              "Different:       deep/er/nested.txt\n"
              "File vs. folder: kind\n"
              "Left only:       old/\n"
              "Right only:      added.txt\n"
              "Different:       changed.txt\n"
              "Moved:           docs/moved.md → docs/renamed.md\n");

    CliResult diff = run({"--diff", "--exclude", "*.o", "L", "R"});
    EXPECT_EQ(diff.status, 1);
    EXPECT_EQ(diff.err, "");
    // The patch knows no moves, so moved.md and renamed.md appear as "Only in" lines with the
    // absolute folder. Text differences get a/ and b/ labels with relative names, which is what
    // lets -p1 apply the patch inside a copy of L.
    EXPECT_EQ(diff.out,
              "diff a/deep/er/nested.txt b/deep/er/nested.txt\n"
              "--- a/deep/er/nested.txt\n+++ b/deep/er/nested.txt\n@@ -1,2 +1,3 @@\n 1\n 2\n+3\n"
              "Only in " +
                  dir +
                  "/L/docs: moved.md\n"
                  "Only in " +
                  dir +
                  "/R/docs: renamed.md\n"
                  "kind: a file on one side and a folder on the other\n"
                  "Only in " +
                  dir +
                  "/L: old\n"
                  "Only in " +
                  dir +
                  "/R: added.txt\n"
                  "diff a/changed.txt b/changed.txt\n"
                  "--- a/changed.txt\n+++ b/changed.txt\n@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n");
    // These two files exist and differ on both sides but were left out of the run, so the patch
    // says nothing about them and their copies must keep the left bytes.
    expectRebuilds(folder / "L", folder / "R", diff.out, {".git/HEAD", "build.o"});

    // Without the exclusion the object file differs too; identical trees are the same.
    EXPECT_THAT(run({"--brief", "L", "R"}).out, HasSubstr("Different:       build.o\n"));
    folder.write("S/a.txt", "x\n");
    folder.write("T/a.txt", "x\n");
    EXPECT_EQ(run({"--brief", "S", "T"}), (CliResult{"", "", 0}));
    EXPECT_EQ(run({"--quiet", "L", "R"}), (CliResult{"", "", 1}));
}

// Runs the command as a user without special rights (root reads every file).
CliResult runUnprivileged(const std::vector<std::string>& args, const std::string& dir) {
    // The result comes back from the other user's run as one string, so its three parts are joined
    // with zero bytes: status, standard output, standard error. The separator is written as a
    // character because the string literal "\0" would append nothing.
    const std::string answer = testing::asUnprivilegedUser([&] {
        CliResult result = runCli(args, dir);
        return std::to_string(result.status) + '\0' + result.out + '\0' + result.err;
    });
    CliResult result;
    // Splits the answer at its first two zero bytes. If there is no first one, `first + 1` wraps
    // round to 0 and the second search fails as well, so one test covers both cases. An answer
    // that isn't a packed result is handed back as error text with status -1 and shows up in the
    // failed expectation.
    const std::size_t first = answer.find('\0'), second = answer.find('\0', first + 1);
    if (second == std::string::npos) return {"", answer, -1};
    result.status = std::stoi(answer.substr(0, first));
    result.out = answer.substr(first + 1, second - first - 1);
    result.err = answer.substr(second + 1);
    return result;
}

TEST_F(CommandLine, UnreadableItemsAreListedAndAreTrouble) {
    // Lets the other user enter the temporary folder; otherwise nothing in it could be reached and
    // the messages would be about the folder and not about the single file.
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    folder.write("L/secret.txt", "a\n");
    folder.write("R/secret.txt", "b\n");
    folder.write("L/changed.txt", "a\n");
    folder.write("R/changed.txt", "b\n");
    ::chmod((folder / "R/secret.txt").c_str(), 0);
    // Everything else is listed, but the answer is not known: exit 2.
    CliResult result = runUnprivileged({"--brief", "L", "R"}, dir);
    // A difference is already certain through changed.txt, yet the status is 2 and not 1: an
    // unread item outranks a known difference. The list goes to standard output as usual, and the
    // count goes to standard error.
    EXPECT_EQ(result, (CliResult{"Different:  changed.txt\nCan't read: secret.txt\n",
                                 "brindleaf: 1 item could not be read\n", 2}));
    // Being quiet silences the list, not the trouble: the count is still printed.
    EXPECT_EQ(runUnprivileged({"--quiet", "L", "R"}, dir), (CliResult{"", "brindleaf: 1 item could not be read\n", 2}));

    // A file run names the whole path and gives no advice meant for the windows.
    EXPECT_EQ(runUnprivileged({"--brief", "L/secret.txt", "R/secret.txt"}, dir),
              (CliResult{"", "brindleaf: You don't have permission to read “" + dir + "/R/secret.txt”.\n", 2}));

    // Behind a folder that may not be searched, the item is there but can't be reached: the
    // system's reason, not "no such file".
    folder.write("closed/inside.txt", "a\n");
    ::chmod((folder / "closed").c_str(), 0);
    // Searching a folder needs its execute permission, which mode 0 takes away, so even asking
    // about inside.txt fails with "Permission denied". Reporting it as missing would be wrong,
    // because the program can't know that.
    EXPECT_EQ(runUnprivileged({"--brief", "closed/inside.txt", "L/changed.txt"}, dir),
              (CliResult{"", "brindleaf: can't read " + dir + "/closed/inside.txt: Permission denied\n", 2}));
    ::chmod((folder / "closed").c_str(), 0755);

    // A compared folder that can't be read is named by its whole path: both sides may share a name.
    folder.write("L2/same/a.txt", "a\n");
    folder.write("R2/same/a.txt", "a\n");
    ::chmod((folder / "R2/same").c_str(), 0);
    for (const char* mode : {"--brief", "--quiet"})
        EXPECT_EQ(runUnprivileged({mode, "L2/same", "R2/same"}, dir),
                  (CliResult{"", "brindleaf: can't read " + dir + "/R2/same: Permission denied\n", 2}));
    ::chmod((folder / "R2/same").c_str(), 0755);

    // A line feed in the name cannot forge a line, not even through the message that names it.
    fs::rename(folder / "R/secret.txt", folder / "R/x\nFiles a and b differ");
    // The right-hand file was renamed and not written anew, so it still has mode 0 and can't be
    // read; the left one can. With the other files removed, this name is all that is left to
    // print.
    folder.write("L/x\nFiles a and b differ", "a\n");
    fs::remove(folder / "L/secret.txt");
    fs::remove(folder / "L/changed.txt");
    fs::remove(folder / "R/changed.txt");
    result = runUnprivileged({"--diff", "L", "R"}, dir);
    EXPECT_EQ(result.status, 2);
    // A single line feed means a single line. Printed raw, the name would have made a second line
    // that looks just like a verdict about two files called a and b.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << result.out;
    EXPECT_EQ(result.out.rfind("Can't read \"x\\nFiles a and b differ\": ", 0), 0u) << result.out;
}

TEST_F(CommandLine, AFailedWriteOfTheOutputIsTrouble) {
    if (!testing::haveExecutable()) GTEST_SKIP() << "no Brindleaf executable in this build";
    write("l.txt", "one\n");
    write("r.txt", "two\n");
    // Linux lets /dev/full be opened but fails each write with "No space left on device". The
    // files differ, but a reader who got no patch must not be told 1, so the status is 2.
    EXPECT_EQ(testing::spawnCli({"--diff", "l.txt", "r.txt"}, dir, -1, "/dev/full"),
              (CliResult{"", "brindleaf: can't write to standard output: No space left on device\n", 2}));
    // Nothing to write, nothing lost.
    EXPECT_EQ(testing::spawnCli({"--diff", "l.txt", "l.txt"}, dir, -1, "/dev/full"), (CliResult{"", "", 0}));
}

// Runs that print each kind of output, over files made in `folder`.
struct StreamCase {
    std::string name;
    std::vector<std::string> args;
};

// Writes the files and returns the runs that use them. A test that brings its own arguments may
// call it for the files alone and drop the list.
std::vector<StreamCase> streamCases(testing::TemporaryFolder& folder) {
    std::string longLeft, longRight;
    // Each fifth line of 40,000 differs, which gives 8,000 separate changes and a patch far longer
    // than a small pipe can hold.
    for (int i = 0; i < 40'000; ++i) {
        longLeft += "line " + std::to_string(i) + "\n";
        longRight += (i % 5 == 0 ? "LINE " : "line ") + std::to_string(i) + "\n";
    }
    folder.write("long-l.txt", longLeft);
    folder.write("long-r.txt", longRight);
    folder.write("crlf.txt", "one\r\ntwo\r\n");
    folder.write("lf.txt", "one\ntwo\n");
    // A folder whose patch has a same-text note, headers, a binary file and one-sided items, in
    // name order.
    folder.write("L/a.txt", "one\r\n");
    folder.write("R/a.txt", "one\n");
    // The length keeps the zero byte in the middle, and that byte is what makes the pair binary;
    // the literal alone would end after the x on both sides.
    folder.write("L/b.bin", std::string("x\0y", 3));
    folder.write("R/b.bin", std::string("x\0z", 3));
    folder.write("L/c.txt", longLeft);
    folder.write("R/c.txt", longRight);
    folder.write("L/only-left.txt", "l\n");
    folder.write("R/only-right.txt", "r\n");
    folder.write("l.json", R"({"a": 1, "b": [1, 2]})");
    folder.write("r.json", R"({"a": 2, "b": [1]})");
    return {
        {"help", {"--help"}},
        {"usage error", {"--diff"}},
        {"long patch", {"--diff", "long-l.txt", "long-r.txt"}},
        {"same text", {"--diff", "crlf.txt", "lf.txt"}},
        {"folder patch", {"--diff", "L", "R"}},
        {"folder list", {"--brief", "L", "R"}},
        {"structure", {"--brief", "--structure", "l.json", "r.json"}},
        {"ignore options", {"--diff", "--ignore-case", "long-l.txt", "long-r.txt"}},
        {"missing", {"--diff", "long-l.txt", "nothing.txt"}},
    };
}

TEST_F(CommandLine, StreamedOutputIsTheCollectedOutput) {
    for (const StreamCase& c : streamCases(folder)) {
        SCOPED_TRACE(c.name);
        // The collecting form is the yardstick: the same arguments are then run again with a file
        // descriptor, and the bytes in the file must equal the string collected here. Both run in
        // this process, so the test needs no built executable.
        const CommandLineComparison::Output collected = CommandLineComparison::run(c.args, dir);
        const fs::path file = folder / "streamed.out";
        // O_TRUNC empties the file left by the case before, whose longer output would otherwise
        // remain behind a shorter one.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const CommandLineComparison::Output streamed = CommandLineComparison::run(c.args, dir, fd);
        ::close(fd);
        EXPECT_EQ(streamed.standardOutput, "");
        EXPECT_EQ(testing::readFile(file), collected.standardOutput);
        EXPECT_EQ(streamed.standardError, collected.standardError);
        EXPECT_EQ(streamed.exitCode, collected.exitCode);
    }
}

TEST_F(CommandLine, AWriteThatFailsMidwayIsTroubleUnlessTheReaderLeft) {
    // A closed pipe gives EPIPE, not a signal that would end the tests.
    struct sigaction ignore {
    }, old{};
    // The setting holds for the whole process, so the earlier one is kept in `old` and put back at
    // the end. With the signal ignored, a write to a pipe without a reader fails with EPIPE and
    // the run can deal with it.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &old);
    streamCases(folder);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--diff", "long-l.txt", "long-r.txt"},
                                                 std::vector<std::string>{"--diff", "L", "R"}}) {
        SCOPED_TRACE(args[1]);
        // The complete output, taken without a pipe, is the measure for what got through below.
        const std::string whole = CommandLineComparison::run(args, dir).standardOutput;
        // A pipe that takes a page and then refuses: the output breaks off midway.
        int full[2];
        // The run writes from this same thread and nobody reads meanwhile, so a blocking pipe
        // would hang once full. O_NONBLOCK turns the full pipe into a write that fails with
        // EAGAIN.
        ASSERT_EQ(::pipe2(full, O_CLOEXEC | O_NONBLOCK), 0);
        ::fcntl(full[1], F_SETPIPE_SZ, 4096);
        // The size is asked for and not assumed, because the kernel may grant more than was
        // requested. The assertion after it makes sure that the output can't fit; otherwise no
        // write would fail.
        const long room = ::fcntl(full[1], F_GETPIPE_SZ);
        ASSERT_LT(room, long(whole.size()));
        CommandLineComparison::Output output = CommandLineComparison::run(args, dir, full[1]);
        // One byte more than the pipe can hold, so a single read takes all there is. The string is
        // then cut to the bytes that really arrived.
        std::string written(std::size_t(room) + 1, '\0');
        const ssize_t n = ::read(full[0], written.data(), written.size());
        written.resize(n > 0 ? std::size_t(n) : 0);
        ::close(full[0]);
        ::close(full[1]);
        EXPECT_EQ(output.exitCode, CommandLineComparison::Exit::trouble);
        EXPECT_EQ(output.standardError,
                  "brindleaf: can't write to standard output: " + files::errnoMessage(EAGAIN) + "\n");
        // What arrived must be the exact start of the full output: nothing is skipped, reordered
        // or added after the failed write.
        EXPECT_EQ(whole.substr(0, written.size()), written);

        // A reader that went away wanted no more: the answer stands.
        int gone[2];
        // The reading end is closed before the run starts, so the very first write finds no
        // reader.
        ASSERT_EQ(::pipe2(gone, O_CLOEXEC), 0);
        ::close(gone[0]);
        output = CommandLineComparison::run(args, dir, gone[1]);
        ::close(gone[1]);
        // Compares all three fields: no message, and status 1 for "different", although nobody
        // received the patch.
        EXPECT_EQ(output, (CommandLineComparison::Output{"", "", CommandLineComparison::Exit::different}));
    }
    ::sigaction(SIGPIPE, &old, nullptr);
}

TEST_F(CommandLine, PathsAreWhatTheFileSystemOpens) {
    std::string l = write("l.txt", "one\n");
    std::string r = write("r.txt", "two\n");
    write("L/a", "a\n");
    write("R/a", "a\n");
    struct Case {
        std::vector<std::string> args;
        CliResult result;
    };
    // In the slash cases the message keeps the slash, also for "r.txt/.", which asks for a folder
    // just as "r.txt/" does. A slash after a real folder changes nothing, and "L/" against a file
    // is the ordinary mismatch and not a complaint about the slash.
    const Case cases[] = {
        // An empty argument is no path, not the current folder.
        {{"--quiet", "", "."}, {"", "brindleaf: no such file or folder: “”\n", 2}},
        {{"--quiet", ".", ""}, {"", "brindleaf: no such file or folder: “”\n", 2}},
        // A trailing slash asks for a folder.
        {{"--brief", "l.txt/", "r.txt"}, {"", "brindleaf: " + l + "/ isn't a folder\n", 2}},
        {{"--brief", "l.txt", "r.txt/."}, {"", "brindleaf: " + r + "/ isn't a folder\n", 2}},
        {{"--brief", "L/", "R/"}, {"", "", 0}},
        {{"--brief", "L/", "l.txt"}, {"", "brindleaf: can't compare a file with a folder\n", 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(run(c.args), c.result);
    }

    // ".." after a symbolic link goes up from where the link leads.
    write("deep/inner/keep", "");
    std::string deep = write("deep/f.txt", "deep\n");
    write("f.txt", "top\n");
    fs::create_symlink(folder / "deep/inner", folder / "link");
    // link leads to deep/inner, so link/.. is deep and the argument names deep/f.txt. Had
    // "link/.." simply been struck out of the text, both arguments would name the top f.txt and
    // the files would be the same.
    EXPECT_EQ(run({"--brief", "link/../f.txt", "f.txt"}),
              (CliResult{"Files " + deep + " and " + dir + "/f.txt differ\n", "", 1}));
    EXPECT_EQ(run({"--brief", "link/../f.txt", "deep/f.txt"}), (CliResult{"", "", 0}));
}

TEST_F(CommandLine, LineEndingsAndEncodingsAreNotIgnoredByOtherOptions) {
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        std::string left, right;
        std::vector<std::string> options;
        int status;
    };
    // In the cases with status 1 the texts match once the options are applied, and just the ending
    // or the encoding is left. "caf\xE9" and "caf\xC3\xA9" are one word in two encodings, so they
    // differ, while "Caf\xE9" and "caf\xE9" share an encoding and pass with -i. With -B, "a"
    // against "a\n\n" loses its blank line, but the first line still lacks a line feed on the
    // left.
    const Case cases[] = {
        {"Hello\r\nworld\r\n", "hello\nworld\n", {"-i"}, 1},
        {"a\r\n", "a\n", {"-B"}, 1},
        {"a\r\n", "a\n", {"--ignore", "x"}, 1},
        {"a\r\n", "a\n", {"--ignore-indentation"}, 1},
        {"a\r\n", "a\n", {"--ignore-comments"}, 1},
        // Whitespace options that drop trailing whitespace drop line endings too.
        {"a\r\n", "a\n", {"-w"}, 0},
        {"a\r\n", "a\n", {"-b"}, 0},
        {"a \r\n", "a\n", {"--ignore-trailing-whitespace"}, 0},
        {bom + "a\n", "a\n", {"-w"}, 1},
        {"caf\xE9\n", "caf\xC3\xA9\n", {"-i"}, 1},
        {"Caf\xE9\n", "caf\xE9\n", {"-i"}, 0},
        {"Hello\r\n", "hello\r\n", {"-i"}, 0},
        {"a\nb", "A\nb\n", {"-i"}, 1},
        // Options that drop lines do not make line endings differ.
        {"a\r\nb\r\n", "a\r\n\r\nb\r\n", {"-B"}, 0},
        {"", "\n\n", {"-B"}, 0},
        {"\r\n", "", {"-B"}, 0},
        {"a", "a\n\n", {"-B"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.left) + " / " + ::testing::PrintToString(c.right) + " " +
                     ::testing::PrintToString(c.options));
        std::string l = write("l.txt", c.left);
        std::string r = write("r.txt", c.right);
        std::vector<std::string> args = {"--brief"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"l.txt", "r.txt"});
        // --brief says why files that compare the same as text differ.
        EXPECT_EQ(run(args),
                  (CliResult{c.status == 0 ? "" : "Files " + l + " and " + r + " differ in line endings or encoding\n",
                             "", c.status}));
        // A folder run judges the pair by the same rule.
        write("L/f.txt", c.left);
        write("R/f.txt", c.right);
        // Drops the two file names from the end and keeps the mode and the options, so the folder
        // run is judged by exactly the same settings.
        args.resize(args.size() - 2);
        args.insert(args.end(), {"L", "R"});
        EXPECT_EQ(run(args), (CliResult{c.status == 0 ? "" : "Different: f.txt\n", "", c.status}));
    }
}

TEST_F(CommandLine, ContentsCannotReachTheTerminalRaw) {
    // The escapes are decoded by the JSON parser, so the key holds a real escape character and the
    // values real control characters. A key and values are used because both end up in the printed
    // line.
    write("l.json", "{\"key\\u001b[31m\": \"red\\u0000\", \"same\": 1}");
    write("r.json", "{\"key\\u001b[31m\": \"blue\\u0007\", \"same\": 1}");
    CliResult result = run({"--brief", "--structure", "l.json", "r.json"});
    EXPECT_EQ(result.status, 1);
    // The length of 3 puts the zero byte into the set of characters searched for; without it the
    // set would end before that byte.
    EXPECT_EQ(result.out.find_first_of(std::string("\x1b\x07\0", 3)), std::string::npos)
        << ::testing::PrintToString(result.out);
    // The escape character, 27, is printed as a backslash and its octal digits, 033, so the rest
    // of the key stays readable and can't change the terminal's colour.
    EXPECT_THAT(result.out, HasSubstr("\\033[31m"));
}

TEST_F(CommandLine, StructureErrorsNameTheBrokenFile) {
    std::string broken = write("broken.json", "{\"a\": ");
    write("good.json", "{}");
    // The broken file is tried on each side. The message must start with its path both times,
    // because the parser's complaint alone doesn't tell which of the two files it is about.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--brief", "--structure", "broken.json", "good.json"},
          {"--brief", "--structure", "good.json", "broken.json"}}) {
        CliResult result = run(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.rfind("brindleaf: " + broken + ": ", 0), 0u) << result.err;
    }
}

TEST_F(CommandLine, SaysWhenCommentsOfAHugeTextAreCompared) {
    // Past 16,000,000 characters comments are not looked for.
    std::string huge = "int x; // " + std::string(16'000'000, 'c') + "\n";
    std::string l = write("l.c", huge);
    write("r.c", "int x;\n");
    // The comment is compared as text, so the files differ. The user asked for comments to be
    // ignored and would be misled by a bare status 1, so the note appears even with --quiet. It
    // names the long file only.
    EXPECT_EQ(
        run({"--quiet", "--ignore-comments", "l.c", "r.c"}),
        (CliResult{
            "", "brindleaf: comments in " + l + " were compared: the text is longer than 16,000,000 characters\n", 1}));
    // No space stands before this comment, so taking it out leaves exactly "int x;" and the files
    // are the same without a whitespace option.
    write("small.c", "int x;// note\n");
    EXPECT_EQ(run({"--quiet", "--ignore-comments", "small.c", "r.c"}), (CliResult{"", "", 0}));
}

// Every patch we print must rebuild the right side with GNU patch and with git apply.
TEST_F(CommandLine, PatchesApplyWithPatchAndGitApply) {
    if (std::system("command -v patch >/dev/null && command -v git >/dev/null") != 0)
        GTEST_SKIP() << "GNU patch or git is missing";
    struct Pair {
        std::string left, right;
    };
    const Pair pairs[] = {
        {"a\nb\nc\n", "a\nB\nc\n"},
        {"one\r\ntwo\r\n", "one\r\nTWO\r\nthree\r\n"},
        {"no newline", "no newline\n"},
        {"x\n", "x"},
        {"", "new text\n"},
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n", "1\n2\n3\nfour\n5\n6\n7\n8\n9\n10\neleven\n12\n13\n"},
    };
    int index = 0;
    for (const Pair& pair : pairs) {
        std::string name = "p" + std::to_string(index++);
        write(name + "/l/f.txt", pair.left);
        write(name + "/r/f.txt", pair.right);
        // The two sides are folders holding one f.txt each, so the patch has a/ and b/ labels and
        // both tools can apply it.
        CliResult diff = run({"--diff", name + "/l", name + "/r"});
        ASSERT_EQ(diff.status, 1) << diff.err;
        write(name + ".diff", diff.out);
        for (const char* tool : {"patch", "git"}) {
            // The work folder is emptied for each tool, since the first one has already changed
            // the file in it.
            fs::remove_all(folder / "work");
            fs::create_directories(folder / "work");
            fs::copy(folder / name / "l", folder / "work", fs::copy_options::recursive);
            std::string command = "cd " + dir + "/work && " +
                                  (std::string(tool) == "patch" ? "patch -s -p1 < ../" + name + ".diff"
                                                                : "git apply -p1 ../" + name + ".diff") +
                                  " >/dev/null 2>&1";
            EXPECT_EQ(std::system(command.c_str()), 0) << tool << "\n" << diff.out;
            EXPECT_EQ(testing::readFile(folder / "work/f.txt"), pair.right) << tool << "\n" << diff.out;
        }
        // A file run's patch applies too.
        CliResult fileDiff = run({"--diff", name + "/l/f.txt", name + "/r/f.txt"});
        write(name + "-file.diff", fileDiff.out);
        fs::remove_all(folder / "work");
        fs::create_directories(folder / "work");
        fs::copy(folder / name / "l" / "f.txt", folder / "work" / "f.txt");
        // f.txt is named on the command line because the labels of a file run are absolute paths,
        // which lead to the original and not to this copy.
        std::string command = "cd " + dir + "/work && patch -s f.txt < ../" + name + "-file.diff >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << fileDiff.out;
        EXPECT_EQ(testing::readFile(folder / "work/f.txt"), pair.right) << fileDiff.out;
    }
}

// The files are judged on their bytes as the loader would judge them once decoded: the note of the
// same text, binary against text, and a wide text against binary for --brief.
TEST_F(CommandLine, VerdictsFollowTheDecodedTexts) {
    const std::string bom = "\xEF\xBB\xBF";
    // 9,000 characters on the first line push whatever follows past the first 8,192 bytes.
    const std::string longText = std::string(9000, 'a') + "\n";
    struct Case {
        std::string name, left, right;
        bool sameText;  // --diff writes the note before the patch
    };
    // The note needs equal lines after decoding. "a\r\n\n" and "a\n\r\n" are both the line a and
    // an empty line, so it appears; "a\r\n" is one line and "a\n\n" two, so it doesn't. A missing
    // final line feed isn't covered by the note either.
    const Case cases[] = {
        {"latin1-utf8", "caf\xE9\n", "caf\xC3\xA9\n", true},
        {"latin1-utf8-other", "caf\xE9 x\n", "caf\xC3\xA9 y\n", false},
        {"utf8-after-non-ascii", "caf\xC3\xA9\nx\n", "caf\xC3\xA9\ny\n", false},
        {"cp1252-endings", "\x93q\x94\r\n", "\x93q\x94\n", true},
        {"mark", bom + "a\n", "a\n", true},
        {"mark-other", bom + "a\n", "b\n", false},
        {"cr-lf", "a\rb\r", "a\nb\n", true},
        {"crlf-and-lf", "a\r\n\n", "a\n\r\n", true},
        {"cr-crlf", "a\r\r\n", "a\n\n", true},
        {"crlf-one-line-less", "a\r\n", "a\n\n", false},
        {"ends-differ", "a\n", "a", false},
        // Control bytes and zero bytes after the first 8,192 bytes leave a text a text.
        {"late-controls", longText + std::string(20, '\x01') + "\n", longText, false},
        {"late-zero", longText + std::string("\0\n", 2), longText, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string l = write(c.name + "-l.txt", c.left), r = write(c.name + "-r.txt", c.right);
        const CliResult diff = run({"--diff", l, r});
        EXPECT_EQ(diff.status, 1);
        const std::string note =
            "Files " + l + " and " + r + " have the same text but differ in line endings or encoding\n";
        // Both directions are checked: the note must open the output when it is expected and must
        // not be there otherwise. The patch headers have to follow in each case.
        EXPECT_EQ(diff.out.rfind(note, 0) == 0, c.sameText) << diff.out;
        EXPECT_THAT(diff.out, HasSubstr("--- " + l + "\n+++ " + r + "\n"));
        expectRebuilds(l, r, diff.out);
        // No ignore option is given, so --brief doesn't explain itself, not even for the pairs
        // that have the same text.
        EXPECT_EQ(run({"--brief", l, r}), (CliResult{"Files " + l + " and " + r + " differ\n", "", 1}));
    }

    // A mark with invalid UTF-8 after it is binary; UTF-16 text is text to --brief but binary to
    // --diff, and UTF-16 that does not decode is binary to both.
    const std::string text = write("text.txt", "a\n");
    // The mark promises UTF-8, but the byte 0xFF can never occur in UTF-8, so the promise is
    // broken and the file isn't taken for text in another encoding.
    const std::string badMark = write("bad-mark.txt", bom + "a\xFF\n");
    // The literal is split because a hexadecimal escape takes all the hexadecimal digits that
    // follow it: "\xFEa" would be one escape and not two bytes. The length of 6 keeps the zero
    // bytes in the string.
    const std::string wide = write("wide.txt", std::string("\xFF\xFE"
                                                           "a\0\n\0",
                                                           6));
    const std::string wide2 = write("wide2.txt", std::string("\xFF\xFE"
                                                             "b\0\n\0",
                                                             6));
    // UTF-16 without a mark, recognised as text from its bytes alone: --brief calls it a file and
    // --diff calls it binary, just like the marked ones.
    const std::string markless = write("markless.txt", std::string("a\0b\0c\0\n\0", 8));
    // The bytes 0x00 0xD8 are the unit D800, the first half of a surrogate pair. A line feed
    // follows where the second half would have to be, so the text can't be decoded.
    const std::string badWide = write("bad-wide.txt", std::string("\xFF\xFE"
                                                                  "a\0\x00\xD8\n\0",
                                                                  8));
    const auto binary = [](const std::string& a, const std::string& b) {
        return CliResult{"Binary files " + a + " and " + b + " differ\n", "", 1};
    };
    const auto files = [](const std::string& a, const std::string& b) {
        return CliResult{"Files " + a + " and " + b + " differ\n", "", 1};
    };
    EXPECT_EQ(run({"--diff", badMark, text}), binary(badMark, text));
    EXPECT_EQ(run({"--brief", text, badMark}), binary(text, badMark));
    EXPECT_EQ(run({"--diff", wide, wide2}), binary(wide, wide2));
    EXPECT_EQ(run({"--brief", wide, wide2}), files(wide, wide2));
    EXPECT_EQ(run({"--brief", markless, text}), files(markless, text));
    EXPECT_EQ(run({"--diff", markless, text}), binary(markless, text));
    EXPECT_EQ(run({"--brief", badWide, wide}), binary(badWide, wide));
    EXPECT_EQ(run({"--quiet", badWide, wide}), (CliResult{"", "", 1}));
}

// Patches are written in each file's own bytes: any encoding, line ending, mark and name rebuilds.
TEST_F(CommandLine, PatchesRebuildEveryEncodingLineEndingMarkAndName) {
    if (!havePatchTools()) GTEST_SKIP() << "GNU patch or git is missing";
    const std::string bom = "\xEF\xBB\xBF";
    struct Encoding {
        std::string name;
        std::string word, changed;  // in the encoding's bytes
    };
    // The words are raw bytes of each encoding. In the last row 0xC3 opens a two-byte UTF-8
    // character but a bracket follows, so the text is not UTF-8 at all. Some words are split so
    // that a letter such as b isn't read as part of the escape before it.
    const Encoding encodings[] = {
        {"utf8", "caf\xC3\xA9", "th\xC3\xA9"},
        {"latin1", "caf\xE9",
         "\xFC"
         "ber"},
        {"cp1252", "\x93quoted\x94",
         "\x80"
         "uro"},
        {"invalid", "a\xC3(b",
         "\xFF\xFE"
         "z"},
    };
    // The ending of the left and the right file. Unequal pairs change each line of the file, equal
    // ones change the middle word alone.
    const std::pair<std::string, std::string> endings[] = {{"\n", "\n"},   {"\r\n", "\r\n"}, {"\r\n", "\n"},
                                                           {"\n", "\r\n"}, {"\r", "\r"},     {"\r", "\n"}};
    // Names that a patch header has to treat with care: a space, a tab and letters outside ASCII.
    const std::string names[] = {"plain", "with space", "tab\there", "caf\xC3\xA9 \xC3\xBCn\xC3\xAF"};
    auto text = [](const std::vector<std::string>& lines, const std::string& ending) {
        std::string out;
        for (const std::string& line : lines) out += line + ending;
        return out;
    };
    int index = 0;
    std::vector<std::pair<std::string, std::string>> files;  // relative name, expected line
    for (const Encoding& e : encodings) {
        for (const auto& [leftEnding, rightEnding] : endings) {
            // The two bits of `marks` say which side gets a byte order mark: 1 the left, 2 the
            // right, 3 both. The mark used is the UTF-8 one, so the other encodings run once
            // without it. That makes 6 × (4 + 1 + 1 + 1) = 42 pairs.
            for (int marks = 0; marks < (e.name == "utf8" ? 4 : 1); ++marks) {
                // The names take turns and the running number keeps them apart, so the first files
                // are plain-0.txt and "with space-1.txt", which are looked for by name below.
                const std::string& name = names[std::size_t(index) % std::size(names)];
                const std::string relative = name + "-" + std::to_string(index++) + ".txt";
                std::string left = text({"one", e.word, "three", "four", "five"}, leftEnding);
                std::string right = text({"one", e.changed, "three", "four", "five"}, rightEnding);
                if (marks & 1) left = bom + left;
                if (marks & 2) right = bom + right;
                write("L/" + relative, left);
                write("R/" + relative, right);
                // The line ending or the mark alone also changes a file.
                std::string sameText = text({"one", e.word, "three", "four", "five"}, rightEnding);
                if (marks & 2) sameText = bom + sameText;
                // With equal endings and equal marks the two files would be identical and are not
                // written: the loop at the end expects each file in L to differ from its partner.
                if (sameText != left) {
                    write("L/same-" + relative, left);
                    write("R/same-" + relative, sameText);
                }
            }
        }
    }
    // UTF-16 files cannot be patched: they are binary differences, as for patch tools.
    write("L/wide.txt", std::string("\xFF\xFE"
                                    "a\0\n\0",
                                    6));
    write("R/wide.txt", std::string("\xFF\xFE"
                                    "b\0\n\0",
                                    6));

    CliResult diff = run({"--diff", "L", "R"});
    EXPECT_EQ(diff.status, 1);
    EXPECT_EQ(diff.err, "");
    EXPECT_THAT(diff.out, HasSubstr("Binary files " + dir + "/L/wide.txt and " + dir + "/R/wide.txt differ\n"));
    EXPECT_THAT(diff.out, HasSubstr("--- a/plain-0.txt\n+++ b/plain-0.txt\n"));
    // A tab closes a name that contains a space, so that the patch tools can tell where the name
    // ends.
    EXPECT_THAT(diff.out, HasSubstr("--- a/with space-1.txt\t\n+++ b/with space-1.txt\t\n"));
    // One patch holds all the pairs at once, so a mistake in one file's part can also show up as
    // damage to the files after it.
    expectRebuilds(folder / "L", folder / "R", diff.out);

    for (const auto& entry : fs::directory_iterator(folder / "L")) {
        const std::string relative = entry.path().filename().string();
        SCOPED_TRACE(relative);
        // Goes through the same files one by one, because a file run writes absolute labels and
        // takes its own path to the patch. Both sides share a name here, so git apply is tried as
        // well.
        CliResult fileDiff = run({"--diff", "L/" + relative, "R/" + relative});
        EXPECT_EQ(fileDiff.status, 1);
        if (relative == "wide.txt")
            EXPECT_EQ(fileDiff.out, "Binary files " + dir + "/L/wide.txt and " + dir + "/R/wide.txt differ\n");
        else
            expectRebuilds(entry.path(), folder / "R" / relative, fileDiff.out);
    }
}

TEST_F(CommandLine, Reports) {
    // The first line has all five characters that need escaping in HTML. The 20 empty lines after
    // it, together with "end", give the page an unchanged stretch long enough to be folded.
    std::string left = write("l.txt", "<b>\"x\" & 'y'</b>\n" + std::string(20, '\n') + "end\n");
    std::string right = write("r.txt", "plain\n" + std::string(20, '\n') + "end\n");
    EXPECT_EQ(run({"--report", "out/../report.html", "-i", "l.txt", "r.txt"}), (CliResult{"", "", 1}));
    std::string page = testing::readFile(folder / "report.html");
    EXPECT_THAT(page, HasSubstr("<title>" + left + " ↔ " + right + "</title>"));
    EXPECT_THAT(page, HasSubstr("&lt;b&gt;&quot;x&quot; &amp; &#39;y&#39;&lt;/b&gt;"));
    // A line that changed is one difference and isn't counted as being only on the left or only on
    // the right, hence the two zeros. The option in use is named beside the count.
    EXPECT_THAT(page,
                HasSubstr("<ul class=\"facts\"><li>1 difference: 0 lines only on the left, 0 only on the right</li>"
                          "<li>Ignore Case</li></ul>"));
    // 21 lines are unchanged after the first, the 20 empty ones and "end". Three stay visible next
    // to the change, which leaves 18 to fold.
    EXPECT_THAT(page, HasSubstr("<tr class=\"fold\"><td colspan=\"4\">18 unchanged lines</td></tr>"));
    EXPECT_THAT(page, HasSubstr("<footer>Generated by Brindleaf on "));

    makeTrees(folder);
    EXPECT_EQ(run({"--report", "folders.html", "L", "R"}), (CliResult{"", "", 1}));
    page = testing::readFile(folder / "folders.html");
    // The title uses the folders' own names, while the list of facts gives the absolute paths. A
    // report of two files has the absolute paths in its title.
    EXPECT_THAT(page, HasSubstr("<title>L ↔ R</title>"));
    EXPECT_THAT(page, HasSubstr("<li>Left: " + dir + "/L</li><li>Right: " + dir + "/R</li>"));
    EXPECT_THAT(page, HasSubstr(" items differ — "));
    EXPECT_THAT(page, HasSubstr("📁 old</td><td class=\"status\">Left only</td>"));

    // The report never replaces what is compared.
    EXPECT_EQ(run({"--report", "r.txt", "l.txt", "r.txt"}),
              (CliResult{"", "brindleaf: the report file " + right + " is one of the compared files\n", 2}));
    // Two more names for the compared files: a hard link to the left one and a symbolic link to
    // the right one. Comparing paths as text would miss both, and writing the report there would
    // destroy what was compared.
    ASSERT_EQ(::link((folder / "l.txt").c_str(), (folder / "hard.txt").c_str()), 0);
    fs::create_symlink(folder / "r.txt", folder / "soft.txt");
    EXPECT_EQ(run({"--report", "hard.txt", "l.txt", "r.txt"}).status, 2);
    EXPECT_EQ(run({"--report", "soft.txt", "l.txt", "r.txt"}).status, 2);
    EXPECT_EQ(
        run({"--report", "L/new.html", "L", "R"}),
        (CliResult{
            "", "brindleaf: the report file " + dir + "/L/new.html is inside the compared folder " + dir + "/L\n", 2}));
    // Being refused isn't enough: the compared file must still hold its old text, and the compared
    // folder must not have gained a file.
    EXPECT_EQ(testing::readFile(folder / "r.txt"), "plain\n" + std::string(20, '\n') + "end\n");
    EXPECT_FALSE(fs::exists(folder / "L/new.html"));

    // A report that cannot be written.
    CliResult failed = run({"--report", "missing/dir/r.html", "l.txt", "r.txt"});
    EXPECT_EQ(failed.status, 2);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err.rfind("brindleaf: ", 0), 0u);
    // "." is a valid path, so the trouble comes from the system when the page is written. The
    // message shows the folder's full path instead of the dot.
    EXPECT_EQ(run({"--report", ".", "l.txt", "r.txt"}).err,
              "brindleaf: Could not write “" + dir + "”: Is a directory.\n");
}

// A report sent to a device or a pipe is written into it, as a shell user expects of /dev/stdout.
TEST_F(CommandLine, ReportsIntoDevicesAndPipes) {
    write("l.txt", "one\n");
    write("r.txt", "two\n");
    EXPECT_EQ(run({"--report", "/dev/null", "l.txt", "r.txt"}), (CliResult{"", "", 1}));
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    std::string page;
    // Opening a pipe waits for the other end, so the reading has to happen in a second thread
    // while the run below writes.
    std::thread reader([&] { page = testing::readFile(folder / "pipe"); });
    EXPECT_EQ(run({"--report", "pipe", "l.txt", "r.txt"}), (CliResult{"", "", 1}));
    // Ends the reader's wait should nothing have opened the pipe.
    ::close(::open((folder / "pipe").c_str(), O_WRONLY | O_NONBLOCK));
    // `page` is filled by the other thread and must not be looked at before this.
    reader.join();
    EXPECT_THAT(page, HasSubstr("<footer>Generated by Brindleaf on "));
    // The page went through the pipe: a report put in place by replacing the file would have left
    // a regular file here.
    EXPECT_TRUE(fs::is_fifo(folder / "pipe"));
}

// A second path to a compared folder (a bind mount) does not let the report in.
TEST_F(CommandLine, ReportsDoNotEnterComparedFoldersThroughBindMounts) {
    if (!testing::haveExecutable()) GTEST_SKIP() << "no Brindleaf executable in this build";
    makeTrees(folder);
    fs::create_directories(folder / "B");
    fs::create_directories(folder / "D");
    const std::string program = testing::brindleafExecutable().string();
    // A private mount namespace, so that the mounts vanish with the shell.
    auto inNamespace = [&](const std::string& mounts, const std::string& report) {
        const std::string command = "cd '" + dir + "' && unshare -m sh -c \"" + mounts + " && '" + program +
                                    "' --cli --report " + report + " L R 2>&1; echo status=\\$?\"";
        std::string output;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
            ::pclose(pipe);
        }
        return output;
    };
    // A first try whose report path can never be created, so it leaves nothing behind. If unshare
    // is refused, the inner shell doesn't run and no status line comes back.
    if (inNamespace("mount --bind L B", "/dev/null/x").find("status=") == std::string::npos)
        GTEST_SKIP() << "mounting is not allowed here";
    // Inside the namespace B shows the contents of L under another path, so nothing in the
    // report's own path gives it away. The message names the path as given together with the
    // folder it really lies in.
    EXPECT_EQ(
        inNamespace("mount --bind L B", "B/r.html"),
        "brindleaf: the report file " + dir + "/B/r.html is inside the compared folder " + dir + "/L\nstatus=2\n");
    // Also a folder deep inside, mounted elsewhere.
    EXPECT_EQ(
        inNamespace("mount --bind L/deep/er D", "D/r.html"),
        "brindleaf: the report file " + dir + "/D/r.html is inside the compared folder " + dir + "/L\nstatus=2\n");
    EXPECT_FALSE(fs::exists(folder / "L/r.html"));
    EXPECT_FALSE(fs::exists(folder / "L/deep/er/r.html"));
    // The counter-check: each call has its own namespace, so without a mount B is an ordinary
    // empty folder again, and the same report path is accepted.
    EXPECT_EQ(inNamespace("true", "B/r.html"), "status=1\n");
}

// The kernel's protected-symlink rule holds for the report too.
TEST_F(CommandLine, ReportsDoNotFollowAnotherUsersLinkInASharedFolder) {
    if (!testing::runningAsRoot()) GTEST_SKIP() << "only root can give a link to another user";
    write("l.txt", "a\n");
    write("r.txt", "b\n");
    std::string target = write("precious.txt", "keep\n");
    fs::create_directories(folder / "shared");
    // Writable for everyone and with the sticky bit, like /tmp. The rule about other users' links
    // applies to folders of this kind.
    ASSERT_EQ(::chmod((folder / "shared").c_str(), 01777), 0);
    fs::create_symlink(target, folder / "shared/report.html");
    // `lchown` changes the owner of the link itself; `chown` would follow it and change
    // precious.txt. The number only has to be an owner other than root, who runs this test.
    ASSERT_EQ(::lchown((folder / "shared/report.html").c_str(), 65534, 65534), 0);
    EXPECT_EQ(run({"--report", "shared/report.html", "l.txt", "r.txt"}),
              (CliResult{"",
                         "brindleaf: the report file " + dir +
                             "/shared/report.html is a symbolic link of another user in a shared folder; "
                             "choose another file\n",
                         2}));
    EXPECT_EQ(testing::readFile(target), "keep\n");
    // One's own link, or one in a folder that is not shared, is followed.
    ASSERT_EQ(::lchown((folder / "shared/report.html").c_str(), 0, 0), 0);
    EXPECT_EQ(run({"--report", "shared/report.html", "l.txt", "r.txt"}).status, 1);
    // The page is written through the link into the file it leads to, which shows that the refusal
    // above was about who owns the link and not about links as such.
    EXPECT_THAT(testing::readFile(target), HasSubstr("<html"));
}

// "make run" installs what is missing, and "they differ" is an answer, not a failed make.
TEST_F(CommandLine, MakeRunInstallsFirstAndTakesStatusOneAsAnAnswer) {
#ifndef BRINDLEAF_SOURCE_DIR
    GTEST_SKIP() << "no source folder known";
#else
    if (std::system("command -v make >/dev/null") != 0) GTEST_SKIP() << "make is missing";
    const std::string make = "make -s -C '" + std::string(BRINDLEAF_SOURCE_DIR) + "' ";
    auto output = [](const std::string& command) {
        std::string text;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
            ::pclose(pipe);
        }
        return text;
    };
    // With -n make prints the commands it would run and runs none of them, so nothing is installed
    // here.
    for (const char* target : {"run", "build"}) {
        SCOPED_TRACE(target);
        EXPECT_THAT(output(make + "-n " + target + " 2>&1"), HasSubstr("scripts/install-deps"));
    }
    // A stand-in for the built launcher that answers with a chosen status; nothing is built.
    folder.write("bin/brindleaf", "#!/bin/sh\nexit \"$FAKE_STATUS\"\n");
    ASSERT_EQ(::chmod((folder / "bin/brindleaf").c_str(), 0755), 0);
    // Each pair is the launcher's status and the one expected from make: "same" and "different"
    // both count as success, and trouble remains a failure.
    for (const auto& [status, makeStatus] : {std::pair{0, 0}, {1, 0}, {2, 2}}) {
        for (const std::string args : {"", " ARGS='--diff a b'"}) {
            SCOPED_TRACE(std::to_string(status) + args);
            // Each -o tells make to treat that target as up to date, so installing, configuring
            // and building are skipped. BUILD points to the test's folder, where bin/brindleaf is
            // the script written above.
            const std::string command = "FAKE_STATUS=" + std::to_string(status) + " " + make +
                                        "-o app -o configure -o deps run BUILD='" + dir + "'" + args +
                                        " >/dev/null 2>&1";
            const int result = std::system(command.c_str());
            // `system` returns a wait status, which has to be unpacked first. A shell ended by a
            // signal becomes -1 and so matches no expected status.
            EXPECT_EQ(WIFEXITED(result) ? WEXITSTATUS(result) : -1, makeStatus);
        }
    }
#endif
}

// What is left out by default, and the short forms, are what the README tells.
TEST_F(CommandLine, DefaultExclusionsAndShortFormsAreAsDocumented) {
    for (const std::string name : {".git", ".svn", ".hg", ".DS_Store", ".Trash"}) {
        SCOPED_TRACE(name);
        fs::remove_all(folder / "L");
        fs::remove_all(folder / "R");
        write("L/same.txt", "x\n");
        write("R/same.txt", "x\n");
        write("L/" + name + "/inner", "left\n");
        write("R/" + name + "/inner", "right\n");
        // The same name once more, now as a file, one level down and on the left only: the
        // exclusion goes by name, whatever the kind or depth of the item.
        write("L/sub/" + name, "left\n");
        write("L/sub/keep", "k\n");
        write("R/sub/keep", "k\n");
        EXPECT_EQ(run({"--brief", "L", "R"}), (CliResult{"", "", 0}));
        write("L/other", "o\n");
        // A pattern of one's own is added to the default ones and doesn't replace them: the two
        // folders differ in L/other and in the default names, and both are left out.
        EXPECT_EQ(run({"--brief", "--exclude", "oth*", "L", "R"}), (CliResult{"", "", 0}));
        // A folder on one side only is listed and counted, even when all it holds is left out.
        write("L/junk/" + name, "j\n");
        EXPECT_EQ(run({"--brief", "--exclude", "oth*", "L", "R"}), (CliResult{"Left only: junk/\n", "", 1}));
        EXPECT_EQ(run({"--quiet", "--exclude", "oth*", "L", "R"}), (CliResult{"", "", 1}));
        fs::remove_all(folder / "L/junk");
    }
#ifdef BRINDLEAF_SOURCE_DIR
    const std::string readme = testing::readFile(fs::path(BRINDLEAF_SOURCE_DIR) / "README.md");
    for (const std::string name : {"`.git`", "`.svn`", "`.hg`", "`.DS_Store`", "`.Trash`"})
        EXPECT_THAT(readme, HasSubstr(name));
    for (const auto& [shortForm, longForm] : {std::pair{"-q", "--quiet"},
                                              {"-w", "--ignore-whitespace"},
                                              {"-b", "--ignore-whitespace-changes"},
                                              {"-i", "--ignore-case"},
                                              {"-B", "--ignore-blank-lines"}}) {
        SCOPED_TRACE(shortForm);
        EXPECT_THAT(readme, HasSubstr("`" + std::string(shortForm) + "` (`" + longForm + "`)"));
        // Commands are compared field by field, so the short and the long form must agree in
        // everything and not just in the option meant. Parsing alone is used, so a and b need not
        // exist.
        EXPECT_EQ(CommandLineComparison::parse({"--quiet", shortForm, "a", "b"}, "/"),
                  CommandLineComparison::parse({"--quiet", longForm, "a", "b"}, "/"));
    }
#endif
}

TEST_F(CommandLine, NamesWithLineFeedsAreQuoted) {
    folder.write("L/evil\nFiles a and b differ", "a\n");
    folder.write("R/evil\nFiles a and b differ", "b\n");
    CliResult brief = run({"--brief", "L", "R"});
    // A name with a line feed is put in quotes with the line feed written as backslash and n, so
    // it stays on its own line.
    EXPECT_EQ(brief.out, "Different: \"evil\\nFiles a and b differ\"\n");
    CliResult diff = run({"--diff", "L", "R"});
    // The six lines are the diff line, the two headers, the hunk header, "-a" and "+b". A raw line
    // feed in any of the names would raise the count.
    EXPECT_EQ(std::count(diff.out.begin(), diff.out.end(), '\n'), 6) << diff.out;
    EXPECT_THAT(diff.out, HasSubstr("\"a/evil\\nFiles a and b differ\""));
}

TEST_F(CommandLine, ClosedPipeKeepsTheExitStatus) {
    if (!testing::haveExecutable()) GTEST_SKIP() << "no Brindleaf executable in this build";
    std::string left, right;
    // Each of the 200,000 lines differs, so the patch is several megabytes long, far more than a
    // pipe holds by default. The program is thus still writing when its reader leaves.
    for (int i = 0; i < 200000; ++i) {
        left += "line " + std::to_string(i) + "\n";
        right += "LINE " + std::to_string(i) + "\n";
    }
    write("l.txt", left);
    write("r.txt", right);
    // The reader takes ten bytes and closes the pipe: the four of "--- " and the first six of the
    // path.
    CliResult result = testing::spawnCli({"--diff", "l.txt", "r.txt"}, dir, 10);
    EXPECT_EQ(result.out, "--- " + dir.substr(0, 6));
    // The status is the verdict. It would be something else if the closed pipe had ended the
    // program by a signal or been counted as trouble.
    EXPECT_EQ(result.status, 1);
}

}  // namespace
}  // namespace brindleaf
