#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

class QFileDialog;
class QWidget;

namespace brindleaf {

// What an open panel asks.
struct OpenPanelRequest {
    bool chooseFolders = false;  // folders only, else files only
    bool allowsMultipleSelection = false;
    std::string message{};
    std::string prompt{};                           // the choosing button's title; the panel's own when empty
    std::optional<std::filesystem::path> folder{};  // where it starts; the panel's own choice when absent
    std::vector<std::string> mimeTypes{};           // files of these types only ("text/x-patch"); any file when empty
    // With `chooseFolders`: archive files (ZIP and tar) may be chosen beside folders. The system's
    // panels cannot choose both kinds, so this panel is Qt's own.
    bool includesArchives = false;
    // A checkbox below the panel's list, titled so; none when empty. The system's panels take no
    // widgets of ours, so this panel is Qt's own.
    std::string checkboxTitle{};
    bool checkboxOn = false;  // its state when the panel opens
    bool operator==(const OpenPanelRequest&) const = default;
};

// What an open panel with a checkbox answers: the chosen items (empty when cancelled) and the
// checkbox's state when the panel closed.
struct OpenPanelChoice {
    std::vector<std::filesystem::path> items{};
    bool checkboxOn = false;
    bool operator==(const OpenPanelChoice&) const = default;
};

// What a save panel asks. It lets the user make folders and asks before replacing a file.
struct SavePanelRequest {
    std::string suggestedName{};
    std::optional<std::filesystem::path> folder{};  // where it starts; the panel's own choice when absent
    std::string message{};
    std::vector<std::string> nameFilters{};  // "Patches (*.diff *.patch)"; any name when empty
    bool operator==(const SavePanelRequest&) const = default;
};

// The open and save panels of every window. Sessions reach them through this interface so that
// tests answer without a modal loop (`testing::RecordingFilePanels`); a real run uses
// `DialogFilePanels`. A panel is a sheet (window-modal) on `window` when one is given, hidden or
// not, else application-modal. Main thread.
class FilePanels {
public:
    virtual ~FilePanels() = default;

    // The chosen items; empty when the user cancels.
    virtual QCoro::Task<std::vector<std::filesystem::path>> chooseToOpen(QWidget* window, OpenPanelRequest request) = 0;
    // The same panel, answering the state of the request's checkbox as well.
    virtual QCoro::Task<OpenPanelChoice> chooseToOpenWithCheckbox(QWidget* window, OpenPanelRequest request) = 0;
    // The chosen file; none when the user cancels.
    virtual QCoro::Task<std::optional<std::filesystem::path>> chooseToSave(QWidget* window,
                                                                           SavePanelRequest request) = 0;

    // The process-wide panels; `DialogFilePanels` unless replaced.
    static FilePanels& shared();
    // Replaces the shared panels (not owned); nullptr restores the default.
    static void setShared(FilePanels* panels);
};

class DialogFilePanels : public FilePanels {
public:
    QCoro::Task<std::vector<std::filesystem::path>> chooseToOpen(QWidget* window, OpenPanelRequest request) override;
    QCoro::Task<OpenPanelChoice> chooseToOpenWithCheckbox(QWidget* window, OpenPanelRequest request) override;
    QCoro::Task<std::optional<std::filesystem::path>> chooseToSave(QWidget* window, SavePanelRequest request) override;

    // The panels as they are shown, not yet shown; deleted when closed.
    static QFileDialog* makeOpenPanel(QWidget* window, const OpenPanelRequest& request);
    static QFileDialog* makeSavePanel(QWidget* window, const SavePanelRequest& request);
};

}  // namespace brindleaf
