#include "app/ui/shortened_text_label.h"

#include <gtest/gtest.h>

#include "app/shell/test_application.h"

namespace brindleaf {
namespace {

// A name with line breaks asks for one line as wide as the name with spaces, so that it is not
// cut short beside free room, and never for the height of two lines.
TEST(ShortenedTextLabel, ALineBreakInTheTextAsksForOneLine) {
    testing::application();
    ShortenedTextLabel spaced(Qt::ElideMiddle);
    spaced.setText("report final version.txt");
    for (const char* text :
         {"report\nfinal\nversion.txt", "report\rfinal\rversion.txt", "report\u2028final\u2029version.txt"}) {
        SCOPED_TRACE(text);
        ShortenedTextLabel label(Qt::ElideMiddle);
        label.setText(QString::fromUtf8(text));
        EXPECT_EQ(label.sizeHint(), spaced.sizeHint());
        EXPECT_EQ(label.minimumSizeHint().height(), spaced.sizeHint().height());
        EXPECT_EQ(label.sizeHint().height(), label.fontMetrics().height());
    }
}

// At the width it asks for, a label shows its whole text.
TEST(ShortenedTextLabel, TheWidthAskedForShowsTheWholeText) {
    testing::application();
    for (const char* text : {"plain.txt", "b & c.txt", "a.json", "two lines with a long name.txt", "iiiiiiiiiiiii",
                             "WWWWWWWWW", "main.c @ 1a2b3c4d", "~ › Projects › app"}) {
        for (QFont::Weight weight : {QFont::Normal, QFont::DemiBold}) {
            for (double points : {9.0, 10.0, 12.0}) {
                SCOPED_TRACE(std::string(text) + " " + std::to_string(points));
                ShortenedTextLabel label(Qt::ElideMiddle);
                QFont font = label.font();
                font.setPointSizeF(points);
                font.setWeight(weight);
                label.setFont(font);
                label.setText(QString::fromUtf8(text));
                EXPECT_EQ(label.fontMetrics().elidedText(label.text(), Qt::ElideMiddle, label.sizeHint().width()),
                          label.text());
            }
        }
    }
}

}  // namespace
}  // namespace brindleaf
