// Git revisions, patch previews and what the comparisons related to this one ask of the session.

#include <QPointer>

#include "app/base/current_result.h"
#include "app/comparison/comparison_session.h"
#include "app/comparison/related_comparisons.h"
#include "app/comparison/revision_reader.h"
#include "app/files/side_file.h"
#include "app/requests/comparison_request.h"
#include "app/shell/alerts.h"
#include "core/text/text_decoding.h"
#include "core/text/text_file_content.h"

namespace brindleaf {

ComparisonRelations::Host ComparisonSession::relationsHost() {
    return {
        .side =
            [this](PaneSide side) {
                const Pane& pane = m_panes[index(side)];
                return ComparisonRelations::Host::Side{
                    .url = pane.url, .revisionOf = pane.revisionOf, .showsRevision = pane.revision.has_value()};
            },
        .focusedSide = [this] { return m_focusedSide; },
        .opener = [this]() -> const std::optional<WindowOpener>& { return m_windowOpener; },
        .beep = [this] { beep(); },
        .window = [this] { return window(); },
        .confirmDiscardingChanges =
            [this](std::string reason) { return confirmDiscardingBothSides(std::move(reason)); },
        .openPair = [this](std::array<std::optional<Path>, 2> urls) { return openFolderPair(std::move(urls)); },
    };
}

QCoro::Task<bool> ComparisonSession::confirmDiscardingBothSides(std::string reason) {
    QPointer<ComparisonSession> self(this);
    for (PaneSide side : PaneSides::allCases) {
        const bool allowed = co_await confirmDiscardingChanges(side, reason);
        if (!self || !allowed) co_return false;
    }
    co_return true;
}

QCoro::Task<bool> ComparisonSession::openFolderPair(std::array<std::optional<Path>, 2> urls) {
    QPointer<ComparisonSession> self(this);
    m_holdsRecentItem = true;
    for (PaneSide side : PaneSides::allCases) {
        if (const std::optional<Path>& url = urls[index(side)]) {
            // The load takes the side's ticket before its first wait.
            QCoro::Task<> loading = load(*url, side);
            const std::uint64_t ticket = m_files[index(side)]->ticket();
            co_await std::move(loading);
            if (!self) co_return false;
            if (m_panes[index(side)].url != url) {
                // Another request replaced the side meanwhile (the user stepped again): it is the
                // current one, and this step leaves both sides to it.
                if (!isCurrentLoad(side, ticket)) co_return false;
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
    co_return true;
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
