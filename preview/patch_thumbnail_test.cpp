#include "preview/patch_thumbnail.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTextDocument>

#include <memory>
#include <string>

#include "core/reports/html_report.h"

namespace brindleaf {
namespace {

class PatchThumbnailTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "patch_thumbnail_test";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance()) s_application = std::make_unique<QGuiApplication>(argc, argv);
    }
    static void TearDownTestSuite() { s_application.reset(); }
    static inline std::unique_ptr<QGuiApplication> s_application;
};

std::string pageOf(const std::u16string& text) {
    return HTMLReport::patchPreview(text, "file.patch", 20'000);
}

std::u16string lines(int from, int count, char16_t prefix) {
    std::u16string text;
    for (int i = from; i < from + count; ++i) {
        text += prefix;
        text += u"line ";
        for (char c : std::to_string(i)) text += static_cast<char16_t>(c);
        text += u'\n';
    }
    return text;
}

std::u16string hunk(int start, const std::u16string& body, int oldCount, int newCount) {
    const std::string header = "@@ -" + std::to_string(start) + "," + std::to_string(oldCount) + " +" +
                               std::to_string(start) + "," + std::to_string(newCount) + " @@\n";
    return std::u16string(header.begin(), header.end()) + body;
}

constexpr const char16_t* kHeader = u"--- a/notes.txt\n+++ b/notes.txt\n";

// A patch or text with a line far longer than a thumbnail shows, and one with more lines than it
// shows.
TEST_F(PatchThumbnailTest, LaysOutOnlyWhatThePageShows) {
    const std::u16string hugeLine(8'000'000, u'x');
    struct Case {
        const char* name;
        std::u16string text;
        QString kept;  // shown on the page, so still in the document
    };
    const Case cases[] = {
        {"patch, one huge line", std::u16string(kHeader) + hunk(1, u" keep\n-" + hugeLine + u"\n+short\n keep\n", 3, 3),
         "keep"},
        {"patch, many lines", std::u16string(kHeader) + hunk(1, lines(1, 20'000, u' '), 20'000, 20'000), "line 50"},
        // A text's lines are not wrapped: the line after the huge one shows. (A text's page holds
        // its first 1,000,000 characters.)
        {"text, one huge line", u"first\n" + std::u16string(900'000, u'x') + u"\nlast\n", "last"},
        {"text, many lines", lines(1, 100'000, u'>'), ">line 50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QTextDocument> document = PatchThumbnail::layOut(pageOf(c.text));
        EXPECT_LT(document->characterCount(), 200'000);
        EXPECT_LT(document->blockCount(), 1'000);
        EXPECT_TRUE(document->toPlainText().contains(c.kept));
    }
}

// What is cut is what lies below or beyond the page: the picture is the one the whole page gives.
TEST_F(PatchThumbnailTest, DrawsWhatTheWholePageWouldShow) {
    // Qt sizes a table's columns by all its rows, so the rows below are as wide as those above.
    const std::u16string onePatch = std::u16string(kHeader) + hunk(100, lines(100, 100, u' '), 100, 100);
    const std::u16string longerPatch =
        onePatch + hunk(300, lines(300, 100, u' '), 100, 100) + hunk(500, lines(500, 100, u' '), 100, 100);
    const std::u16string lineFilling = std::u16string(20'000, u'y');
    const std::u16string lineHuge = std::u16string(5'000'000, u'y');
    auto patchWith = [&](const std::u16string& line) {
        return std::u16string(kHeader) + hunk(100, lines(100, 5, u' ') + u"+" + line + u"\n", 5, 6);
    };
    struct Case {
        const char* name;
        std::u16string whole;
        std::u16string longer;
    };
    const Case cases[] = {
        {"patch, more rows", onePatch, longerPatch},
        {"patch, a longer line", patchWith(lineFilling), patchWith(lineHuge)},
        {"text, more lines", lines(1, 60, u'>'), lines(1, 3'000, u'>')},
        // Past the right edge, as a text's lines are not wrapped.
        {"text, a longer line", lines(1, 5, u'>') + std::u16string(500, u'y') + u"\n" + lines(6, 5, u'>'),
         lines(1, 5, u'>') + std::u16string(900'000, u'y') + u"\n" + lines(6, 5, u'>')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage whole = PatchThumbnail::render(pageOf(c.whole), 0);
        const QImage longer = PatchThumbnail::render(pageOf(c.longer), 0);
        ASSERT_EQ(whole.size(), QSize(900, 700));
        EXPECT_TRUE(whole == longer);
    }
}

}  // namespace
}  // namespace brindleaf
