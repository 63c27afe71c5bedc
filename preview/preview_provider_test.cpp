/*
 * Runs the preview function on real files and checks the reply it gives for each. Every request
 * goes through one wrapper, which checks what must hold for all replies, copies page and error,
 * and frees the buffers. A table pairs a way of making a file with the expected status and with
 * text the page or error must or must not hold; two further tests cover a file without read
 * permission and the libraries the built provider links to.
 */
#include "preview/preview_provider.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/base/test_support.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;

struct Preview {
    // No status in the interface has this value, so a result that was never filled in can't pass
    // for a success.
    int status = -1;
    std::string page;
    std::optional<std::string> error;
};

// The caller gets copies, so nothing malloc'd outlives this call. The content type, width and
// height are expected on failures too, not only with a page.
Preview preview(const fs::path& path) {
    BrindleafPreviewReply reply{};
    Preview out;
    out.status = brindleaf_preview_provide(path.c_str(), &reply);
    EXPECT_EQ(out.status, reply.status);
    EXPECT_STREQ(reply.contentType, "text/html");
    EXPECT_EQ(reply.width, 900);
    EXPECT_EQ(reply.height, 700);
    EXPECT_NE(reply.data == nullptr, reply.error == nullptr) << "exactly one of page and error";
    // Copied by size rather than up to a zero byte, so the check doesn't depend on the page being
    // terminated.
    if (reply.data) out.page.assign(reply.data, reply.size);
    if (reply.error) out.error = reply.error;
    // One of the two is expected to be null, which free() accepts.
    std::free(reply.data);
    std::free(reply.error);
    return out;
}

std::string hunkPatch(int lines) {
    std::string patch = "--- a/list.txt\n+++ b/list.txt\n@@ -0,0 +1," + std::to_string(lines) + " @@\n";
    for (int i = 0; i < lines; ++i) patch += "+line " + std::to_string(i) + "\n";
    return patch;
}

// Extending an empty file with ftruncate gives it its length without writing any content. The
// ASSERTs need a void function and leave only this one, so the caller carries on after a failure.
void makeSparse(const fs::path& path, off_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

constexpr const char* kPatch =
    "diff --git a/notes.txt b/notes.txt\n--- a/notes.txt\n+++ b/notes.txt\n@@ -1,2 +1,2 @@\n keep\n-old text\n+new "
    "text\n";

// The patch with its added line reading "new " and `word`, in single bytes.
std::string latin1Patch(const std::string& word) {
    std::string patch(kPatch);
    // 8 is the length of "new text". The hunk header counts lines, not bytes, so it still fits
    // whatever the word's length.
    patch.replace(patch.find("new text"), 8, "new " + word);
    return patch;
}

struct Case {
    const char* name;
    // Makes the file in the folder and returns its path.
    std::function<fs::path(const testing::TemporaryFolder&)> make;
    int status;
    std::vector<std::string> pageHolds;  // for a page
    std::vector<std::string> pageLacks;  // for a page
    std::string errorHolds;              // for a failure
};

TEST(PreviewProvider, AnswersEachKindOfFile) {
    const std::string bigText = [] {
        std::string text(20'000'000, 'a');
        // A newline ends every 80 bytes: the first is at index 79 and the last at 19,999,999,
        // which makes 250,000 full lines in exactly 20,000,000 bytes.
        for (std::size_t i = 79; i < text.size(); i += 80) text[i] = '\n';
        return text;
    }();
    const Case cases[] = {
        {"a patch",
         [](auto& dir) { return dir.write("change.patch", kPatch); },
         BrindleafPreviewOK,
         {"<title>change.patch</title>", "<tr class=\"del\">", "old text", "<tr class=\"ins\">", "new text",
          "<meta charset=\"utf-8\">"},
         {"class=\"plain\""},
         ""},
        {"exactly 20,000,000 bytes",
         [&](auto& dir) { return dir.write("big.txt", bigText); },
         BrindleafPreviewOK,
         {"<pre class=\"plain\">"},
         {},
         ""},
        {"one byte more, sparse, is refused unread",
         [](auto& dir) {
             // One byte above the size that the case before it expects to be accepted, so the two
             // pin the limit from both sides.
             makeSparse(dir / "huge.patch", 20'000'001);
             return dir / "huge.patch";
         },
         BrindleafPreviewTooLarge,
         {},
         {},
         "\u201Chuge.patch\u201D is too large to preview"},
        {"a FIFO",
         [](auto& dir) {
             // Nothing ever writes to this pipe, so a plain blocking open for reading would hang
             // the test instead of failing it.
             EXPECT_EQ(::mkfifo((dir / "pipe.patch").c_str(), 0600), 0);
             return dir / "pipe.patch";
         },
         BrindleafPreviewUnreadable,
         {},
         {},
         "isn't a regular file"},
        {"a link to /dev/zero",
         [](auto& dir) {
             // Reading the target never reaches an end, so the refusal has to come from the kind
             // of file the link leads to.
             fs::create_symlink("/dev/zero", dir / "zero.patch");
             return dir / "zero.patch";
         },
         BrindleafPreviewUnreadable,
         {},
         {},
         "isn't a regular file"},
        {"a missing file",
         [](auto& dir) { return dir / "gone.patch"; },
         BrindleafPreviewUnreadable,
         {},
         {},
         "Could not read \u201C"},
        {"PNG bytes",
         [](auto& dir) {
             // The explicit length of 29 keeps the zero bytes; without it the string would stop at
             // the first one, after 8 bytes. The name ends in .patch, so the refusal must come
             // from the content.
             return dir.write("image.patch",
                              std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0", 29));
         },
         BrindleafPreviewNotText,
         {},
         {},
         "\u201Cimage.patch\u201D isn't text"},
        {"UTF-16LE with a mark",
         [](auto& dir) {
             std::string bytes = "\xFF\xFE";
             // Each single byte becomes a 16-bit unit, low byte first. This works because Latin-1
             // values equal the first 256 code points: E9 becomes E9 00, which the page must show
             // as the UTF-8 bytes C3 A9.
             for (char c : latin1Patch("caf\xE9")) bytes += std::string{c, '\0'};
             return dir.write("wide.patch", bytes);
         },
         BrindleafPreviewOK,
         {"<tr class=\"ins\">", "+new caf\xC3\xA9<"},
         {},
         ""},
        {"Windows-1252",
         [](auto& dir) { return dir.write("legacy.patch", latin1Patch("na\xEFve \x93quoted\x94")); },
         BrindleafPreviewOK,
         {"<tr class=\"ins\">", "+new na\xC3\xAFve \xE2\x80\x9Cquoted\xE2\x80\x9D<"},
         {},
         ""},
        {"a name with markup",
         [](auto& dir) { return dir.write("<b>.patch", kPatch); },
         BrindleafPreviewOK,
         {"<title>&lt;b&gt;.patch</title>"},
         {"<b>.patch"},
         ""},
        {"20,000 hunk lines show whole",
         [](auto& dir) { return dir.write("long.patch", hunkPatch(20'000)); },
         BrindleafPreviewOK,
         {"+line 19999<"},
         {"The rest of the patch isn't shown."},
         ""},
        {"20,001 hunk lines are cut",
         [](auto& dir) { return dir.write("longer.patch", hunkPatch(20'001)); },
         BrindleafPreviewOK,
         {"+line 19999<", "The rest of the patch isn't shown."},
         {"+line 20000<"},
         ""},
        {"prose",
         [](auto& dir) { return dir.write("readme.patch", "Just a note, no patch.\n"); },
         BrindleafPreviewOK,
         {"<pre class=\"plain\">Just a note, no patch.\n</pre>"},
         {},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so no file is left over from another. It can go at the end
        // of the round because `result` holds copies.
        testing::TemporaryFolder dir;
        const Preview result = preview(c.make(dir));
        // A wrong status ends the whole test, leaving the later cases unrun; the text checks below
        // it only record a failure and go on.
        ASSERT_EQ(result.status, c.status) << result.error.value_or("");
        for (const std::string& text : c.pageHolds) EXPECT_NE(result.page.find(text), std::string::npos) << text;
        for (const std::string& text : c.pageLacks) EXPECT_EQ(result.page.find(text), std::string::npos) << text;
        if (c.status != BrindleafPreviewOK) {
            ASSERT_TRUE(result.error);
            EXPECT_NE(result.error->find(c.errorHolds), std::string::npos) << *result.error;
            // The interface promises one sentence, so the message must stay on one line.
            EXPECT_EQ(result.error->find('\n'), std::string::npos);
        }
    }
}

// Root reads every file, so the unreadable case needs a user without special rights.
TEST(PreviewProvider, PassesTheReadErrorOn) {
    // The folder is opened to other users below so that the refusal comes from the file's own mode
    // of 0 and not from the path to it.
    testing::TemporaryFolder dir;
    const fs::path file = dir.write("secret.patch", kPatch);
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(file.c_str(), 0);
    // The outcome travels back as a string: empty when both checks hold, otherwise what was found
    // instead.
    const std::string failure = testing::asUnprivilegedUser([&]() -> std::string {
        Preview result = preview(file);
        if (result.status != BrindleafPreviewUnreadable) return "status " + std::to_string(result.status);
        if (!result.error || result.error->find("Permission denied") == std::string::npos)
            return "error " + result.error.value_or("none");
        return {};
    });
    EXPECT_EQ(failure, "");
}

// The library is loaded by hosts that have no Qt (and must not pull it in).
TEST(PreviewProvider, LinksNoQt) {
    const fs::path library = fs::path(BRINDLEAF_BINARY_DIR) / "bin" / "libBrindleafPreview.so";
    ASSERT_TRUE(fs::exists(library));
    // ldd also lists indirect dependencies, so Qt brought in through the core would show up too.
    const std::string command = "ldd '" + library.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string listed;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) listed.append(buffer, n);
    // pclose gives the command's exit status, so a listing from a failed ldd isn't judged.
    ASSERT_EQ(::pclose(pipe), 0);
    // Finding the core shows that the listing is a real one; with empty output the check for Qt
    // would pass without proving anything.
    EXPECT_NE(listed.find("libBrindleafCore"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("libQt"), std::string::npos) << listed;
}

}  // namespace
}  // namespace brindleaf
