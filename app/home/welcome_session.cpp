/*
 * Prepares the samples, hands the chosen pair to the window opener and then asks for the sheet to
 * close, or stores an error message instead.
 */
#include "app/home/welcome_session.h"

#include "app/home/home_session.h"
#include "app/home/sample_files.h"
#include "app/requests/window_opener.h"
#include "app/shell/app_defaults.h"
#include "core/base/error.h"

namespace brindleaf {

WelcomeSession::WelcomeSession(WindowOpener opener, std::filesystem::path sampleRoot, QObject* parent)
    : QObject(parent), m_opener(std::move(opener)), m_sampleRoot(std::move(sampleRoot)) {}

void WelcomeSession::setErrorMessage(std::string message) {
    // Setting the same text again emits nothing, so a repeated identical failure signals once.
    if (message == m_errorMessage) return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

void WelcomeSession::openSample(bool folders) {
    // Declared outside the `try`, which covers only the preparation: an error thrown while opening
    // is not reported as a failed sample.
    SampleFiles::Locations locations;
    try {
        locations = SampleFiles::prepare(m_sampleRoot);
    } catch (const Error& error) {
        setErrorMessage("The sample couldn't be created: " + error.description());
        return;
    }
    if (folders)
        m_opener.openFolders(locations.leftFolder, locations.rightFolder);
    else
        m_opener.openFiles(locations.leftFile, locations.rightFile);
    emit dismissRequested();
}

void WelcomeSession::disappeared() {
    AppDefaults::shared().setBool(HomeSession::kHasSeenWelcomeKey, true);
}

}  // namespace brindleaf
