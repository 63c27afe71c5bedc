/*
 * Builds Qt file dialogs from plain request structs and turns their outcome into coroutine
 * results. A choose method makes a configured but hidden panel, hands it to a DialogAwaiter, which
 * shows it, and suspends until the panel finishes or is destroyed. chosenPaths then reads the
 * selection, and an empty list stands for every way of not choosing. The one piece of shared state
 * is the pointer behind FilePanels::shared, which lets a caller swap in other panels for the whole
 * process.
 */
#include "app/shell/file_panels.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMimeDatabase>

#include "app/shell/dialog_awaiter.h"
#include "core/folders/archive_extractor.h"

namespace brindleaf {

namespace {

using Path = std::filesystem::path;

// Returns a reference to the static pointer so that shared() and setShared() work on the same
// variable. Null means that no replacement is set.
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

// Qt makes one filter per type and starts on the first, which would hide the other types' files:
// a filter of every accepted type goes first and is the one chosen.
void filterByTypes(QFileDialog& panel, const std::vector<std::string>& mimeTypes) {
    panel.setMimeTypeFilters(texts(mimeTypes));
    // With a single type, Qt's own filter already covers everything accepted.
    if (mimeTypes.size() < 2) return;
    QMimeDatabase database;
    QStringList patterns;
    for (const std::string& name : mimeTypes) {
        for (const QString& pattern : database.mimeTypeForName(text(name)).globPatterns()) {
            // Types can share a pattern, and the combined filter should list it once.
            if (!patterns.contains(pattern)) patterns.append(pattern);
        }
    }
    // Types unknown to the MIME database contribute no patterns. With none at all, Qt's filters
    // stay as they are, since a combined filter would have nothing in its parentheses.
    if (patterns.isEmpty()) return;
    const QString every = QStringLiteral("All accepted files (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    // setNameFilters replaces the whole list, so the per-type filters Qt made above are read back
    // and appended. For two types the list becomes the combined filter followed by Qt's two.
    panel.setNameFilters(QStringList{every} + panel.nameFilters());
    panel.selectNameFilter(every);
}

// The cast below requires a QFileDialog, so this may serve as a reader only for panels made here.
// Any code but Accepted gives an empty list, whatever is selected.
std::vector<Path> chosenPaths(QDialog& dialog, int code) {
    std::vector<Path> chosen;
    if (code != QDialog::Accepted) return chosen;
    for (const QString& file : static_cast<QFileDialog&>(dialog).selectedFiles())
        chosen.emplace_back(file.toStdString());
    return chosen;
}

// Qt's own panel in its several-files mode, which lists folders beside files: choosing takes the
// selected folders and archives as they are, where the plain panel would step into a folder.
class FoldersAndArchivesPanel : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // Returning early leaves the panel open with its selection, so one unsuitable item refuses the
    // whole choice: a folder together with notes.txt is not taken.
    void accept() override {
        const QStringList chosen = selectedFiles();
        if (chosen.isEmpty()) return;
        for (const QString& item : chosen) {
            const QFileInfo info(item);
            if (!info.exists()) return;
            if (!info.isDir() && !ArchiveExtractor::kind(item.toStdString())) return;
        }
        // Skips QFileDialog::accept on purpose, since that is where a selected folder would be
        // entered rather than chosen.
        QDialog::accept();
    }
};

// The panel deletes itself once closed, so a caller must not delete it after that; one that is
// never shown remains the caller's or its parent's to delete. The modality set here also steers
// DialogAwaiter, which opens a window-modal panel with open() and another with show().
QFileDialog* makePanel(QWidget* window, const std::string& message, bool foldersAndArchives = false) {
    auto* panel = foldersAndArchives ? new FoldersAndArchivesPanel(window) : new QFileDialog(window);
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

// The pointer is kept as given, so the panels must outlive their time as the shared ones. Pass
// nullptr before destroying them.
void FilePanels::setShared(FilePanels* panels) {
    sharedPanels() = panels;
}

QFileDialog* DialogFilePanels::makeOpenPanel(QWidget* window, const OpenPanelRequest& request) {
    // Archives count only together with folders: includesArchives without chooseFolders gives a
    // plain file panel.
    const bool foldersAndArchives = request.chooseFolders && request.includesArchives;
    QFileDialog* panel = makePanel(window, request.message, foldersAndArchives);
    panel->setObjectName(QStringLiteral("openPanel"));
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    if (foldersAndArchives) {
        // The accept() override takes part only when Qt draws the panel itself; a native panel
        // would decide on its own what may be chosen.
        panel->setOption(QFileDialog::DontUseNativeDialog, true);
        panel->setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        panel->setNameFilter(
            QStringLiteral("Folders and archives (*.zip *.tar *.tar.gz *.tgz *.tar.bz2 *.tbz *.tbz2 *.tar.xz *.txz)"));
    } else if (request.chooseFolders) {
        panel->setFileMode(QFileDialog::Directory);
        panel->setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        panel->setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    if (!request.prompt.empty()) panel->setLabelText(QFileDialog::Accept, text(request.prompt));
    if (request.folder) panel->setDirectory(qPath(*request.folder));
    if (!request.mimeTypes.empty()) filterByTypes(*panel, request.mimeTypes);
    if (!request.checkboxTitle.empty()) {
        // Qt builds its own widgets and their layout when this option is set, which gives the
        // checkbox below a grid to join.
        panel->setOption(QFileDialog::DontUseNativeDialog, true);
        auto* checkbox = new QCheckBox(text(request.checkboxTitle), panel);
        // chooseToOpenWithCheckbox finds the checkbox by this name, so the two must change
        // together.
        checkbox->setObjectName(QStringLiteral("openPanelCheckbox"));
        checkbox->setChecked(request.checkboxOn);
        // Qt's own panel lays itself out in a grid: the checkbox takes a row of its own below.
        if (auto* grid = qobject_cast<QGridLayout*>(panel->layout()))
            grid->addWidget(checkbox, grid->rowCount(), 0, 1, grid->columnCount());
    }
    return panel;
}

QFileDialog* DialogFilePanels::makeSavePanel(QWidget* window, const SavePanelRequest& request) {
    QFileDialog* panel = makePanel(window, request.message);
    panel->setObjectName(QStringLiteral("savePanel"));
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    if (!request.nameFilters.empty()) panel->setNameFilters(texts(request.nameFilters));
    if (request.folder) panel->setDirectory(qPath(*request.folder));
    // A bare name resolves against the panel's directory: "left.diff" in /work is offered as
    // /work/left.diff.
    panel->selectFile(text(request.suggestedName));
    return panel;
}

QCoro::Task<std::vector<Path>> DialogFilePanels::chooseToOpen(QWidget* window, OpenPanelRequest request) {
    // A named awaiter: GCC 12 mishandles non-trivial temporaries in co_await expressions.
    DialogAwaiter<std::vector<Path>> awaiter{.dialog = makeOpenPanel(window, request), .read = chosenPaths};
    std::vector<Path> chosen = co_await awaiter;
    co_return chosen;
}

QCoro::Task<OpenPanelChoice> DialogFilePanels::chooseToOpenWithCheckbox(QWidget* window, OpenPanelRequest request) {
    DialogAwaiter<OpenPanelChoice> awaiter{
        .dialog = makeOpenPanel(window, request),
        .read =
            [](QDialog& dialog, int code) {
                // Runs while the finished signal is delivered, when the panel and its checkbox
                // still exist. Cancelling empties the items but still reports the checkbox. If the
                // panel is destroyed first, this is not called and the fallback gives no items and
                // false.
                const auto* checkbox = dialog.findChild<QCheckBox*>(QStringLiteral("openPanelCheckbox"));
                return OpenPanelChoice{.items = chosenPaths(dialog, code),
                                       .checkboxOn = checkbox && checkbox->isChecked()};
            },
    };
    OpenPanelChoice choice = co_await awaiter;
    co_return choice;
}

QCoro::Task<std::optional<Path>> DialogFilePanels::chooseToSave(QWidget* window, SavePanelRequest request) {
    DialogAwaiter<std::vector<Path>> awaiter{.dialog = makeSavePanel(window, request), .read = chosenPaths};
    std::vector<Path> chosen = co_await awaiter;
    // Empty covers a cancelled panel and one destroyed with its window alike; front() needs this
    // check before it.
    if (chosen.empty()) co_return std::nullopt;
    co_return chosen.front();
}

}  // namespace brindleaf
