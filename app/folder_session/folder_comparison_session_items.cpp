/*
 * Acts on single rows of a folder comparison: opens a row's files, steps to the neighbouring
 * changed file, reveals an item, saves the session and exports a report. Opening and stepping ask
 * the same opensAsText question, so with an opener set, stepping passes over what openFiles would
 * hand to openFilesByKind. Stepping reads a flat list that changedFileCandidates builds from
 * m_rows on first use and keeps in m_changedFileCandidates. That list must be reset whenever the
 * rows or the opener change, or stepping answers from the old ones.
 */
#include <algorithm>

#include "app/base/file_manager.h"
#include "app/folder_session/folder_comparison_session.h"
#include "app/requests/comparison_request.h"
#include "app/requests/window_opener.h"
#include "app/shell/report_exporter.h"
#include "app/shell/saved_sessions.h"
#include "core/base/unicode.h"
#include "core/reports/html_report.h"

namespace brindleaf {

namespace {

// An absent side gives false too, so callers can pass a one-sided row unchecked.
bool isFile(const std::optional<FolderItem>& item) {
    return item && item->isFile();
}

}  // namespace

std::optional<std::string> FolderComparisonSession::moveDescription(const FolderComparisonNode& node) const {
    if (node.status.type == FolderComparisonStatus::leftOnly) {
        if (auto found = m_movedTo.find(node.relativePath); found != m_movedTo.end())
            return "Moved to " + found->second;
    } else if (node.status.type == FolderComparisonStatus::rightOnly) {
        if (auto found = m_movedFrom.find(node.relativePath); found != m_movedFrom.end()) {
            return "Moved from " + found->second;
        }
    }
    return std::nullopt;
}

void FolderComparisonSession::openFiles(const FolderComparisonNode& node) {
    const bool leftCounts = isFile(node.left);
    const bool rightCounts = isFile(node.right);
    if (!leftCounts && !rightCounts) {
        beep();
        return;
    }
    const std::optional<Path> left = leftCounts ? fileURL(node, PaneSide::left) : std::nullopt;
    const std::optional<Path> right = rightCounts ? fileURL(node, PaneSide::right) : std::nullopt;
    // Tested after the beep, so a missing opener stays silent while a row without files is still
    // refused audibly.
    if (!m_windowOpener) return;
    if (WindowOpener::opensAsText(left, right)) {
        m_windowOpener->openComparison(
            ComparisonRequest{.left = left, .right = right, .folderSession = m_id, .folderPath = node.relativePath});
    } else {
        m_windowOpener->openFilesByKind(left, right);
    }
}

const std::vector<FolderComparisonSession::ChangedFileCandidate>& FolderComparisonSession::changedFileCandidates()
    const {
    if (m_changedFileCandidates) return *m_changedFileCandidates;
    std::vector<ChangedFileCandidate> candidates;
    // The lambda receives itself as an argument because it cannot name itself while being defined.
    // It walks depth first, so a folder's files stand where the folder stood among the rows.
    const auto walk = [&](const auto& self, const Nodes& nodes) -> void {
        for (const FolderComparisonNode& node : nodes) {
            if (node.children) {
                self(self, *node.children);
                continue;
            }
            if (!node.status.isDifference() || !(isFile(node.left) || isFile(node.right))) continue;
            ChangedFileCandidate candidate{node.relativePath,
                                           isFile(node.left) ? fileURL(node, PaneSide::left) : std::nullopt,
                                           isFile(node.right) ? fileURL(node, PaneSide::right) : std::nullopt};
            // Without an opener this filter is off and pairs of other kinds remain in the list.
            if (m_windowOpener && !WindowOpener::opensAsText(candidate.left, candidate.right)) continue;
            candidates.push_back(std::move(candidate));
        }
    };
    walk(walk, m_rows);
    m_changedFileCandidates = std::move(candidates);
    // The reference points into the cache and dies with the next reset, so use it at once.
    return *m_changedFileCandidates;
}

std::optional<FolderChangedFile> FolderComparisonSession::adjacentChangedFile(const std::string& relativePath,
                                                                              bool forward) const {
    const std::vector<ChangedFileCandidate>& candidates = changedFileCandidates();
    const auto answer = [](const ChangedFileCandidate& candidate) {
        return FolderChangedFile{candidate.relativePath, candidate.left, candidate.right};
    };
    auto found = std::find_if(candidates.begin(), candidates.end(), [&](const ChangedFileCandidate& candidate) {
        return candidate.relativePath == relativePath;
    });
    if (found != candidates.end()) {
        // The ends do not wrap around: the last candidate has no next one and the first no
        // previous.
        if (forward) return found + 1 == candidates.end() ? std::nullopt : std::optional(answer(*(found + 1)));
        return found == candidates.begin() ? std::nullopt : std::optional(answer(*(found - 1)));
    }
    // No longer a candidate: step from where the path would sort.
    if (forward) {
        for (const ChangedFileCandidate& candidate : candidates) {
            // Takes the first match in row order. With rows "item 10", "item 8" and the vanished
            // "item 9", going forward gives "item 10", since numbers compare by value.
            if (unicode::localizedStandardCompare(candidate.relativePath, relativePath) > 0) return answer(candidate);
        }
    } else {
        for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
            if (unicode::localizedStandardCompare(it->relativePath, relativePath) < 0) return answer(*it);
        }
    }
    return std::nullopt;
}

void FolderComparisonSession::reveal(const FolderComparisonNode& node, PaneSide side) {
    const std::optional<Path>& root = url(side);
    // An item inside an archive has no place of its own on disk, so the archive is revealed
    // instead.
    std::optional<Path> item = root && isArchiveSide(side) ? root : fileURL(node, side);
    if (item) FileManager::reveal({*item});
}

void FolderComparisonSession::saveSession() {
    if (!m_leftURL || !m_rightURL) {
        beep();
        return;
    }
    m_sessionSaver(SavedSession{.id = Uuid::random(),
                                .name = windowTitle(),
                                .kind = SavedSession::Kind::folders,
                                .left = m_leftURL->string(),
                                .right = m_rightURL->string(),
                                .diffOptions = std::nullopt,
                                .folderFilter = m_settings.preset()},
                   window());
}

std::optional<std::string> FolderComparisonSession::reportHTML() const {
    if (!m_result) return std::nullopt;
    // The rows carry the current filters, while the summary comes from the whole result.
    return HTMLReport::folderComparison(
        m_leftURL.value_or(m_result->left), m_rightURL.value_or(m_result->right), m_rows, m_result->summary,
        m_settings.showFilter == FolderShowFilter::differences, std::chrono::system_clock::now());
}

void FolderComparisonSession::exportReport() {
    std::optional<std::string> html = reportHTML();
    if (!html) {
        beep();
        return;
    }
    std::string name = windowTitle() + " report.html";
    // A slash would read as a folder separator in the suggested file name.
    std::replace(name.begin(), name.end(), '/', '-');
    ReportExporter::save(std::move(*html), std::move(name), ReportExporter::FileType::html, window());
}

}  // namespace brindleaf
