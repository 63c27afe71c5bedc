/*
 * Takes in the two roots of a folder comparison session and runs the comparison between them.
 * Roots come from a call, the open panel or a drop, pass through setRoot for each side given, and
 * end in compare. compare takes a new ticket, and runComparison expands archives and compares the
 * trees on a worker, then publishes the result if the ticket is still current. Accepted archive
 * copies are kept in m_extractions, through which comparedRoot and fileURL find an archive's
 * files. The session can be destroyed while a coroutine waits, so the coroutines hold it by
 * QPointer.
 */
#include <QPointer>
#include <QTimer>

#include "app/base/assign_property.h"
#include "app/base/run_in_background.h"
#include "app/folder_session/archive_expansions.h"
#include "app/folder_session/archive_registry.h"
#include "app/folder_session/folder_comparison_session.h"
#include "app/requests/window_opener.h"
#include "app/shell/app_defaults.h"
#include "app/shell/app_delegate.h"
#include "app/shell/file_panels.h"
#include "app/shell/recent_items.h"
#include "core/base/error.h"
#include "core/folders/archive_extractor.h"
#include "core/folders/folder_comparer.h"

namespace brindleaf {

namespace {

using Path = std::filesystem::path;

// A failure's description and recovery suggestion, each when present, joined by a space.
std::string failureText(const std::exception& failure) {
    // Only an Error carries a separate suggestion; other exceptions give their what() text. "It is
    // locked." with the suggestion "Try again." becomes "It is locked. Try again."
    const auto* error = dynamic_cast<const Error*>(&failure);
    if (!error) return failure.what();
    std::string text = error->description();
    if (const std::optional<std::string>& suggestion = error->recoverySuggestion()) {
        if (!text.empty() && !suggestion->empty()) text += " ";
        text += *suggestion;
    }
    return text;
}

std::string_view sideName(PaneSide side) {
    return side == PaneSide::left ? "left" : "right";
}

}  // namespace

// A comparison already running holds the previous object through its own shared pointer, so it
// finishes and releases its copies there.
void FolderComparisonSession::setArchiveExpander(std::function<Path(const Path& archive)> expander) {
    m_expansions = std::make_shared<ArchiveExpansions>(std::move(expander));
}

// Changes one side without comparing; setFolders does that once both sides are in place. The old
// root has to be compared with the new one before it is overwritten, and a side not yet set counts
// as different.
void FolderComparisonSession::setRoot(PaneSide side, Path root) {
    m_changedFileCandidates.reset();
    // Another pair was never synced: its comparison records no history.
    if (url(side) != root) m_sync->rootChanged();
    // An archive this window already expanded stays one when chosen again, even if the file has
    // gone since: its kept copy is what is compared.
    bool& archive = m_archiveSides[side == PaneSide::left ? 0 : 1];
    const bool wasArchive = archive;
    archive = ArchiveExtractor::isArchive(root) || m_extractions.contains(root);
    const auto changed =
        side == PaneSide::left ? &FolderComparisonSession::leftURLChanged : &FolderComparisonSession::rightURLChanged;
    std::optional<Path>& held = side == PaneSide::left ? m_leftURL : m_rightURL;
    // Worked out before root is moved from. The signal is sent separately below when the path
    // stays the same but its judgement as an archive flips.
    const bool sameRoot = held == root;
    assignProperty(this, held, std::optional(std::move(root)), changed);
    // The header shows the judgement with the root.
    if (sameRoot && wasArchive != archive) emit(this->*changed)();
}

// A side given as nullopt keeps its root. Both are set before the single compare, so a new left
// folder isn't compared with the old right one on the way. compare also runs while a side is
// missing, which clears the previous result.
void FolderComparisonSession::setFolders(std::optional<Path> left, std::optional<Path> right) {
    if (left) setRoot(PaneSide::left, std::move(*left));
    if (right) setRoot(PaneSide::right, std::move(*right));
    if (m_leftURL && m_rightURL && DroppedItems::isFolderLike(*m_leftURL) && DroppedItems::isFolderLike(*m_rightURL)) {
        RecentItems::add(RecentItem{.kind = RecentItem::Kind::folders,
                                    .paths = {m_leftURL->string(), m_rightURL->string()},
                                    .date = std::chrono::system_clock::now()},
                         AppDefaults::shared());
    }
    compare();
}

void FolderComparisonSession::setFolder(Path folder, PaneSide side) {
    if (side == PaneSide::left) {
        setFolders(std::move(folder), std::nullopt);
    } else {
        setFolders(std::nullopt, std::move(folder));
    }
}

QCoro::Task<> FolderComparisonSession::chooseFolder(PaneSide side) {
    // Both refer to members of the session, so they may be used only before the wait below, after
    // which the session may be gone.
    const std::optional<Path>& own = url(side);
    const std::optional<Path>& other = url(side == PaneSide::left ? PaneSide::right : PaneSide::left);
    // The panel opens in the folder that holds this side's root, or else the other side's root;
    // with neither set, no starting folder is given.
    OpenPanelRequest request{
        .chooseFolders = true,
        .allowsMultipleSelection = true,
        .message = "Choose a folder or an archive (ZIP, tar, tar.gz) for the " + std::string(sideName(side)) +
                   " side, or select two to compare them.",
        .prompt = "Compare",
        .folder = own     ? std::optional(own->parent_path())
                  : other ? std::optional(other->parent_path())
                          : std::nullopt,
        .mimeTypes = {},
        .includesArchives = true,
    };
    QPointer<FolderComparisonSession> self(this);
    std::vector<Path> chosen = co_await FilePanels::shared().chooseToOpen(window(), std::move(request));
    if (!self || chosen.empty()) co_return;
    // Two choices fill both sides, the first on the left, whichever side asked. A third and later
    // ones are ignored.
    if (chosen.size() >= 2) {
        self->setFolders(chosen[0], chosen[1]);
    } else {
        self->setFolder(chosen[0], side);
    }
}

// Folders take precedence: two or more set both sides, one sets the side it was dropped on, and
// files dropped with them are ignored. Without folders, the first one or two files go to the
// window opener. False means the drop wasn't used, for lack of items or of an opener.
bool FolderComparisonSession::handleDrop(const std::vector<Path>& items, PaneSide side) {
    DroppedItems::Split split = DroppedItems::split(items);
    if (split.folders.size() >= 2) {
        setFolders(split.folders[0], split.folders[1]);
        return true;
    }
    if (split.folders.size() == 1) {
        setFolder(split.folders[0], side);
        return true;
    }
    if (split.files.empty() || !m_windowOpener) return false;
    m_windowOpener->openFiles(split.files[0], split.files.size() > 1 ? std::optional(split.files[1]) : std::nullopt);
    return true;
}

// Fills an empty side and replaces nothing. With the left preferred but taken, the folder goes to
// the right; with both taken, it is ignored. A folder already on the opposite side is ignored too,
// so it isn't compared with itself.
void FolderComparisonSession::acceptFolder(const Path& folder, PaneSide preferring) {
    const PaneSide target =
        url(preferring) ? (preferring == PaneSide::left ? PaneSide::right : PaneSide::left) : preferring;
    if (url(target)) return;
    const std::optional<Path>& opposite = url(target == PaneSide::left ? PaneSide::right : PaneSide::left);
    if (opposite == folder) return;
    setFolder(folder, target);
}

// The folder whose files are really compared: the root itself, or the content of an archive's kept
// copy. An archive has none until a comparison that expanded it has been accepted.
std::optional<Path> FolderComparisonSession::comparedRoot(PaneSide side) const {
    const std::optional<Path>& root = url(side);
    if (!root) return std::nullopt;
    if (!isArchiveSide(side)) return root;
    auto found = m_extractions.find(*root);
    if (found == m_extractions.end()) return std::nullopt;
    return ArchiveExtractor::contentRoot(found->second);
}

// For an archive side the path leads into the kept copy, not to the archive file. It is empty when
// the node has no item on that side.
std::optional<Path> FolderComparisonSession::fileURL(const FolderComparisonNode& node, PaneSide side) const {
    if (!node.item(side)) return std::nullopt;
    std::optional<Path> root = comparedRoot(side);
    if (!root) return std::nullopt;
    return *root / node.path(side);
}

void FolderComparisonSession::setIsComparing(bool comparing) {
    assignProperty(this, m_isComparing, comparing, &FolderComparisonSession::isComparingChanged);
}

void FolderComparisonSession::setItemsCompared(std::int64_t count) {
    assignProperty(this, m_itemsCompared, count, &FolderComparisonSession::itemsComparedChanged);
}

void FolderComparisonSession::setErrorMessage(std::optional<std::string> message) {
    assignProperty(this, m_errorMessage, std::move(message), &FolderComparisonSession::errorMessageChanged);
}

// The ticket is taken even when a root is missing, so that a comparison still running for the
// earlier pair can't publish its result afterwards.
void FolderComparisonSession::compare() {
    ++m_compareCount;
    const LatestRequest::Ticket ticket = m_comparing.begin();
    setErrorMessage(std::nullopt);
    if (!m_leftURL || !m_rightURL) {
        setResult(std::nullopt);
        updateRows();
        setIsComparing(false);
        return;
    }
    m_comparingExcludedText = m_settings.excludedPatternsText;
    setIsComparing(true);
    // These are set first because the coroutine runs at once up to its first wait. It gets copies
    // of the roots, options and extractions, so later changes to the session don't reach the
    // worker.
    setItemsCompared(0);
    (void)runComparison(ticket, *m_leftURL, *m_rightURL, m_settings.comparisonOptions(), m_archiveSides, m_extractions);
}

// The cancelled run leaves without touching the comparing state, so it is cleared here. The result
// of an earlier comparison stays.
void FolderComparisonSession::stop() {
    m_comparing.cancel();
    setIsComparing(false);
}

QCoro::Task<> FolderComparisonSession::runComparison(LatestRequest::Ticket ticket, Path left, Path right,
                                                     FolderComparisonOptions options, std::array<bool, 2> archives,
                                                     std::map<Path, Path> extractions) {
    const std::stop_token stop = ticket.token;
    QPointer<FolderComparisonSession> self(this);
    // Held separately from the session, so the copies can be released even after the window has
    // closed or the expander was replaced.
    const std::shared_ptr<ArchiveExpansions> expansions = m_expansions;
    auto progress = std::make_shared<FolderComparisonProgress>();
    auto holds = std::make_shared<ArchiveExpansions::Holds>();
    // Two plain calls: GCC 12 frees a braced list's copies in a coroutine too early, and the worker
    // then read one of them.
    const auto reserve = [&](const Path& root, bool archive) {
        // An archive with a kept copy needs no reservation, since that copy is compared again.
        if (archive && !extractions.contains(root)) expansions->reserve(root, *holds);
    };
    reserve(left, archives[0]);
    reserve(right, archives[1]);

    // The count is copied at once, then every interval while the job runs.
    QTimer poll;
    const auto copyProgress = [self, progress] {
        if (self) self->setItemsCompared(progress->itemsCompared());
    };
    // poll is also the context object of the quit connection below, so both connections end with
    // this coroutine.
    QObject::connect(&poll, &QTimer::timeout, copyProgress);
    // Quitting stops the comparison, whether or not its window is still open: the application
    // ends only once the work has returned.
    QObject::connect(&AppDelegate::shared(), &AppDelegate::willTerminate, &poll,
                     [stopper = ticket.stopper]() mutable { stopper.request_stop(); });
    copyProgress();
    poll.start(kProgressInterval);

    // Lives in the coroutine's frame, so the failure handler's reference to it stays valid across
    // the wait.
    std::optional<std::string> failure;
    // A named task: GCC 12 mishandles non-trivial temporaries in co_await expressions.
    auto work = m_comparing.run<std::exception>(
        ticket, TaskPriority::userInitiated,
        [left, right, options, archives, extractions, expansions, holds, progress] {
            // Runs on the worker and so reads the captured copies, not the session. A folder is
            // used as it is, an archive with a kept copy uses that, and any other archive is
            // expanded now. An exception from here ends up in failure.
            const auto root = [&](const Path& location, bool archive) {
                if (!archive) return location;
                auto found = extractions.find(location);
                if (found != extractions.end()) return ArchiveExtractor::contentRoot(found->second);
                return ArchiveExtractor::contentRoot(expansions->expand(location, *holds));
            };
            const Path leftRoot = root(left, archives[0]);
            const Path rightRoot = root(right, archives[1]);
            return FolderComparer::compare(leftRoot, rightRoot, options, *progress);
        },
        [&failure](const std::exception& error) { failure = failureText(error); });
    RequestOutcome<FolderComparisonResult> result = co_await std::move(work);
    poll.stop();

    // Stopped by quitting, a result that came all the same is not shown either.
    const bool current = !result.isDropped() && !stop.stop_requested();
    // Comes before any check of the session, so that a closed window doesn't leave its expanded
    // copies behind.
    if (!current || !result) {
        // The copies it made go unless another comparison of the window holds them.
        expansions->release(*holds);
    }
    // Counts stopped and failed runs too, so whoever waits for the number to rise isn't left
    // waiting. Nothing below suspends, so the waiter sees the new count and the new state
    // together.
    if (self) ++self->m_finishedComparisonCount;
    // From here on self is used unchecked, so the outcome must count as dropped once the session
    // is gone.
    if (!current) co_return;
    if (!result) {
        if (!failure) co_return;
        self->setIsComparing(false);
        // The old rows go as well, so that the message doesn't stand over the result of an earlier
        // pair.
        self->setResult(std::nullopt);
        self->updateRows();
        self->setErrorMessage(std::move(failure));
        co_return;
    }
    // Kept before the result is set, because whoever reacts to the new result may ask fileURL for
    // a path inside an archive.
    for (auto& [archive, folder] : expansions->accept(*holds)) self->m_extractions.emplace(archive, folder);
    self->m_changedFileCandidates.reset();
    self->setResult(std::move(result.value()));
    // Passes the stored result, as the local one has been moved from.
    self->m_sync->comparisonAccepted(*self->m_result);
    // The last tick of the timer may be older than the end of the work, so the final count is
    // copied here.
    self->setItemsCompared(progress->itemsCompared());
    self->setIsComparing(false);
    self->updateRows();
}

}  // namespace brindleaf
