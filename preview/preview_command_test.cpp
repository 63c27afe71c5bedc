/*
 * Runs the built preview command as a child process and checks what its callers can observe: exit
 * status, both output streams and the files it leaves. Each test writes its inputs to a fresh
 * temporary folder, passes the arguments to one shared helper, and judges the result that the
 * helper returns. That helper forks, sends standard output through a pipe and standard error to a
 * file in the test's folder, then collects both with the status. Tests that care about the
 * surroundings also pass variables to set or remove.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/base/test_support.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;

// The status stays -1 when the command did not exit by itself, for instance when a signal ended
// it.
struct CommandRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Reads until end of file, then closes `fd`. End of file comes only once no process holds the
// pipe's write end, so the caller must close its own copy first.
std::string readAll(int fd) {
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

// A variable set to `value` for the command, or unset when there is none.
struct Variable {
    std::string name;
    std::optional<std::string> value;
};

// Runs the built command; standard error goes to a file so that neither pipe can fill up.
CommandRun run(std::vector<std::string> arguments, const testing::TemporaryFolder& dir,
               const std::vector<Variable>& variables = {}) {
    const std::string program = (fs::path(BRINDLEAF_BINARY_DIR) / "bin" / "brindleaf-preview").string();
    arguments.insert(arguments.begin(), program);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        // The "=" is part of the comparison, so replacing TMPDIR leaves a variable such as
        // TMPDIR_OLD alone. Inherited entries are dropped before the new ones are added, so no
        // name given here appears twice.
        const bool replaced = std::any_of(variables.begin(), variables.end(), [&](const Variable& variable) {
            return text.starts_with(variable.name + "=");
        });
        if (!replaced) environment.emplace_back(text);
    }
    for (const Variable& variable : variables)
        if (variable.value) environment.push_back(variable.name + "=" + *variable.value);
    // These pointers refer into the strings of `environment`, which must not change from here
    // until the child has called execve.
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const fs::path errors = dir / ".stderr";
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, 2);
        ::close(out[0]);
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    CommandRun result;
    // The pipe is emptied before the wait: a child with more output than the pipe holds blocks
    // until someone reads, and waiting first would then never end.
    result.out = readAll(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A status of 127 can mean that execve failed, as the child then exits with that number.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = testing::readFile(errors);
    return result;
}

// Old and new side both count four lines: two kept ones plus two removed or two added. The
// thumbnail test relies on the coloured rows this gives.
constexpr const char* kPatch =
    "--- a/notes.txt\n+++ b/notes.txt\n@@ -1,4 +1,4 @@\n keep\n-old one\n-old two\n+new one\n+new two\n keep\n";

TEST(PreviewCommand, PrintsThePageOrOneLineAndItsStatus) {
    testing::TemporaryFolder dir;
    const fs::path patch = dir.write("notes.patch", kPatch);
    // The length is given because the text holds zero bytes: 8 of signature, 4 of length and 4 of
    // "IHDR" make 16. Without it the string would end after the first 8.
    const fs::path png = dir.write("image.patch", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    { std::ofstream big(dir / "big.patch"); }
    // One byte over the limit of 20,000,000, which itself still passes.
    fs::resize_file(dir / "big.patch", 20'000'001);
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    const Case cases[] = {
        {{patch.string()}, 0}, {{(dir / "missing.patch").string()}, 1},
        {{"/dev/zero"}, 1},    {{(dir / "big.patch").string()}, 2},
        {{png.string()}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const CommandRun result = run(c.arguments, dir);
        EXPECT_EQ(result.status, c.status) << result.err;
        if (c.status == 0) {
            EXPECT_NE(result.out.find("<title>notes.patch</title>"), std::string::npos);
            EXPECT_EQ(result.err, "");
        } else {
            EXPECT_EQ(result.out, "");
            ASSERT_FALSE(result.err.empty());
            // The first line feed must also be the last character, so the message is exactly one
            // line and is terminated.
            EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
        }
    }
}

// Any two of the three colours looked for differ by at least 23 in some channel, so with a
// tolerance of 6 no pixel counts for two of them.
bool near(QRgb pixel, QColor colour) {
    return std::abs(qRed(pixel) - colour.red()) <= 6 && std::abs(qGreen(pixel) - colour.green()) <= 6 &&
           std::abs(qBlue(pixel) - colour.blue()) <= 6;
}

TEST(PreviewCommand, DrawsAColouredThumbnailScaledToFit) {
    testing::TemporaryFolder dir;
    const fs::path patch = dir.write("notes.patch", kPatch);
    const fs::path out = dir / "thumb.png";
    const CommandRun result = run({"--thumbnail", "256", patch.string(), out.string()}, dir);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(out.string()), "PNG"));
    // 900 × 700 fitted into 256 × 256.
    EXPECT_EQ(image.size(), QSize(256, 199));
    // The light colours of added and removed lines, and the white page.
    int added = 0, removed = 0, white = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            added += near(pixel, QColor("#e6f6ea"));
            removed += near(pixel, QColor("#fde8e8"));
            white += near(pixel, Qt::white);
        }
    }
    EXPECT_GT(added, 100);
    EXPECT_GT(removed, 100);
    // A quarter of 256 × 199 pixels is 12,736.
    EXPECT_GT(white, image.width() * image.height() / 4);
}

// GNOME's thumbnail factory runs thumbnailers in a sandbox without XDG_RUNTIME_DIR, in a temporary
// folder of its own that it removes once the PNG is read.
TEST(PreviewCommand, LeavesOnlyThePngInTheTemporaryFolderWithoutARuntimeFolder) {
    testing::TemporaryFolder dir;
    const fs::path patch = dir.write("notes.patch", kPatch);
    const fs::path temporary = dir / "tmp";
    fs::create_directory(temporary);
    const fs::path out = temporary / "thumb.png";
    // The command's standard error is kept in `dir`, not in `temporary`, so it does not show up in
    // the listing below.
    const CommandRun result = run({"--thumbnail", "128", patch.string(), out.string()}, dir,
                                  {{"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", temporary.string()}});
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(temporary)) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"thumb.png"});
    // Qt warns by naming the variable when it has to choose a runtime folder itself.
    EXPECT_EQ(result.err.find("XDG_RUNTIME_DIR"), std::string::npos) << result.err;
}

TEST(PreviewCommand, LeavesNoFileAfterAFailure) {
    testing::TemporaryFolder dir;
    const fs::path png = dir.write("image.patch", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    const fs::path patch = dir.write("notes.patch", kPatch);
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    // The cases stop at different stages: content that isn't text, an input that can't be opened,
    // a finished image whose target folder does not exist, and a size refused before the input is
    // read.
    const Case cases[] = {
        {{"--thumbnail", "128", png.string(), (dir / "a.png").string()}, 3},
        {{"--thumbnail", "128", (dir / "missing.patch").string(), (dir / "b.png").string()}, 1},
        {{"--thumbnail", "128", patch.string(), (dir / "no-such-folder" / "c.png").string()}, 1},
        {{"--thumbnail", "zero", patch.string(), (dir / "d.png").string()}, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[2] + " " + c.arguments[1]);
        const CommandRun result = run(c.arguments, dir);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(fs::exists(c.arguments[3]));
    }
    // Nothing half-written beside the target either.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_TRUE(entry.path().extension() != ".png") << entry.path();
}

}  // namespace
}  // namespace brindleaf
