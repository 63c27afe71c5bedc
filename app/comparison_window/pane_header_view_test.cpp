/*
 * Checks the texts that the pane header and the difference chips derive from plain data. The two
 * header tests build Pane values by hand and pass them to static functions, breadcrumb() and
 * formatDescription(), so they need no session and no widget. The chip test does make widgets: it
 * feeds counts to one DiffStatChips twice and reads back text, tooltips and hidden state. Expected
 * strings are compared character for character, including the typographic dashes, arrows and dots.
 */
#include "app/comparison_window/pane_header_view.h"

#include <gtest/gtest.h>
#include <QDir>

#include "app/comparison_window/status_bar_view.h"
#include "app/shell/test_application.h"
#include "app/ui/capsule_label.h"

namespace brindleaf {
namespace {

using Pane = ComparisonSession::Pane;

TEST(PaneHeaderView, TheSecondLineSaysWhatTheSideHolds) {
    // Read from QDir instead of being written out, so that the "~" cases hold under whichever
    // account runs the test.
    std::string home = QDir::homePath().toStdString();
    struct Case {
        const char* name;
        Pane pane;
        std::string expected;
    };
    // Both strings have 40 characters and differ in the last one, "d" against "g". The first is
    // cut to its first 8 digits, "1a2b3c4d"; a single character that is no hex digit makes the
    // second a name to be shown in full.
    std::string hex = "1a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d";
    std::string notHex = "1a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4g";
    // Several cases pin down which fact wins. Loading hides a known path, and a revision hides the
    // folder. An empty revision together with revisionOf means the staged version. A suffix such
    // as "^" survives the shortening, and a 10-digit revision is left whole. A file directly under
    // "/" has no folder to name, so its line is empty.
    const Case cases[] = {
        {"empty", Pane{}, "No file selected"},
        {"loading", Pane{.isLoading = true, .loadingUrl = "/Volumes/Data/x.txt"}, "Loading…"},
        {"loading over a file", Pane{.url = "/Volumes/Data/x.txt", .isLoading = true}, "Loading…"},
        {"untitled", Pane{.isUntitled = true}, "Text not saved to a file"},
        {"file", Pane{.url = "/Volumes/Data/x.txt"}, "Volumes › Data"},
        {"root file", Pane{.url = "/x.txt"}, ""},
        {"home file", Pane{.url = home + "/x.txt"}, "~"},
        {"below home", Pane{.url = home + "/Projects/app/main.c"}, "~ › Projects › app"},
        {"hex revision", Pane{.url = "/r/main.c", .revisionOf = "/r/main.c", .revision = hex},
         "Committed version (1a2b3c4d) — read-only"},
        {"other revision", Pane{.url = "/r/main.c", .revisionOf = "/r/main.c", .revision = notHex},
         "Committed version (" + notHex + ") — read-only"},
        {"parent of a hex revision", Pane{.url = "/r/main.c", .revisionOf = "/r/main.c", .revision = hex + "^"},
         "Committed version (1a2b3c4d^) — read-only"},
        {"short hex", Pane{.url = "/r/main.c", .revisionOf = "/r/main.c", .revision = "1a2b3c4d5e"},
         "Committed version (1a2b3c4d5e) — read-only"},
        {"missing at revision",
         Pane{.url = "/r/main.c", .revisionOf = "/r/main.c", .revision = hex, .isMissingAtRevision = true},
         "Not in 1a2b3c4d — a new file"},
        {"staged", Pane{.url = "/r/main.c", .revisionOf = "/r/main.c", .revision = ""}, "Staged version — read-only"},
        {"missing when staged",
         Pane{.url = "/r/main.c", .revisionOf = "/r/main.c", .revision = "", .isMissingAtRevision = true},
         "Not in the staged version — a new file"},
        {"pdf", Pane{.url = "/d/a.pdf", .documentKind = DocumentText::Kind::pdf}, "Text of a PDF — read-only"},
        {"word", Pane{.url = "/d/a.docx", .documentKind = DocumentText::Kind::word},
         "Text of a Word document — read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PaneHeaderView::breadcrumb(c.pane), c.expected);
    }
}

TEST(PaneHeaderView, TheFormatLabelNamesEncodingAndLineEnding) {
    struct Case {
        Pane pane;
        std::string expected;
    };
    // The byte order mark is mentioned when present and passed over when absent. Mixed endings
    // show an arrow to the pane's own line ending, here the default LF.
    const Case cases[] = {
        {Pane{}, "UTF-8 · LF"},
        {Pane{.encoding = {.encoding = StringEncoding::utf8, .hasBOM = true}}, "UTF-8 BOM · LF"},
        {Pane{.encoding = {.encoding = StringEncoding::utf16LittleEndian, .hasBOM = true},
              .lineEnding = LineEnding::crlf},
         "UTF-16 LE BOM · CRLF"},
        {Pane{.encoding = {.encoding = StringEncoding::windowsCP1252}, .hasMixedLineEndings = true},
         "Windows-1252 · Mixed→LF"},
        {Pane{.lineEnding = LineEnding::cr}, "UTF-8 · CR"},
    };
    for (const Case& c : cases) {
        // These cases have no name, so the expected text identifies the one that failed.
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(PaneHeaderView::formatDescription(c.pane), c.expected);
    }
}

TEST(DiffStatChips, OnlyCountsAboveZeroGetAChipAndOnlyMovedBlocksHaveASingular) {
    // Widgets need an application object, which must exist before the chips are made.
    testing::application();
    DiffStatChips chips;
    chips.show(DiffStatistics{.differenceCount = 3, .insertedLines = 0, .deletedLines = 1234, .changedBlocks = 1}, 1);
    // Asks isHidden() and not isVisible(): the chips have no shown window here, so isVisible()
    // would be false even for a chip with a count.
    EXPECT_TRUE(chips.inserted()->isHidden());
    EXPECT_EQ(chips.deleted()->text().toStdString(), "−1234");
    EXPECT_EQ(chips.deleted()->toolTip(), "1234 lines only on the left");
    EXPECT_EQ(chips.deleted()->accessibleName(), "1234 lines only on the left");
    EXPECT_EQ(chips.changed()->toolTip(), "1 modified blocks");
    EXPECT_EQ(chips.moved()->text().toStdString(), "⇅1");
    EXPECT_EQ(chips.moved()->toolTip(), "1 block of lines moved (shown in purple)");
    // Reuses the same chips, so one hidden by a zero count has to come back and one shown before
    // has to go.
    chips.show(DiffStatistics{.insertedLines = 2}, 3);
    EXPECT_FALSE(chips.inserted()->isHidden());
    EXPECT_TRUE(chips.deleted()->isHidden());
    EXPECT_EQ(chips.moved()->toolTip(), "3 blocks of lines moved (shown in purple)");
}

}  // namespace
}  // namespace brindleaf
