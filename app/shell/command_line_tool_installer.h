#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

namespace brindleaf {

// Puts the `brindleaf` command on the search path: a symbolic link in /usr/local/bin to the
// launcher of this copy (an installed layout or a build tree). It never replaces anything but a
// link to some copy's launcher, never asks for a password, and hands over a ready command for a
// terminal when the folder is not writable. Main thread.
namespace CommandLineToolInstaller {

using Path = std::filesystem::path;

inline constexpr std::string_view kDestination = "/usr/local/bin/brindleaf";

struct Plan {
    enum class Kind {
        needsAdministrator,  // `text`: the command that makes the folder and the link as root
        occupied,            // `text`: the destination's path; something not ours is there
        readyToLink,         // no link yet, or a link to another copy's launcher (replaced)
        alreadyInstalled,    // a link to exactly this launcher
    };
    Kind kind = Kind::readyToLink;
    std::string text{};
    bool operator==(const Plan&) const = default;
};

// What installing would do; reads the file system and changes nothing.
Plan plan(const Path& script, const Path& destination);

// Whether `file` (links followed) is the launcher of some copy of Brindleaf, known by its mark (or,
// for the script of earlier copies, its opening lines): a link is ours only when it leads to one, whatever the names on
// the way, so a link to the user's own ~/bin/brindleaf, or one that leads nowhere, is never replaced.
bool isLauncher(const Path& file);

// The launcher of the copy whose executable is `executable`: "brindleaf" beside it (a build
// tree), else "../../bin/brindleaf" (installed: <prefix>/lib/brindleaf/Brindleaf).
std::optional<Path> launcher(const Path& executable);
// The running program's launcher.
std::optional<Path> launcher();

// `text` in single quotes for a POSIX shell, each "'" written as '\''; plain paths of safe
// characters only ("/usr/local/bin") stay as they are when `onlyWhenNeeded`.
std::string shellQuoted(std::string_view text, bool onlyWhenNeeded);

// The three git commands that make git difftool and git mergetool use the command.
std::string gitSetupText();

// Links `destination` to `script`, checking again right before that whatever is there is still a
// link of a copy of Brindleaf; the old link is exchanged for the new one in one step and removed
// only if it is still such a link. Throws `Error` (a different file appeared, or the system call's
// failure).
void link(const Path& script, const Path& destination);

// The whole dialogue, with application-modal alerts; the clipboard takes the copied commands.
QCoro::Task<> install(std::optional<Path> script, Path destination);
// For the running copy and /usr/local/bin/brindleaf.
QCoro::Task<> install();

}  // namespace CommandLineToolInstaller

}  // namespace brindleaf
