/*
 * Changes files on disk for chosen rows: to the Trash, renaming, new folders, dates, tags, copies
 * and moves. A method first asks canTransfer or canChangeItems, then turns row ids into nodes and
 * nodes into locations, does the work, and starts compare() so that the rows show the outcome.
 * Nodes are pointers into m_rows, so what is needed later is copied into paths and strings before
 * a question, background work or compare(). The coroutines hold the session through a QPointer and
 * look at it again after waiting. Failures in a batch are gathered and shown together at the end.
 */
#include <algorithm>
#include <climits>
#include <cstdlib>

#include <QPointer>

#include "app/base/display_text.h"
#include "app/base/run_in_background.h"
#include "app/folder_session/folder_comparison_session.h"
#include "app/shell/alerts.h"
#include "app/shell/app_delegate.h"
#include "core/base/error.h"
#include "core/base/files.h"

namespace brindleaf {

namespace {

using Path = std::filesystem::path;

// The real path, or the path as given when it cannot be resolved.
std::string realPath(const Path& path) {
    // realpath writes at most PATH_MAX bytes, terminator included, into a buffer supplied by the
    // caller.
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : path.string();
}

bool isSameOrInside(const std::string& inner, const std::string& outer) {
    if (inner == outer) return true;
    // The closing slash keeps "/a/bc" from counting as inside "/a/b". The root "/" already ends in
    // one, and a second would match nothing.
    const std::string prefix = outer.ends_with('/') ? outer : outer + "/";
    return inner.starts_with(prefix);
}

std::string_view sideName(PaneSide side) {
    return side == PaneSide::left ? "left" : "right";
}

// "“notes.txt”" for one item, "3 items" for more; names as the escaper shows them.
std::string itemWords(const std::vector<const FolderComparisonNode*>& items, PaneSide side) {
    if (items.size() == 1) return "“" + DisplayText::visible(std::string(items[0]->ownName(side))) + "”";
    return std::to_string(items.size()) + " items";
}

std::string failureLine(const std::string& relativePath, const std::exception& error) {
    // The cast gives null for exceptions of other types, which fall back to their what() text.
    const auto* known = dynamic_cast<const Error*>(&error);
    return DisplayText::visible(relativePath) + ": " + (known ? known->description() : std::string(error.what()));
}

std::string joinedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += "\n";
        text += line;
    }
    return text;
}

// Every failure line goes into the alert's details; a short list shows in its text as well.
void showFailures(const std::string& title, const std::vector<std::string>& lines, QWidget* window) {
    // At five lines the text still holds them; from six on it is empty and the lines are found in
    // the details alone.
    constexpr std::size_t kShownLines = 5;
    const std::string all = joinedLines(lines);
    Alerts::shared().showMessage(title, lines.size() <= kShownLines ? all : std::string(), window, all);
}

std::string lastComponent(const Path& path) {
    Path name = path.filename();
    // A trailing slash leaves the file name empty: "/a/b/" falls back to its parent "/a/b" and
    // gives "b". For "/" the result stays empty.
    if (name.empty()) name = path.parent_path().filename();
    return DisplayText::visible(name.string());
}

}  // namespace

bool FolderComparisonSession::rootsNest() const {
    if (!m_leftURL || !m_rightURL) return false;
    // Links are resolved first, so a root reached through a symbolic link into the other one is
    // recognised by its text.
    const std::string left = realPath(*m_leftURL);
    const std::string right = realPath(*m_rightURL);
    if (isSameOrInside(left, right) || isSameOrInside(right, left)) return true;
    // By identity too: through a bind mount one root can lie inside the other under another path.
    return files::isSameOrInsideFolder(*m_leftURL, *m_rightURL) || files::isSameOrInsideFolder(*m_rightURL, *m_leftURL);
}

// Gives the first reason that applies. rootsNest resolves paths on disk, so it runs only when the
// two checks before it have found nothing.
std::optional<std::string> FolderComparisonSession::changesUnavailableReason() const {
    if (m_settings.followsSymbolicLinks) return "Sync and file operations are off while symbolic links are followed.";
    if (isArchiveSide(PaneSide::left) || isArchiveSide(PaneSide::right)) return "Archives are compared read-only.";
    if (rootsNest()) return "Sync is off because one folder is inside the other.";
    return std::nullopt;
}

bool FolderComparisonSession::isRunningWork() const {
    return m_sync->isRunning() || m_runningTransfers > 0;
}

// Searches the rows depth first and gives a pointer into them, which is valid only until the rows
// are rebuilt. An id without a row gives null.
const FolderComparisonNode* FolderComparisonSession::node(const std::string& id) const {
    const auto find = [&](const auto& self, const Nodes& nodes) -> const FolderComparisonNode* {
        for (const FolderComparisonNode& candidate : nodes) {
            if (candidate.relativePath == id) return &candidate;
            if (candidate.children) {
                if (const FolderComparisonNode* found = self(self, *candidate.children)) return found;
            }
        }
        return nullptr;
    };
    return find(find, m_rows);
}

// Copying merely reads the source side, so it stays possible while symbolic links are followed.
// Moving also removes from that side and needs the stricter canChangeItems, which calls back with
// moving false, so the two do not recurse further.
bool FolderComparisonSession::canTransfer(PaneSide from, bool moving) const {
    if (moving) return canChangeItems(from);
    if (!m_result || m_isComparing || m_sync->phase()) return false;
    return !isArchiveSide(from);
}

bool FolderComparisonSession::canChangeItems(PaneSide side) const {
    return canTransfer(side, false) && !m_settings.followsSymbolicLinks;
}

std::vector<const FolderComparisonNode*> FolderComparisonSession::chosenItems(const std::set<std::string>& ids,
                                                                              PaneSide side) const {
    std::vector<const FolderComparisonNode*> kept;
    for (const std::string& id : ids) {
        const FolderComparisonNode* found = node(id);
        // Drops ids whose row has gone and rows with no item on this side. The callers rely on
        // this when they dereference fileURL for the same side.
        if (found && fileURL(*found, side)) kept.push_back(found);
    }
    std::sort(kept.begin(), kept.end(), [](const auto* a, const auto* b) { return a->relativePath < b->relativePath; });
    // In this order a folder comes before everything inside it.
    std::vector<const FolderComparisonNode*> outermost;
    for (const FolderComparisonNode* item : kept) {
        // Compared with every kept item, not just the latest: "docs-old" sorts between "docs" and
        // "docs/a.txt", so the latest one would miss that the file lies in "docs". The added slash
        // keeps "docs2" from counting as inside "docs".
        const bool inside = std::any_of(outermost.begin(), outermost.end(), [&](const FolderComparisonNode* outer) {
            return item->relativePath.starts_with(outer->relativePath + "/");
        });
        if (!inside) outermost.push_back(item);
    }
    return outermost;
}

std::vector<const FolderComparisonNode*> FolderComparisonSession::changeableItems(const std::set<std::string>& ids,
                                                                                  PaneSide side) const {
    std::vector<const FolderComparisonNode*> items;
    if (canChangeItems(side)) items = chosenItems(ids, side);
    // One beep covers both a refused change and a choice that leaves nothing, so callers just
    // return on an empty list.
    if (items.empty()) beep();
    return items;
}

std::vector<std::pair<std::string, Path>> FolderComparisonSession::locations(
    const std::vector<const FolderComparisonNode*>& items, PaneSide side) const {
    std::vector<std::pair<std::string, Path>> targets;
    // Items must come from chosenItems for the same side; otherwise fileURL may be empty here.
    for (const FolderComparisonNode* item : items) targets.emplace_back(item->relativePath, *fileURL(*item, side));
    return targets;
}

// The ids are taken by value because the coroutine can outlast the caller's set.
QCoro::Task<> FolderComparisonSession::moveToTrash(std::set<std::string> ids, PaneSide side) {
    const std::vector<const FolderComparisonNode*> items = changeableItems(ids, side);
    if (items.empty()) co_return;
    // The locations are fixed before the question: a root changed meanwhile changes nothing here.
    const std::vector<std::pair<std::string, Path>> targets = locations(items, side);
    std::string message =
        "Move " + itemWords(items, side) + " on the " + std::string(sideName(side)) + " side to the Trash?";
    std::string information =
        std::string("You can put ") + (items.size() == 1 ? "it" : "them") + " back from the Trash.";
    // The session may be destroyed while the question is open. The trash function is copied for
    // the same reason: the loop below runs before the session is looked at again.
    QPointer<FolderComparisonSession> self(this);
    const TrashFunction trash = m_syncTrash;
    const bool agreed = co_await m_confirmMoveToTrash(std::move(message), std::move(information));
    if (!agreed) co_return;
    std::vector<std::string> failures;
    for (const auto& [relativePath, location] : targets) {
        try {
            trash(location);
        } catch (const std::exception& error) {
            // A failure is noted and the loop goes on, so one bad item does not hold back the
            // rest.
            failures.push_back(failureLine(relativePath, error));
        }
    }
    // Without the session the items are still trashed; just the new comparison and the alert are
    // left out.
    if (!self) co_return;
    self->compare();
    if (!failures.empty()) {
        showFailures("Some items couldn't be moved to the Trash.", failures, self->window());
    }
}

bool FolderComparisonSession::rename(const std::string& id, PaneSide side, const std::string& newName) {
    const FolderComparisonNode* found = node(id);
    const std::optional<Path> location = found ? fileURL(*found, side) : std::nullopt;
    if (!canChangeItems(side) || !location) {
        beep();
        return false;
    }
    try {
        FolderItemOperations::rename(*location, newName);
    } catch (const std::exception& error) {
        Alerts::shared().showError(error, window());
        return false;
    }
    // This may replace the rows, so the node found above must not be used from here on.
    compare();
    return true;
}

// Puts a new item inside the nearby row if that is a folder on this side, and otherwise into the
// folder its path lies in. "docs/item 8.txt" gives "docs" under the root, while "photo.png" has no
// slash and gives the root itself. So do a missing id and a row that no longer exists.
std::optional<Path> FolderComparisonSession::folderForNewItem(const std::optional<std::string>& near,
                                                              PaneSide side) const {
    const std::optional<Path> root = comparedRoot(side);
    if (!root) return std::nullopt;
    const FolderComparisonNode* found = near ? node(*near) : nullptr;
    if (!found) return root;
    const std::optional<FolderItem>& item = found->item(side);
    // The path is the side's own spelling, which can differ from the row's id.
    if (item && item->isFolder()) return *root / found->path(side);
    const std::string& path = found->path(side);
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return root;
    return *root / path.substr(0, slash);
}

bool FolderComparisonSession::createFolder(const std::string& name, const std::optional<std::string>& near,
                                           PaneSide side) {
    const std::optional<Path> parent = folderForNewItem(near, side);
    if (!canChangeItems(side) || !parent) {
        beep();
        return false;
    }
    try {
        FolderItemOperations::createFolder(name, *parent);
    } catch (const std::exception& error) {
        Alerts::shared().showError(error, window());
        return false;
    }
    compare();
    return true;
}

void FolderComparisonSession::copyFromPairs(const std::set<std::string>& ids, TransferDirection direction, bool tags) {
    const PaneSide source = TransferDirections::source(direction);
    const PaneSide target = TransferDirections::target(direction);
    // Only the target's files are altered, so it is the target side that has to allow changes.
    if (!canChangeItems(target)) {
        beep();
        return;
    }
    std::vector<const FolderComparisonNode*> pairs;
    for (const std::string& id : ids) {
        const FolderComparisonNode* found = node(id);
        // Dates and tags go from one file to its partner, so folders and one-sided rows are passed
        // over.
        if (found && found->isFilePair()) pairs.push_back(found);
    }
    if (pairs.empty()) {
        beep();
        return;
    }
    std::vector<std::string> failures;
    for (const FolderComparisonNode* pair : pairs) {
        const std::optional<Path> from = fileURL(*pair, source);
        const std::optional<Path> to = fileURL(*pair, target);
        if (!from || !to) continue;
        try {
            if (tags) {
                FolderItemOperations::copyTags(*from, *to);
            } else {
                FolderItemOperations::copyModificationDate(*from, *to);
            }
        } catch (const std::exception& error) {
            failures.push_back(failureLine(pair->relativePath, error));
        }
    }
    // Called once after the loop, since the pairs are pointers into rows that a new comparison may
    // replace.
    compare();
    if (!failures.empty()) {
        showFailures(tags ? "Some tags couldn't be changed." : "Some dates couldn't be changed.", failures, window());
    }
}

void FolderComparisonSession::copyModificationDates(const std::set<std::string>& ids, TransferDirection direction) {
    copyFromPairs(ids, direction, false);
}

void FolderComparisonSession::copyTags(const std::set<std::string>& ids, TransferDirection direction) {
    copyFromPairs(ids, direction, true);
}

QCoro::Task<> FolderComparisonSession::setModificationDate(FolderDate date, std::set<std::string> ids, PaneSide side,
                                                           bool includingContents) {
    const std::vector<const FolderComparisonNode*> items = changeableItems(ids, side);
    if (items.empty()) co_return;
    const std::vector<std::pair<std::string, Path>> targets = locations(items, side);
    QPointer<FolderComparisonSession> self(this);
    // A folder's contents may be many files: walked off the main thread, as a transfer is.
    auto work = runInBackground(TaskPriority::userInitiated, [targets, date, includingContents] {
        // The work has its own copies of everything it uses and no pointer to the session, so it
        // can finish on its own if the session goes away.
        std::vector<std::string> failures;
        for (const auto& [relativePath, location] : targets) {
            try {
                // Failures arrive in two ways: as returned lines, for files that failed while the
                // rest went on, and as an exception for the whole item.
                for (std::string& line : FolderItemOperations::setModificationDate(date, location, includingContents)) {
                    failures.push_back(DisplayText::visible(line));
                }
            } catch (const std::exception& error) {
                failures.push_back(failureLine(relativePath, error));
            }
        }
        return failures;
    });
    const std::vector<std::string> failures = co_await std::move(work);
    if (!self) co_return;
    self->compare();
    if (!failures.empty()) {
        showFailures("Some dates couldn't be changed.", failures, self->window());
    }
}

// An empty answer means that the transfer was refused, had no items or was declined in the
// question. Once it has run, a report is returned, even if items failed or the session has since
// been destroyed.
QCoro::Task<std::optional<FolderItemOperations::TransferReport>> FolderComparisonSession::transfer(
    std::set<std::string> ids, PaneSide side, Path destination, bool keepingFolders, bool moving) {
    if (!canTransfer(side, moving)) {
        beep();
        co_return std::nullopt;
    }
    const std::vector<const FolderComparisonNode*> items = chosenItems(ids, side);
    if (items.empty()) {
        beep();
        co_return std::nullopt;
    }
    std::vector<FolderItemOperations::TransferItem> list;
    // Named with the side's own bytes: a name paired across normalisations keeps its spelling.
    for (const FolderComparisonNode* item : items) list.push_back({*fileURL(*item, side), item->path(side)});
    const std::string destinationName = lastComponent(destination);
    QPointer<FolderComparisonSession> self(this);
    // Only moving asks first, because it takes items away from the source side.
    if (moving) {
        std::string message = "Move " + itemWords(items, side) + " on the " + std::string(sideName(side)) +
                              " side to “" + destinationName + "”?";
        std::string information = "They are removed from the " + std::string(sideName(side)) + " folder. Nothing in “" +
                                  destinationName + "” is replaced.";
        const bool agreed = co_await m_confirmMoveToFolder(std::move(message), std::move(information));
        if (!agreed) co_return std::nullopt;
    }
    // Quitting stops the run after the item under way; the application ends once it has returned.
    std::stop_source stopper;
    // Serves as the context of the connection: when the coroutine ends, this object is destroyed
    // and the connection with it.
    QObject whileTransferring;
    QObject::connect(&AppDelegate::shared(), &AppDelegate::willTerminate, &whileTransferring,
                     [stopper]() mutable { stopper.request_stop(); });
    // Raised after the question, so isRunningWork does not report an unanswered one as running
    // work.
    ++m_runningTransfers;
    // The core compares the real paths of each item and of the destination, links resolved.
    auto work =
        runInBackground(TaskPriority::userInitiated, stopper.get_token(),
                        [list, destination, keepingFolders, moving, hook = m_transferItemHook] {
                            return FolderItemOperations::transfer(list, destination, keepingFolders, moving, hook);
                        });
    FolderItemOperations::TransferReport report = co_await std::move(work);
    // The counter went with the session, so there is nothing left to lower or refresh.
    if (!self) co_return report;
    --self->m_runningTransfers;
    self->compare();
    // A run with nothing skipped, failed or stopped needs no alert; the refreshed rows show the
    // result.
    if (report.skipped.empty() && report.failures.empty() && !report.wasStopped) co_return report;
    std::vector<std::string> lines;
    if (!report.skipped.empty()) {
        // This heading counts as a line in showFailures: with no failures, four skipped names
        // still appear in the alert's text, and a fifth sends them to the details.
        lines.push_back("Already in “" + destinationName + "”, left alone:");
        for (const std::string& skipped : report.skipped) lines.push_back(DisplayText::visible(skipped));
    }
    for (const std::string& failure : report.failures) lines.push_back(DisplayText::visible(failure));
    // With three items and one skipped, a copy reads "2 of 3 items were copied." The verb follows
    // the number chosen, not the number that succeeded.
    const std::string title = std::to_string(report.transferred.size()) + " of " + std::to_string(list.size()) +
                              (list.size() == 1 ? " item was " : " items were ") + (moving ? "moved" : "copied") + ".";
    showFailures(title, lines, self->window());
    co_return report;
}

}  // namespace brindleaf
