#include "app/editor/pane_text_accessibility.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include "app/editor/diff_text_view.h"
#include "app/editor/editor_pane.h"
#include "app/editor/editor_test_support.h"
#include "app/editor/placeholder_characters.h"

namespace brindleaf::PaneTextAccessibility {
void PrintTo(const Range& range, std::ostream* out) {
    *out << "[" << range.start << ", " << range.end << ")";
}
}  // namespace brindleaf::PaneTextAccessibility

namespace brindleaf {
namespace {

using testing::EditorTest;
namespace Access = PaneTextAccessibility;

// The texts every comparison runs over, with the view's selection (anchor, position) while asked.
struct Sample {
    const char* name;
    std::u16string text;
    PaneSelection cursor;
};

const std::vector<Sample>& samples() {
    static const std::vector<Sample> all = {
        {"words", u"Hello, world. Second sentence!\nline two  x\n\nfour", {20, 20}},
        {"punctuation", u"a.b,c  (d)-e_f 'g' \"h\" x==y // z\\w ... ?!", {3, 9}},
        {"lines", u"one\ntwo three\n\n  indented\nlast\n", {16, 5}},
        {"wide",
         u"a\U0001F600e\u0301 x \u6F22\u5B57\u304B\u306A\n\U0001F600\U0001F600 "
         u"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA.",
         {2, 2}},
        {"sentences", u"Dr. Smith came. He left? Yes! \"Quoted.\" End\nNo stop here", {40, 40}},
        {"stand-ins", u"a\rb\u2028c d\u00A0e\u000Bf\u0085g\u2029h", {4, 4}},
        {"empty", u"", {0, 0}},
    };
    return all;
}

class PaneTextAccessibilityTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        m_controller = std::make_unique<CompareEditorController>();
        m_controller->containerView()->resize(900, 500);
        m_controller->containerView()->show();
    }

    // The old view showing `sample`, its selection placed, and Qt's own interface for it.
    QAccessibleTextInterface* oracle(const Sample& sample) {
        EditorPane& pane = m_controller->leftPane();
        m_controller->setDocument(PaneDocument::makeText(sample.text), PaneSide::left);
        QTextCursor cursor(pane.document());
        cursor.setPosition(sample.cursor.anchor);
        cursor.setPosition(sample.cursor.position, QTextCursor::KeepAnchor);
        pane.textView()->setTextCursor(cursor);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(pane.textView());
        return accessible ? accessible->textInterface() : nullptr;
    }

    std::unique_ptr<CompareEditorController> m_controller;
};

const char* boundaryName(QAccessible::TextBoundaryType type) {
    switch (type) {
        case QAccessible::CharBoundary: return "character";
        case QAccessible::WordBoundary: return "word";
        case QAccessible::SentenceBoundary: return "sentence";
        case QAccessible::LineBoundary: return "line";
        case QAccessible::ParagraphBoundary: return "paragraph";
        case QAccessible::NoBoundary: return "none";
    }
    return "?";
}

TEST_F(PaneTextAccessibilityTest, BoundariesAndTextAnswerAsQtsTextEditorDoes) {
    const QAccessible::TextBoundaryType types[] = {QAccessible::CharBoundary,      QAccessible::WordBoundary,
                                                   QAccessible::SentenceBoundary,  QAccessible::LineBoundary,
                                                   QAccessible::ParagraphBoundary, QAccessible::NoBoundary};
    for (const Sample& sample : samples()) {
        SCOPED_TRACE(sample.name);
        QAccessibleTextInterface* qt = oracle(sample);
        ASSERT_NE(qt, nullptr);
        PaneText text;
        text.setText(SharedText(sample.text));
        const Access::Source ours{text, sample.cursor, {}};
        const int count = text.size();
        ASSERT_EQ(qt->characterCount(), count);
        for (const QAccessible::TextBoundaryType type : types) {
            for (int offset = -2; offset <= count + 1; ++offset) {
                SCOPED_TRACE(::testing::Message() << boundaryName(type) << " at " << offset);
                int start = 0;
                int end = 0;
                const QString at = qt->textAtOffset(offset, type, &start, &end);
                const Access::Range oursAt = Access::rangeAt(ours, offset, type);
                EXPECT_EQ(oursAt, (Access::Range{start, end}));
                EXPECT_EQ(Access::text(ours, oursAt.start, oursAt.end), at);
                qt->textBeforeOffset(offset, type, &start, &end);
                EXPECT_EQ(Access::rangeBefore(ours, offset, type), (Access::Range{start, end})) << "before";
                qt->textAfterOffset(offset, type, &start, &end);
                EXPECT_EQ(Access::rangeAfter(ours, offset, type), (Access::Range{start, end})) << "after";
            }
        }
        for (int from = -1; from <= count + 1; from += 3)
            for (int to = -1; to <= count + 1; to += 2)
                EXPECT_EQ(Access::text(ours, from, to), qt->text(from, to)) << from << ".." << to;
    }
}

TEST_F(PaneTextAccessibilityTest, AttributesNameTheRunAndFontAsQtsTextEditorDoes) {
    for (const Sample& sample : samples()) {
        SCOPED_TRACE(sample.name);
        QAccessibleTextInterface* qt = oracle(sample);
        ASSERT_NE(qt, nullptr);
        PaneText text;
        text.setText(SharedText(sample.text));
        const Access::Source ours{text, sample.cursor, {}};
        const QFont font = m_controller->leftPane().textView()->font();
        for (int offset = -3; offset <= text.size() + 1; ++offset) {
            SCOPED_TRACE(offset);
            int start = 0;
            int end = 0;
            const QString expected = qt->attributes(offset, &start, &end);
            Access::Range run;
            EXPECT_EQ(Access::attributes(ours, font, offset, &run), expected);
            // The old view's document gives each stand-in a format of its own, so its runs part
            // there; a plain text is one run per line.
            if (!PlaceholderCharacters::needsPlaceholder(sample.text)) {
                EXPECT_EQ(run, (Access::Range{start, end}));
            }
        }
    }
}

TEST_F(PaneTextAccessibilityTest, ASelectionIsSetAsQtsTextEditorSetsIt) {
    for (const Sample& sample : samples()) {
        SCOPED_TRACE(sample.name);
        PaneText text;
        text.setText(SharedText(sample.text));
        const Access::Source ours{text, sample.cursor, {}};
        for (int from = -1; from <= text.size() + 1; from += 2) {
            for (int to = -1; to <= text.size() + 1; to += 3) {
                QAccessibleTextInterface* qt = oracle(sample);
                qt->setSelection(0, from, to);
                const QTextCursor cursor = m_controller->leftPane().textView()->textCursor();
                EXPECT_EQ(Access::selecting(ours, from, to), (PaneSelection{cursor.anchor(), cursor.position()}))
                    << from << ".." << to;
            }
        }
    }
}

TEST_F(PaneTextAccessibilityTest, WrappedLinesEndAsQtsTextEditorEndsThem) {
    // Line boundaries follow the view's fragments; a fragment that broke at a space ends before it.
    const Sample sample{
        "wrapped", u"alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu\nshort", {3, 3}};
    m_controller->setWrapsLines(true);
    m_controller->containerView()->resize(260, 500);
    QAccessibleTextInterface* qt = oracle(sample);
    ASSERT_NE(qt, nullptr);
    const QTextDocument& document = *m_controller->leftPane().document();
    document.documentLayout()->documentSize();  // lays out the wrapped lines
    ASSERT_GT(document.firstBlock().layout()->lineCount(), 2);
    PaneText text;
    text.setText(SharedText(sample.text));
    // The old view's own fragments, as the new view's layout gives them.
    const Access::FragmentAt fragments = [&](int position) {
        const QTextBlock block = document.findBlock(position);
        const QTextLayout* layout = block.layout();
        const QTextLine line = layout->lineForTextPosition(position - block.position());
        if (!line.isValid()) return Access::Fragment{block.position(), block.position() + block.length() - 1, true};
        return Access::Fragment{block.position() + line.textStart(),
                                block.position() + line.textStart() + line.textLength(),
                                line.lineNumber() == layout->lineCount() - 1};
    };
    const Access::Source ours{text, sample.cursor, fragments};
    for (int offset = 0; offset <= text.size(); ++offset) {
        SCOPED_TRACE(offset);
        int start = 0;
        int end = 0;
        qt->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
        EXPECT_EQ(Access::rangeAt(ours, offset, QAccessible::LineBoundary), (Access::Range{start, end}));
        qt->textAfterOffset(offset, QAccessible::LineBoundary, &start, &end);
        EXPECT_EQ(Access::rangeAfter(ours, offset, QAccessible::LineBoundary), (Access::Range{start, end}));
        qt->textBeforeOffset(offset, QAccessible::LineBoundary, &start, &end);
        EXPECT_EQ(Access::rangeBefore(ours, offset, QAccessible::LineBoundary), (Access::Range{start, end}));
    }
}

TEST_F(PaneTextAccessibilityTest, ALongLineIsReadAroundTheOffset) {
    // Characters, words and sentences in a long line of words are Qt's; its line and paragraph
    // are the part within reach of the offset, never the whole line.
    std::u16string words;
    while (words.size() < 30'000) words += u"Alpha be\U0001F600ta, gamma. ";
    const Sample sample{"long", u"head\n" + words + u"\ntail", {2, 2}};
    QAccessibleTextInterface* qt = oracle(sample);
    ASSERT_NE(qt, nullptr);
    PaneText text;
    text.setText(SharedText(sample.text));
    const Access::Source ours{text, sample.cursor, {}};
    const int lineStart = 5;
    const int lineEnd = lineStart + static_cast<int>(words.size());
    for (const int offset : {lineStart, lineStart + 1, lineStart + 15'003, lineStart + 15'011, lineEnd - 1, lineEnd}) {
        SCOPED_TRACE(offset);
        for (const QAccessible::TextBoundaryType type :
             {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary}) {
            int start = 0;
            int end = 0;
            qt->textAtOffset(offset, type, &start, &end);
            EXPECT_EQ(Access::rangeAt(ours, offset, type), (Access::Range{start, end})) << boundaryName(type);
        }
        const Access::Range around{std::max(lineStart, offset - Access::kReach),
                                   std::min(lineEnd, offset + Access::kReach)};
        for (const QAccessible::TextBoundaryType type : {QAccessible::LineBoundary, QAccessible::ParagraphBoundary}) {
            const Access::Range range = Access::rangeAt(ours, offset, type);
            // Either end moves off the middle of a pair.
            EXPECT_LE(std::abs(range.start - around.start), 1) << boundaryName(type);
            EXPECT_LE(std::abs(range.end - around.end), 1) << boundaryName(type);
            EXPECT_FALSE(QChar::isLowSurrogate(text.at(range.start)));
            EXPECT_FALSE(QChar::isLowSurrogate(text.at(range.end)));
        }
    }
    // Reading on from there goes through the line part by part.
    const Access::Range part = Access::rangeAt(ours, lineStart + 15'000, QAccessible::ParagraphBoundary);
    const Access::Range next = Access::rangeAfter(ours, lineStart + 15'000, QAccessible::ParagraphBoundary);
    EXPECT_GT(next.start, part.start);
    EXPECT_GT(next.end, part.end);
}

TEST_F(PaneTextAccessibilityTest, AWordWithoutEndInALongLineIsReadAroundTheOffset) {
    PaneText text;
    text.setText(SharedText(std::u16string(100'000, u'x') + u" y"));
    const Access::Source ours{text, PaneSelection::caret(0), {}};
    EXPECT_EQ(Access::rangeAt(ours, 50'000, QAccessible::WordBoundary),
              (Access::Range{50'000 - Access::kReach, 50'000 + Access::kReach}));
    EXPECT_EQ(Access::rangeAt(ours, 100'001, QAccessible::WordBoundary), (Access::Range{100'001, 100'002}));
    EXPECT_EQ(Access::rangeAt(ours, 50'000, QAccessible::CharBoundary), (Access::Range{50'000, 50'001}));
    EXPECT_EQ(Access::rangeAt(ours, 100'002, QAccessible::CharBoundary), (Access::Range{100'002, 100'002}));
}

}  // namespace
}  // namespace brindleaf
