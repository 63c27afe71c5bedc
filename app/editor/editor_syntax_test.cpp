#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextLayout>
#include <QUndoStack>

#include "app/editor/editor_pane.h"
#include "app/editor/editor_test_support.h"
#include "app/editor/pane_text_layout.h"
#include "app/editor/syntax_theme.h"
#include "app/shell/app_appearance.h"
#include "app/ui/diff_palette.h"
#include "core/diff/inline_differ.h"
#include "core/text/syntax_highlighter.h"
#include "core/text/text_lines.h"

namespace brindleaf {
namespace {

using DiffPalette::Appearance;
using testing::EditorTest;
using testing::processEventsUntil;

int distance(QColor a, QColor b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

class EditorSyntaxTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        m_controller = std::make_unique<CompareEditorController>();
        m_controller->containerView()->resize(900, 400);
        m_controller->containerView()->show();
    }

    EditorPane& pane() { return m_controller->leftPane(); }

    void load(const std::u16string& text, const SyntaxLanguage* language = &SyntaxLanguage::cpp()) {
        m_controller->setDocument(PaneDocument::makeText(text), PaneSide::left);
        pane().setSyntaxLanguage(language);
        waitForColours();
    }

    void waitForColours() {
        ASSERT_TRUE(processEventsUntil([&] { return !pane().isHighlightingPending(); }));
    }

    SyntaxTokens freshTokens() { return SyntaxHighlighter::tokens(pane().text(), SyntaxLanguage::cpp()); }

    // The colour of the strongest ink of the left pane's text within the characters [from, to) of
    // line `line`, as rendered now: the pixel that differs most from the background.
    QColor ink(int line, int from, int to) {
        return inkOn(pane().textView()->palette().color(QPalette::Base), line, from, to);
    }

    // The same, for text drawn on `background`, `inset` pixels inside the characters' box (so
    // that what lies around a highlight is left out).
    QColor inkOn(const QColor& background, int line, int from, int to, int inset = 0) {
        QWidget* view = m_controller->containerView();
        QImage image(view->size(), QImage::Format_ARGB32);
        view->render(&image);
        // Columns past the line's end stand at its end.
        const int start = pane().paneText().lineStart(line);
        const int length = pane().paneText().lineLength(line);
        const QRectF left = pane().textLayout()->cursorRect(start + std::min(from, length));
        const QRectF right = pane().textLayout()->cursorRect(start + std::min(to, length));
        PaneTextView* text = pane().textView();
        const QPoint origin = text->viewport()->mapTo(view, QPoint(0, -text->verticalScrollBar()->value()));
        QColor strongest = background;
        for (int x = static_cast<int>(left.left()) + inset; x < static_cast<int>(right.left()) - inset; ++x)
            for (int y = static_cast<int>(left.top()) + inset; y < static_cast<int>(left.bottom()) - inset; ++y) {
                const QColor pixel = image.pixelColor(origin + QPoint(x, y));
                if (distance(pixel, background) > distance(strongest, background)) strongest = pixel;
            }
        return strongest;
    }

    void type(const QString& text) {
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, c == u'\n' ? Qt::Key_Return : Qt::Key_unknown, Qt::NoModifier,
                            QString(c));
            QApplication::sendEvent(pane().textView(), &press);
        }
    }

    void placeCaret(int position) { pane().textView()->setSelection(PaneSelection::caret(position)); }

    std::unique_ptr<CompareEditorController> m_controller;
};

TEST_F(EditorSyntaxTest, TokensAreDrawnInTheThemeColoursOfTheAppearance) {
    // Line 1: "return" is a keyword, "42" a number, then a comment; "value" stays plain.
    load(u"int value;\nreturn 42; // the answer\n");
    const QColor keyword = SyntaxTheme::color(SyntaxTokenKind::keyword, Appearance::light);
    EXPECT_EQ(keyword, QColor(0x9B, 0x23, 0x93));
    const QColor text = pane().textView()->palette().color(QPalette::Text);
    EXPECT_LE(distance(ink(1, 0, 6), keyword), 24);
    EXPECT_LE(distance(ink(1, 7, 9), SyntaxTheme::color(SyntaxTokenKind::number, Appearance::light)), 24);
    EXPECT_LE(distance(ink(1, 14, 17), SyntaxTheme::color(SyntaxTokenKind::comment, Appearance::light)), 24);
    EXPECT_LE(distance(ink(0, 4, 9), text), 24);

    QPalette dark = m_controller->containerView()->palette();
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(220, 220, 220));
    m_controller->containerView()->setPalette(dark);
    const QColor darkKeyword = SyntaxTheme::color(SyntaxTokenKind::keyword, Appearance::dark);
    EXPECT_EQ(darkKeyword, QColor(0xFF, 0xA8, 0xD8));
    EXPECT_LE(distance(ink(1, 0, 6), darkKeyword), 24);
    // High-contrast appearances take the plain variants.
    EXPECT_EQ(SyntaxTheme::color(SyntaxTokenKind::tag, Appearance::highContrastDark),
              SyntaxTheme::color(SyntaxTokenKind::tag, Appearance::dark));
    EXPECT_EQ(SyntaxTheme::color(SyntaxTokenKind::tag, Appearance::highContrastLight), QColor(0x0F, 0x68, 0xA0));
}

// The changed words' highlight is strong: a token colour that would not keep 3:1 on it is drawn in
// the text colour there, and keeps its own colour around it.
TEST_F(EditorSyntaxTest, TokensOnTheChangedWordsHighlightTakeTheTextColourWhereTheirsWouldNotRead) {
    const std::u16string left = u"return \"old\"; // same\n";
    const std::u16string right = u"return \"new\"; // same\n";
    // The application's light look (a plain black-on-white palette counts as high contrast).
    m_controller->containerView()->setPalette(AppAppearances::palette(AppAppearances::Look::light));
    m_controller->setDocument(PaneDocument::makeText(left), PaneSide::left);
    m_controller->setDocument(PaneDocument::makeText(right), PaneSide::right);
    pane().setSyntaxLanguage(&SyntaxLanguage::cpp());
    m_controller->rightPane().setSyntaxLanguage(&SyntaxLanguage::cpp());
    waitForColours();
    ASSERT_TRUE(processEventsUntil([&] { return !m_controller->rightPane().isHighlightingPending(); }));
    const auto leftLines = TextLines::split(left);
    const auto rightLines = TextLines::split(right);
    const LineDiffResult diff = LineDiffer::diff(left, right, DiffOptions{});
    m_controller->showComparison(DiffLayout(diff),
                                 InlineDiffer::changes(diff, leftLines.lines, rightLines.lines, DiffOptions{}), {},
                                 std::nullopt);
    const QColor highlight = DiffPalette::color(DiffPalette::Colour::changedEmphasis, Appearance::light);
    const QColor string = SyntaxTheme::color(SyntaxTokenKind::string, Appearance::light);
    ASSERT_LT(DiffPalette::contrast(string, highlight), 3.0);
    const QColor text = pane().textView()->palette().color(QPalette::Text);
    EXPECT_GE(DiffPalette::contrast(text, highlight), 4.5);
    // "old" is the changed word, inside the string's quotes.
    EXPECT_LE(distance(inkOn(highlight, 0, 8, 11, 3), text), 24);
    EXPECT_LE(distance(ink(0, 1, 6), SyntaxTheme::color(SyntaxTokenKind::keyword, Appearance::light)), 24);
    EXPECT_LE(distance(ink(0, 15, 22), SyntaxTheme::color(SyntaxTokenKind::comment, Appearance::light)), 24);
}

TEST_F(EditorSyntaxTest, ColouringAddsNoUndoStepAndLeavesTheTextUnedited) {
    load(u"int main() { return 0; }\n");
    ASSERT_FALSE(pane().syntaxTokens().isEmpty());
    EXPECT_EQ(m_controller->undoManager().count(), 0);
    EXPECT_TRUE(pane().textLayout()->lineLayout(0)->formats().isEmpty());
}

TEST_F(EditorSyntaxTest, EditsShiftTheTokensUntilOnePassAfterTheLastKeystroke) {
    load(u"return x;\n");
    const std::uint64_t passes = pane().highlightingPassCount();
    // A line typed in front keeps the keyword coloured, moved along, before any new pass.
    placeCaret(0);
    type(QStringLiteral("int a;\n"));
    ASSERT_FALSE(pane().syntaxTokens().isEmpty());
    EXPECT_EQ(pane().syntaxTokens().range(0), (TextRange{7, 13}));
    EXPECT_EQ(pane().syntaxTokens().kinds[0], SyntaxTokenKind::keyword);
    EXPECT_TRUE(pane().isHighlightingPending());
    EXPECT_EQ(pane().highlightingPassCount(), passes);
    waitForColours();
    // Seven keystrokes, one pass, whose tokens are those of the text now shown.
    EXPECT_EQ(pane().highlightingPassCount(), passes + 1);
    EXPECT_EQ(pane().syntaxTokens(), freshTokens());

    // Typing inside the keyword drops its colour until the next pass.
    placeCaret(9);
    type(QStringLiteral("z"));
    EXPECT_EQ(pane().syntaxTokens().firstIndex(7), pane().syntaxTokens().count());
    waitForColours();
    EXPECT_EQ(pane().syntaxTokens(), freshTokens());
}

TEST_F(EditorSyntaxTest, AResultForAnOlderTextIsDropped) {
    std::u16string text;
    for (int i = 0; i < 20'000; ++i) text += u"int value = 1; // comment\n";
    m_controller->setDocument(PaneDocument::makeText(text), PaneSide::left);
    ASSERT_TRUE(testing::waitForDocuments(*m_controller));
    pane().setSyntaxLanguage(&SyntaxLanguage::cpp());
    const std::uint64_t passes = pane().highlightingPassCount();
    // An edit before the first pass came back: that pass's tokens never apply.
    placeCaret(0);
    type(QStringLiteral("\"open string\n"));
    bool sawStale = false;
    const SyntaxTokens stale = SyntaxHighlighter::tokens(text, SyntaxLanguage::cpp());
    ASSERT_TRUE(processEventsUntil([&] {
        sawStale = sawStale || pane().syntaxTokens() == stale;
        return !pane().isHighlightingPending();
    }));
    EXPECT_FALSE(sawStale);
    EXPECT_EQ(pane().highlightingPassCount(), passes + 1);
    EXPECT_EQ(pane().syntaxTokens(), freshTokens());
}

TEST_F(EditorSyntaxTest, NoLanguageOrNoTextRemovesAllColoursAtOnce) {
    load(u"return 1;\n");
    ASSERT_FALSE(pane().syntaxTokens().isEmpty());
    const std::uint64_t passes = pane().highlightingPassCount();
    // The same language again (same id, another value) starts nothing.
    const SyntaxLanguage copy = SyntaxLanguage::cpp();
    pane().setSyntaxLanguage(&copy);
    EXPECT_FALSE(pane().isHighlightingPending());
    EXPECT_EQ(pane().highlightingPassCount(), passes);

    pane().setSyntaxLanguage(nullptr);
    EXPECT_TRUE(pane().syntaxTokens().isEmpty());
    EXPECT_FALSE(pane().isHighlightingPending());
    // Edits without a language schedule nothing.
    placeCaret(0);
    type(QStringLiteral("x"));
    EXPECT_FALSE(pane().isHighlightingPending());

    load(u"return 1;\n");
    ASSERT_FALSE(pane().syntaxTokens().isEmpty());
    m_controller->setDocument(PaneDocument::makeBinary(), PaneSide::left);
    EXPECT_TRUE(pane().syntaxTokens().isEmpty());
    EXPECT_FALSE(pane().isHighlightingPending());
}

TEST_F(EditorSyntaxTest, ALineTooLongToColourIsShownPlainAndTheLinesAroundItAreColoured) {
    std::u16string line;
    while (line.size() <= SyntaxHighlighter::maximumLineLength) line += u"return 1; ";
    const std::u16string text = u"int a;\n" + line + u"\nreturn b;\n";
    load(text);
    ASSERT_TRUE(testing::waitForDocuments(*m_controller));
    const SyntaxTokens& tokens = pane().syntaxTokens();
    const std::size_t lineStart = 7;
    const std::size_t lineEnd = lineStart + line.size();
    ASSERT_FALSE(tokens.isEmpty());
    EXPECT_EQ(tokens.range(0), (TextRange{0, 3}));
    // Nothing inside the long line; the keyword after it is coloured.
    const std::size_t after = tokens.firstIndex(static_cast<std::int64_t>(lineStart));
    ASSERT_LT(after, tokens.count());
    EXPECT_EQ(tokens.range(after), (TextRange{lineEnd + 1, lineEnd + 7}));
    EXPECT_EQ(tokens.kinds[after], SyntaxTokenKind::keyword);
    // Typing in it keeps it plain after the next pass.
    placeCaret(static_cast<int>(lineStart) + 3);
    type(QStringLiteral("x"));
    waitForColours();
    EXPECT_EQ(pane().syntaxTokens().range(pane().syntaxTokens().firstIndex(static_cast<std::int64_t>(lineStart))),
              (TextRange{lineEnd + 2, lineEnd + 8}));
}

TEST_F(EditorSyntaxTest, AFoldMarkerLineShowsNoTokenColour) {
    std::u16string left;
    std::u16string right;
    for (int i = 0; i < 12; ++i) left += u"return 1;\n";
    right = left + u"int added;\n";
    m_controller->setDocument(PaneDocument::makeText(right), PaneSide::right);
    load(left);
    m_controller->showComparison(testing::compareLayout(left, right), {}, {}, std::nullopt);
    m_controller->setShowsOnlyDifferences(true);
    ASSERT_FALSE(m_controller->folds().empty());
    const std::int64_t markerLine = m_controller->folds().front().leftLines.lowerBound;
    const QColor keyword = SyntaxTheme::color(SyntaxTokenKind::keyword, Appearance::light);
    EXPECT_GT(distance(ink(static_cast<int>(markerLine), 0, 6), keyword), 60);
    // A line kept in view is coloured.
    EXPECT_LE(distance(ink(11, 0, 6), keyword), 24);
}

}  // namespace
}  // namespace brindleaf
