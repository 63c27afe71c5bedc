/*
 * Checks planning, linking and the alert dialogue against real files and links in a temporary
 * folder that stands in for /usr/local/bin. The fixture writes two copies of the built launcher,
 * one to install and one to be replaced, and each test arranges the destination before calling the
 * installer. Alerts are recorded and answered from a prepared list of button indexes, so
 * QCoro::waitFor can run a whole install() without a user. The checks then look at the alerts
 * shown, the clipboard and what is left in the folder.
 */
#include "app/shell/command_line_tool_installer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <QClipboard>
#include <QGuiApplication>

#include "app/shell/recording_alerts.h"
#include "app/shell/test_application.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using CommandLineToolInstaller::Plan;

// The members are initialised in the order they are declared, and later ones use earlier ones:
// both copies need `temp` and `launcherText`, and `destination` needs `bin`. Reordering them would
// read members that don't exist yet.
class InstallerTest : public ::testing::Test {
protected:
    QApplication& app = testing::application();
    testing::TemporaryFolder temp;
    // The real command (the executable behind bin/brindleaf): copies of it are what the installer may
    // replace. Its first pages are all the installer reads of it.
    std::string launcherText = [] {
        std::ifstream in(fs::path(BRINDLEAF_BINARY_DIR) / "bin" / "brindleaf", std::ios::binary);
        // 16384 bytes are four times the 4096 that isLauncher() examines, so a mark it can find is
        // in the copies as well.
        std::string head(16384, '\0');
        in.read(head.data(), std::streamsize(head.size()));
        // A file shorter than the buffer puts the stream in a failed state, but gcount still tells
        // how much arrived; cutting to it drops the zero filling.
        head.resize(std::size_t(in.gcount()));
        return head;
    }();
    // The two copies have the same content and differ in path alone, so a test can tell which one
    // a link leads to by its stored target. The space in the folder names also exercises paths
    // that aren't plain words.
    fs::path script = temp.write("this copy/bin/brindleaf", launcherText);
    fs::path otherCopy = temp.write("other copy/bin/brindleaf", launcherText);
    fs::path bin = temp / "usr-local-bin";
    fs::path destination = bin / "brindleaf";

    // Creates the folder but not the destination, so each test starts with nothing there.
    void SetUp() override { fs::create_directories(bin); }
    // Returns the link's stored text without resolving it, which is what plan() compares with the
    // script's path.
    std::string target() const { return fs::read_symlink(destination).string(); }
};

TEST_F(InstallerTest, PlansFollowWhatIsAtTheDestination) {
    struct Case {
        const char* name;
        // Puts the case's entry at the destination; it runs after the previous case's entry was
        // removed.
        std::function<void(const fs::path& destination, const fs::path& script)> prepare;
        Plan::Kind kind;
    };
    // The cases cover the branches of plan() that need no administrator. A link's outcome depends
    // on what it leads to: the exact script, another launcher (absolute or relative), or something
    // else, including nothing at all. Entries that aren't links are occupied whatever they
    // contain.
    const Case cases[] = {
        {"nothing there", [](const fs::path&, const fs::path&) {}, Plan::Kind::readyToLink},
        {"our own link", [](const fs::path& d, const fs::path& s) { fs::create_symlink(s, d); },
         Plan::Kind::alreadyInstalled},
        {"another copy's link", [&](const fs::path& d, const fs::path&) { fs::create_symlink(otherCopy, d); },
         Plan::Kind::readyToLink},
        {"a relative link to another copy",
         [](const fs::path& d, const fs::path&) { fs::create_symlink("../other copy/bin/brindleaf", d); },
         Plan::Kind::readyToLink},
        {"a link to the user's own bin/brindleaf",
         [&](const fs::path& d, const fs::path&) {
             // The name and the first line fit a launcher script, but the second line doesn't, so
             // the link must count as the user's own.
             fs::create_symlink(temp.write("home/me/bin/brindleaf", "#!/bin/sh\nexec my-diff \"$@\"\n"), d);
         },
         Plan::Kind::occupied},
        {"a dangling link to a removed build tree (nothing shows it was ours)",
         [](const fs::path& d, const fs::path&) { fs::create_symlink("/home/me/gone/build/bin/brindleaf", d); },
         Plan::Kind::occupied},
        {"a link to another script named brindleaf",
         [](const fs::path& d, const fs::path&) { fs::create_symlink("/home/me/scripts/brindleaf", d); },
         Plan::Kind::occupied},
        {"a foreign link", [](const fs::path& d, const fs::path&) { fs::create_symlink("/usr/bin/true", d); },
         Plan::Kind::occupied},
        {"a dangling foreign link", [](const fs::path& d, const fs::path&) { fs::create_symlink("missing", d); },
         Plan::Kind::occupied},
        {"a plain file", [](const fs::path& d, const fs::path&) { std::ofstream(d) << "x"; }, Plan::Kind::occupied},
        {"a folder", [](const fs::path& d, const fs::path&) { fs::create_directory(d); }, Plan::Kind::occupied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all deletes a link itself and not its target, so `otherCopy` survives for later
        // cases; it also copes with the folder case.
        fs::remove_all(destination);
        c.prepare(destination, script);
        Plan plan = CommandLineToolInstaller::plan(script, destination);
        EXPECT_EQ(plan.kind, c.kind);
        // Just an occupied plan carries text among these cases; the two other kinds used here
        // leave it empty.
        EXPECT_EQ(plan.text, c.kind == Plan::Kind::occupied ? destination.string() : "");
    }
}

// With the folder absent, nothing is found at the destination and the permission check fails,
// which leads to the administrator's command.
TEST_F(InstallerTest, AMissingFolderNeedsTheAdministratorWithAQuotedCommand) {
    fs::path apostrophe = temp.write("Bob's copy/bin/brindleaf", "#!/bin/sh\n");
    fs::path missing = temp / "absent" / "bin" / "brindleaf";
    Plan plan = CommandLineToolInstaller::plan(apostrophe, missing);
    ASSERT_EQ(plan.kind, Plan::Kind::needsAdministrator);
    // The C++ escape '\\'' stands for the four characters '\'' that replace the apostrophe. The
    // script is quoted in any case, while the folder and destination are expected bare, which
    // holds as long as the temporary path has no character that needs quoting.
    std::string quoted = "'" + (temp / "Bob'\\''s copy/bin/brindleaf").string() + "'";
    EXPECT_EQ(plan.text,
              "sudo mkdir -p " + missing.parent_path().string() + " && sudo ln -sf " + quoted + " " + missing.string());

    // The command does what it says in a real shell: the quoted path comes through whole.
    std::string echoed;
    {
        // printf %s adds no newline and no separators, so the output must equal the path exactly.
        // Had the shell split it at the space, the pieces would come out joined with the space
        // missing.
        std::string command = "printf %s " + CommandLineToolInstaller::shellQuoted(apostrophe.string(), false);
        FILE* shell = ::popen(command.c_str(), "r");
        ASSERT_NE(shell, nullptr);
        char buffer[512];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, shell)) echoed.append(buffer, n);
        ::pclose(shell);
    }
    EXPECT_EQ(echoed, apostrophe.string());
    EXPECT_EQ(CommandLineToolInstaller::shellQuoted("/usr/local/bin", /*onlyWhenNeeded=*/true), "/usr/local/bin");
    // The space is not on the allow-list, so quotes are added even though they are optional here.
    EXPECT_EQ(CommandLineToolInstaller::shellQuoted("/a b", /*onlyWhenNeeded=*/true), "'/a b'");
}

// Mode 0555 leaves reading and searching but takes writing away, so the W_OK half of the check
// fails. Root passes that check regardless of the mode, hence the switch to an unprivileged user.
TEST_F(InstallerTest, AFolderThatIsNotWritableNeedsTheAdministrator) {
    ::chmod(temp.path().c_str(), 0755);  // the unprivileged check must reach the folder itself
    ::chmod(bin.c_str(), 0555);
    // The outcome comes back as a string: empty when the plan is the expected one, otherwise the
    // text of the wrong plan, which then shows up in the failure message.
    std::string result = testing::asUnprivilegedUser([&] {
        Plan plan = CommandLineToolInstaller::plan(script, destination);
        return plan.kind == Plan::Kind::needsAdministrator ? std::string() : "planned " + plan.text;
    });
    ::chmod(bin.c_str(), 0755);
    EXPECT_EQ(result, "");
}

TEST_F(InstallerTest, InstallingLinksAfterConfirmationAndOffersTheGitSetup) {
    testing::RecordingAlerts alerts;
    alerts.answers = {0, 0};  // "Install", then "Copy Git Setup Commands"
    // Starting from another copy's link sends link() through the exchange of old and new rather
    // than the plain symlink call.
    fs::create_symlink(otherCopy, destination);
    QCoro::waitFor(CommandLineToolInstaller::install(script, destination));
    EXPECT_EQ(target(), script.string());
    ASSERT_EQ(alerts.shown.size(), 2u);
    EXPECT_EQ(alerts.shown[0].message, "Install the brindleaf command?");
    EXPECT_EQ(alerts.shown[0].buttons, (std::vector<std::string>{"Install", "Cancel"}));
    EXPECT_EQ(alerts.shown[1].message, "The brindleaf command is installed.");
    const std::string setup = CommandLineToolInstaller::gitSetupText();
    EXPECT_EQ(setup,
              "git config --global difftool.brindleaf.cmd 'brindleaf --wait \"$LOCAL\" \"$REMOTE\"'\n"
              "git config --global mergetool.brindleaf.cmd 'brindleaf --wait --merge \"$BASE\" \"$LOCAL\" "
              "\"$REMOTE\" "
              "-o \"$MERGED\"'\n"
              "git config --global mergetool.brindleaf.trustExitCode true");
    // The alert's text must end with the very commands that the copy button puts on the clipboard.
    EXPECT_TRUE(alerts.shown[1].information.ends_with(":\n\n" + setup));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), setup);
    // Nothing else is left behind in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(bin), fs::directory_iterator()), 1);

    // Again: already installed, nothing touched.
    alerts.shown.clear();
    // Index 1 is "Done". An installed link leads straight to the Git setup alert, so one answer is
    // enough and no confirmation appears.
    alerts.answers = {1};
    QCoro::waitFor(CommandLineToolInstaller::install(script, destination));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, "The brindleaf command is already installed.");
}

TEST_F(InstallerTest, CancellingOrAForeignFileChangesNothing) {
    testing::RecordingAlerts alerts;
    alerts.answers = {1};  // "Cancel"
    QCoro::waitFor(CommandLineToolInstaller::install(script, destination));
    // symlink_status doesn't follow links, so even a dangling link left at the destination would
    // fail this check.
    EXPECT_FALSE(fs::exists(fs::symlink_status(destination)));

    std::ofstream(destination) << "mine";
    alerts.shown.clear();
    // The occupied branch shows a message without asking for a choice, so no new answer is
    // prepared.
    QCoro::waitFor(CommandLineToolInstaller::install(script, destination));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].message, "A different file already exists at " + destination.string() + ".");
    EXPECT_EQ(alerts.shown[0].information, "Brindleaf won't replace it. Remove or rename it, then try again.");
    EXPECT_EQ(testing::readFile(destination), "mine");

    alerts.shown.clear();
    // A missing script is reported before the destination is looked at, so the file still there
    // from above plays no part.
    QCoro::waitFor(CommandLineToolInstaller::install(std::nullopt, destination));
    EXPECT_EQ(alerts.shown.at(0).message, "The command line tool is missing from this copy of Brindleaf.");
}

// Whatever replaced the old link while the user read the confirmation is not removed.
class ReplacingAlerts : public testing::RecordingAlerts {
public:
    // Runs during the confirmation, that is after install() has planned and before it calls
    // link().
    std::function<void()> whileAsking;
    QCoro::Task<int> choose(QWidget* window, std::string message, std::string information,
                            std::vector<std::string> buttons, std::optional<int> destructiveIndex) override {
        // Exchanging with nullptr before the call empties the member, so the action runs once and
        // later questions skip it. This function isn't a coroutine itself, so the action runs as
        // soon as choose() is called.
        if (whileAsking) std::exchange(whileAsking, nullptr)();
        return RecordingAlerts::choose(window, std::move(message), std::move(information), std::move(buttons),
                                       destructiveIndex);
    }
};

// The first plan sees another copy's link and asks for confirmation; the entry is then swapped
// under it. link() plans again, finds the destination occupied and throws, which install() shows
// as an error in place of the success alert.
TEST_F(InstallerTest, OwnershipIsCheckedAgainRightBeforeReplacing) {
    struct Case {
        const char* name;
        std::function<void()> replace;
        // Reads back what is at the destination in the form that suits the case: a file's content
        // or a link's target.
        std::function<std::string()> remains;
    };
    const Case cases[] = {
        {"a plain file",
         [&] {
             fs::remove(destination);
             std::ofstream(destination) << "someone else's";
         },
         [&] { return testing::readFile(destination); }},
        {"a foreign link",
         [&] {
             fs::remove(destination);
             fs::create_symlink("/usr/bin/true", destination);
         },
         [&] { return target(); }},
    };
    // Matched to `cases` by position, so both lists must keep the same order.
    const std::string expected[] = {"someone else's", "/usr/bin/true"};
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left behind; for the first case there is nothing to
        // remove, which is not an error.
        fs::remove(destination);
        fs::create_symlink(otherCopy, destination);
        ReplacingAlerts alerts;
        alerts.answers = {0};
        alerts.whileAsking = c.replace;
        QCoro::waitFor(CommandLineToolInstaller::install(script, destination));
        EXPECT_EQ(c.remains(), expected[index++]);
        // The confirmation comes first and the error second; the Git setup alert must not follow a
        // refused link.
        ASSERT_EQ(alerts.shown.size(), 2u);
        EXPECT_EQ(alerts.shown[1].kind, "error");
        EXPECT_EQ(alerts.shown[1].message, "A different file already exists at " + destination.string() + ".");
        // One entry means that no temporary .brindleaf- link stayed beside the destination.
        EXPECT_EQ(std::distance(fs::directory_iterator(bin), fs::directory_iterator()), 1);
    }
}

TEST_F(InstallerTest, TheLauncherIsFoundInABuildTreeOrAnInstalledLayout) {
    // launcher() looks at the file's place and type, not its content, so a one-line script is
    // enough here.
    fs::path build = temp.write("build/bin/brindleaf", "#!/bin/sh\n");
    // The two names differ only in the case of the first letter, so this layout needs a file
    // system that tells them apart.
    temp.write("build/bin/Brindleaf", "");
    EXPECT_EQ(CommandLineToolInstaller::launcher(temp / "build/bin/Brindleaf"), build);
    fs::path installed = temp.write("prefix/bin/brindleaf", "#!/bin/sh\n");
    temp.write("prefix/lib/brindleaf/Brindleaf", "");
    // Nothing named "brindleaf" lies beside this executable, so the search moves on: two folders
    // up from prefix/lib/brindleaf is prefix, and then bin/brindleaf is found.
    EXPECT_EQ(CommandLineToolInstaller::launcher(temp / "prefix/lib/brindleaf/Brindleaf"), installed);
    EXPECT_EQ(CommandLineToolInstaller::launcher(temp / "elsewhere/Brindleaf"), std::nullopt);
    EXPECT_FALSE(CommandLineToolInstaller::isLauncher(installed));  // a script of that name only
    EXPECT_TRUE(CommandLineToolInstaller::isLauncher(otherCopy));
}

// A link that an earlier copy's launcher script made is still ours; another program is not, though
// it is compiled too or names Brindleaf.
TEST_F(InstallerTest, LaunchersOfEarlierCopiesAreKnownAndOtherProgramsAreNot) {
    // The text after the colon is free: a script is recognised by how it begins, not by its whole
    // content.
    EXPECT_TRUE(CommandLineToolInstaller::isLauncher(temp.write(
        "old copy/bin/brindleaf", "#!/bin/sh\n# The user's way into Brindleaf: window-free comparison flags\n")));
    // Being an ELF program isn't enough; the mark must be in it as well.
    EXPECT_FALSE(CommandLineToolInstaller::isLauncher(temp.write("tools/true", testing::readFile("/bin/true"))));
    // The comment here contains most of the known wording, but a script's opening has to match
    // from its first byte.
    EXPECT_FALSE(CommandLineToolInstaller::isLauncher(
        temp.write("tools/mine", "#!/bin/sh\n# Not the user's way into Brindleaf\nexec brindleaf \"$@\"\n")));
    // The mark counts only where the launcher has it, in the first page of the program.
    EXPECT_FALSE(
        CommandLineToolInstaller::isLauncher(temp.write("tools/late",
                                                        "\x7f"
                                                        "ELF" +
                                                            std::string(8192, '\0') + launcherText.substr(0, 2048))));
}

}  // namespace
}  // namespace brindleaf
