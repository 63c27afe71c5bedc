#pragma once

#include <array>
#include <string_view>

#include <QFont>
#include <QSizeF>
#include <QTextOption>

namespace brindleaf {

class AppDefaults;

// How editor text is set: font, tab stops, line height and the two paragraph styles. Every editor
// derives it the same way from the settings, so the same settings give the same line height and
// tab stops in every window. Every line fragment is exactly `lineHeight` tall, which the row
// geometry relies on.
struct EditorMetrics {
    static constexpr std::string_view kFontNameKey = "EditorFontName";
    static constexpr std::string_view kFontSizeKey = "EditorFontSize";
    static constexpr std::string_view kTabWidthKey = "EditorTabWidth";
    static constexpr std::string_view kSystemFontName = "System";
    // The names the settings offer; "System" is the monospaced system font.
    static constexpr std::array<std::string_view, 5> fontChoices = {"System", "DejaVu Sans Mono", "Liberation Mono",
                                                                    "Noto Sans Mono", "Courier New"};

    // What text of one paragraph style carries.
    struct TextAttributes {
        QFont font;
        QTextOption paragraphStyle;
        bool operator==(const TextAttributes& other) const;
    };

    QFont font;
    int tabWidth = 4;
    double lineHeight = 0;      // whole points
    double characterWidth = 0;  // advance of "0"
    QSizeF insets{4, 6};
    QTextOption paragraphStyle;          // lines clipped
    QTextOption wrappingParagraphStyle;  // lines wrapped at word boundaries

    EditorMetrics() : EditorMetrics(QFont(), 4) {}
    EditorMetrics(const QFont& font, int tabWidth);

    static EditorMetrics fromSettings(const AppDefaults& defaults);

    TextAttributes textAttributes(bool wrapping = false) const {
        return TextAttributes{.font = font, .paragraphStyle = wrapping ? wrappingParagraphStyle : paragraphStyle};
    }
};

}  // namespace brindleaf
