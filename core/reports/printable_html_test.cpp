/*
 * Checks printableHtml twice: against a small handwritten page with an exact expected result, and
 * against a real file comparison report, where only the presence or absence of certain text is
 * checked.
 */
#include "core/reports/printable_html.h"

#include <gtest/gtest.h>

#include "core/diff/line_differ.h"
#include "core/reports/html_report.h"

namespace brindleaf {
namespace {

TEST(PrintableHtml, ThePrintedPageHasItsStylesResolvedAndNoScripts) {
    // The dark block redeclares --bg after the light value, so background would become #000 if
    // variables were collected before flattening. --none is never declared, which exercises the
    // fallback, and the upper-case SCRIPT tests matching without regard to case.
    const std::string page =
        "<html><head><style>\n:root { --bg: #fff; --fg: #111; }\n"
        "@media (prefers-color-scheme: dark) { :root { --bg: #000; } body { color: red; } }\n"
        "body { background: var(--bg); color: var(--fg); border: var(--none, 1px); }\n"
        "@media print { body { margin: 0; } }\n</style>"
        "<SCRIPT>document.write('ran')</SCRIPT></head><body><p>text</p><script src=x></script></body></html>";
    const std::string printable = printableHtml(page);
    // Whitespace around removed blocks stays, which explains the empty line after ":root" and the
    // spaces around the print rule.
    EXPECT_EQ(printable,
              "<html><head><style>\n:root { --bg: #fff; --fg: #111; }\n\n"
              "body { background: #fff; color: #111; border: 1px; }\n"
              " body { margin: 0; } \n</style></head><body><p>text</p></body></html>");

    // The pages the reports make keep no variable or scheme-dependent rule for the renderer.
    LineDiffResult diff = LineDiffer::diff(u"a\nb\n", u"a\nc\n", DiffOptions{});
    std::string report = HTMLReport::fileComparison("a.txt", "b.txt", u"a\nb\n", u"a\nc\n", diff, std::nullopt, 3,
                                                    std::chrono::system_clock::time_point{}, "en_US");
    std::string resolved = printableHtml(report);
    EXPECT_EQ(resolved.find("var("), std::string::npos);
    EXPECT_EQ(resolved.find("prefers-color-scheme"), std::string::npos);
    // An empty result would pass both absence checks, so this one confirms that the report's
    // content is still there.
    EXPECT_NE(resolved.find("a.txt"), std::string::npos);
}

}  // namespace
}  // namespace brindleaf
