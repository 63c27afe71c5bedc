/*
 * Checks an editable text against independent answers. Table cases run one replacement each and
 * compare the new text, its line index and the reported change with expected values; the index is
 * also compared with one built afresh from the same text. A last test makes random edits to both a
 * PaneText and a QTextDocument, then expects a selection adjusted by the reported change to land
 * where Qt moved its own cursor.
 */
#include "app/text/pane_text.h"

#include <random>
#include <string>

#include <gtest/gtest.h>
#include <QTextCursor>
#include <QTextDocument>

#include "app/shell/test_application.h"
#include "app/text/pane_selection.h"

namespace brindleaf {
namespace {

struct ReplaceCase {
    const char* name;
    std::u16string before;
    int position;
    int removed;
    std::u16string inserted;
    std::u16string after;
    // The numbers run: position, characters removed, characters inserted, line of the position,
    // line feeds removed, line feeds inserted. In "joining lines", 4 characters from 1 are "b\ncd"
    // with one line feed, hence {1, 4, 0, 0, 1, 0}. The trailing flag is set just for the case
    // that replaces the whole text.
    PaneText::Change change;
};

TEST(PaneText, ReplacementsKeepTheLinesInStepAndSayWhatChanged) {
    const ReplaceCase cases[] = {
        {"typing inside a line", u"ab\ncd", 4, 0, u"x", u"ab\ncxd", {4, 0, 1, 1, 0, 0}},
        {"a new line", u"ab\ncd", 1, 0, u"\n", u"a\nb\ncd", {1, 0, 1, 0, 0, 1}},
        {"joining lines", u"ab\ncd\nef", 1, 4, u"", u"a\nef", {1, 4, 0, 0, 1, 0}},
        {"at the end after a final line feed", u"ab\n", 3, 0, u"c\nd", u"ab\nc\nd", {3, 0, 3, 1, 0, 1}},
        {"clamped past the end", u"ab", 5, 9, u"!", u"ab!", {2, 0, 1, 0, 0, 0}},
        {"everything", u"a\nb\n", 0, 4, u"z", u"z", {0, 4, 1, 0, 2, 0, true}},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        PaneText text;
        text.setText(SharedText(c.before));
        std::vector<PaneText::Change> heard;
        // Connected after `setText`, so that loading the text is not counted among the changes
        // heard.
        QObject::connect(&text, &PaneText::changed, [&](const PaneText::Change& change) {
            // Heard once the text and its lines are current.
            EXPECT_EQ(text.lines(), LineIndex(text.view()));
            heard.push_back(change);
        });
        const PaneText::Change change = text.replace(c.position, c.removed, c.inserted);
        EXPECT_EQ(text.str(), c.after);
        EXPECT_EQ(text.lines(), LineIndex(c.after));
        EXPECT_EQ(change, c.change);
        // Asserted, since `front()` on an empty vector is undefined.
        ASSERT_EQ(heard.size(), 1U);
        EXPECT_EQ(heard.front(), c.change);
    }
}

TEST(PaneText, LinesAreCountedAsTheLayoutCountsThem) {
    PaneText text;
    text.setText(SharedText(u"one\ntwo\n"));
    ASSERT_EQ(text.lineCount(), 3);
    EXPECT_EQ(text.line(0), u"one");
    EXPECT_EQ(text.line(1), u"two");
    EXPECT_EQ(text.line(2), u"");
    EXPECT_EQ(text.lineStart(2), 8);
    EXPECT_EQ(text.lineEnd(1), 7);
    EXPECT_EQ(text.lineOf(3), 0);
    EXPECT_EQ(text.lineOf(4), 1);
    EXPECT_EQ(text.lineOf(8), 2);
    text.setText(SharedText());
    EXPECT_EQ(text.lineCount(), 1);
    EXPECT_EQ(text.line(0), u"");
}

TEST(PaneText, AnEditNeverChangesTheTextOthersHold) {
    const SharedText loaded(std::u16string(u"saved text"));
    PaneText text;
    text.setText(loaded);
    EXPECT_TRUE(text.shared().sharesStorageWith(loaded));
    text.replace(0, 5, u"typed");
    EXPECT_EQ(loaded, u"saved text");
    EXPECT_EQ(text.str(), u"typed text");
    // Nothing replaced, nothing heard.
    int heard = 0;
    QObject::connect(&text, &PaneText::changed, [&] { ++heard; });
    text.replace(3, 0, u"");
    EXPECT_EQ(heard, 0);
}

TEST(PaneText, ASelectionFollowsAnEditAsATextCursorDoes) {
    testing::application();
    // A fixed seed, so a failing round comes back on the next run.
    std::mt19937 random(7);
    const std::u16string start = u"alpha beta\ngamma delta\nepsilon";
    for (int round = 0; round < 400; ++round) {
        const int size = static_cast<int>(start.size());
        const int position = static_cast<int>(random() % (size + 1));
        // The first remainder keeps the edit inside the text, the second limits it to 6
        // characters. With 30 characters and position 28, at most 2 are removed.
        const int removed = static_cast<int>(random() % (size - position + 1)) % 7;
        const std::u16string inserted = std::u16string(u"xy\nz").substr(0, random() % 5);
        const int anchor = static_cast<int>(random() % (size + 1));
        const int caret = static_cast<int>(random() % (size + 1));
        SCOPED_TRACE(::testing::Message() << "edit " << position << "+" << removed << " by " << inserted.size()
                                          << ", selection " << anchor << "-" << caret);
        QTextDocument document(QString::fromStdU16String(start));
        // Set before the edit, because Qt moves the existing cursors of a document when its text
        // changes.
        QTextCursor watcher(&document);
        watcher.setPosition(anchor);
        watcher.setPosition(caret, QTextCursor::KeepAnchor);
        QTextCursor editor(&document);
        editor.setPosition(position);
        editor.setPosition(position + removed, QTextCursor::KeepAnchor);
        editor.insertText(QString::fromStdU16String(inserted));
        if (inserted.empty()) editor.removeSelectedText();

        PaneText text;
        text.setText(SharedText(start));
        const PaneText::Change change = text.replace(position, removed, inserted);
        // Anchor and caret are compared separately, so a selection made backwards has to stay
        // backwards.
        const PaneSelection followed = PaneSelection{anchor, caret}.adjusted(change);
        EXPECT_EQ(followed.anchor, watcher.anchor());
        EXPECT_EQ(followed.position, watcher.position());
    }
}

}  // namespace
}  // namespace brindleaf
