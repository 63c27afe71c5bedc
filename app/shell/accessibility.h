#pragma once

#include <string>
#include <string_view>

class QWidget;

namespace brindleaf::Accessibility {

// The object name of a window's status text; a window that has one gets its announcements there.
inline constexpr const char* kStatusElementName = "accessibilityStatus";

// Tells assistive technologies about a short status message, such as the selected difference
// (main thread). It is spoken for `window`, else the active window; with neither it is dropped.
// Best effort: the window's status element takes the text and posts an accessibility alert event
// (an invisible status element is made when the window has none).
void announce(std::string_view message, QWidget* window = nullptr);

// The last message announced (for tests); empty before any.
const std::string& lastAnnouncement();

}  // namespace brindleaf::Accessibility
