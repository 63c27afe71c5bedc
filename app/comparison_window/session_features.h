#pragma once

#include <optional>
#include <string>

#include <QApplication>

#include "app/comparison/comparison_session.h"
#include "core/base/pane_side.h"

namespace brindleaf::SessionFeatures {

// Operations the window offers whose session side may come later than the window: until the
// session has them, a control shows disabled and a call gives the beep that an unavailable
// command gives.

template <class Session = ComparisonSession>
bool canToggleLock(const Session& session, PaneSide side) {
    if constexpr (requires { session.canToggleLock(side); })
        return session.canToggleLock(side);
    else
        return false;
}

template <class Session = ComparisonSession>
void toggleLock(Session& session, PaneSide side) {
    if constexpr (requires { session.toggleLock(side); })
        session.toggleLock(side);
    else
        QApplication::beep();
}

template <class Session = ComparisonSession>
bool canCompareBytes(const Session& session) {
    if constexpr (requires { session.canCompareBytes(); })
        return session.canCompareBytes();
    else
        return false;
}

template <class Session = ComparisonSession>
void compareBytes(Session& session) {
    if constexpr (requires { session.compareBytes(); })
        session.compareBytes();
    else
        QApplication::beep();
}

// The structure view's summary, while the session shows its structure comparison.
template <class Session = ComparisonSession>
std::optional<std::string> structureSummary(const Session& session) {
    if constexpr (requires {
                      session.structureSummaryText();
                      session.viewMode();
                  }) {
        if (session.viewMode() == Session::ViewMode::structure) return session.structureSummaryText();
    }
    return std::nullopt;
}

}  // namespace brindleaf::SessionFeatures
