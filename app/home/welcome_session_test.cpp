/*
 * Drives `WelcomeSession` with an opener that records calls instead of opening windows, while the
 * samples are really written to a temporary folder. Signal spies count the dismiss requests. The
 * tests cover both kinds of sample, a preparation that fails, and the moment at which the welcome
 * is marked as seen.
 */
#include "app/home/welcome_session.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/home/home_session.h"
#include "app/home/sample_files.h"
#include "app/requests/window_opener.h"
#include "app/shell/app_defaults.h"
#include "app/shell/test_application.h"
#include "core/base/test_support.h"

namespace brindleaf {
namespace {

using Path = std::filesystem::path;

class WelcomeSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::application();
        // Points the shared defaults at a file in this test's own folder, so the seen flag starts
        // unset.
        AppDefaults::useFileForShared(folder / "settings.json");
        // Each call becomes one string, such as "files <left> <right>", so a single comparison
        // checks the kind, the order of the paths and the number of calls. The lambdas hold
        // `this`, so calls made through a session's own opener still land in `opened`.
        opener.openFiles = [this](std::optional<Path> left, std::optional<Path> right) {
            opened.push_back("files " + left.value_or("").string() + " " + right.value_or("").string());
        };
        opener.openFolders = [this](std::optional<Path> left, std::optional<Path> right) {
            opened.push_back("folders " + left.value_or("").string() + " " + right.value_or("").string());
        };
    }

    testing::TemporaryFolder folder;
    WindowOpener opener;
    std::vector<std::string> opened;
};

TEST_F(WelcomeSessionTest, SamplesOpenTheirPairAndDismiss) {
    Path root = folder / "Samples";
    SampleFiles::Locations where = SampleFiles::locations(root);
    // Both rounds use one root, so the second finds the samples already written and must still
    // open its pair.
    for (bool folders : {false, true}) {
        SCOPED_TRACE(folders ? "folders" : "files");
        opened.clear();
        WelcomeSession session(opener, root);
        QSignalSpy dismissed(&session, &WelcomeSession::dismissRequested);
        session.openSample(folders);
        EXPECT_EQ(dismissed.count(), 1);
        EXPECT_TRUE(session.errorMessage().empty());
        EXPECT_EQ(opened, (std::vector<std::string>{
                              folders ? "folders " + where.leftFolder.string() + " " + where.rightFolder.string()
                                      : "files " + where.leftFile.string() + " " + where.rightFile.string()}));
    }
    EXPECT_EQ(testing::readFile(where.leftFile), SampleFiles::leftFileText());
}

TEST_F(WelcomeSessionTest, AFailedPreparationShowsItsReasonAndStays) {
    folder.write("Samples", "a file where the folder belongs");
    WelcomeSession session(opener, folder / "Samples");
    QSignalSpy dismissed(&session, &WelcomeSession::dismissRequested);
    session.openSample(/*folders=*/true);
    EXPECT_EQ(dismissed.count(), 0);
    EXPECT_TRUE(opened.empty());
    // `rfind` with position 0 matches only at the start. The path and the system's reason that
    // follow are left unchecked.
    EXPECT_EQ(session.errorMessage().rfind("The sample couldn't be created: Could not create", 0), 0u)
        << session.errorMessage();
}

TEST_F(WelcomeSessionTest, GoingAwayRecordsThatTheWelcomeWasSeen) {
    WelcomeSession session(opener, folder / "Samples");
    QSignalSpy dismissed(&session, &WelcomeSession::dismissRequested);
    session.getStarted();
    EXPECT_EQ(dismissed.count(), 1);
    // Asking to close does not set the flag; only `disappeared` does.
    EXPECT_FALSE(AppDefaults::shared().boolValue(HomeSession::kHasSeenWelcomeKey, false));
    session.disappeared();
    EXPECT_TRUE(AppDefaults::shared().boolValue(HomeSession::kHasSeenWelcomeKey, false));
}

}  // namespace
}  // namespace brindleaf
