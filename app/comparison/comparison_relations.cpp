/*
 * Steps a comparison through the changed files of a linked folder session, and starts the related
 * Git HEAD, history and byte comparisons for the files it shows. Panes, focus, prompts and opening
 * all go through the host's callbacks. The link stores the folder session's id and looks it up in
 * the registry on each use, so a session no longer registered reads as not linked.
 */
#include "app/comparison/comparison_relations.h"

#include <utility>

#include <QPointer>

#include "app/shell/accessibility.h"

namespace brindleaf {

ComparisonRelations::ComparisonRelations(Host host, QObject* parent) : QObject(parent), m_host(std::move(host)) {}

ComparisonRelations::~ComparisonRelations() = default;

void ComparisonRelations::linkToFolder(Uuid session, std::string path) {
    // Replaces any earlier link whole and resets the swap, so the caller links while the sides
    // stand in the folder's own order.
    m_folderLink = FolderLink{.session = session, .path = std::move(path), .isSwapped = false};
    watchLinkedFolderSession();
    emit folderLinkChanged();
}

void ComparisonRelations::sidesDidSwap() {
    if (!m_folderLink) return;
    // Two swaps cancel out. The flag is what lets the next step put the folder's left file on the
    // right when the user has swapped the sides.
    m_folderLink->isSwapped = !m_folderLink->isSwapped;
    emit folderLinkChanged();
}

RegisteredFolderSession* ComparisonRelations::linkedFolderSession() const {
    return m_folderLink ? FolderSessionRegistry::shared().session(m_folderLink->session) : nullptr;
}

void ComparisonRelations::watchLinkedFolderSession() {
    // Drops the watch on a previously linked session first; otherwise its closing would still
    // signal a change after relinking.
    disconnect(m_folderSessionGone);
    auto* object = dynamic_cast<QObject*>(linkedFolderSession());
    if (!object) return;
    // The stepping commands read the link; they turn off when the folder window closes.
    m_folderSessionGone = connect(object, &QObject::destroyed, this, [this] { emit folderLinkChanged(); });
}

bool ComparisonRelations::isLinkedToFolder() const {
    return linkedFolderSession() != nullptr;
}

std::optional<FolderChangedFile> ComparisonRelations::adjacentFolderFile(bool forward) const {
    RegisteredFolderSession* folderSession = linkedFolderSession();
    if (!folderSession) return std::nullopt;
    return folderSession->adjacentChangedFile(m_folderLink->path, forward);
}

QCoro::Task<> ComparisonRelations::openAdjacentFolderFile(bool forward) {
    QPointer<ComparisonRelations> self(this);
    std::optional<FolderChangedFile> entry = adjacentFolderFile(forward);
    if (!entry) {
        m_host.beep();
        co_return;
    }
    const bool allowed = co_await m_host.confirmDiscardingChanges("Opening the next file");
    // The prompt may outlast this object, so self is tested before any member is touched. The same
    // holds after openPair.
    if (!self || !allowed) co_return;
    std::array<std::optional<Path>, 2> urls = {entry->left, entry->right};
    // The entry is in folder order; the swap is read after the prompt, so the files land on the
    // sides as they stand now.
    if (m_folderLink->isSwapped) std::swap(urls[0], urls[1]);
    // Moved before the signal, so listeners that ask for neighbours already get those of the new
    // file.
    m_folderLink->path = entry->relativePath;
    emit folderLinkChanged();
    const bool shown = co_await m_host.openPair(std::move(urls));
    if (!self || !shown) co_return;
    Accessibility::announce("Comparing " + entry->relativePath, m_host.window());
}

std::optional<ComparisonRelations::Path> ComparisonRelations::workingFile(PaneSide side) const {
    Host::Side shown = m_host.side(side);
    // A pane without a file of its own falls back to the file its revision was taken from; with
    // neither, the result is empty.
    return shown.url ? shown.url : shown.revisionOf;
}

void ComparisonRelations::beepIfRefused(RelatedComparisons::Outcome outcome) const {
    if (outcome == RelatedComparisons::Outcome::refused) m_host.beep();
}

bool ComparisonRelations::canCompareWithGitHead() const {
    const PaneSide focused = m_host.focusedSide();
    // One side with a file is enough; the focused side comes first in the calls below, the
    // opposite one second.
    return workingFile(focused) || workingFile(PaneSides::opposite(focused));
}

void ComparisonRelations::compareFocusedFileWithGitHead() {
    const PaneSide focused = m_host.focusedSide();
    beepIfRefused(RelatedComparisons::compareWithGitHead(m_host.opener(), workingFile(focused),
                                                         workingFile(PaneSides::opposite(focused))));
}

void ComparisonRelations::showFileHistory() {
    const PaneSide focused = m_host.focusedSide();
    beepIfRefused(RelatedComparisons::showFileHistory(m_host.opener(), workingFile(focused),
                                                      workingFile(PaneSides::opposite(focused))));
}

RelatedComparisons::FileSide ComparisonRelations::byteSide(PaneSide side) const {
    Host::Side shown = m_host.side(side);
    // Unlike workingFile, this does not fall back to revisionOf: it passes the pane's own file and
    // whether a revision is shown.
    return {shown.url, shown.showsRevision};
}

bool ComparisonRelations::canCompareBytes() const {
    return RelatedComparisons::canCompareBytes(byteSide(PaneSide::left), byteSide(PaneSide::right));
}

void ComparisonRelations::compareBytes() {
    beepIfRefused(
        RelatedComparisons::compareBytes(m_host.opener(), byteSide(PaneSide::left), byteSide(PaneSide::right)));
}

}  // namespace brindleaf
