#pragma once

#include <string>
#include <string_view>

namespace brindleaf {

// A report page as the print renderer takes it: style-sheet variables replaced by their light
// values, appearance-dependent rules dropped, print rules kept, scripts removed. The saved page
// is not changed by this.
std::string printableHtml(std::string_view html);

}  // namespace brindleaf
