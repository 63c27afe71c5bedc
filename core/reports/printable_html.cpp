/*
 * Turns a report page into static HTML for printing by scanning the text directly, without an HTML
 * or CSS parser. Script elements are cut out first, then the content of each style element is
 * rewritten in two passes: media blocks are flattened, then var() references are replaced. The
 * order of the passes matters, because variables are collected from whatever ":root" rules the
 * flattening leaves. The helpers share no state; each takes a view and returns a new string or a
 * position.
 */
#include "core/reports/printable_html.h"

#include <cctype>
#include <functional>
#include <map>

namespace brindleaf {

namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// The position after the block that opens at `open` (a "{"), or npos when it never closes.
std::size_t blockEnd(std::string_view css, std::size_t open) {
    // The brace at `open` raises the depth to 1, so the matching brace is the one that returns it
    // to 0: for "{a{}}" the result is 5, one past the end.
    int depth = 0;
    for (std::size_t i = open; i < css.size(); ++i) {
        if (css[i] == '{')
            ++depth;
        else if (css[i] == '}' && --depth == 0)
            return i + 1;
    }
    return std::string_view::npos;
}

// Rules outside appearance-dependent blocks; a print block's rules are kept unwrapped.
std::string flattenMedia(std::string_view css) {
    std::string out;
    std::size_t i = 0;
    while (i < css.size()) {
        std::size_t at = css.find("@media", i);
        if (at == std::string_view::npos) break;
        std::size_t open = css.find('{', at);
        std::size_t end = open == std::string_view::npos ? std::string_view::npos : blockEnd(css, open);
        // A block without an opening or closing brace ends the scan, and the text from `i` on is
        // copied unchanged after the loop.
        if (end == std::string_view::npos) break;
        out.append(css.substr(i, at - i));
        // The 6 is the length of "@media". For "@media print {" the brace is at 13, so the seven
        // characters " print " are trimmed to "print".
        std::string_view query = trim(css.substr(at + 6, open - at - 6));
        // Only a query that is exactly "print" keeps its rules; other media blocks vanish whole.
        // `end` is one past the closing brace, hence the 2 that leaves out both braces. The
        // recursion flattens media blocks nested inside.
        if (query == "print") out += flattenMedia(css.substr(open + 1, end - open - 2));
        i = end;
    }
    out.append(css.substr(i));
    return out;
}

// Custom properties declared in ":root" rules.
std::map<std::string, std::string, std::less<>> rootVariables(std::string_view css) {
    // The transparent comparator lets resolveVariables look names up by string_view without
    // building a string.
    std::map<std::string, std::string, std::less<>> variables;
    std::size_t i = 0;
    while ((i = css.find(":root", i)) != std::string_view::npos) {
        std::size_t open = css.find('{', i);
        std::size_t close = open == std::string_view::npos ? open : css.find('}', open);
        if (close == std::string_view::npos) break;
        std::string_view body = css.substr(open + 1, close - open - 1);
        std::size_t p = 0;
        while (p < body.size()) {
            std::size_t semicolon = body.find(';', p);
            std::string_view declaration =
                body.substr(p, semicolon == std::string_view::npos ? body.npos : semicolon - p);
            std::size_t colon = declaration.find(':');
            if (colon != std::string_view::npos) {
                std::string_view name = trim(declaration.substr(0, colon));
                // Ordinary properties in the rule are skipped. Assigning through the index makes a
                // later declaration of the same name replace the earlier one.
                if (name.starts_with("--"))
                    variables[std::string(name)] = std::string(trim(declaration.substr(colon + 1)));
            }
            if (semicolon == std::string_view::npos) break;
            p = semicolon + 1;
        }
        i = close;
    }
    return variables;
}

std::string resolveVariables(std::string_view css) {
    const auto variables = rootVariables(css);
    std::string out;
    std::size_t i = 0;
    while (i < css.size()) {
        std::size_t at = css.find("var(", i);
        std::size_t close = at == std::string_view::npos ? at : css.find(')', at);
        if (close == std::string_view::npos) break;
        out.append(css.substr(i, at - i));
        std::string_view inside = css.substr(at + 4, close - at - 4);
        std::size_t comma = inside.find(',');
        // Without a comma the count is npos, so the whole text is the name. "--none, 1px" gives
        // the name "--none" and the fallback "1px".
        std::string_view name = trim(inside.substr(0, comma));
        auto found = variables.find(name);
        // A declared value wins over the fallback; with neither, the reference is replaced by
        // nothing.
        if (found != variables.end())
            out += found->second;
        else if (comma != std::string_view::npos)
            out += trim(inside.substr(comma + 1));
        i = close + 1;
    }
    out.append(css.substr(i));
    return out;
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::size_t findNoCase(std::string_view text, std::string_view what, std::size_t from) {
    // `what` must already be lower case, since only `text` is folded. Adding on the left of the
    // comparison avoids unsigned wraparound when `text` is shorter than `what`.
    for (std::size_t i = from; i + what.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < what.size() && lower(text[i + k]) == what[k]) ++k;
        if (k == what.size()) return i;
    }
    return std::string_view::npos;
}

// Each element named `tag` handed to `rewrite` (its content), or dropped when `rewrite` is empty.
std::string rewriteElements(std::string_view html, std::string_view tag,
                            const std::function<std::string(std::string_view)>& rewrite) {
    // The ">" is left off so that tags with attributes match too.
    const std::string openTag = "<" + std::string(tag);
    const std::string closeTag = "</" + std::string(tag);
    std::string out;
    std::size_t i = 0;
    while (i < html.size()) {
        std::size_t start = findNoCase(html, openTag, i);
        if (start == std::string_view::npos) break;
        std::size_t contentStart = html.find('>', start);
        std::size_t end =
            contentStart == std::string_view::npos ? contentStart : findNoCase(html, closeTag, contentStart);
        std::size_t endClose = end == std::string_view::npos ? end : html.find('>', end);
        // Text before the element is copied before the check for a missing end, so it survives
        // even when the rest is dropped.
        out.append(html.substr(i, start - i));
        if (endClose == std::string_view::npos) return out;  // an element that never ends: drop the rest
        if (rewrite) {
            // Both tags are copied from the source, keeping their attributes and letter case.
            out.append(html.substr(start, contentStart + 1 - start));
            out += rewrite(html.substr(contentStart + 1, end - contentStart - 1));
            out.append(html.substr(end, endClose + 1 - end));
        }
        i = endClose + 1;
    }
    out.append(html.substr(i));
    return out;
}

}  // namespace

std::string printableHtml(std::string_view html) {
    // Scripts go first so that a "<style" inside script text is not taken for an element.
    std::string withoutScripts = rewriteElements(html, "script", nullptr);
    return rewriteElements(withoutScripts, "style",
                           [](std::string_view css) { return resolveVariables(flattenMedia(css)); });
}

}  // namespace brindleaf
