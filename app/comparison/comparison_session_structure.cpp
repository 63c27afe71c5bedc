// The structure view of a comparison and the formatting commands.

#include <QPointer>
#include <QUndoStack>

#include "app/base/assign_property.h"
#include "app/base/current_result.h"
#include "app/base/run_in_background.h"
#include "app/comparison/comparison_session.h"
#include "app/shell/accessibility.h"
#include "app/shell/alerts.h"
#include "app/shell/window_helpers.h"
#include "core/base/error.h"
#include "core/base/unicode.h"
#include "core/structured/json_document.h"
#include "core/structured/xml_formatter.h"

namespace brindleaf {

void ComparisonSession::setViewMode(ViewMode mode) {
    if (mode == m_viewMode) return;
    // Each entry into the structure view starts without a marked row.
    setStructureSelection(std::nullopt);
    assignProperty(this, m_viewMode, mode, &ComparisonSession::viewModeChanged);
    // Back in the text view the structure state and a running job stay as they are.
    if (mode != ViewMode::structure) return;
    // No text pane keeps the keyboard focus behind the structure view.
    WindowState::clearFocus(window());
    refreshStructure();
}

void ComparisonSession::setStructureShowsOnlyDifferences(bool shows) {
    assignProperty(this, m_structureShowsOnlyDifferences, shows,
                   &ComparisonSession::structureShowsOnlyDifferencesChanged);
}

void ComparisonSession::setStructureState(std::optional<StructureState> state) {
    m_structureSteps = StructureView::differenceSteps(state, m_structureSelection);
    assignProperty(this, m_structureState, std::move(state), &ComparisonSession::structureStateChanged);
}

void ComparisonSession::setStructureSelection(std::optional<std::string> id) {
    if (id == m_structureSelection) return;
    StructureView::locate(m_structureSteps, m_structureState, id);
    assignProperty(this, m_structureSelection, std::move(id), &ComparisonSession::structureSelectionChanged);
}

void ComparisonSession::selectStructureDifference(std::size_t index) {
    if (index >= m_structureSteps.differences.size()) return;
    const StructureView::Difference difference = m_structureSteps.differences[index];
    setStructureSelection(difference.id);
    Accessibility::announce(difference.path + ", " + std::to_string(index + 1) + " of " +
                                std::to_string(m_structureSteps.differences.size()),
                            window());
}

std::optional<StructuredFormat> ComparisonSession::structuredFormat(PaneSide side) const {
    const Pane& pane = m_panes[index(side)];
    std::u16string_view text = pane.binaryByteCount ? std::u16string_view() : this->text(side).view();
    return StructureView::structuredFormat({.isLoaded = pane.isLoaded(),
                                            .isDocumentText = pane.documentKind.has_value(),
                                            .isBinary = pane.binaryByteCount.has_value(),
                                            .name = pane.revisionOf,
                                            .url = pane.url,
                                            .editorText = text});
}

std::optional<std::string> ComparisonSession::structureSummaryText() const {
    return StructureView::summaryText(m_structureState);
}

void ComparisonSession::refreshStructure() {
    m_structureStop.request_stop();
    m_structureStop = std::stop_source();
    const std::uint64_t generation = ++m_structureGeneration;
    if (m_viewMode != ViewMode::structure) return;
    std::optional<StructuredFormat> leftFormat = structuredFormat(PaneSide::left);
    std::optional<StructuredFormat> rightFormat = leftFormat ? structuredFormat(PaneSide::right) : std::nullopt;
    if (!leftFormat || !rightFormat) {
        setStructureState(StructureStates::Unsupported{});
        return;
    }
    auto input = [this](PaneSide side, StructuredFormat format) {
        const Pane& pane = m_panes[index(side)];
        StructureView::JobInput made{.side = side, .format = format, .url = pane.url};
        if (!pane.binaryByteCount) made.bytes = unicode::toUtf8(text(side).str());
        return made;
    };
    StructureView::JobInput left = input(PaneSide::left, *leftFormat);
    StructureView::JobInput right = input(PaneSide::right, *rightFormat);
    // A finished result stays shown while the next one is made.
    if (!m_structureState || !std::holds_alternative<StructureStates::Compared>(*m_structureState)) {
        setStructureState(StructureStates::Comparing{});
    }
    runStructure(generation, std::move(left), std::move(right), m_structureStop.get_token());
}

QCoro::Task<> ComparisonSession::runStructure(std::uint64_t generation, StructureView::JobInput left,
                                              StructureView::JobInput right, std::stop_token token) {
    QPointer<ComparisonSession> self(this);
    ++m_structureRunning;
    auto work = [left = std::move(left), right = std::move(right)] { return StructureView::run(left, right); };
    // A cancelled or superseded job gives nothing: a later refresh decides the next state. The job
    // throws only CancellationError, so there is no failure to show.
    auto task = currentResult(
        this, TaskPriority::userInitiated, token, std::move(work),
        [this, generation] { return generation == m_structureGeneration; }, [](const Error&) {});
    std::optional<StructureState> result = co_await std::move(task);
    if (!self) co_return;
    --m_structureRunning;
    if (result) setStructureState(std::move(result));
}

bool ComparisonSession::matchesFormatRule(const SyntaxLanguage& language,
                                          const std::function<bool(PaneSide)>& textPasses) const {
    if (m_isSyntaxHighlightingEnabled) {
        for (PaneSide side : PaneSides::allCases) {
            const SyntaxLanguage* found = this->language(side);
            if (found && found->id == language.id) return true;
        }
    }
    for (PaneSide side : PaneSides::allCases) {
        const Pane& pane = m_panes[index(side)];
        if (pane.isLoaded() && !pane.binaryByteCount && textPasses(side)) return true;
    }
    return false;
}

bool ComparisonSession::isJSONComparison() const {
    // The answers of the sniffs: a keystroke never parses a whole text here.
    return matchesFormatRule(SyntaxLanguage::json(),
                             [this](PaneSide side) { return m_jsonSniffs[index(side)]->looksLikeJSON; });
}

bool ComparisonSession::isXMLComparison() const {
    return matchesFormatRule(SyntaxLanguage::xml(), [this](PaneSide side) {
        FormatSniff& remembered = m_xmlTexts[index(side)];
        if (remembered.generation != m_textGeneration) {
            remembered.matches = XMLFormatter::looksLikeXML(text(side).str());
            remembered.generation = m_textGeneration;
        }
        return remembered.matches;
    });
}

bool ComparisonSession::formatJSON(bool sortKeys) {
    return formatBothSides("JSON", sortKeys ? "Format JSON and Sort Keys" : "Format JSON", Formatting::json(sortKeys));
}

bool ComparisonSession::formatXML() {
    return formatBothSides("XML", "Format XML", Formatting::xml());
}

bool ComparisonSession::formatBothSides(const std::string& format, const std::string& actionName,
                                        const Formatting::Transform& transform) {
    std::vector<Formatting::Side> sides;
    for (PaneSide side : PaneSides::allCases) {
        const Pane& pane = m_panes[index(side)];
        // Read-only sides (a revision, document text, a lock, an archive's copy) are left alone.
        const bool takesPart = pane.isLoaded() && !pane.binaryByteCount && isEditableTarget(side);
        sides.push_back({.side = side, .takesPart = takesPart, .text = takesPart ? text(side).str() : u""});
    }
    Formatting::Plan plan = Formatting::plan(format, sides, transform);
    if (plan.failure) {
        Alerts::shared().showMessage(plan.failure->first, plan.failure->second, window());
        return false;
    }
    auto replace = [this, &actionName](PaneSide side, const std::u16string& text) {
        replaceText(side, text, actionName);
    };
    Formatting::applyAsOneStep(m_undoStack, actionName, plan.replacements, replace);
    scheduleComparison();
    return true;
}

}  // namespace brindleaf
