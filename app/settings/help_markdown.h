#pragma once

#include <string>
#include <string_view>

namespace brindleaf::HelpMarkdown {

// The help's inline Markdown as Qt rich text: `**strong**`, backquoted code, "•" lines as
// bullets, every line break kept (Qt's own Markdown joins lines), everything else escaped.
std::string toHtml(std::string_view markdown);

}  // namespace brindleaf::HelpMarkdown
