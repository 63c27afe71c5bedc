#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>
#include <QObject>

#include "app/base/latest_request.h"
#include "app/comparison/structure_state.h"
#include "core/base/pane_side.h"

class QWidget;

namespace brindleaf {

// The structure view of one comparison window: whether it shows, what it shows (both sides
// compared key by key in the background), the row marked in it and its filter. The session owns
// it and asks it to compare again when the texts change; views read it and connect to its change
// signals. Main thread.
class ComparisonStructure : public QObject {
    Q_OBJECT

public:
    // What the structure needs of its comparison.
    struct Host {
        // The side's structured format, or none.
        std::function<std::optional<StructuredFormat>(PaneSide)> format;
        // What the job reads of a side in that format.
        std::function<StructureView::JobInput(PaneSide, StructuredFormat)> input;
        // The window, for the focus and announcements.
        std::function<QWidget*()> window;
    };

    explicit ComparisonStructure(Host host, QObject* parent = nullptr);
    ~ComparisonStructure() override;

    ViewMode viewMode() const noexcept { return m_viewMode; }
    void setViewMode(ViewMode mode);
    const std::optional<StructureState>& state() const noexcept { return m_state; }
    bool showsOnlyDifferences() const noexcept { return m_showsOnlyDifferences; }
    void setShowsOnlyDifferences(bool shows);
    // The row marked in the structure view (its node's id): the view shows it, Previous and Next
    // Difference step from it, and the status bar counts it. None again whenever the view mode
    // changes; kept by id across re-comparisons.
    const std::optional<std::string>& selection() const noexcept { return m_selection; }
    void setSelection(std::optional<std::string> id);
    // The differences of the shown result and where the marked row stands among them.
    const StructureView::DifferenceSteps& steps() const noexcept { return m_steps; }
    std::optional<std::string> summaryText() const;
    // Marks a difference, shows it and announces it.
    void selectDifference(std::size_t index);
    // Whether a structure comparison is running.
    bool isComparing() const noexcept { return m_running > 0; }
    // Compares the sides again while the structure view shows; drops the job in flight.
    void refresh();

signals:
    void viewModeChanged();
    void stateChanged();
    void showsOnlyDifferencesChanged();
    void selectionChanged();

private:
    void setState(std::optional<StructureState> state);
    QCoro::Task<> run(StructureView::JobInput left, StructureView::JobInput right);

    Host m_host;
    ViewMode m_viewMode = ViewMode::text;
    std::optional<StructureState> m_state;
    bool m_showsOnlyDifferences = false;
    std::optional<std::string> m_selection;
    // Derived from the state and the selection; made before either is stored, so that observers
    // of their signals read it up to date.
    StructureView::DifferenceSteps m_steps;
    LatestRequest m_refreshing{this};
    int m_running = 0;
};

}  // namespace brindleaf
