/*
 * Forwards calls to a session and falls back when the session type lacks the member. The choice is
 * made at compile time: each function asks in a requires expression whether the call would
 * compile, and the branch not taken is not instantiated. Queries fall back to false, an empty
 * string or no value, and commands to a beep. The functions must stay templates, because outside a
 * template an invalid expression in a requires is an error and not a false. A member whose
 * signature no longer fits counts as absent, without a compile error.
 */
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
    // The session is const here, so a canToggleLock() that is not const would count as missing.
    if constexpr (requires { session.canToggleLock(side); })
        return session.canToggleLock(side);
    else
        return false;
}

template <class Session = ComparisonSession>
void toggleLock(Session& session, PaneSide side) {
    // Does not consult canToggleLock(); a caller that wants the control disabled has to ask for
    // that itself.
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
    // Both members are needed, the text and the mode that says whether it applies.
    // Session::ViewMode is named inside the branch, so a session without that type still compiles.
    if constexpr (requires {
                      session.structureSummaryText();
                      session.viewMode();
                  }) {
        // An empty summary in structure mode is still a value, distinct from having none.
        if (session.viewMode() == Session::ViewMode::structure) return session.structureSummaryText();
    }
    return std::nullopt;
}

}  // namespace brindleaf::SessionFeatures

namespace brindleaf::SessionFeatures {

template <class Session = ComparisonSession>
bool isJSONComparison(const Session& session) {
    if constexpr (requires { session.isJSONComparison(); })
        return session.isJSONComparison();
    else
        return false;
}

template <class Session = ComparisonSession>
bool isXMLComparison(const Session& session) {
    if constexpr (requires { session.isXMLComparison(); })
        return session.isXMLComparison();
    else
        return false;
}

// Passes sortKeys on unchanged; without the member, the flag has no effect and the call just
// beeps.
template <class Session = ComparisonSession>
void formatJSON(Session& session, bool sortKeys) {
    if constexpr (requires { session.formatJSON(sortKeys); })
        session.formatJSON(sortKeys);
    else
        QApplication::beep();
}

template <class Session = ComparisonSession>
void formatXML(Session& session) {
    if constexpr (requires { session.formatXML(); })
        session.formatXML();
    else
        QApplication::beep();
}

}  // namespace brindleaf::SessionFeatures

namespace brindleaf::SessionFeatures {

// Moves the focused side's caret to a 1-based line; any whole number (the session clamps it).
template <class Session = ComparisonSession>
void goToLine(Session& session, std::int64_t line) {
    // No range check here: 0 or -5 reaches the session as given.
    if constexpr (requires { session.goToLine(line); })
        session.goToLine(line);
    else
        QApplication::beep();
}

}  // namespace brindleaf::SessionFeatures

namespace brindleaf::SessionFeatures {

template <class Session = ComparisonSession>
bool hasSearchMatches(const Session& session) {
    // Tests the whole chain, so the matches may be of whichever type offers empty().
    if constexpr (requires { session.searchMatches().empty(); })
        return !session.searchMatches().empty();
    else
        return false;
}

template <class Session = ComparisonSession>
std::string searchStatus(const Session& session) {
    // The conversion is part of the test, so a session may return a string, a string view or a C
    // string; the caller gets its own copy.
    if constexpr (requires { std::string(session.searchStatus()); })
        return std::string(session.searchStatus());
    else
        return "";
}

template <class Session = ComparisonSession>
void findNext(Session& session) {
    if constexpr (requires { session.findNext(); })
        session.findNext();
    else
        QApplication::beep();
}

template <class Session = ComparisonSession>
void findPrevious(Session& session) {
    if constexpr (requires { session.findPrevious(); })
        session.findPrevious();
    else
        QApplication::beep();
}

}  // namespace brindleaf::SessionFeatures
