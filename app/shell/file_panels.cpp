#include "app/shell/file_panels.h"

#include <QFile>
#include <QFileDialog>

#include "app/shell/dialog_awaiter.h"

namespace brindleaf {

namespace {

using Path = std::filesystem::path;

FilePanels*& sharedPanels() {
    static FilePanels* panels = nullptr;
    return panels;
}

QString text(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString qPath(const Path& path) {
    return text(path.string());
}

QStringList texts(const std::vector<std::string>& list) {
    QStringList result;
    for (const std::string& item : list) result.append(text(item));
    return result;
}

std::vector<Path> chosenPaths(QDialog& dialog, int code) {
    std::vector<Path> chosen;
    if (code != QDialog::Accepted) return chosen;
    for (const QString& file : static_cast<QFileDialog&>(dialog).selectedFiles())
        chosen.emplace_back(file.toStdString());
    return chosen;
}

QFileDialog* makePanel(QWidget* window, const std::string& message) {
    auto* panel = new QFileDialog(window);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    if (!message.empty()) panel->setWindowTitle(text(message));
    return panel;
}

}  // namespace

FilePanels& FilePanels::shared() {
    if (FilePanels* panels = sharedPanels()) return *panels;
    static DialogFilePanels standard;
    return standard;
}

void FilePanels::setShared(FilePanels* panels) {
    sharedPanels() = panels;
}

QFileDialog* DialogFilePanels::makeOpenPanel(QWidget* window, const OpenPanelRequest& request) {
    QFileDialog* panel = makePanel(window, request.message);
    panel->setObjectName(QStringLiteral("openPanel"));
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    if (request.chooseFolders) {
        panel->setFileMode(QFileDialog::Directory);
        panel->setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        panel->setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    if (!request.prompt.empty()) panel->setLabelText(QFileDialog::Accept, text(request.prompt));
    if (request.folder) panel->setDirectory(qPath(*request.folder));
    if (!request.mimeTypes.empty()) panel->setMimeTypeFilters(texts(request.mimeTypes));
    return panel;
}

QFileDialog* DialogFilePanels::makeSavePanel(QWidget* window, const SavePanelRequest& request) {
    QFileDialog* panel = makePanel(window, request.message);
    panel->setObjectName(QStringLiteral("savePanel"));
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    if (!request.nameFilters.empty()) panel->setNameFilters(texts(request.nameFilters));
    if (request.folder) panel->setDirectory(qPath(*request.folder));
    panel->selectFile(text(request.suggestedName));
    return panel;
}

QCoro::Task<std::vector<Path>> DialogFilePanels::chooseToOpen(QWidget* window, OpenPanelRequest request) {
    // A named awaiter: GCC 12 mishandles non-trivial temporaries in co_await expressions.
    DialogAwaiter<std::vector<Path>> awaiter{.dialog = makeOpenPanel(window, request), .read = chosenPaths};
    std::vector<Path> chosen = co_await awaiter;
    co_return chosen;
}

QCoro::Task<std::optional<Path>> DialogFilePanels::chooseToSave(QWidget* window, SavePanelRequest request) {
    DialogAwaiter<std::vector<Path>> awaiter{.dialog = makeSavePanel(window, request), .read = chosenPaths};
    std::vector<Path> chosen = co_await awaiter;
    if (chosen.empty()) co_return std::nullopt;
    co_return chosen.front();
}

}  // namespace brindleaf
