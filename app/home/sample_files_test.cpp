/*
 * Runs `SampleFiles::prepare` on real temporary folders and reads the results back from disk. The
 * tests cover a first run into an empty place, a second run over samples that were removed,
 * emptied or edited, and a run stopped by a file where a folder is needed. The first test compares
 * everything with one shared list of expected entries.
 */
#include "app/home/sample_files.h"

#include <gtest/gtest.h>

#include "core/base/files.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

using Path = std::filesystem::path;

// Every sample entry below the root and its exact bytes.
const std::vector<std::pair<std::string, std::string>>& expectedEntries() {
    // Web pages are spelled out here, so a change to the table in the code has to be repeated. The
    // two Swift files come from the accessors instead and are pinned separately by size.
    static const std::vector<std::pair<std::string, std::string>> entries = {
        {"Files/Before/Shopping.swift", std::string(SampleFiles::leftFileText())},
        {"Files/After/Shopping.swift", std::string(SampleFiles::rightFileText())},
        {"Folders/Website v1/index.html", "<h1>Welcome</h1>\n<p>Opening soon.</p>\n"},
        {"Folders/Website v2/index.html", "<h1>Welcome</h1>\n<p>Now open every day.</p>\n"},
        {"Folders/Website v1/about.html", "<h1>About us</h1>\n"},
        {"Folders/Website v2/about.html", "<h1>About us</h1>\n"},
        {"Folders/Website v1/css/site.css", "body { color: #333; }\n"},
        {"Folders/Website v2/css/site.css", "body { color: #222; font-family: system-ui; }\n"},
        {"Folders/Website v1/old-news.html", "<p>Old news</p>\n"},
        {"Folders/Website v2/contact.html", "<p>hello@example.com</p>\n"},
    };
    return entries;
}

TEST(SampleFilesTest, FirstRunWritesEveryEntryWithItsExactBytes) {
    testing::TemporaryFolder folder;
    Path root = folder / "Brindleaf/Samples";
    SampleFiles::Locations locations = SampleFiles::prepare(root);
    EXPECT_EQ(locations.leftFile, root / "Files/Before/Shopping.swift");
    EXPECT_EQ(locations.rightFile, root / "Files/After/Shopping.swift");
    EXPECT_EQ(locations.leftFolder, root / "Folders/Website v1");
    EXPECT_EQ(locations.rightFolder, root / "Folders/Website v2");
    for (const auto& [relative, bytes] : expectedEntries()) {
        SCOPED_TRACE(relative);
        EXPECT_EQ(testing::readFile(root / relative), bytes);
        struct stat info {};
        ASSERT_EQ(::stat((root / relative).c_str(), &info), 0);
        // The mask keeps the permission, set-id and sticky bits and drops the file type that
        // `st_mode` also carries.
        EXPECT_EQ(info.st_mode & 07777, files::defaultFileMode());
    }
    // The comparison above takes both sides from the same constants and could not notice a change
    // to them; the literal sizes do.
    EXPECT_EQ(SampleFiles::leftFileText().size(), 218u);
    EXPECT_EQ(SampleFiles::rightFileText().size(), 341u);
    // Checks that the escapes in the C++ literal come out as Swift needs them: one backslash
    // before each parenthesis, and plain quotes.
    EXPECT_NE(SampleFiles::rightFileText().find("print(\"\\(number + 1). \\(item)\")\n"), std::string_view::npos);
    // Only the ten entries and their folders.
    std::size_t count = 0;
    // Adds 1 for a regular file and 0 for a folder, so a stray extra file would raise the count.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) count += entry.is_regular_file();
    EXPECT_EQ(count, 10u);
}

TEST(SampleFilesTest, MissingOrEmptyEntriesAreWrittenAgainAndEditsKept) {
    testing::TemporaryFolder folder;
    Path root = folder / "Samples";
    SampleFiles::Locations locations = SampleFiles::prepare(root);
    // Three states meet the second run: this entry is missing, the right file is empty and the
    // left file has other content.
    std::filesystem::remove(locations.rightFolder / "css/site.css");
    testing::TemporaryFolder scratch;
    folder.write("Samples/Files/After/Shopping.swift", "");  // cut short by an earlier failure
    folder.write("Samples/Files/Before/Shopping.swift", "my own edit\n");
    SampleFiles::prepare(root);
    EXPECT_EQ(testing::readFile(locations.rightFolder / "css/site.css"),
              "body { color: #222; font-family: system-ui; }\n");
    EXPECT_EQ(testing::readFile(locations.rightFile), SampleFiles::rightFileText());
    EXPECT_EQ(testing::readFile(locations.leftFile), "my own edit\n");
}

TEST(SampleFilesTest, ANameTakenByAFileFailsAndKeepsWhatWasWritten) {
    testing::TemporaryFolder folder;
    Path root = folder / "Samples";
    // The two source files come first in the table and need only "Files", so they are written
    // before index.html asks for "Folders/Website v1". Making that folder climbs to "Folders",
    // finds a file and throws with that name in the description.
    folder.write("Samples/Folders", "in the way");
    try {
        SampleFiles::prepare(root);
        FAIL() << "expected a failure";
    } catch (const files::SystemError& error) {
        EXPECT_NE(error.description().find("Folders"), std::string::npos) << error.description();
    }
    EXPECT_EQ(testing::readFile(root / "Files/Before/Shopping.swift"), SampleFiles::leftFileText());
    EXPECT_EQ(testing::readFile(root / "Folders"), "in the way");
}

}  // namespace
}  // namespace brindleaf
