#pragma once

#include <string_view>

class QWidget;

namespace brindleaf::Accessibility {

// Tells assistive technologies about a short status message, such as the selected difference
// (main thread). The element spoken for is `window`, else the active window; with neither, the
// message is dropped. Best effort: it becomes the element's accessible description.
void announce(std::string_view message, QWidget* window = nullptr);

}  // namespace brindleaf::Accessibility
