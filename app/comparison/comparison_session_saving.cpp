// Saving the sides of a comparison back to their files.

#include <algorithm>

#include <QPointer>
#include <QTimer>

#include "app/base/assign_property.h"
#include "app/comparison/comparison_session.h"
#include "app/files/side_file.h"
#include "app/shell/alerts.h"
#include "core/base/xdg.h"

namespace brindleaf {
namespace {

std::string sideName(PaneSide side) {
    return std::string(PaneSides::title(side));
}

std::string lowerSideName(PaneSide side) {
    return std::string(PaneSides::rawValue(side));
}

}  // namespace

void ComparisonSession::setLastSaveMessage(const std::string& message) {
    assignProperty(this, m_lastSaveMessage, message, &ComparisonSession::lastSaveMessageChanged);
}

bool ComparisonSession::isArchiveCopy(const Path& path) {
    const Path root = (xdg::cacheHome() / "Brindleaf" / "Archives").lexically_normal();
    const Path file = path.lexically_normal();
    auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    return rootEnd == root.end() && fileAt != file.end();
}

std::optional<std::string> ComparisonSession::saveRefusal(PaneSide side) const {
    const Pane& pane = m_panes[index(side)];
    if (!pane.url || !isArchiveCopy(*pane.url)) return std::nullopt;
    return "“" + pane.url->filename().string() +
           "” is a copy taken from an archive, so it can't be saved in place. Use Save As to keep a copy.";
}

bool ComparisonSession::isSaving(PaneSide side) const noexcept {
    return m_files[index(side)]->isSaving();
}

bool ComparisonSession::canSave(PaneSide side) const {
    const Pane& pane = m_panes[index(side)];
    return pane.isLoaded() && !pane.binaryByteCount && pane.isDirty && !pane.revision && !pane.documentKind &&
           !pane.isLockedByUser && !pane.isLoading && !saveRefusal(side) && !isSaving(side);
}

QCoro::Task<bool> ComparisonSession::save(PaneSide side) {
    const Pane pane = m_panes[index(side)];
    if (!pane.isLoaded() || pane.binaryByteCount) co_return false;
    // A side without a file of its own, or whose file is an archive's temporary copy, is saved elsewhere.
    if (!pane.url || saveRefusal(side)) co_return co_await saveAs(side);
    co_return co_await write(side, *pane.url, pane.encoding, pane.snapshot);
}

QCoro::Task<bool> ComparisonSession::saveAs(PaneSide side) {
    const Pane pane = m_panes[index(side)];
    if (!pane.isLoaded() || pane.binaryByteCount) co_return false;
    SavePanelRequest request{
        .suggestedName = pane.url ? pane.url->filename().string() : sideName(side) + " Text.txt",
        .folder = pane.url ? std::optional<Path>(pane.url->parent_path()) : std::nullopt,
        .message = "Save the " + lowerSideName(side) + " side to a new location.",
    };
    // An archive's copy is offered beside nothing of the archive's temporary folder.
    if (pane.url && isArchiveCopy(*pane.url)) request.folder.reset();
    QPointer<ComparisonSession> self(this);
    std::optional<Path> chosen;
    if (m_saveLocationChooser) {
        chosen = m_saveLocationChooser(request, window());
    } else {
        QCoro::Task<std::optional<Path>> panel = FilePanels::shared().chooseToSave(window(), request);
        chosen = co_await panel;
    }
    if (!self || !chosen) co_return false;
    co_return co_await write(side, *chosen, pane.encoding, std::nullopt);
}

QCoro::Task<bool> ComparisonSession::saveAll() {
    QPointer<ComparisonSession> self(this);
    for (PaneSide side : PaneSides::allCases) {
        if (!m_panes[index(side)].isDirty) continue;
        bool saved = co_await save(side);
        if (!self || !saved) co_return false;
    }
    co_return true;
}

void ComparisonSession::saveFocusedPane() {
    QPointer<ComparisonSession> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->save(self->m_focusedSide);
    });
}

void ComparisonSession::saveFocusedPaneAs() {
    QPointer<ComparisonSession> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->saveAs(self->m_focusedSide);
    });
}

void ComparisonSession::saveAllPanes() {
    QPointer<ComparisonSession> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->saveAll();
    });
}

QCoro::Task<bool> ComparisonSession::write(PaneSide side, Path target, TextEncoding encoding,
                                           std::optional<FileSnapshot> expecting) {
    // One save per side at a time: a second would race the first one's snapshot check. A side still
    // loading has no text of its own to save yet.
    if (isSaving(side) || m_panes[index(side)].isLoading) {
        beep();
        co_return false;
    }
    QPointer<ComparisonSession> self(this);
    // What the side shows now; a load or swap during the write gives the side another ticket.
    const std::uint64_t ticket = m_files[index(side)]->ticket();
    const auto text = std::make_shared<const std::u16string>(this->text(side).str());
    auto task = m_files[index(side)]->write(this, text, m_panes[index(side)].lineEnding, target, encoding, expecting,
                                            [this] { return window(); });
    std::optional<SideFile::Written> written = co_await std::move(task);
    if (self) closeAfterSaving(written.has_value());
    if (!self || !written) co_return false;
    const std::string savedMessage = "Saved “" + target.filename().string() + "”";
    // The side shows something else now: the text is on disk, but this side is not that file any more.
    if (!m_files[index(side)]->isCurrent(ticket)) {
        setLastSaveMessage(savedMessage);
        co_return true;
    }
    Pane pane = m_panes[index(side)];
    const bool sameFile = pane.url && *pane.url == target;
    // An archive's copy saved elsewhere becomes that file, which may be edited.
    const bool wasArchiveCopy = pane.url && isArchiveCopy(*pane.url);
    pane.url = target;
    pane.isUntitled = false;
    pane.snapshot = written->snapshot;
    pane.encoding = written->encoding;
    // A later reload reads the file in the encoding it now has.
    pane.chosenEncoding = written->encoding.encoding;
    pane.savedText = SharedText(*text);
    pane.isDirty = this->text(side).str() != *text;
    pane.diskChange.reset();
    // The file holds one line ending now.
    pane.hasMixedLineEndings = false;
    // A revision saved elsewhere becomes that file.
    const bool wasRevision = pane.revision.has_value();
    pane.revision.reset();
    pane.revisionOf.reset();
    pane.isMissingAtRevision = false;
    storePane(side, std::move(pane));
    if (wasRevision || wasArchiveCopy) setReadOnly(m_panes[index(side)].isLockedByUser || isArchiveCopy(target), side);
    const FileWatcher* watcher = fileWatcher(side);
    if (!watcher || watcher->path() != target || !sameFile) watchFile(side);
    setLastSaveMessage(savedMessage);
    refreshWindowState();
    updateSyntaxLanguages();
    co_return true;
}

}  // namespace brindleaf
