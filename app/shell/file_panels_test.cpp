/*
 * Tests the panels at three levels: the dialogs as built, the coroutines that show them and wait,
 * and the menu commands that ask through the shared panels. The first kind inspects a panel that
 * was never shown and deletes it by hand. The second starts a task, finds the visible dialog among
 * the top-level widgets, plays the user on it, and runs the event loop until the answer arrives.
 * The third replaces real dialogs with recorded requests and prepared answers.
 */
#include "app/shell/file_panels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QPushButton>
#include <QWidget>

#include "app/shell/action_table.h"
#include "app/shell/recording_file_panels.h"
#include "app/shell/test_application.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

using Path = std::filesystem::path;

// The visible panel, once it is up.
QFileDialog* shownPanel() {
    // Stays null when no panel shows up in time. The expectation does not stop the test, so
    // callers assert on the pointer before using it. With several panels visible the last one
    // found wins, which is why a case must finish its panel before the next begins.
    QFileDialog* panel = nullptr;
    EXPECT_TRUE(testing::processEventsUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<QFileDialog*>(widget); found && found->isVisible()) panel = found;
        }
        return panel != nullptr;
    }));
    return panel;
}

TEST(FilePanelsTest, OpenPanelsAskWhatTheRequestSays) {
    testing::application();
    testing::TemporaryFolder folder;
    QWidget window;
    window.show();
    struct Case {
        OpenPanelRequest request;
        QFileDialog::FileMode mode;
        bool onlyFolders;
    };
    // One row for each way the file mode is picked: a single file, several files, a folder, and a
    // file limited by type. The folder row alone expects ShowDirsOnly.
    const Case cases[] = {
        {{.message = "Choose a file.", .prompt = "Open", .folder = folder.path()}, QFileDialog::ExistingFile, false},
        {{.allowsMultipleSelection = true, .message = "Choose files."}, QFileDialog::ExistingFiles, false},
        {{.chooseFolders = true, .message = "Choose a folder.", .prompt = "Show Changes"},
         QFileDialog::Directory,
         true},
        {{.message = "Choose a patch.", .mimeTypes = {"text/x-patch", "text/plain"}}, QFileDialog::ExistingFile, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.message);
        QFileDialog* panel = DialogFilePanels::makeOpenPanel(&window, c.request);
        EXPECT_EQ(panel->parentWidget(), &window);
        EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
        EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(panel->fileMode(), c.mode);
        EXPECT_EQ(panel->testOption(QFileDialog::ShowDirsOnly), c.onlyFolders);
        EXPECT_EQ(panel->windowTitle().toStdString(), c.request.message);
        // Without a prompt the button keeps Qt's own label, which is not this code's to promise.
        if (!c.request.prompt.empty()) {
            EXPECT_EQ(panel->labelText(QFileDialog::Accept).toStdString(), c.request.prompt);
        }
        if (c.request.folder) {
            EXPECT_EQ(panel->directory().absolutePath().toStdString(), c.request.folder->string());
        }
        // The combined filter that makeOpenPanel puts first is a name filter, so it does not count
        // here: two requested types still give two MIME filters.
        EXPECT_EQ(panel->mimeTypeFilters().size(), static_cast<qsizetype>(c.request.mimeTypes.size()));
        // The panel deletes itself on closing, but it was never shown or closed, so the test has
        // to free it.
        delete panel;
    }
    // A hidden window still gets its sheet; without a window the panel holds the whole application.
    QWidget hidden;
    QFileDialog* sheet = DialogFilePanels::makeOpenPanel(&hidden, {.message = "m"});
    EXPECT_EQ(sheet->parentWidget(), &hidden);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    delete sheet;
    // With no window there is no parent to own the panel and nothing to attach a sheet to, hence
    // the application-wide modality.
    QFileDialog* free = DialogFilePanels::makeOpenPanel(nullptr, {.message = "m"});
    EXPECT_EQ(free->parentWidget(), nullptr);
    EXPECT_EQ(free->windowModality(), Qt::ApplicationModal);
    delete free;
}

TEST(FilePanelsTest, TheFoldersAndArchivesPanelTakesBothKindsAtOnce) {
    testing::application();
    testing::TemporaryFolder folder;
    std::filesystem::create_directories(folder / "sub");
    // The archive is empty on purpose: the panel accepts it below all the same, so the choice does
    // not depend on readable contents.
    folder.write("a.zip", "");
    folder.write("notes.txt", "");
    QFileDialog* panel = DialogFilePanels::makeOpenPanel(nullptr, {.chooseFolders = true,
                                                                   .allowsMultipleSelection = true,
                                                                   .message = "Choose.",
                                                                   .prompt = "Compare",
                                                                   .includesArchives = true});
    EXPECT_TRUE(panel->testOption(QFileDialog::DontUseNativeDialog));
    // ShowDirsOnly would hide the archives that this panel exists to offer.
    EXPECT_FALSE(panel->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_TRUE(panel->nameFilters().join(' ').contains(QStringLiteral("*.tar.gz")));
    EXPECT_EQ(panel->labelText(QFileDialog::Accept).toStdString(), "Compare");
    panel->setDirectory(QString::fromStdString(folder.path().string()));
    // A file that is no archive is refused; a folder and an archive are taken together.
    panel->selectFile(QStringLiteral("notes.txt"));
    // QFileDialog declares accept() protected while QDialog has it public. Calling through the
    // base still dispatches virtually, so the panel's own override runs.
    static_cast<QDialog*>(panel)->accept();
    EXPECT_NE(panel->result(), QDialog::Accepted);
    // Qt reads quoted names separated by spaces as several files, the same as typing them into the
    // name field.
    panel->selectFile(QStringLiteral("\"sub\" \"a.zip\""));
    static_cast<QDialog*>(panel)->accept();
    EXPECT_EQ(panel->result(), QDialog::Accepted);
    QStringList chosen = panel->selectedFiles();
    // Sorted so that the check does not depend on the order in which the panel reports its
    // selection.
    chosen.sort();
    EXPECT_EQ(chosen, (QStringList{QString::fromStdString((folder / "a.zip").string()),
                                   QString::fromStdString((folder / "sub").string())}));
    delete panel;
}

// The checkbox sits in Qt's own panel, starts as asked, and its state when the panel closes is
// the answer's, whatever was chosen.
TEST(FilePanelsTest, APanelWithACheckboxAnswersItsState) {
    testing::application();
    testing::TemporaryFolder folder;
    std::filesystem::create_directories(folder / "into");
    // The checkbox starts ticked, so a result of false can come only from unticking it and not
    // from a default.
    const OpenPanelRequest request{.chooseFolders = true,
                                   .message = "Choose where.",
                                   .prompt = "Copy Here",
                                   .folder = folder.path(),
                                   .checkboxTitle = "Keep them & theirs",
                                   .checkboxOn = true};
    QFileDialog* made = DialogFilePanels::makeOpenPanel(nullptr, request);
    EXPECT_TRUE(made->testOption(QFileDialog::DontUseNativeDialog));
    // The ReadOnly option would take away the means of making a folder in the panel.
    EXPECT_FALSE(made->testOption(QFileDialog::ReadOnly));  // folders can be made
    auto* checkbox = made->findChild<QCheckBox*>(QStringLiteral("openPanelCheckbox"));
    ASSERT_NE(checkbox, nullptr);
    EXPECT_EQ(checkbox->text().toStdString(), "Keep them & theirs");
    EXPECT_TRUE(checkbox->isChecked());
    delete made;
    QFileDialog* plain = DialogFilePanels::makeOpenPanel(nullptr, {.message = "m"});
    EXPECT_EQ(plain->findChild<QCheckBox*>(), nullptr);
    delete plain;

    DialogFilePanels panels;
    struct Case {
        const char* name;
        bool untick;
        bool accept;
        OpenPanelChoice expected;
    };
    // The last row pairs an empty list with true: cancelling discards the folder but still reports
    // how the checkbox stood.
    const Case cases[] = {
        {"chosen as it started", false, true, {{folder / "into"}, true}},
        {"chosen, unticked", true, true, {{folder / "into"}, false}},
        {"cancelled", false, false, {{}, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empty until the continuation below has run, which tells a pending answer apart from a
        // cancelled one that holds no items.
        std::optional<OpenPanelChoice> result;
        auto task =
            panels.chooseToOpenWithCheckbox(nullptr, request).then([&](OpenPanelChoice chosen) { result = chosen; });
        // The call above returned while its coroutine waits on the dialog, so the test can now act
        // as the user.
        QFileDialog* panel = shownPanel();
        ASSERT_NE(panel, nullptr);
        // Has to come before the panel is accepted, because the state is read at the moment the
        // panel finishes.
        if (c.untick) panel->findChild<QCheckBox*>(QStringLiteral("openPanelCheckbox"))->setChecked(false);
        if (c.accept) {
            panel->selectFile(QStringLiteral("into"));
            static_cast<QDialog*>(panel)->accept();
        } else {
            panel->reject();
        }
        // The awaiter resumes its coroutine through a queued call, so the answer arrives only once
        // the event loop has run, not within accept() or reject().
        EXPECT_TRUE(testing::processEventsUntil([&] { return result.has_value(); }));
        EXPECT_EQ(result, c.expected);
    }
}

TEST(FilePanelsTest, SavePanelsSuggestANameInAFolder) {
    testing::application();
    testing::TemporaryFolder folder;
    QFileDialog* panel = DialogFilePanels::makeSavePanel(nullptr, {.suggestedName = "left.diff",
                                                                   .folder = folder.path(),
                                                                   .message = "Save the patch.",
                                                                   .nameFilters = {"Patches (*.diff *.patch)"}});
    EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(panel->fileMode(), QFileDialog::AnyFile);
    EXPECT_EQ(panel->windowModality(), Qt::ApplicationModal);
    // With this option off, Qt asks before an existing file is replaced.
    EXPECT_FALSE(panel->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_FALSE(panel->testOption(QFileDialog::ReadOnly));  // folders can be made
    EXPECT_EQ(panel->windowTitle(), "Save the patch.");
    EXPECT_EQ(panel->nameFilters(), QStringList{"Patches (*.diff *.patch)"});
    EXPECT_EQ(panel->directory().absolutePath().toStdString(), folder.path().string());
    // Asserted because front() on an empty list is undefined.
    ASSERT_EQ(panel->selectedFiles().size(), 1);
    EXPECT_EQ(panel->selectedFiles().front().toStdString(), (folder / "left.diff").string());
    delete panel;
}

TEST(FilePanelsTest, ThePanelsAnswerWhatTheUserChose) {
    testing::application();
    testing::TemporaryFolder folder;
    // Both files must exist, since a panel for existing files does not accept names it cannot
    // find.
    const Path a = folder.write("a.txt", "a"), b = folder.write("b.txt", "b");
    DialogFilePanels panels;
    struct Case {
        const char* name;
        std::function<void(QFileDialog*)> act;
        std::vector<Path> expected;
    };
    // Closing the dialog counts as rejecting it in Qt, so "closed" expects the same empty list as
    // "cancelled", reached by another route.
    const Case cases[] = {
        {"two files",
         [&](QFileDialog* panel) {
             panel->selectFile(QStringLiteral("\"a.txt\" \"b.txt\""));
             static_cast<QDialog*>(panel)->accept();
         },
         {a, b}},
        {"cancelled", [](QFileDialog* panel) { panel->reject(); }, {}},
        {"closed", [](QFileDialog* panel) { panel->close(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::vector<Path>> result;
        auto task =
            panels.chooseToOpen(nullptr, {.allowsMultipleSelection = true, .message = "m", .folder = folder.path()})
                .then([&](std::vector<Path> chosen) { result = chosen; });
        QFileDialog* panel = shownPanel();
        ASSERT_NE(panel, nullptr);
        c.act(panel);
        EXPECT_TRUE(testing::processEventsUntil([&] { return result.has_value(); }));
        EXPECT_EQ(result, c.expected);
    }

    // The outer optional says whether an answer came, the inner one what it was. A cancelled panel
    // would give an outer value holding nullopt, which a single optional could not tell from no
    // answer yet.
    std::optional<std::optional<Path>> saved;
    auto task = panels.chooseToSave(nullptr, {.suggestedName = "new.txt", .folder = folder.path(), .message = "m"})
                    .then([&](std::optional<Path> chosen) { saved = chosen; });
    QFileDialog* panel = shownPanel();
    ASSERT_NE(panel, nullptr);
    // new.txt does not exist in the folder, so accepting goes straight through with no question
    // about replacing it.
    static_cast<QDialog*>(panel)->accept();
    EXPECT_TRUE(testing::processEventsUntil([&] { return saved.has_value(); }));
    EXPECT_EQ(saved, std::optional<std::optional<Path>>(folder / "new.txt"));
}

TEST(FilePanelsTest, APanelClosedWithItsWindowAnswersNothing) {
    testing::application();
    // Allocated on the heap so that the test can destroy it while the panel is still waiting.
    auto* window = new QWidget();
    window->show();
    DialogFilePanels panels;
    std::optional<std::optional<Path>> result;
    auto task =
        panels.chooseToSave(window, {.suggestedName = "a.txt", .message = "m"}).then([&](std::optional<Path> chosen) {
            result = chosen;
        });
    // Lets the sheet come up on its window before the window goes away.
    QCoreApplication::processEvents();
    // Takes the panel along as its child. The awaiter then answers from the destroyed signal with
    // its fallback, an empty list, which chooseToSave turns into nullopt.
    delete window;
    EXPECT_TRUE(testing::processEventsUntil([&] { return result.has_value(); }));
    // Repeats the wait's condition as an assertion, because the expectation above would let the
    // test go on to dereference an empty optional.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, std::nullopt);
}

// The menu's panels are modal: the command has its answer when the call returns.
TEST(FilePanelsTest, TheMenuAsksThroughTheSharedPanels) {
    testing::application();
    testing::RecordingFilePanels panels;
    // One answer is prepared for two questions: the patch command gets /p/fix.patch, and the
    // folder command after it finds none left and reports nothing chosen.
    panels.openAnswers = {{"/p/fix.patch"}};
    MenuEnvironment environment = MenuEnvironment::standard();
    EXPECT_EQ(environment.choosePatch(nullptr), std::optional<Path>("/p/fix.patch"));
    EXPECT_EQ(environment.chooseGitFolder(nullptr, Path("/repo")), std::nullopt);
    // Asserted because the checks below index both entries.
    ASSERT_EQ(panels.opened.size(), 2u);
    // Compares the whole request through its defaulted equality, so a change to the wording, the
    // types or their order in the menu code has to be made here too.
    EXPECT_EQ(panels.opened[0],
              (OpenPanelRequest{.message = "Choose a patch (.diff or .patch file) to see what it changes and apply it.",
                                .prompt = "Open Patch",
                                .mimeTypes = {"text/x-patch", "text/x-diff", "text/plain"}}));
    EXPECT_EQ(panels.opened[1], (OpenPanelRequest{.chooseFolders = true,
                                                  .message = "Choose a folder inside a Git repository.",
                                                  .prompt = "Show Changes",
                                                  .folder = Path("/repo")}));
}

}  // namespace
}  // namespace brindleaf
