/*
 * Checks the display texts with tables of inputs and expected results, most of them on plain
 * strings. The window title test goes further and shows a real widget, because Qt resolves the
 * "[*]" placeholder only on the way to the native window. Each loop names its case with
 * SCOPED_TRACE, so a failure tells which row broke.
 */
#include "app/base/display_text.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <QWindow>

#include "app/shell/test_application.h"

namespace brindleaf {
namespace {

TEST(DisplayTextTest, VisibleShowsWhatWouldHideOrReorderTheText) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // The row with a zero byte gives its length, since a string built from the bare literal would
    // end at the zero. The malformed rows fix how many replacement characters appear: the
    // truncated "\xe2\x82" is one valid beginning and gives one, while in "\xed\xa0\x80" no byte
    // can continue the one before, so each gives its own.
    const Case cases[] = {
        {"notes.txt", "notes.txt"},
        {"Résumé 履歴書 ملف.txt", "Résumé 履歴書 ملف.txt"},
        {"", ""},
        {std::string("a\0b", 3), "a␀b"},
        {"line\nbreak\ttab\rreturn", "line␊break␉tab␍return"},
        {"\x1b[31mred", "␛[31mred"},
        {"\x1f", "␟"},
        {"del\x7f", "del␡"},
        {"c1\u0085\u009f", "c1<U+0085><U+009F>"},
        // A right-to-left override before "fdp.exe" makes the name read as "invoiceexe.pdf".
        {"invoice\u202efdp.exe", "invoice<U+202E>fdp.exe"},
        {"\u202a\u202b\u202c\u202d", "<U+202A><U+202B><U+202C><U+202D>"},
        {"\u2066\u2067\u2068\u2069", "<U+2066><U+2067><U+2068><U+2069>"},
        {"\u200e\u200f\u061c", "<U+200E><U+200F><U+061C>"},
        {"zero\u200bwidth\u2060joiner\ufeff", "zero<U+200B>width<U+2060>joiner<U+FEFF>"},
        {"para\u2028graph\u2029", "para<U+2028>graph<U+2029>"},
        // Joiners hold emoji and scripts together.
        {"👩\u200d💻 می\u200cخواهم", "👩\u200d💻 می\u200cخواهم"},
        {"bad\xff\xfe name", "bad�� name"},
        {"cut\xe2\x82", "cut�"},
        {"\xc0\xaf", "��"},       // an overlong "/"
        {"\xed\xa0\x80", "���"},  // an encoded surrogate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(DisplayText::visible(c.text), c.expected);
    }
}

TEST(DisplayTextTest, LongTextsAreCutForDisplay) {
    const std::size_t limit = DisplayText::kShownCharacters;
    const std::string ellipsis = "\u2026";
    struct Case {
        std::string text;
        std::string expected;
    };
    // The emoji row has 1 + 4998 characters before the first emoji, which is therefore the 5000th
    // and stays, while the second is cut. In the last row the two bytes of an unfinished character
    // count as one: 4999 + 1 just fits, so the text comes back unchanged although it has 5001
    // bytes.
    const Case cases[] = {
        {std::string(limit, 'a'), std::string(limit, 'a')},
        {std::string(limit + 1, 'a'), std::string(limit, 'a') + ellipsis},
        {std::string(12'000'000, '"'), std::string(limit, '"') + ellipsis},
        // Counted in characters, never splitting one.
        {"\u00e9" + std::string(limit - 2, 'b') + "😀😀", "\u00e9" + std::string(limit - 2, 'b') + "😀" + ellipsis},
        {std::string(limit - 1, 'c') + "\xe2\x82", std::string(limit - 1, 'c') + "\xe2\x82"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(DisplayText::shortened(c.text), c.expected);
        const QString wide = QString::fromUtf8(c.text.data(), static_cast<qsizetype>(c.text.size()));
        // QString replaces malformed bytes while decoding, so the last row does not survive the
        // round trip and cannot be compared with the byte result. Only rows that convert back
        // exactly go through the QString overload.
        if (wide.toUtf8().toStdString() == c.text) {
            EXPECT_EQ(DisplayText::shortened(wide).toStdString(), c.expected);
        }
    }
    // What is shown visibly is cut too, before the work on each character.
    EXPECT_EQ(DisplayText::visible(std::string(limit, '\n') + "tail"), [&] {
        // The limit counts characters of the source, not of the output: 5000 newlines give 5000
        // pictures, and "tail" leaves only the ellipsis.
        std::string pictures;
        for (std::size_t i = 0; i < limit; ++i) pictures += "\u240a";
        return pictures + ellipsis;
    }());
}

TEST(DisplayTextTest, HomeAbbreviated) {
    struct Case {
        const char* path;
        const char* home;
        const char* expected;
    };
    // The home is standardized but the path is not: "/home/ann/" as the home matches without its
    // slash, while the path keeps its own, giving "~/". "/home/anna" shares only leading letters
    // with the home, and "/srv/home/ann" contains it but does not begin with it.
    const Case cases[] = {
        {"/home/ann/notes/a.txt", "/home/ann", "~/notes/a.txt"},
        {"/home/ann", "/home/ann", "~"},
        {"/home/ann/", "/home/ann/", "~/"},
        {"/home/anna/a.txt", "/home/ann", "/home/anna/a.txt"},
        {"/srv/home/ann/a", "/home/ann", "/srv/home/ann/a"},
        {"notes/a.txt", "/home/ann", "notes/a.txt"},
        {"/a/b", "/", "/a/b"},
        {"/a/b", "", "/a/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DisplayText::homeAbbreviated(c.path, c.home), c.expected);
    }
}

TEST(DisplayTextTest, WindowTitleKeepsABracketedStarOfAName) {
    testing::application();
    struct Case {
        std::string title, subtitle;
        bool modified;
        QString shown;
    };
    // The modified flag decides what the final placeholder becomes: "*" when set, nothing
    // otherwise. A "[*]" within a name has to survive in both states.
    const Case cases[] = {
        {"a.txt ↔ b.txt", "3 differences", false, "a.txt ↔ b.txt — 3 differences"},
        {"a.txt ↔ b.txt", "", false, "a.txt ↔ b.txt"},
        {"a.txt ↔ b.txt", "", true, "a.txt ↔ b.txt*"},
        {"draft[*].txt ↔ b.txt", "1 difference", false, "draft[*].txt ↔ b.txt — 1 difference"},
        {"draft[*].txt ↔ b.txt", "", true, "draft[*].txt ↔ b.txt*"},
        {"a ↔ b", "a [*] note", false, "a ↔ b — a [*] note"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        QWidget window;
        window.setWindowTitle(DisplayText::windowTitle(c.title, c.subtitle));
        window.setWindowModified(c.modified);
        // Showing the widget creates its native window; before that, windowHandle() may be null.
        window.show();
        ASSERT_NE(window.windowHandle(), nullptr);
        // Read from the native window, because QWidget::windowTitle() returns the text with its
        // placeholders unresolved.
        EXPECT_EQ(window.windowHandle()->title(), c.shown);
    }
}

}  // namespace
}  // namespace brindleaf
