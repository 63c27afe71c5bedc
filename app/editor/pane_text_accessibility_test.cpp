/*
 * Holds the pane's accessibility answers to those of Qt's own text editor, which serves as the
 * reference: both get the same text, selection, viewport and font, and the results are compared
 * offset by offset. The first fixture asks the free functions, which need just a text, a cursor
 * and, for wrapped lines, a fragment lookup. The second adds the pane's real view and asks through
 * the interfaces that assistive technologies query, once per kind of view. In both, the reference
 * is loaded before it is asked, and loading it again changes what an interface handed out earlier
 * answers. The last tests record the events the view sends, through an observer shared by the
 * whole process, which has to be cleared again.
 */
#include "app/editor/pane_text_accessibility.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleEvent>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextLayout>

#include "app/editor/editor_test_support.h"
#include "app/editor/pane_text_layout.h"
#include "app/editor/pane_text_view.h"
#include "app/editor/pane_text_view_test_support.h"
#include "app/editor/placeholder_characters.h"
#include "app/shell/app_defaults.h"
#include "app/text/pane_text.h"
#include "app/ui/editor_metrics.h"

namespace brindleaf::PaneTextAccessibility {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// Range; elsewhere a failed comparison would print the struct's raw bytes.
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
    // Equal ends are a bare caret. Some samples select backwards, such as "lines" with its anchor
    // at 16 and its caret at 5, so code that takes the anchor for the smaller end is caught.
    PaneSelection cursor;
};

// Built at the first call and kept until the program ends, so references to its samples stay valid
// in whichever test holds them.
const std::vector<Sample>& samples() {
    static const std::vector<Sample> all = {
        {"words", u"Hello, world. Second sentence!\nline two  x\n\nfour", {20, 20}},
        {"punctuation", u"a.b,c  (d)-e_f 'g' \"h\" x==y // z\\w ... ?!", {3, 9}},
        // Every character Qt takes for a word's edge, between letters.
        {"separators", u"a.b,c?d!e@f#g$h:i;j-k<l>m[n]o(p)q{r}s=t/u+v%w&x^y*z'a\"b`c~d|e\\f_g", {5, 5}},
        {"lines", u"one\ntwo three\n\n  indented\nlast\n", {16, 5}},
        {"wide",
         u"a\U0001F600e\u0301 x \u6F22\u5B57\u304B\u306A\n\U0001F600\U0001F600 "
         u"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA.",
         {3, 3}},
        {"sentences", u"Dr. Smith came. He left? Yes! \"Quoted.\" End\nNo stop here", {40, 40}},
        {"stand-ins", u"a\rb\u2028c d\u00A0e\u000Bf\u0085g\u2029h", {4, 4}},
        {"tabs", u"a\tbc\t\td\n\tx y\t\n", {7, 2}},
        {"empty", u"", {0, 0}},
    };
    return all;
}

// The viewport both views show their text in.
constexpr QSize kViewport(420, 460);

// Qt's own editor set up as the pane's view was (testing::ReferenceView), shown as the pane shows
// its view (no frame, the pane's scroll bars), its lines standing where the pane's layout puts
// them: the insets are its root frame's margins, every line is one line height from the last, and
// a wrapping one breaks at the pane's wrap width. Qt's accessible interface of it is the reference.
class Reference : public testing::ReferenceView {
public:
    // The scroll bar policies and the accessible name repeat what PaneTextAccessibleTest gives the
    // pane's view. If they differed, the two viewports could not be compared pixel by pixel, and
    // the comparison of names would fail.
    explicit Reference(const EditorMetrics& metrics) : ReferenceView(metrics), m_metrics(metrics) {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setAccessibleName(QStringLiteral("Left file contents"));
    }

    // Wrapping the text at `width` (the text's own width, as the pane's layout takes it), or none.
    void setWrapWidth(std::optional<double> width) {
        if (width) {
            // Qt's width is the page's, the margins on either side included.
            setLineWrapMode(QTextEdit::FixedPixelWidth);
            // The margins are added because Qt takes them off again before it breaks lines: a text
            // width of 180 with an inset of 5 makes a page of 190. Qt takes whole pixels here, so
            // a fraction of the sum is cut off.
            setLineWrapColumnOrWidth(static_cast<int>(*width + 2 * m_metrics.insets.width()));
            setWordWrapMode(m_metrics.wrappingParagraphStyle.wrapMode());
        } else {
            setLineWrapMode(QTextEdit::NoWrap);
            // Both modes are set back, so an earlier call with a width leaves no wrapping behind.
            setWordWrapMode(QTextOption::NoWrap);
        }
    }

    // Puts the text and the selection in first and then the geometry, so that the margins apply to
    // the document the text ended up in.
    void load(std::u16string_view text, PaneSelection selection) {
        ReferenceView::load(text, selection);
        QTextDocument& shown = *document();
        // Changing the document margin writes it to all four sides of the root frame's format. It
        // therefore comes before that format is read and given the insets; the other way round, it
        // would set them back to zero.
        shown.setDocumentMargin(0);
        QTextFrameFormat frame = shown.rootFrame()->frameFormat();
        frame.setLeftMargin(m_metrics.insets.width());
        frame.setRightMargin(m_metrics.insets.width());
        frame.setTopMargin(m_metrics.insets.height());
        frame.setBottomMargin(m_metrics.insets.height());
        shown.rootFrame()->setFrameFormat(frame);
        // Qt records a change of the frame's format as a step to undo. Clearing the stacks leaves
        // the loaded text with no step of the setup's in its history.
        shown.clearUndoRedoStacks();
    }

private:
    // A copy, so wrapping and loading do not depend on how long the caller keeps its own metrics.
    EditorMetrics m_metrics;
};

// Gives `view` a viewport of `size` and shows its top left.
void showAt(QAbstractScrollArea& view, QSize size) {
    // Shown first, because a hidden widget has not laid out its scroll bars and its viewport's
    // size is not yet real. The widget then grows by what the viewport lacks: with a viewport of
    // 400 by 440 in a widget of 400 by 455, asking for 420 by 460 resizes the widget to 420 by
    // 475.
    view.show();
    view.resize(view.size() + size - view.viewport()->size());
    view.horizontalScrollBar()->setValue(0);
    view.verticalScrollBar()->setValue(0);
}

class PaneTextAccessibilityTest : public EditorTest {
protected:
    // The order matters: the base fixture comes first, then the metrics, which the reference is
    // built from, and the viewport is sized once the reference exists.
    void SetUp() override {
        EditorTest::SetUp();
        m_metrics = EditorMetrics::fromSettings(AppDefaults::shared());
        m_reference = std::make_unique<Reference>(*m_metrics);
        showAt(*m_reference, kViewport);
    }

    // The reference showing `sample`, its selection placed, and Qt's own interface for it.
    QAccessibleTextInterface* oracle(const Sample& sample) {
        // Loaded before the interface is asked for, so the answers are about this sample. The
        // interface belongs to Qt and must not be deleted by the caller; it is null when Qt offers
        // none, which most callers assert against before using it.
        m_reference->load(sample.text, sample.cursor);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(m_reference.get());
        return accessible ? accessible->textInterface() : nullptr;
    }

    // Made once the application is (measuring a font needs it).
    std::optional<EditorMetrics> m_metrics;
    // One widget serves all samples of a test, since loading replaces its text and selection.
    // State that load() does not touch, such as the wrap width, stays until the test ends.
    std::unique_ptr<Reference> m_reference;
};

// Names a boundary type in failure traces. The switch has no default, so a compiler can warn when
// the enumeration has a value that is not named here; the question mark is for values outside the
// enumeration.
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

// Offsets run from -2 to one past the end, so negative and outside offsets are held to Qt's
// answers as well as the places in the text. The empty sample is still asked at -2, -1, 0 and 1.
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
        // The source refers to the text rather than copying it, so the text must outlive it. The
        // empty fragment lookup makes each line a single fragment, which matches the reference
        // while it does not wrap.
        const Access::Source ours{text, sample.cursor, {}};
        const int count = text.size();
        // Stops the test when the lengths differ, since the same offset would then mean different
        // characters on the two sides and the comparisons below would say nothing.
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
        // The uneven steps reach ranges in both directions and with ends outside the text: in a
        // sample of some length they include 5 to 1, which is backwards, and -1 to 3.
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
        // The attributes name the font, so this must be the font of the metrics the reference was
        // built from.
        const QFont font = m_metrics->font;
        // Starts one below the two special offsets, -2 and -1, so that a plain negative offset is
        // compared as well, and ends one past the last place in the text.
        for (int offset = -3; offset <= text.size() + 1; ++offset) {
            SCOPED_TRACE(offset);
            int start = 0;
            int end = 0;
            const QString expected = qt->attributes(offset, &start, &end);
            Access::Range run;
            EXPECT_EQ(Access::attributes(ours, font, offset, &run), expected);
            // Qt's document gives each stand-in a format of its own, so its runs part there; a
            // plain text is one run per line.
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
                // Loaded again for each pair of ends. An end outside the text leaves that end of
                // the selection where it was, so the result depends on the selection it starts
                // from, and the one left by the previous pair would change the expected answer.
                QAccessibleTextInterface* qt = oracle(sample);
                qt->setSelection(0, from, to);
                EXPECT_EQ(Access::selecting(ours, from, to), m_reference->selection()) << from << ".." << to;
            }
        }
    }
}

TEST_F(PaneTextAccessibilityTest, WrappedLinesEndAsQtsTextEditorEndsThem) {
    // Line boundaries follow the view's fragments; a fragment that broke at a space ends before it.
    const Sample sample{
        "wrapped", u"alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu\nshort", {3, 3}};
    // Set before the text is loaded. The width is narrow enough to break the first line into
    // several fragments while "short" stays whole.
    m_reference->setWrapWidth(180);
    QAccessibleTextInterface* qt = oracle(sample);
    ASSERT_NE(qt, nullptr);
    const QTextDocument& document = *m_reference->document();
    document.documentLayout()->documentSize();  // lays out the wrapped lines
    // With more than two fragments there is one that is neither the first nor the last, so
    // stepping to the fragment before and after is tried within a line as well as across the line
    // feed.
    ASSERT_GT(document.firstBlock().layout()->lineCount(), 2);
    PaneText text;
    text.setText(SharedText(sample.text));
    // Qt's own fragments, given as the pane's layout gives its own.
    const Access::FragmentAt fragments = [&](int position) {
        const QTextBlock block = document.findBlock(position);
        const QTextLayout* layout = block.layout();
        // Qt's layout counts positions from the start of its block, so the block's position is
        // taken off here and added again to the fragment's ends below.
        const QTextLine line = layout->lineForTextPosition(position - block.position());
        // Without a valid line, the whole block is the fragment. A block's length counts its
        // separator, hence the one less: "short" starts at 67 and has length 6, so it gives [67,
        // 72).
        if (!line.isValid()) return Access::Fragment{block.position(), block.position() + block.length() - 1, true};
        // The fragment ends where Qt's line does, which may include the space it broke at. Leaving
        // that space out of the answer is up to the code under test, so it must not be done here.
        return Access::Fragment{block.position() + line.textStart(),
                                block.position() + line.textStart() + line.textLength(),
                                line.lineNumber() == layout->lineCount() - 1};
    };
    const Access::Source ours{text, sample.cursor, fragments};
    // Offsets outside the text are left out, as the fragment lookup is made for positions that lie
    // in a block.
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
    // "head" and its line feed take positions 0 to 4. The phrase is 21 units long and is added
    // 1,429 times, which gives 30,009 units, well over kWholeLineLimit, and puts the line's end at
    // 30,014.
    const int lineStart = 5;
    const int lineEnd = lineStart + static_cast<int>(words.size());
    // Besides both ends of the line, the offsets pick two places inside the phrase. 15,003 is 714
    // whole phrases and 9 units, which is the second half of the emoji's surrogate pair; 15,011 is
    // 17 units in, the second "m" of "gamma".
    for (const int offset : {lineStart, lineStart + 1, lineStart + 15'003, lineStart + 15'011, lineEnd - 1, lineEnd}) {
        SCOPED_TRACE(offset);
        for (const QAccessible::TextBoundaryType type :
             {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary}) {
            int start = 0;
            int end = 0;
            qt->textAtOffset(offset, type, &start, &end);
            EXPECT_EQ(Access::rangeAt(ours, offset, type), (Access::Range{start, end})) << boundaryName(type);
        }
        // The reach is cut off at the ends of the line. At its start, 5, this gives [5, 1,029); at
        // 15,008 it gives [13,984, 16,032); at its end, 30,014, it gives [28,990, 30,014).
        const Access::Range around{std::max(lineStart, offset - Access::kReach),
                                   std::min(lineEnd, offset + Access::kReach)};
        for (const QAccessible::TextBoundaryType type : {QAccessible::LineBoundary, QAccessible::ParagraphBoundary}) {
            const Access::Range range = Access::rangeAt(ours, offset, type);
            // Either end moves off the middle of a pair.
            EXPECT_LE(std::abs(range.start - around.start), 1) << boundaryName(type);
            EXPECT_LE(std::abs(range.end - around.end), 1) << boundaryName(type);
            // A low surrogate at either end would mean that the range cuts a pair in two. The unit
            // at the end can be read even when the range stops at the line's end, because the line
            // feed and "tail" follow.
            EXPECT_FALSE(QChar::isLowSurrogate(text.at(range.start)));
            EXPECT_FALSE(QChar::isLowSurrogate(text.at(range.end)));
        }
    }
    // Reading on from there goes through the line part by part.
    const Access::Range part = Access::rangeAt(ours, lineStart + 15'000, QAccessible::ParagraphBoundary);
    // Both ends have to grow. If the next part could equal the one before, a reader that goes on
    // part by part would stay at the same place in the line for good.
    const Access::Range next = Access::rangeAfter(ours, lineStart + 15'000, QAccessible::ParagraphBoundary);
    EXPECT_GT(next.start, part.start);
    EXPECT_GT(next.end, part.end);
}

TEST_F(PaneTextAccessibilityTest, AWordWithoutEndInALongLineIsReadAroundTheOffset) {
    PaneText text;
    // The run of "x" fills 0 to 99,999, the space stands at 100,000 and "y" at 100,001, so the
    // text is 100,002 units long.
    text.setText(SharedText(std::u16string(100'000, u'x') + u" y"));
    const Access::Source ours{text, PaneSelection::caret(0), {}};
    // No edge of the word lies within reach of 50,000, so the range stops at the reach on both
    // sides: [48,976, 51,024).
    EXPECT_EQ(Access::rangeAt(ours, 50'000, QAccessible::WordBoundary),
              (Access::Range{50'000 - Access::kReach, 50'000 + Access::kReach}));
    // Near the end of the same line an edge is within reach, so the word is found exactly. At
    // 100,002, the end of the text, the character's range is empty.
    EXPECT_EQ(Access::rangeAt(ours, 100'001, QAccessible::WordBoundary), (Access::Range{100'001, 100'002}));
    EXPECT_EQ(Access::rangeAt(ours, 50'000, QAccessible::CharBoundary), (Access::Range{50'000, 50'001}));
    EXPECT_EQ(Access::rangeAt(ours, 100'002, QAccessible::CharBoundary), (Access::Range{100'002, 100'002}));
}

// The pane's own view beside the reference: the same text, selection, viewport and style, and the
// interfaces assistive technologies get for each.
class PaneTextAccessibleTest : public PaneTextAccessibilityTest,
                               public ::testing::WithParamInterface<testing::ViewKind> {
protected:
    // The base fixture has made the metrics and the reference by the time the pane's view is built
    // from those same metrics. The test's parameter picks the kind of view.
    void SetUp() override {
        PaneTextAccessibilityTest::SetUp();
        m_own = std::make_unique<testing::OwnView>(*m_metrics, GetParam());
        m_own->view.setAccessibleName(QStringLiteral("Left file contents"));
        // Shown as the pane shows its view.
        m_own->view.setFrameShape(QFrame::NoFrame);
        // The same policies as the reference's, because the horizontal bar takes height from the
        // viewport and both views scroll by its range.
        m_own->view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_own->view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        showAt(m_own->view, kViewport);
    }
    void TearDown() override {
        // The observer is not tied to a test and may refer to a test's local variables or to the
        // view. It is cleared before the view goes, so an event sent while the view is torn down
        // cannot reach it.
        Access::setObserver({});
        m_own.reset();
        PaneTextAccessibilityTest::TearDown();
    }

    // Both views show `sample` from their top left; answers Qt's interface and ours.
    std::pair<QAccessibleInterface*, QAccessibleInterface*> show(const Sample& sample) {
        // Called for its effect on the reference; the interface it returns is not needed here,
        // since both are asked for at the end.
        oracle(sample);
        m_own->load(sample.text);
        // The selection follows the text, as its positions are offsets into the text just loaded.
        m_own->view.setSelection(sample.cursor);
        for (QAbstractScrollArea* view :
             {static_cast<QAbstractScrollArea*>(m_reference.get()), static_cast<QAbstractScrollArea*>(&m_own->view)}) {
            EXPECT_EQ(view->viewport()->size(), kViewport);
            // Placing a selection can scroll a view to its caret. Both go back to the top left,
            // because the tests compare places and scroll values that have to start from the same
            // corner.
            view->horizontalScrollBar()->setValue(0);
            view->verticalScrollBar()->setValue(0);
        }
        // Qt's line fragments stand one line height apart, as the pane's do.
        const QTextDocument& document = *m_reference->document();
        if (document.blockCount() > 1) {
            const QAbstractTextDocumentLayout& layout = *document.documentLayout();
            // The second line starts below all the fragments of the first: one line height lower
            // when the line is not wrapped, three when it has three fragments. If this does not
            // hold, later differences in character places come from the reference and not from the
            // pane.
            EXPECT_EQ(layout.blockBoundingRect(document.findBlockByNumber(1)).top() -
                          layout.blockBoundingRect(document.firstBlock()).top(),
                      document.firstBlock().layout()->lineCount() * m_metrics->lineHeight);
        }
        return {QAccessible::queryAccessibleInterface(m_reference.get()),
                QAccessible::queryAccessibleInterface(&m_own->view)};
    }

    std::unique_ptr<testing::OwnView> m_own;
};

TEST_P(PaneTextAccessibleTest, TheViewIsAnEditableTextAsQtsTextEditorIs) {
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "editable");
        // Shown again for each round, while the read-only flag is set afterwards on both views, so
        // the interfaces are compared with the flag already in force.
        const auto [qt, ours] = show(samples()[0]);
        m_reference->setReadOnly(readOnly);
        m_own->view.setReadOnly(readOnly);
        ASSERT_NE(ours->textInterface(), nullptr);
        ASSERT_NE(ours->editableTextInterface(), nullptr);
        EXPECT_EQ(ours->role(), qt->role());
        // Checked against the literal first, so that two empty names could not pass as equal.
        EXPECT_EQ(ours->text(QAccessible::Name), QStringLiteral("Left file contents"));
        EXPECT_EQ(ours->text(QAccessible::Name), qt->text(QAccessible::Name));
        EXPECT_EQ(ours->text(QAccessible::Description), qt->text(QAccessible::Description));
        EXPECT_EQ(ours->text(QAccessible::Value), qt->text(QAccessible::Value));
        // Qt's state has many more flags. Those that tell how the text can be used and whether it
        // has the focus are compared one by one, and the others are not held to Qt's.
        const QAccessible::State qtState = qt->state();
        const QAccessible::State ourState = ours->state();
        EXPECT_EQ(ourState.readOnly, qtState.readOnly);
        EXPECT_EQ(ourState.editable, qtState.editable);
        EXPECT_EQ(ourState.multiLine, qtState.multiLine);
        EXPECT_EQ(ourState.selectableText, qtState.selectableText);
        EXPECT_EQ(ourState.focusable, qtState.focusable);
        EXPECT_EQ(ourState.focused, qtState.focused);
    }
    // The value is the whole text as Qt's editor gives it (stand-ins shown, no-break spaces as spaces).
    for (const Sample& sample : samples()) {
        SCOPED_TRACE(sample.name);
        const auto [qt, ours] = show(sample);
        EXPECT_EQ(ours->text(QAccessible::Value), qt->text(QAccessible::Value));
    }
}

TEST_P(PaneTextAccessibleTest, TheInterfaceAnswersAsQtsTextEditor) {
    const QAccessible::TextBoundaryType types[] = {QAccessible::CharBoundary, QAccessible::WordBoundary,
                                                   QAccessible::SentenceBoundary, QAccessible::LineBoundary,
                                                   QAccessible::ParagraphBoundary};
    for (const Sample& sample : samples()) {
        SCOPED_TRACE(sample.name);
        const auto [qtAccessible, oursAccessible] = show(sample);
        QAccessibleTextInterface* qt = qtAccessible->textInterface();
        QAccessibleTextInterface* ours = oursAccessible->textInterface();
        const int count = qt->characterCount();
        ASSERT_EQ(ours->characterCount(), count);
        EXPECT_EQ(ours->cursorPosition(), qt->cursorPosition());
        EXPECT_EQ(ours->selectionCount(), qt->selectionCount());
        // The two sides start from different values, so if neither interface wrote the ends of the
        // selection, -9 against -7 would fail instead of passing by chance.
        int qtStart = -9, qtEnd = -9, ourStart = -7, ourEnd = -7;
        qt->selection(0, &qtStart, &qtEnd);
        ours->selection(0, &ourStart, &ourEnd);
        EXPECT_EQ(std::pair(ourStart, ourEnd), std::pair(qtStart, qtEnd));
        for (int offset = -1; offset <= count + 1; ++offset) {
            for (const QAccessible::TextBoundaryType type : types) {
                SCOPED_TRACE(::testing::Message() << boundaryName(type) << " at " << offset);
                EXPECT_EQ(ours->textAtOffset(offset, type, &ourStart, &ourEnd),
                          qt->textAtOffset(offset, type, &qtStart, &qtEnd));
                // The calls in the comparison above have just written these ends, so they are
                // checked before the next pair of calls overwrites them.
                EXPECT_EQ(std::pair(ourStart, ourEnd), std::pair(qtStart, qtEnd));
                EXPECT_EQ(ours->textBeforeOffset(offset, type, &ourStart, &ourEnd),
                          qt->textBeforeOffset(offset, type, &qtStart, &qtEnd));
                EXPECT_EQ(std::pair(ourStart, ourEnd), std::pair(qtStart, qtEnd));
                EXPECT_EQ(ours->textAfterOffset(offset, type, &ourStart, &ourEnd),
                          qt->textAfterOffset(offset, type, &qtStart, &qtEnd));
                EXPECT_EQ(std::pair(ourStart, ourEnd), std::pair(qtStart, qtEnd));
            }
            EXPECT_EQ(ours->attributes(offset, &ourStart, &ourEnd), qt->attributes(offset, &qtStart, &qtEnd));
        }
        EXPECT_EQ(ours->text(0, count), qt->text(0, count));
    }
}

TEST_P(PaneTextAccessibleTest, SelectionsAndTheCaretAreSetAsQtsTextEditorSetsThem) {
    // One call, made in the same way on Qt's interface and on the pane's. The results are then
    // compared with each other, so a step needs no expected selection of its own.
    struct Step {
        const char* name;
        std::function<void(QAccessibleTextInterface*)> run;
    };
    const Step steps[] = {
        {"caret", [](QAccessibleTextInterface* i) { i->setCursorPosition(9); }},
        {"caret outside", [](QAccessibleTextInterface* i) { i->setCursorPosition(99); }},
        {"selection", [](QAccessibleTextInterface* i) { i->setSelection(0, 7, 2); }},
        {"selection past the end", [](QAccessibleTextInterface* i) { i->setSelection(0, 3, 99); }},
        {"another selection", [](QAccessibleTextInterface* i) { i->setSelection(1, 3, 5); }},
        {"added", [](QAccessibleTextInterface* i) { i->addSelection(4, 11); }},
        {"removed", [](QAccessibleTextInterface* i) { i->removeSelection(0); }},
        {"another removed", [](QAccessibleTextInterface* i) { i->removeSelection(1); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Each step starts from the selection from 1 to 5, not from a caret, so a removal or a
        // move that leaves an end in place can be seen. The text has 18 units, which puts 99
        // outside it.
        const auto [qt, ours] = show(Sample{"text", u"one two\nthree four", {1, 5}});
        step.run(qt->textInterface());
        step.run(ours->textInterface());
        EXPECT_EQ(m_own->view.selection(), m_reference->selection());
        EXPECT_EQ(ours->textInterface()->selectionCount(), qt->textInterface()->selectionCount());
    }
}

TEST_P(PaneTextAccessibleTest, CharacterPlacesAndHitsAreQtsTextEditors) {
    for (const Sample& sample : samples()) {
        SCOPED_TRACE(sample.name);
        const auto [qtAccessible, oursAccessible] = show(sample);
        QAccessibleTextInterface* qt = qtAccessible->textInterface();
        QAccessibleTextInterface* ours = oursAccessible->textInterface();
        // Both in their viewport's coordinates.
        const QPoint qtOrigin = m_reference->viewport()->mapToGlobal(QPoint());
        const QPoint ourOrigin = m_own->view.viewport()->mapToGlobal(QPoint());
        for (int offset = -1; offset <= qt->characterCount() + 1; ++offset) {
            SCOPED_TRACE(offset);
            const QRect expected = qt->characterRect(offset);
            const QRect rect = ours->characterRect(offset);
            // The null rectangle is checked on its own, before any translation: moved by the
            // origins of two different windows, two null rectangles could end up at different
            // places and compare unequal.
            if (expected.isNull()) {
                EXPECT_TRUE(rect.isNull());
            } else {
                // Character rectangles are in screen coordinates and the two windows may stand at
                // different places, so each is moved by its own viewport's origin.
                EXPECT_EQ(rect.translated(-ourOrigin), expected.translated(-qtOrigin));
            }
        }
        // A point finds a character where Qt's editor finds one, and none elsewhere; there the pane
        // names the caret place nearest the point, as its layout always hit-tested (Qt's editor
        // names the character under it, so the two part past a character's middle).
        const QAbstractTextDocumentLayout& qtLayout = *m_reference->document()->documentLayout();
        for (int y = -5; y < 120; y += 4) {
            // Qt's editor may set a line a fraction of a pixel below the top of its row (by how the
            // font's own height rounds), so a row's top pixel is on the line in one and not the other.
            const double inRow = std::fmod(y - m_metrics->insets.height(), m_metrics->lineHeight);
            // With an inset of 5 and rows of 18, y = 23 is the top pixel of the second row and is
            // passed over, while y = 27 is tested. The check against the inset keeps the points
            // above the first row: their remainder is negative and would otherwise pass them over
            // too.
            if (y >= m_metrics->insets.height() && inRow < 1) continue;
            for (int x = -5; x < 400; x += 5) {
                SCOPED_TRACE(::testing::Message() << x << ", " << y);
                // Qt's interface decides whether there is a character at the point at all; the
                // fuzzy hit test then gives the nearest caret place. That test takes document
                // coordinates, which equal the viewport's because show() left both views at their
                // top left.
                const int hit = qt->offsetAtPoint(qtOrigin + QPoint(x, y));
                EXPECT_EQ(ours->offsetAtPoint(ourOrigin + QPoint(x, y)),
                          hit == -1 ? -1 : qtLayout.hitTest(QPointF(x, y), Qt::FuzzyHit));
            }
        }
    }
}

TEST_P(PaneTextAccessibleTest, WrappedLinesAreReadAndPlacedAsQtsTextEditorReadsThem) {
    const Sample sample{"wrapped",
                        u"alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi "
                        u"rho sigma tau upsilon phi chi psi omega\nshort",
                        {3, 3}};
    // The width the pane wraps its text at in this viewport.
    const double wrapWidth = std::floor(kViewport.width() - 2 * m_metrics->insets.width());
    // Style and width are given to both sides before show() loads the sample, so the text is
    // wrapped when its positions and rectangles are asked for.
    m_own->layout->setStyle(m_metrics->font, m_metrics->lineHeight, m_metrics->insets,
                            m_metrics->wrappingParagraphStyle, m_metrics->characterWidth);
    m_own->layout->setWrapWidth(wrapWidth);
    m_reference->setWrapWidth(wrapWidth);
    const auto [qtAccessible, oursAccessible] = show(sample);
    QAccessibleTextInterface* qt = qtAccessible->textInterface();
    QAccessibleTextInterface* ours = oursAccessible->textInterface();
    ASSERT_GT(m_own->layout->fragmentCounts().front(), 2);
    // The same number of fragments is required before the offsets are compared; if the two sides
    // broke the line differently, nearly every comparison below would fail without telling why.
    ASSERT_EQ(m_reference->document()->firstBlock().layout()->lineCount(), m_own->layout->fragmentCounts().front());
    const QPoint qtOrigin = m_reference->viewport()->mapToGlobal(QPoint());
    const QPoint ourOrigin = m_own->view.viewport()->mapToGlobal(QPoint());
    int qtStart = 0, qtEnd = 0, ourStart = 0, ourEnd = 0;
    for (int offset = 0; offset <= qt->characterCount(); ++offset) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(ours->textAtOffset(offset, QAccessible::LineBoundary, &ourStart, &ourEnd),
                  qt->textAtOffset(offset, QAccessible::LineBoundary, &qtStart, &qtEnd));
        EXPECT_EQ(std::pair(ourStart, ourEnd), std::pair(qtStart, qtEnd));
        EXPECT_EQ(ours->textAfterOffset(offset, QAccessible::LineBoundary, &ourStart, &ourEnd),
                  qt->textAfterOffset(offset, QAccessible::LineBoundary, &qtStart, &qtEnd));
        EXPECT_EQ(std::pair(ourStart, ourEnd), std::pair(qtStart, qtEnd));
        // The place after the last unit holds no character, so its rectangle is not compared here.
        if (offset < qt->characterCount()) {
            EXPECT_EQ(ours->characterRect(offset).translated(-ourOrigin),
                      qt->characterRect(offset).translated(-qtOrigin));
        }
    }
}

TEST_P(PaneTextAccessibleTest, ACharacterOfALongLineIsPlacedWhereTheViewDrawsIt) {
    // Qt's editor lays out all of such a line; the pane's view places a character from the part of
    // the line it laid out, where its own caret stands.
    const std::u16string line = std::u16string(25'000, u'a') + u"\U0001F600" + std::u16string(5'000, u'b');
    // The second line starts at offset 2, hence the 2 in each offset below. They stand for an "a"
    // ten units before the emoji, the emoji itself, the first "b" after it and a "b" further on.
    show(Sample{"long", u"x\n" + line, {0, 0}});
    QAccessibleTextInterface* ours = QAccessible::queryAccessibleInterface(&m_own->view)->textInterface();
    const QFontMetrics metrics(m_own->layout->font());
    for (const int offset : {2 + 24'990, 2 + 25'000, 2 + 25'002, 2 + 26'000}) {
        SCOPED_TRACE(offset);
        // Scrolling comes first, so that the part of the line around the offset is in view and
        // laid out before the caret and the character are measured.
        ours->scrollToSubstring(offset, offset);
        const QRect caret = m_own->view.cursorRect(offset);
        const QRect rect = ours->characterRect(offset);
        const QPoint origin = m_own->view.viewport()->mapToGlobal(QPoint());
        EXPECT_EQ(rect.left() - origin.x(), caret.left());
        EXPECT_EQ(rect.bottom() - origin.y(), caret.bottom());
        // The width is that of the single UTF-16 unit at the offset, even at the emoji, where that
        // unit is the first half of a pair.
        EXPECT_EQ(rect.width(), metrics.horizontalAdvance(QString(QChar(m_own->text.at(offset)))));
        EXPECT_TRUE(m_own->view.viewport()->rect().contains(caret.center()));
        // A point on it is the character again.
        EXPECT_EQ(ours->offsetAtPoint(origin + caret.center() + QPoint(1, 0)), offset);
    }
}

TEST_P(PaneTextAccessibleTest, ScrollingToAPartShowsItAsQtsTextEditorDoes) {
    std::u16string text;
    for (int line = 0; line < 200; ++line) text += u"line " + std::u16string(line % 7 == 3 ? 300 : 20, u'x') + u"\n";
    const auto [qt, ours] = show(Sample{"long", text, {0, 0}});
    QTextEdit* reference = m_reference.get();
    const int lineLength = static_cast<int>(text.find(u'\n')) + 1;
    for (const auto& [start, end] :
         {std::pair{lineLength * 150, lineLength * 150 + 4}, std::pair{lineLength * 3 + 280, lineLength * 3 + 290},
          std::pair{5, 8}, std::pair{lineLength * 60, lineLength * 59}}) {
        SCOPED_TRACE(start);
        // The views are not set back between the ranges, so each scroll starts from where the last
        // one ended, and the order of the ranges is part of the test.
        qt->textInterface()->scrollToSubstring(start, end);
        ours->textInterface()->scrollToSubstring(start, end);
        EXPECT_EQ(m_own->view.verticalScrollBar()->value(), reference->verticalScrollBar()->value());
        EXPECT_EQ(m_own->view.horizontalScrollBar()->value(), reference->horizontalScrollBar()->value());
    }
}

// An edit made through either editable interface, with the text and the caret it must leave
// behind.
struct EditCase {
    const char* name;
    std::function<void(QAccessibleEditableTextInterface*)> edit;
    std::u16string after;
    int caret;
};

TEST_P(PaneTextAccessibleTest, EditsAreTheUsersAndUndoAsOne) {
    const Sample sample{"text", u"one two\nthree", {1, 1}};
    // The text has 13 units, so the insertion at 13 is at its very end, and its 5 units put the
    // caret at 18. Deleting 2 to 9 joins "on" and "hree" whichever end is given first. The
    // replacement puts 3 units at 4, which leaves the caret at 7.
    const EditCase cases[] = {
        {"insertion", [](auto* e) { e->insertText(3, QStringLiteral("XY")); }, u"oneXY two\nthree", 5},
        {"line feed", [](auto* e) { e->insertText(13, QStringLiteral("\nfour")); }, u"one two\nthree\nfour", 18},
        {"deletion", [](auto* e) { e->deleteText(2, 9); }, u"onhree", 2},
        {"deletion backwards", [](auto* e) { e->deleteText(9, 2); }, u"onhree", 2},
        {"replacement", [](auto* e) { e->replaceText(4, 7, QStringLiteral("2\n2")); }, u"one 2\n2\nthree", 7},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [qt, ours] = show(sample);
        c.edit(qt->editableTextInterface());
        c.edit(ours->editableTextInterface());
        EXPECT_EQ(m_own->str(), c.after);
        EXPECT_EQ(m_own->str(), m_reference->str());
        // As the user's edit: the caret after it and one step to undo.
        EXPECT_EQ(m_own->view.selection(), PaneSelection::caret(c.caret));
        // Exactly one step, also for the replacement, which would take two if it were made as a
        // deletion and an insertion. The count relies on show() starting each case with an empty
        // undo stack.
        ASSERT_EQ(m_own->stack.count(), 1);
        m_own->stack.undo();
        EXPECT_EQ(m_own->str(), sample.text);
    }
}

TEST_P(PaneTextAccessibleTest, AReadOnlyPaneAndAPlaceOutsideTheTextTakeNoEdit) {
    const Sample sample{"text", u"one two", {1, 3}};
    // The text has 7 units, so 7 is still a place in it and 8 is the first one outside. The
    // deletion and the replacement have one end inside and one outside, so an edit cut down to the
    // valid part would be noticed.
    const std::function<void(QAccessibleInterface*)> edits[] = {
        [](QAccessibleInterface* i) { i->editableTextInterface()->insertText(8, QStringLiteral("x")); },
        [](QAccessibleInterface* i) { i->editableTextInterface()->deleteText(-1, 2); },
        [](QAccessibleInterface* i) { i->editableTextInterface()->replaceText(2, 9, QStringLiteral("x")); },
    };
    for (const auto& edit : edits) {
        show(sample);
        edit(QAccessible::queryAccessibleInterface(&m_own->view));
        EXPECT_EQ(m_own->str(), sample.text);
        // The selection must stay too: an edit refused only after the cursor was moved for it
        // would leave a trace here.
        EXPECT_EQ(m_own->view.selection(), sample.cursor);
    }
    m_own->view.setReadOnly(true);
    QAccessibleInterface* ours = QAccessible::queryAccessibleInterface(&m_own->view);
    ours->editableTextInterface()->insertText(2, QStringLiteral("x"));
    ours->editableTextInterface()->deleteText(0, 2);
    ours->editableTextInterface()->replaceText(0, 2, QStringLiteral("x"));
    ours->setText(QAccessible::Value, QStringLiteral("x"));
    EXPECT_EQ(m_own->str(), sample.text);
    // A refused edit must not leave even an empty step, which the user would meet as an undo that
    // does nothing.
    EXPECT_EQ(m_own->stack.count(), 0);
}

// One event as an assistive technology hears it.
struct Heard {
    // Fields that a type of event does not use keep their defaults, so the member-wise comparison
    // works for all types.
    QAccessible::Event type;
    int position = -1;  // the caret's, the selection's anchor or where the text changed
    int end = -1;       // the selection's caret
    QString removed;
    QString inserted;
    bool operator==(const Heard&) const = default;
};

// Qt writes the values of its event types in hexadecimal, so the type is printed that way to be
// looked up; std::dec sets the stream back before the positions.
void PrintTo(const Heard& heard, std::ostream* out) {
    *out << "{" << std::hex << heard.type << std::dec << " " << heard.position << " " << heard.end << " '"
         << heard.removed.toStdString() << "' '" << heard.inserted.toStdString() << "'}";
}

// This and the four helpers after it build both the expected records and those made from real
// events, so the two sides fill the same fields.
Heard caretAt(int position) {
    return Heard{QAccessible::TextCaretMoved, position, -1, {}, {}};
}
Heard selected(int anchor, int position) {
    return Heard{QAccessible::TextSelectionChanged, anchor, position, {}, {}};
}
Heard inserted(int position, const QString& text) {
    return Heard{QAccessible::TextInserted, position, -1, {}, text};
}
Heard removed(int position, const QString& text) {
    return Heard{QAccessible::TextRemoved, position, -1, text, {}};
}
Heard updated(int position, const QString& gone, const QString& came) {
    return Heard{QAccessible::TextUpdated, position, -1, gone, came};
}

// The type tells which class the event has, which is what makes the static casts valid. Other
// types are recorded by type alone, not dropped, so an event nobody expected shows up as an extra
// entry.
Heard hear(const QAccessibleEvent& event) {
    switch (event.type()) {
        case QAccessible::TextCaretMoved:
            return caretAt(static_cast<const QAccessibleTextCursorEvent&>(event).cursorPosition());
        case QAccessible::TextSelectionChanged: {
            const auto& selection = static_cast<const QAccessibleTextSelectionEvent&>(event);
            return selected(selection.selectionStart(), selection.selectionEnd());
        }
        case QAccessible::TextInserted: {
            const auto& insertion = static_cast<const QAccessibleTextInsertEvent&>(event);
            return inserted(insertion.changePosition(), insertion.textInserted());
        }
        case QAccessible::TextRemoved: {
            const auto& removal = static_cast<const QAccessibleTextRemoveEvent&>(event);
            return removed(removal.changePosition(), removal.textRemoved());
        }
        case QAccessible::TextUpdated: {
            const auto& update = static_cast<const QAccessibleTextUpdateEvent&>(event);
            return updated(update.changePosition(), update.textRemoved(), update.textInserted());
        }
        default: return Heard{event.type(), -1, -1, {}, {}};
    }
}

// The starting selection, what is done to the pane's view or its text, and the exact list of
// events expected, order included.
struct EventCase {
    const char* name;
    PaneSelection start;
    std::function<void(testing::OwnView&)> act;
    std::vector<Heard> heard;
};

// What Qt's editor sends for the same steps (heard through an active accessibility bridge, which
// offscreen tests have not), but for a line feed, which reads as `text()` gives it rather than as
// a paragraph separator.
TEST_P(PaneTextAccessibleTest, CaretSelectionAndTextChangesAreSentAsQtsTextEditorSendsThem) {
    using testing::key;
    using testing::press;
    using testing::typed;
    // The text change comes first, then the caret, then the selection. A caret event is expected
    // only if the caret's position changed: Right on the selection from 1 to 3 leaves it at 3, so
    // just the selection is told. Removed text is given as one space per unit, so typing over "ne"
    // reports two spaces and the new text thirteen.
    const EventCase cases[] = {
        {"the caret moves",
         PaneSelection::caret(1),
         [](auto& own) { own.view.setSelection(PaneSelection::caret(5)); },
         {caretAt(5)}},
        {"a selection",
         PaneSelection::caret(1),
         [](auto& own) {
             // Both events are expected, as the caret goes from 1 to 6 and a selection appears.
             own.view.setSelection(PaneSelection{2, 6});
         },
         {caretAt(6), selected(2, 6)}},
        {"typing",
         PaneSelection::caret(1),
         [](auto& own) { press(&own.view, typed(u"x")); },
         {inserted(1, QStringLiteral("x")), caretAt(2)}},
        {"typing over a selection",
         PaneSelection{1, 3},
         [](auto& own) { press(&own.view, typed(u"x")); },
         {updated(1, QStringLiteral("  "), QStringLiteral("x")), caretAt(2), selected(2, 2)}},
        {"Backspace",
         PaneSelection::caret(1),
         [](auto& own) { press(&own.view, key(Qt::Key_Backspace)); },
         {removed(0, QStringLiteral(" ")), caretAt(0)}},
        {"Return",
         PaneSelection::caret(3),
         [](auto& own) { press(&own.view, key(Qt::Key_Return)); },
         {inserted(3, QStringLiteral("\n")), caretAt(4)}},
        {"undo",
         PaneSelection::caret(1),
         [](auto& own) {
             // The observer hears the typing as well as the undo, so four events are expected: the
             // insertion at 1 with the caret at 2, then the removal with the caret back at 1.
             press(&own.view, typed(u"x"));
             own.stack.undo();
         },
         {inserted(1, QStringLiteral("x")), caretAt(2), removed(1, QStringLiteral(" ")), caretAt(1)}},
        {"an edit of someone else's",
         PaneSelection::caret(1),
         [](auto& own) { own.text.replace(0, 0, u"ab"); },
         {inserted(0, QStringLiteral("ab")), caretAt(3)}},
        {"a stand-in is read as shown",
         PaneSelection::caret(1),
         [](auto& own) { own.text.replace(4, 0, u"\r"); },
         {inserted(4, QString(QChar(*PlaceholderCharacters::placeholder(u'\r'))))}},
        {"Delete of a selection",
         PaneSelection{2, 5},
         [](auto& own) { press(&own.view, key(Qt::Key_Delete)); },
         {removed(2, QStringLiteral("   ")), caretAt(2), selected(2, 2)}},
        {"Shift+Right",
         PaneSelection::caret(1),
         [](auto& own) { press(&own.view, key(Qt::Key_Right, Qt::ShiftModifier)); },
         {caretAt(2), selected(1, 2)}},
        {"Right leaves a selection at its end",
         PaneSelection{1, 3},
         [](auto& own) { press(&own.view, key(Qt::Key_Right)); },
         {selected(3, 3)}},
        {"a new text",
         PaneSelection::caret(1),
         [](auto& own) { own.text.setText(SharedText(u"xy")); },
         {removed(0, QString(13, u' ')), inserted(0, QStringLiteral("xy")), caretAt(0)}},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Shown before the observer is set, so the events of loading the text and placing the
        // selection are not recorded.
        show(Sample{"text", u"one two\nthree", c.start});
        std::vector<Heard> heard;
        Access::setObserver([&](const QAccessibleEvent& event) {
            // The observer sees the events of all objects, so those of other widgets are left out.
            if (event.object() == &m_own->view) heard.push_back(hear(event));
        });
        c.act(*m_own);
        // The lambda refers to the list of this round, so it is taken away before that list goes
        // out of scope.
        Access::setObserver({});
        EXPECT_EQ(heard, c.heard);
    }
}

// Runs each parameterized test once per kind of view, with the kind in the test's name. The tests
// of the base fixture need no view and run once.
INSTANTIATE_TEST_SUITE_P(Kinds, PaneTextAccessibleTest, testing::kViewKinds, testing::viewKindName);

}  // namespace
}  // namespace brindleaf
