/*
 * Turns the help's small Markdown dialect into HTML in one pass over the bytes, with two flags for
 * open strong and code spans.
 */
#include "app/settings/help_markdown.h"

namespace brindleaf::HelpMarkdown {
namespace {

void appendEscaped(std::string& out, char c) {
    switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
    }
}

}  // namespace

std::string toHtml(std::string_view markdown) {
    std::string out;
    bool strong = false;
    bool code = false;
    for (std::size_t i = 0; i < markdown.size(); ++i) {
        const char c = markdown[i];
        if (c == '`') {
            out += code ? "</code>" : "<code>";
            code = !code;
        } else if (!code && c == '*' && i + 1 < markdown.size() && markdown[i + 1] == '*') {
            // Two asterisks count only outside code, and a single one stays text, as in *.o.
            out += strong ? "</b>" : "<b>";
            strong = !strong;
            ++i;
        } else if (c == '\n') {
            out += "<br>";
        } else {
            appendEscaped(out, c);
        }
    }
    // An unclosed marker ends with the text.
    if (code) out += "</code>";
    // Strong cannot open inside code, so code is the inner span and had to close first.
    if (strong) out += "</b>";
    return out;
}

}  // namespace brindleaf::HelpMarkdown
