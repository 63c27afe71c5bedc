/*
 * Decides whether a command link can be put at a destination, creates or swaps it, and leads the
 * user through that with alerts. install() first calls plan(), which reads the file system without
 * changing it, then explains the obstacle, hands over a terminal command, or asks and calls
 * link(). link() plans again, because the destination can change while an alert is open. Both use
 * linkTarget() to tell links from other entries and isLauncher() to decide whether a link may be
 * replaced. Nothing is remembered between calls; the file system holds the state.
 */
#include "app/shell/command_line_tool_installer.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include <QClipboard>
#include <QGuiApplication>

#include "app/shell/alerts.h"
#include "core/base/error.h"
#include "core/base/files.h"
#include "core/base/uuid.h"

namespace brindleaf::CommandLineToolInstaller {

namespace {

// The stored target of a symbolic link; none when `path` is not a link.
std::optional<std::string> linkTarget(const Path& path) {
    // lstat looks at the entry itself, so a link is recognised even when its target is gone. A
    // link reporting a 24-byte target gets a 25-byte buffer; one reporting size 0 gets 256 bytes.
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return std::nullopt;
    std::vector<char> buffer(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1);
    for (;;) {
        ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        // A link whose target can't be read still counts as a link: an empty string is not
        // nullopt, so plan() goes on to isLauncher() rather than anythingAt().
        if (length < 0) return std::string();
        // readlink cuts a long target short without an error and adds no NUL. A result shorter
        // than the buffer is therefore complete; one that fills it may be truncated and is read
        // again into twice the space.
        if (static_cast<std::size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

// Uses lstat so that a dangling link counts as something. A failed lstat gives false, whatever its
// cause.
bool anythingAt(const Path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// An allow-list: a character missing from it, such as a space, a quote, `$`, `~` or a non-ASCII
// byte, makes shellQuoted() add quotes.
bool isSafeShellCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
           c == '-' || c == '_' || c == '+' || c == ',' || c == ':' || c == '@' || c == '%';
}

std::string occupiedMessage(const Path& destination) {
    return "A different file already exists at " + destination.string() + ".";
}

Error occupiedError(const Path& destination) {
    return Error(occupiedMessage(destination), "Brindleaf won't replace it. Remove or rename it, then try again.");
}

void copyToClipboard(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(text));
}

QCoro::Task<> showGitSetup(std::string message) {
    std::string information =
        "Type “brindleaf --help” in a terminal for usage. To use Brindleaf with git difftool and mergetool, "
        "run:\n\n" +
        gitSetupText();
    std::vector<std::string> buttons{"Copy Git Setup Commands", "Done"};
    int answer = co_await Alerts::shared().choose(nullptr, std::move(message), std::move(information),
                                                  std::move(buttons), std::nullopt);
    // The answer is the button's index, so 0 is the copy button. `information` has been moved into
    // the alert by now, hence the second call for the text.
    if (answer == 0) copyToClipboard(gitSetupText());
}

}  // namespace

bool isLauncher(const Path& file) {
    // Earlier copies had a launcher script, known by its first lines.
    constexpr std::string_view kScriptOpening = "#!/bin/sh\n# The user's way into Brindleaf:";
    // The executable (behind the bin/brindleaf link) and earlier copies' compiled launchers carry an
    // ELF note (app/main.cpp) that the linker places in the file's first page: its owner "Brindleaf"
    // padded to 12 bytes, then this text.
    constexpr std::string_view kElfMagic =
        "\x7f"
        "ELF";
    // The explicit length keeps the embedded NULs, at which a plain C string would end: 9 letters
    // + 3 NULs, then 29 characters + 1 NUL, make 42.
    constexpr std::string_view kNote{"Brindleaf\0\0\0The user's way into Brindleaf\0", 42};
    try {
        files::RegularFileRead read = files::readRegularFile(file, 4096);
        if (read.outcome == files::RegularFileRead::Outcome::notRegular) return false;
        const std::string_view head = std::string_view(read.bytes).substr(0, 4096);
        return head.starts_with(kScriptOpening) ||
               (head.starts_with(kElfMagic) && head.find(kNote) != std::string_view::npos);
    } catch (const Error&) {
        // A file whose read throws is not recognised, so plan() reports a link to it as occupied
        // and it stays in place.
        return false;
    }
}

std::string shellQuoted(std::string_view text, bool onlyWhenNeeded) {
    // Empty text is quoted even when quotes are optional, because a bare empty word would vanish
    // from the command line.
    if (onlyWhenNeeded && !text.empty()) {
        bool safe = true;
        for (char c : text) safe = safe && isSafeShellCharacter(c);
        if (safe) return std::string(text);
    }
    std::string quoted = "'";
    for (char c : text) {
        // A single-quoted string can't contain a single quote, so the string is closed, an escaped
        // quote added and the string reopened: Bob's becomes 'Bob'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += "'";
    return quoted;
}

std::string gitSetupText() {
    // The outer single quotes stop the user's shell from expanding $LOCAL and the others while the
    // setting is stored; git supplies them when it runs the tool.
    return "git config --global difftool.brindleaf.cmd 'brindleaf --wait \"$LOCAL\" \"$REMOTE\"'\n"
           "git config --global mergetool.brindleaf.cmd 'brindleaf --wait --merge \"$BASE\" \"$LOCAL\" "
           "\"$REMOTE\" -o "
           "\"$MERGED\"'\n"
           "git config --global mergetool.brindleaf.trustExitCode true";
}

Plan plan(const Path& script, const Path& destination) {
    const std::string D = destination.string();
    const std::string S = script.string();
    if (std::optional<std::string> target = linkTarget(destination)) {
        // Compares the stored text, not the file reached. A relative link to the same launcher
        // therefore falls through to isLauncher() and is planned for replacement by the full path.
        if (*target == S) return {Plan::Kind::alreadyInstalled};
        if (!isLauncher(destination)) return {Plan::Kind::occupied, D};
    } else if (anythingAt(destination)) {
        return {Plan::Kind::occupied, D};
    }
    const Path folder = destination.parent_path();
    // Adding an entry to a folder takes both write and search permission. A missing folder fails
    // this check too, which is why the command below starts with mkdir -p.
    if (::access(folder.c_str(), W_OK | X_OK) == 0) return {Plan::Kind::readyToLink};
    return {Plan::Kind::needsAdministrator, "sudo mkdir -p " + shellQuoted(folder.string(), /*onlyWhenNeeded=*/true) +
                                                " && sudo ln -sf " + shellQuoted(S, /*onlyWhenNeeded=*/false) + " " +
                                                shellQuoted(D, /*onlyWhenNeeded=*/true)};
}

void link(const Path& script, const Path& destination) {
    // The plan was made before the user answered; what is there now decides.
    Plan now = plan(script, destination);
    if (now.kind == Plan::Kind::alreadyInstalled) return;
    if (now.kind == Plan::Kind::occupied) throw occupiedError(destination);
    // A needsAdministrator plan isn't refused above; it gets this far and the failing system call
    // reports the reason.
    if (!linkTarget(destination)) {
        // Nothing there: symlink refuses if something has appeared meanwhile.
        if (::symlink(script.c_str(), destination.c_str()) != 0) {
            if (errno == EEXIST) throw occupiedError(destination);
            files::throwSystemError(errno, "Could not create the link", destination);
        }
        return;
    }
    // An old copy's link: exchange it for the new link in one step, then remove what came out only
    // if it is still a launcher link; anything else is put back.
    Path fresh = destination.parent_path() / (".brindleaf-" + Uuid::random().text());
    if (::symlink(script.c_str(), fresh.c_str()) != 0)
        files::throwSystemError(errno, "Could not create the link", destination);
    if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, destination.c_str(), RENAME_EXCHANGE) != 0) {
        int code = errno;
        ::unlink(fresh.c_str());
        files::throwSystemError(code, "Could not replace the link", destination);
    }
    // `fresh` now names what was at the destination. It sits in the same folder, so a relative
    // link still resolves as it did before the exchange.
    if (!linkTarget(fresh) || !isLauncher(fresh)) {
        // Unlinks only after swapping back succeeds; otherwise `fresh` still names the entry that
        // was displaced, and removing it would lose it.
        if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, destination.c_str(), RENAME_EXCHANGE) == 0)
            ::unlink(fresh.c_str());
        throw occupiedError(destination);
    }
    ::unlink(fresh.c_str());
}

std::optional<Path> launcher(const Path& executable) {
    const Path folder = executable.parent_path();
    // For /p/lib/brindleaf/Brindleaf the candidates are /p/lib/brindleaf/brindleaf and then
    // /p/bin/brindleaf.
    for (const Path& candidate : {folder / "brindleaf", folder.parent_path().parent_path() / "bin" / "brindleaf"}) {
        struct stat status {};
        // stat follows links, so a bin/brindleaf that links to the executable qualifies. The path
        // is tidied as text without resolving that link, so the candidate's own name is what gets
        // installed.
        if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode)) return candidate.lexically_normal();
    }
    return std::nullopt;
}

std::optional<Path> launcher() {
    std::error_code error;
    Path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return launcher(executable);
}

// The parameters are taken by value so that they live in the coroutine's frame while an alert
// waits for its answer.
QCoro::Task<> install(std::optional<Path> script, Path destination) {
    Alerts& alerts = Alerts::shared();
    if (!script) {
        alerts.showMessage("The command line tool is missing from this copy of Brindleaf.",
                           "Reinstall Brindleaf and try again.", nullptr);
        co_return;
    }
    Plan planned = plan(*script, destination);
    switch (planned.kind) {
        case Plan::Kind::alreadyInstalled: co_await showGitSetup("The brindleaf command is already installed."); break;
        case Plan::Kind::occupied:
            alerts.showMessage(occupiedMessage(destination),
                               "Brindleaf won't replace it. Remove or rename it, then try again.", nullptr);
            break;
        case Plan::Kind::needsAdministrator: {
            std::string information = destination.parent_path().string() +
                                      " isn't writable without an administrator password. Run this command in a "
                                      "terminal:\n\n" +
                                      planned.text;
            std::vector<std::string> buttons{"Copy Command", "Cancel"};
            int answer = co_await alerts.choose(nullptr, "Install the brindleaf command from a terminal",
                                                std::move(information), std::move(buttons), std::nullopt);
            if (answer == 0) copyToClipboard(planned.text);
            break;
        }
        case Plan::Kind::readyToLink: {
            std::vector<std::string> buttons{"Install", "Cancel"};
            std::string information = "This creates a link at " + destination.string() +
                                      " to the command inside this copy of Brindleaf. You can remove it at any time.";
            int answer = co_await alerts.choose(nullptr, "Install the brindleaf command?", std::move(information),
                                                std::move(buttons), std::nullopt);
            if (answer != 0) co_return;
            try {
                // link() may still refuse here, since the destination could have changed during
                // the question; the Git setup is then not offered.
                link(*script, destination);
            } catch (const Error& error) {
                alerts.showError(error, nullptr);
                co_return;
            }
            co_await showGitSetup("The brindleaf command is installed.");
            break;
        }
    }
}

QCoro::Task<> install() {
    return install(launcher(), Path(kDestination));
}

}  // namespace brindleaf::CommandLineToolInstaller
