// Moving through the conflicts of a merge result and resolving them.

#include <algorithm>

#include "app/merge/merge_session.h"
#include "app/shell/accessibility.h"
#include "core/diff/change_transfer.h"
#include "core/diff/conflict_markers.h"

namespace brindleaf {

// The returned text names the undo step that replaceInResult makes; resolveAll appends " for All"
// to it, giving "Use Left for All" for `left`.
std::string MergeSession::actionName(ConflictResolution resolution) {
    switch (resolution) {
        case ConflictResolution::left: return "Use Left";
        case ConflictResolution::right: return "Use Right";
        case ConflictResolution::leftThenRight: return "Use Left Then Right";
        case ConflictResolution::rightThenLeft: return "Use Right Then Left";
        case ConflictResolution::base: return "Use Base";
    }
    // Reached only by a value that no case above handles. With no default case, a compiler can
    // warn when an enumerator is added without a name here.
    return {};
}

// `index` is zero-based. One out of range is ignored without a beep, so callers that want a beep
// check first. The announcement counts from one: index 0 of 3 conflicts is read as "Conflict 1 of
// 3".
void MergeSession::goToConflict(int index) {
    const std::vector<ConflictRegion>& conflicts = m_result.conflicts();
    if (index < 0 || index >= static_cast<int>(conflicts.size())) return;
    setCurrentConflict(index);
    m_editor->showConflict(conflicts[static_cast<std::size_t>(index)].block);
    Accessibility::announce("Conflict " + std::to_string(index + 1) + " of " + std::to_string(m_conflictCount),
                            window());
}

// Wraps from the first conflict to the last.
void MergeSession::goToPreviousConflict() {
    const int count = m_conflictCount;
    if (count <= 0) {
        beep();
        return;
    }
    // With no current conflict, `count` stands in for it: for 3 conflicts, (3 + 3 - 1) % 3 = 2,
    // the last one. From index 0 the sum also gives 2. Adding `count` before subtracting keeps the
    // left operand from going negative, where % would give -1.
    const int current = m_currentConflict.value_or(count);
    goToConflict((current + count - 1) % count);
}

void MergeSession::goToNextConflict() {
    const int count = m_conflictCount;
    if (count <= 0) {
        beep();
        return;
    }
    // With no current conflict, -1 leads to index 0, the first one. From the last of 3, (2 + 1) %
    // 3 = 0 wraps round.
    const int current = m_currentConflict.value_or(-1);
    goToConflict((current + 1) % count);
}

void MergeSession::resolveCurrent(ConflictResolution resolution) {
    const std::vector<ConflictRegion>& conflicts = m_result.conflicts();
    if (!m_currentConflict || *m_currentConflict < 0 || *m_currentConflict >= static_cast<int>(conflicts.size())) {
        beep();
        return;
    }
    const int index = *m_currentConflict;
    // A copy, because the edit below changes the result, and a reference would point into its
    // conflict list.
    const ConflictRegion region = conflicts[static_cast<std::size_t>(index)];
    std::optional<std::u16string> replacement = ConflictMarkers::replacement(region, m_result.str(), resolution);
    if (!replacement) {
        beep();
        return;
    }
    replaceInResult(region.block, *replacement, actionName(resolution));
    // The conflict that followed takes the resolved one's place; the refused edit keeps it.
    if (m_conflictCount > 0) goToConflict(std::min(m_conflictCount - 1, index));
}

void MergeSession::resolveAll(ConflictResolution resolution) {
    // "Use Base" empties a block written without a base section, as its replacement says.
    if (m_conflictCount < 1) {
        beep();
        return;
    }
    // Each block on its own, so the text between them is left as it is (rewriting it all held the
    // window for a second in a large merge).
    const std::u16string& text = m_result.str();
    // The replacements are all worked out before the first edit, against the unchanged text, so
    // each range still fits. They follow the order of the conflict list, as the editor expects
    // ranges in text order.
    std::vector<MergeSessionEditor::Replacement> replacements;
    for (const ConflictRegion& region : m_result.conflicts()) {
        std::optional<std::u16string> replacement = ConflictMarkers::replacement(region, text, resolution);
        // One block without a replacement stops the whole command, with the result still
        // untouched.
        if (!replacement) return beep();
        replacements.push_back({.range = region.block, .text = std::move(*replacement)});
    }
    replaceInResult(replacements, actionName(resolution) + " for All");
}

// Blocks come before marker lines: while a block is left, its own marker lines are not reported
// separately.
std::string MergeSession::conflictStatus() const {
    if (m_conflictCount == 1) return "1 conflict left";
    if (m_conflictCount > 1) return std::to_string(m_conflictCount) + " conflicts left";
    // A marker line left over from a block resolved by hand still leaves the file conflicted.
    if (m_markerLineCount == 1) return "1 conflict marker left";
    if (m_markerLineCount > 1) return std::to_string(m_markerLineCount) + " conflict markers left";
    return m_initialConflictCount != 0 ? "All conflicts resolved" : "No conflicts";
}

std::optional<std::size_t> MergeSession::firstMarkerLine() const {
    const std::vector<std::size_t>& lines = m_result.markerLines();
    if (lines.empty()) return std::nullopt;
    // The entry of markerLines() is not returned as it stands; the result's line index turns it
    // into the line number.
    return m_result.lines().line(static_cast<std::ptrdiff_t>(lines.front()));
}

bool MergeSession::everyConflictHasBase() const {
    const std::vector<ConflictRegion>& conflicts = m_result.conflicts();
    // all_of is true for an empty list, so a result without conflicts has to be excluded first.
    return !conflicts.empty() && std::all_of(conflicts.begin(), conflicts.end(),
                                             [](const ConflictRegion& region) { return region.base.has_value(); });
}

// The sections are copied out of the result, so the returned value stays valid when the text is
// edited later.
std::optional<ConflictSections> MergeSession::currentSections() const {
    const std::vector<ConflictRegion>& conflicts = m_result.conflicts();
    if (!m_currentConflict || *m_currentConflict < 0 || *m_currentConflict >= static_cast<int>(conflicts.size()))
        return std::nullopt;
    const ConflictRegion& region = conflicts[static_cast<std::size_t>(*m_currentConflict)];
    const std::u16string& text = m_result.str();
    auto part = [&text](const IndexRange& range) {
        return text.substr(static_cast<std::size_t>(range.lowerBound), static_cast<std::size_t>(range.count()));
    };
    // An empty base section gives an empty string, while a block without one gives no base at all;
    // the panel can tell the two apart.
    return ConflictSections{.left = part(region.left),
                            .base = region.base ? std::optional<std::u16string>(part(*region.base)) : std::nullopt,
                            .right = part(region.right),
                            .leftLabel = region.leftLabel,
                            .rightLabel = region.rightLabel};
}

// Does nothing when a side was pasted and has no path, or when no window opener was set.
void MergeSession::compareLeftAndRight() {
    if (!m_leftURL || !m_rightURL || !m_windowOpener) return;
    m_windowOpener->openFiles(*m_leftURL, *m_rightURL);
}

}  // namespace brindleaf
