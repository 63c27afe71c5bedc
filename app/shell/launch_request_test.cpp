/*
 * Checks how command-line words become a launch request, mostly through one table of argument
 * lists and expected results. The table runs against a temporary folder, because loose items and
 * the values of unknown options depend on what exists on disk. Separate tests cover path
 * resolution, the places where "--wait" counts as an option, and the process-wide arguments that
 * can be taken once.
 */
#include "app/shell/launch_request.h"

#include <gtest/gtest.h>

#include "core/base/paths.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

using Path = std::filesystem::path;

TEST(LaunchArgumentsTest, ParseCases) {
    testing::TemporaryFolder folder;
    // The files sit one level down, so that "../up.txt" has a file to reach above the working
    // directory.
    const Path cwd = folder / "work";
    // Only these names and up.txt are written. Merge and resolve cases can use names such as "l"
    // or "conflicted.txt" that do not exist, since those requests are made without an existence
    // test.
    for (const char* name : {"a.txt", "b.txt", "c.txt", "sub/d.txt"}) folder.write(Path("work") / name, "x");
    folder.write("up.txt", "x");
    const Path a = cwd / "a.txt", b = cwd / "b.txt", c = cwd / "c.txt";
    const Path home = paths::homeDirectory();

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::optional<LaunchRequest> expected;
    };
    // Many cases turn on which words an option consumes. In "later merge replaces" the second
    // "--merge" finds two words and overwrites the full triple; both words are used up, so no
    // items remain and the result is absent. In "foreign option with a value" no file is called
    // YES, so that word is skipped with its option, while a.txt exists and stays an item.
    const std::vector<Case> cases = {
        {"nothing", {}, std::nullopt},
        {"two files", {"a.txt", "b.txt"}, LaunchRequest::items({a, b})},
        {"missing middle", {"a.txt", "gone.txt", "c.txt"}, LaunchRequest::items({a, c})},
        {"three files keep two", {"a.txt", "b.txt", "c.txt"}, LaunchRequest::items({a, b})},
        {"standardised", {"./sub/../a.txt", "sub//d.txt"}, LaunchRequest::items({a, cwd / "sub/d.txt"})},
        {"absolute", {c.string()}, LaunchRequest::items({c})},
        {"parent", {"../up.txt"}, LaunchRequest::items({folder / "up.txt"})},
        {"empty items dropped", {"", "a.txt"}, LaunchRequest::items({a})},
        {"merge with output",
         {"--merge", "base.txt", "left.txt", "right.txt", "-o", "out.txt"},
         LaunchRequest::merge(cwd / "base.txt", cwd / "left.txt", cwd / "right.txt", cwd / "out.txt")},
        {"merge with --output first",
         {"--output", "o.txt", "--merge", "b", "l", "r"},
         LaunchRequest::merge(cwd / "b", cwd / "l", cwd / "r", cwd / "o.txt")},
        {"merge without base", {"--merge", "", "l", "r"}, LaunchRequest::merge(std::nullopt, cwd / "l", cwd / "r", {})},
        {"merge of option-like names",
         {"--merge", "-b", "-l", "-r"},
         LaunchRequest::merge(cwd / "-b", cwd / "-l", cwd / "-r", {})},
        {"merge with empty left", {"--merge", "b", "", "r"}, std::nullopt},
        {"short merge eats its names", {"--merge", "a.txt", "b.txt"}, std::nullopt},
        {"short merge then resolve", {"--resolve", "c.txt", "--merge", "a.txt", "b.txt"}, LaunchRequest::resolve(c)},
        {"later merge replaces", {"--merge", "x", "y", "z", "--merge", "a.txt", "b.txt"}, std::nullopt},
        {"output without merge", {"-o", "out.txt", "a.txt", "b.txt"}, LaunchRequest::items({a, b})},
        {"last output is empty",
         {"--merge", "b", "l", "r", "-o", "out.txt", "-o"},
         LaunchRequest::merge(cwd / "b", cwd / "l", cwd / "r", {})},
        {"empty output",
         {"--merge", "b", "l", "r", "-o", ""},
         LaunchRequest::merge(cwd / "b", cwd / "l", cwd / "r", {})},
        {"wait ignored", {"--wait", "a.txt", "b.txt"}, LaunchRequest::items({a, b})},
        {"resolve missing file", {"--resolve", "conflicted.txt"}, LaunchRequest::resolve(cwd / "conflicted.txt")},
        {"resolve without name", {"a.txt", "--resolve"}, LaunchRequest::items({a})},
        {"empty resolve", {"--resolve", "", "a.txt"}, LaunchRequest::items({a})},
        {"merge beats resolve",
         {"--resolve", "c.txt", "--merge", "b", "l", "r"},
         LaunchRequest::merge(cwd / "b", cwd / "l", cwd / "r", {})},
        {"foreign option before existing file", {"-psn_0_12345", "a.txt"}, LaunchRequest::items({a})},
        {"foreign option with a value", {"-NSDocumentRevisionsDebugMode", "YES", "a.txt"}, LaunchRequest::items({a})},
        {"foreign option before another option", {"-x", "--wait", "b.txt"}, LaunchRequest::items({b})},
        {"foreign option last", {"a.txt", "-x"}, LaunchRequest::items({a})},
        {"tilde", {"~/brindleaf-no-such-file", "~"}, LaunchRequest::items({home})},
        {"cli in second place", {"a.txt", "--cli"}, LaunchRequest::items({a})},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, as all cases share one expectation.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LaunchArguments::parse(c.arguments, cwd), c.expected);
    }
}

TEST(LaunchArgumentsTest, ResolvingPaths) {
    // This folder need not exist, because resolve makes no existence test.
    const Path cwd = "/work/here";
    const Path home = paths::homeDirectory();
    EXPECT_EQ(LaunchArguments::resolve("", cwd), std::nullopt);
    EXPECT_EQ(LaunchArguments::resolve("~/notes/a.txt", cwd), home / "notes/a.txt");
    EXPECT_EQ(LaunchArguments::resolve("../x/./y.txt", cwd), Path("/work/x/y.txt"));
    EXPECT_EQ(LaunchArguments::resolve("/abs/../b", cwd), Path("/b"));
    EXPECT_EQ(LaunchArguments::resolve("a~b", cwd), Path("/work/here/a~b"));
    // A tilde with a name stands for that account's home, so this expects a root account whose
    // home is /root.
    EXPECT_EQ(LaunchArguments::resolve("~root/x", cwd), Path("/root/x"));
}

TEST(LaunchArgumentsTest, WaitIsSeenOnlyWhereAnOptionStands) {
    // Only the wait flag is looked at here, so it does not matter whether "a" and "b" exist.
    const Path cwd = "/";
    EXPECT_TRUE(LaunchArguments::scan({"--wait", "a", "b"}, cwd).wait);
    EXPECT_TRUE(LaunchArguments::scan({"a", "--wait"}, cwd).wait);
    EXPECT_FALSE(LaunchArguments::scan({"a", "b"}, cwd).wait);
    EXPECT_FALSE(LaunchArguments::scan({"--merge", "--wait", "l", "r"}, cwd).wait);  // a merge path
    EXPECT_FALSE(LaunchArguments::scan({"-o", "--wait"}, cwd).wait);                 // the output's name
}

TEST(LaunchArgumentsTest, TheProcessArgumentsAreTakenOnce) {
    testing::TemporaryFolder folder;
    folder.write("a.txt", "x");
    // Storing arguments also clears the consumed flag, so an earlier take in the same process does
    // not matter. The path is absolute because takeRequest resolves against the real working
    // directory, not the temporary folder.
    LaunchArguments::setProcessArguments({"Brindleaf", (folder / "a.txt").string()});
    EXPECT_EQ(LaunchArguments::takeRequest(), LaunchRequest::items({folder / "a.txt"}));
    // The arguments are still stored; the flag alone makes this absent.
    EXPECT_EQ(LaunchArguments::takeRequest(), std::nullopt);
}

}  // namespace
}  // namespace brindleaf
