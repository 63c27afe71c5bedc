// Git revisions, patch previews and the comparisons related to this one.

#include <QPointer>

#include "app/base/current_result.h"
#include "app/comparison/comparison_session.h"
#include "app/comparison/related_comparisons.h"
#include "app/comparison/revision_reader.h"
#include "app/files/side_file.h"
#include "app/requests/comparison_request.h"
#include "app/shell/accessibility.h"
#include "app/shell/alerts.h"
#include "core/text/text_decoding.h"
#include "core/text/text_file_content.h"

namespace brindleaf {

RegisteredFolderSession* ComparisonSession::linkedFolderSession() const {
    return m_folderLink ? FolderSessionRegistry::shared().session(m_folderLink->session) : nullptr;
}

void ComparisonSession::watchLinkedFolderSession() {
    disconnect(m_folderSessionGone);
    auto* object = dynamic_cast<QObject*>(linkedFolderSession());
    if (!object) return;
    // The stepping commands read the link; they turn off when the folder window closes.
    m_folderSessionGone = connect(object, &QObject::destroyed, this, [this] { emit folderLinkChanged(); });
}

bool ComparisonSession::isLinkedToFolder() const {
    return linkedFolderSession() != nullptr;
}

std::optional<FolderChangedFile> ComparisonSession::adjacentFolderFile(bool forward) const {
    RegisteredFolderSession* folderSession = linkedFolderSession();
    if (!folderSession) return std::nullopt;
    return folderSession->adjacentChangedFile(m_folderLink->path, forward);
}

QCoro::Task<> ComparisonSession::openAdjacentFolderFile(bool forward) {
    QPointer<ComparisonSession> self(this);
    std::optional<FolderChangedFile> entry = adjacentFolderFile(forward);
    if (!entry) {
        beep();
        co_return;
    }
    for (PaneSide side : PaneSides::allCases) {
        const bool allowed = co_await confirmDiscardingChanges(side, "Opening the next file");
        if (!self || !allowed) co_return;
    }
    std::array<std::optional<Path>, 2> urls = {entry->left, entry->right};
    if (m_folderLink->isSwapped) std::swap(urls[0], urls[1]);
    m_folderLink->path = entry->relativePath;
    emit folderLinkChanged();
    m_holdsRecentItem = true;
    for (PaneSide side : PaneSides::allCases) {
        if (const std::optional<Path>& url = urls[index(side)]) {
            // The load takes the side's ticket before its first wait.
            QCoro::Task<> loading = load(*url, side);
            const std::uint64_t ticket = m_files[index(side)]->ticket();
            co_await std::move(loading);
            if (!self) co_return;
            if (m_panes[index(side)].url != url) {
                // Another request replaced the side meanwhile (the user stepped again): it is the
                // current one, and this step leaves both sides to it.
                if (!isCurrentLoad(side, ticket)) co_return;
                // A side that failed to load still shows the previous file, which is no partner of
                // the other side's new one: leave it empty beside the error, as opening the pair
                // would.
                clear(side);
            }
        } else {
            clear(side);
        }
    }
    m_holdsRecentItem = false;
    if (left().url == urls[0] && right().url == urls[1]) addRecentItem();
    Accessibility::announce("Comparing " + entry->relativePath, window());
}

std::optional<ComparisonSession::Path> ComparisonSession::workingFile(PaneSide side) const {
    const Pane& pane = m_panes[index(side)];
    return pane.url ? pane.url : pane.revisionOf;
}

bool ComparisonSession::canCompareWithGitHead() const {
    return workingFile(m_focusedSide) || workingFile(PaneSides::opposite(m_focusedSide));
}

void ComparisonSession::compareFocusedFileWithGitHead() {
    auto outcome = RelatedComparisons::compareWithGitHead(m_windowOpener, workingFile(m_focusedSide),
                                                          workingFile(PaneSides::opposite(m_focusedSide)));
    if (outcome == RelatedComparisons::Outcome::refused) beep();
}

void ComparisonSession::showFileHistory() {
    auto outcome = RelatedComparisons::showFileHistory(m_windowOpener, workingFile(m_focusedSide),
                                                       workingFile(PaneSides::opposite(m_focusedSide)));
    if (outcome == RelatedComparisons::Outcome::refused) beep();
}

bool ComparisonSession::canCompareBytes() const {
    return RelatedComparisons::canCompareBytes({left().url, left().revision.has_value()},
                                               {right().url, right().revision.has_value()});
}

void ComparisonSession::compareBytes() {
    auto outcome = RelatedComparisons::compareBytes(m_windowOpener, {left().url, left().revision.has_value()},
                                                    {right().url, right().revision.has_value()});
    if (outcome == RelatedComparisons::Outcome::refused) beep();
}

QCoro::Task<> ComparisonSession::openRevision(Path file, std::optional<std::string> path, std::string revision,
                                              PaneSide side) {
    const std::uint64_t ticket = beginReplacement(side);
    auto read = [file, path, revision] { return RevisionReader::read(file, path, revision); };
    auto contentTask = currentResult(
        this, TaskPriority::userInitiated, std::move(read),
        [this, side, ticket] { return isCurrentLoad(side, ticket); },
        [this](const Error& error) { showFailure(error); });
    std::optional<RevisionContent> content = co_await std::move(contentTask);
    if (!content) co_return;
    Pane pane;
    pane.revisionOf = file;
    pane.revision = revision;
    pane.isMissingAtRevision = content->isMissingAtRevision;
    pane.isLockedByUser = false;
    PaneDocument document = PaneDocument::makeBinary();
    DecodedContent decoded = TextDecoding::decode(content->bytes);
    if (const DecodedText* text = decoded.text()) {
        TextFileContent loaded(text->text, text->encoding);
        pane.encoding = text->encoding;
        pane.lineEnding = loaded.lineEnding;
        pane.savedText = SharedText(std::move(loaded.text));
        document = PaneDocument::makeText(pane.savedText);
    } else {
        pane.binaryByteCount = static_cast<std::int64_t>(content->bytes.size());
        pane.revisionBytes = std::make_shared<const std::string>(std::move(content->bytes));
    }
    setReadOnly(true, side);
    setSideText(document, side);
    storePane(side, std::move(pane));
    finishReplacement(side, /*addsRecentItem=*/false);
}

QCoro::Task<> ComparisonSession::showPatchPreview(PatchPreview preview) {
    QPointer<ComparisonSession> self(this);
    // What applying would make is shown, never edited or saved from here: a preview changes no
    // file outside the patch window's apply.
    const auto showResult = [this](std::u16string text) {
        setUntitledText(text, PaneSide::right, LineEnding::lf);
        Pane pane = m_panes[index(PaneSide::right)];
        pane.isDirty = false;
        pane.savedText = SharedText(std::move(text));
        pane.isLockedByUser = true;
        storePane(PaneSide::right, std::move(pane));
        setReadOnly(true, PaneSide::right);
        focusEditor(PaneSide::right);
    };
    if (!preview.file) {
        setUntitledText(u"", PaneSide::left, LineEnding::lf);
        showResult(preview.patchedText.value_or(u""));
        co_return;
    }
    const Path file = *preview.file;
    if (co_await confirmDiscardingChanges(PaneSide::left, "Opening another file")) {
        if (!self) co_return;
        co_await load(file, PaneSide::left);
        if (!self) co_return;
    }
    if (canToggleLock(PaneSide::left) && !left().isLockedByUser) toggleLock(PaneSide::left);
    if (!co_await confirmDiscardingChanges(PaneSide::right, "Opening another file") || !self) co_return;
    const Pane& source = left();
    if (source.url == file && !source.binaryByteCount && !source.revision && !source.documentKind) {
        // The patched text was made from one version of the file; another one shows as it is.
        try {
            RelatedComparisons::checkPatchBase(preview, source.snapshot);
            showResult(preview.patchedText.value_or(u""));
            co_return;
        } catch (const RelatedComparisons::StalePatchError& error) {
            Alerts::shared().showError(error, window());
        }
    }
    co_await load(file, PaneSide::right);
    if (!self) co_return;
    focusEditor(PaneSide::right);
}

}  // namespace brindleaf
