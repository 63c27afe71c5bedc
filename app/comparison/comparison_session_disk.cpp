// Watching the sides' files and following their changes on disk.

#include <QPointer>
#include <QTimer>

#include "app/comparison/comparison_session.h"
#include "app/files/side_file.h"
#include "app/shell/alerts.h"
#include "core/text/file_operation_error.h"
#include "core/text/text_file_loader.h"

namespace brindleaf {

void ComparisonSession::watchFile(PaneSide side) {
    const std::optional<Path>& url = m_panes[index(side)].url;
    m_files[index(side)]->watch(url, this,
                                [this, url = url.value_or(Path()), side] { fileDidChangeOnDisk(url, side); });
}

const FileWatcher* ComparisonSession::fileWatcher(PaneSide side) const noexcept {
    return m_files[index(side)]->watcher();
}

void ComparisonSession::setDiskChange(PaneSide side, std::optional<DiskChange> change) {
    if (m_panes[index(side)].diskChange == change) return;
    Pane pane = m_panes[index(side)];
    pane.diskChange = change;
    storePane(side, std::move(pane));
}

QCoro::Task<> ComparisonSession::fileDidChangeOnDisk(Path url, PaneSide side) {
    if (m_panes[index(side)].url != url) co_return;
    auto capture = [url] { return FileSnapshot::capture(url); };
    // A file that cannot be looked at counts as missing.
    auto task = m_files[index(side)]->followInBackground(std::move(capture), [this, side, url](const Error&) {
        if (m_panes[index(side)].url == url) setDiskChange(side, DiskChange::missing);
    });
    std::optional<FileSnapshot> snapshot = co_await std::move(task);
    if (!snapshot || m_panes[index(side)].url != url) co_return;
    const Pane& pane = m_panes[index(side)];
    if (snapshot == pane.snapshot) {
        setDiskChange(side, std::nullopt);
    } else if (!pane.isDirty && reloadsChangedFiles()) {
        co_await reloadFromDisk(side);
    } else {
        setDiskChange(side, DiskChange::modified);
    }
}

QCoro::Task<> ComparisonSession::reloadFromDisk(PaneSide side) {
    const Pane& current = m_panes[index(side)];
    if (!current.url) co_return;
    const Path url = *current.url;
    const std::optional<StringEncoding> encoding = current.chosenEncoding;
    // A locked side is reloaded in place too, so that its edits stay one Undo away. A document
    // still being built takes no edits, and has none to keep: it is loaded anew.
    if (current.binaryByteCount || current.revision || current.documentKind || !isDocumentReady(side)) {
        co_await load(url, side, encoding);
        co_return;
    }
    // A reload follows the file the side shows, not the side's newest replacement: a load that
    // starts meanwhile does not stop it, a newer look at the file does, and a reload of a file no
    // longer shown is dropped.
    auto loadedTask = m_files[index(side)]->followInBackground(
        SideFile::reader(url, encoding), [this, side, url](const Error& error) {
            if (m_panes[index(side)].url != url) return;
            auto* fileError = dynamic_cast<const FileOperationError*>(&error);
            if (fileError && fileError->kind() == FileOperationError::Kind::notFound) {
                setDiskChange(side, DiskChange::missing);
            } else if (m_files[index(side)]->takeReloadFailure(url)) {
                showFailure(error);
            }
        });
    std::optional<LoadedFile> loaded = co_await std::move(loadedTask);
    if (!loaded || m_panes[index(side)].url != url) co_return;
    m_files[index(side)]->reloadSucceeded();
    const TextFileContent* content = loaded->content.text();
    if (!content) {
        apply(std::move(*loaded), side, std::nullopt);
        co_return;
    }
    Pane pane = m_panes[index(side)];
    pane.snapshot = loaded->snapshot;
    pane.encoding = content->encoding;
    pane.lineEnding = content->lineEnding;
    pane.hasMixedLineEndings = content->lineEndingStatistics.isMixed();
    pane.savedText = SharedText(content->text);
    pane.diskChange.reset();
    storePane(side, std::move(pane));
    // One undoable step; the edit re-compares and re-searches as any edit does. It is made on a side
    // locked by the user (or an archive's copy) too, which refuses only the user's edits.
    if (text(side).str() != content->text)
        replaceText(side, content->text, "Reload from Disk", /*overridingLock=*/true);
    Pane after = m_panes[index(side)];
    const bool dirty = text(side).str() != after.savedText;
    if (after.isDirty != dirty) {
        after.isDirty = dirty;
        storePane(side, std::move(after));
    }
    refreshWindowState();
}

QCoro::Task<> ComparisonSession::confirmReloadFromDisk(PaneSide side) {
    if (!m_panes[index(side)].isDirty) {
        co_await reloadFromDisk(side);
        co_return;
    }
    QPointer<ComparisonSession> self(this);
    std::vector<std::string> buttons = {"Reload", "Cancel"};
    int answer = co_await Alerts::shared().choose(
        window(), "Reload “" + m_panes[index(side)].displayName() + "” from disk?",
        "Your unsaved changes will be replaced by the version on disk. You can get them back with Edit ▸ "
        "Undo.",
        std::move(buttons), 0);
    if (!self || answer != 0) co_return;
    co_await reloadFromDisk(side);
}

}  // namespace brindleaf
