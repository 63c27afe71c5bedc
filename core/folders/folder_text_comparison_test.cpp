#include <gtest/gtest.h>

#include "core/base/test_support.h"
#include "core/folders/folder_comparer.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using Status = FolderComparisonStatus;

DiffOptions ignoringAllWhitespace() {
    DiffOptions options;
    options.whitespace = WhitespaceComparison::ignoreAll;
    return options;
}

TEST(FolderTextComparisonTest, FallbackByMethodAndOptions) {
    testing::TemporaryFolder temp;
    fs::path spacedL = temp.write("spaced/L", "a b c\nd\n");
    fs::path spacedR = temp.write("spaced/R", "abc\n   d\n");
    fs::path crlfL = temp.write("crlf/L", "one\ntwo\n");
    fs::path crlfR = temp.write("crlf/R", "one\r\ntwo\r\n");
    fs::path binaryL = temp.write("binary/L", std::string("\0\1\2 x", 6));
    fs::path binaryR = temp.write("binary/R", std::string("\0\1\2  y", 7));
    struct Case {
        const char* label;
        fs::path left, right;
        FolderCompareMethod method;
        std::optional<DiffOptions> textOptions;
        bool ignoreLineEndings;
        Status::Type expected;
    };
    const Case cases[] = {
        {"whitespace, contents", spacedL, spacedR, FolderCompareMethod::contents, ignoringAllWhitespace(), false,
         Status::identical},
        {"binary, contents", binaryL, binaryR, FolderCompareMethod::contents, ignoringAllWhitespace(), false,
         Status::different},
        {"line endings, contents", crlfL, crlfR, FolderCompareMethod::contents, std::nullopt, true, Status::identical},
        {"line endings, size", crlfL, crlfR, FolderCompareMethod::size, std::nullopt, true, Status::different},
        {"whitespace, size", spacedL, spacedR, FolderCompareMethod::size, ignoringAllWhitespace(), false,
         Status::identical},
        {"default text options, size", spacedL, spacedR, FolderCompareMethod::size, DiffOptions(), false,
         Status::different},
        {"default text options with line endings, size", crlfL, crlfR, FolderCompareMethod::size, DiffOptions(), true,
         Status::identical},
        {"name method", spacedL, spacedR, FolderCompareMethod::name, ignoringAllWhitespace(), false,
         Status::identical},
        {"no text rules, contents", spacedL, spacedR, FolderCompareMethod::contents, std::nullopt, false,
         Status::different},
    };
    for (const Case& c : cases) {
        FolderComparisonOptions options;
        options.method = c.method;
        options.textOptions = c.textOptions;
        options.ignoreLineEndings = c.ignoreLineEndings;
        FolderEntry left{c.left, FolderComparer::item(c.left, false)};
        FolderEntry right{c.right, FolderComparer::item(c.right, false)};
        EXPECT_EQ(FolderComparer::compareFiles(left, right, options).type, c.expected) << c.label;
    }
}

TEST(FolderTextComparisonTest, CommentsAreCutByEachFilesLanguage) {
    testing::TemporaryFolder temp;
    fs::path left = temp.write("L/main.c", "int x = 1; /* old */\n// removed note\nint y;\n");
    fs::path right = temp.write("R/main.c", "int x = 1; /* new */\nint y;\n");
    fs::path plainLeft = temp.write("L/notes", "text // a\n");
    fs::path plainRight = temp.write("R/notes", "text // b\n");
    DiffOptions options;
    options.ignoreComments = true;
    options.whitespace = WhitespaceComparison::ignoreTrailing;
    EXPECT_TRUE(FolderComparer::textsMatch(left, right, options));
    EXPECT_FALSE(FolderComparer::textsMatch(plainLeft, plainRight, options));  // no language, comments count
    options.ignoreComments = false;
    EXPECT_FALSE(FolderComparer::textsMatch(left, right, options));
}

TEST(FolderTextComparisonTest, FilesThatCannotLoadAsTextNeverMatch) {
    testing::TemporaryFolder temp;
    fs::path small = temp.write("small", "x\n");
    EXPECT_TRUE(FolderComparer::textsMatch(small, small, DiffOptions()));
    EXPECT_FALSE(FolderComparer::textsMatch(small, temp / "missing", DiffOptions()));
    EXPECT_FALSE(FolderComparer::textsMatch(temp / "missing", small, DiffOptions()));
    fs::path huge = temp.write("huge", std::string(67108864, 'a') + "\n");
    EXPECT_FALSE(FolderComparer::textsMatch(huge, huge, DiffOptions()));
}

}  // namespace
}  // namespace brindleaf
