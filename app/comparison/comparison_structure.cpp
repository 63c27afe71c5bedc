#include "app/comparison/comparison_structure.h"

#include <QPointer>

#include "app/base/assign_property.h"
#include "app/base/run_in_background.h"
#include "app/shell/accessibility.h"
#include "app/shell/window_helpers.h"
#include "core/base/error.h"

namespace brindleaf {

ComparisonStructure::ComparisonStructure(Host host, QObject* parent) : QObject(parent), m_host(std::move(host)) {}

ComparisonStructure::~ComparisonStructure() = default;

void ComparisonStructure::setViewMode(ViewMode mode) {
    if (mode == m_viewMode) return;
    // Each entry into the structure view starts without a marked row.
    setSelection(std::nullopt);
    assignProperty(this, m_viewMode, mode, &ComparisonStructure::viewModeChanged);
    // Back in the text view the structure state and a running job stay as they are.
    if (mode != ViewMode::structure) return;
    // No text pane keeps the keyboard focus behind the structure view.
    WindowState::clearFocus(m_host.window());
    refresh();
}

void ComparisonStructure::setShowsOnlyDifferences(bool shows) {
    assignProperty(this, m_showsOnlyDifferences, shows, &ComparisonStructure::showsOnlyDifferencesChanged);
}

void ComparisonStructure::setState(std::optional<StructureState> state) {
    m_steps = StructureView::differenceSteps(state, m_selection);
    assignProperty(this, m_state, std::move(state), &ComparisonStructure::stateChanged);
}

void ComparisonStructure::setSelection(std::optional<std::string> id) {
    if (id == m_selection) return;
    StructureView::locate(m_steps, m_state, id);
    assignProperty(this, m_selection, std::move(id), &ComparisonStructure::selectionChanged);
}

void ComparisonStructure::selectDifference(std::size_t index) {
    if (index >= m_steps.differences.size()) return;
    const StructureView::Difference difference = m_steps.differences[index];
    setSelection(difference.id);
    Accessibility::announce(
        difference.path + ", " + std::to_string(index + 1) + " of " + std::to_string(m_steps.differences.size()),
        m_host.window());
}

std::optional<std::string> ComparisonStructure::summaryText() const {
    return StructureView::summaryText(m_state);
}

void ComparisonStructure::refresh() {
    m_refreshing.cancel();
    if (m_viewMode != ViewMode::structure) return;
    std::optional<StructuredFormat> leftFormat = m_host.format(PaneSide::left);
    std::optional<StructuredFormat> rightFormat = leftFormat ? m_host.format(PaneSide::right) : std::nullopt;
    if (!leftFormat || !rightFormat) {
        setState(StructureStates::Unsupported{});
        return;
    }
    StructureView::JobInput left = m_host.input(PaneSide::left, *leftFormat);
    StructureView::JobInput right = m_host.input(PaneSide::right, *rightFormat);
    // A finished result stays shown while the next one is made.
    if (!m_state || !std::holds_alternative<StructureStates::Compared>(*m_state)) {
        setState(StructureStates::Comparing{});
    }
    run(std::move(left), std::move(right));
}

QCoro::Task<> ComparisonStructure::run(StructureView::JobInput left, StructureView::JobInput right) {
    QPointer<ComparisonStructure> self(this);
    ++m_running;
    auto work = [left = std::move(left), right = std::move(right)] { return StructureView::run(left, right); };
    // A cancelled or superseded job gives nothing: a later refresh decides the next state. The job
    // throws only CancellationError, so there is no failure to show.
    auto task = m_refreshing.run(TaskPriority::userInitiated, std::move(work), {});
    RequestOutcome<StructureState> result = co_await std::move(task);
    if (!self) co_return;
    --m_running;
    if (result) setState(std::move(*result));
}

}  // namespace brindleaf
