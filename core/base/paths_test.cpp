/*
 * Runs the path helpers over tables of inputs and expected text, comparing native strings so that
 * a stray slash counts as a difference. The tilde test also changes HOME for the whole process and
 * restores it before it ends. No files are created, since the expected results follow from the
 * text of the paths alone.
 */
#include "core/base/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace brindleaf::paths {
namespace {

TEST(Paths, Standardized) {
    struct Case {
        const char* in;
        const char* out;
    };
    // "/a/b/link/.." loses "link" by text alone, even where a symbolic link of that name would
    // lead elsewhere. The "/.." and "a/../.." rows set the absolute rule against the relative one.
    const Case cases[] = {
        {"/a/b/../c", "/a/c"},
        {"/a/./b/", "/a/b"},
        {"//a///b", "/a/b"},
        {"/..", "/"},
        {"/a/../..", "/"},
        {"/", "/"},
        {"a/../..", ".."},
        {"./a", "a"},
        {"a/..", "."},
        {"/a/b/link/..", "/a/b"},
        {"", ""},
        {"../x/./y/..", "../x"},
    };
    for (const Case& c : cases) EXPECT_EQ(standardized(c.in).native(), c.out) << c.in;
}

TEST(Paths, ComponentsAndExtensions) {
    struct Case {
        const char* path;
        const char* last;
        const char* extension;
        const char* withoutExtension;
    };
    // "/x.d/file" shows that a dot in a folder's name gives the file no extension, and
    // "/x/notes.TXT/" that the case of an extension is kept.
    const Case cases[] = {
        {"/x/a.tar.gz", "a.tar.gz", "gz", "/x/a.tar"},
        {"/x/.bashrc", ".bashrc", "", "/x/.bashrc"},
        {"/x/a.", "a.", "", "/x/a."},
        {"/x/readme", "readme", "", "/x/readme"},
        {"/x/notes.TXT/", "notes.TXT", "TXT", "/x/notes"},
        {"report.v2.html", "report.v2.html", "html", "report.v2"},
        {"/x.d/file", "file", "", "/x.d/file"},
        {"/", "/", "", "/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lastPathComponent(c.path), c.last) << c.path;
        EXPECT_EQ(pathExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(deletingPathExtension(c.path).native(), c.withoutExtension) << c.path;
    }
    EXPECT_EQ(deletingLastPathComponent("/a/b").native(), "/a");
    EXPECT_EQ(deletingLastPathComponent("/a").native(), "/");
    EXPECT_EQ(deletingLastPathComponent("a").native(), "");
}

TEST(Paths, TildeExpansionAndAbsolutePaths) {
    const char* saved = std::getenv("HOME");
    // The text is copied because setenv may invalidate the pointer getenv returned; from here on,
    // saved only tells whether HOME was set.
    std::string previous = saved ? saved : "";
    ::setenv("HOME", "/home/tester", 1);
    EXPECT_EQ(expandingTilde("~").native(), "/home/tester");
    EXPECT_EQ(expandingTilde("~/notes/a.txt").native(), "/home/tester/notes/a.txt");
    EXPECT_EQ(expandingTilde("a/~/b").native(), "a/~/b");
    EXPECT_EQ(expandingTilde("~no-such-user-here/x").native(), "~no-such-user-here/x");
    // Root's home differs between systems, so this checks only that the result ends in "/x", two
    // characters before its end.
    EXPECT_EQ(expandingTilde("~root/x").native().rfind("/x"), expandingTilde("~root/x").native().size() - 2);
    // The EXPECT checks above do not leave the test on failure, so HOME is restored even then.
    if (saved)
        ::setenv("HOME", previous.c_str(), 1);
    else
        ::unsetenv("HOME");

    EXPECT_EQ(absoluteStandardized("b/../c.txt", "/work").native(), "/work/c.txt");
    EXPECT_EQ(absoluteStandardized("/etc/./hosts", "/work").native(), "/etc/hosts");
    EXPECT_TRUE(isSameOrInside("/a/b/c", "/a/b"));
    EXPECT_TRUE(isSameOrInside("/a/b", "/a/b/"));
    EXPECT_FALSE(isSameOrInside("/a/bc", "/a/b"));
}

}  // namespace
}  // namespace brindleaf::paths
