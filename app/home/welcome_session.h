#pragma once

#include <filesystem>
#include <string>

#include <QObject>

#include "app/requests/window_opener.h"

namespace brindleaf {

// The welcome sheet's model: opens a sample comparison (writing the samples first) and records,
// whichever way the sheet goes, that the welcome has been seen. Main thread.
class WelcomeSession : public QObject {
    Q_OBJECT

public:
    WelcomeSession(WindowOpener opener, std::filesystem::path sampleRoot, QObject* parent = nullptr);

    // Empty until preparing a sample fails; then "The sample couldn't be created: " and the reason.
    const std::string& errorMessage() const noexcept { return m_errorMessage; }

    // "Try Sample Files" (false) and "Try Sample Folders" (true): on success the pair opens and
    // `dismissRequested` follows; on failure the sheet stays with the error.
    void openSample(bool folders);
    // "Get Started".
    void getStarted() { emit dismissRequested(); }
    // The sheet went away, by any way.
    void disappeared();

signals:
    void errorMessageChanged();
    void dismissRequested();

private:
    void setErrorMessage(std::string message);

    WindowOpener m_opener;
    std::filesystem::path m_sampleRoot;
    std::string m_errorMessage;
};

}  // namespace brindleaf
