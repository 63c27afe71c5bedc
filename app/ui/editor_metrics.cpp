/*
 * Turns a font and a tab width into the measures and paragraph styles of editor text, and reads
 * both from the settings. Stored values that are missing, out of range or of the wrong kind are
 * replaced by usable ones before the constructor derives anything from them.
 */
#include "app/ui/editor_metrics.h"

#include <algorithm>
#include <cmath>

#include <QFontDatabase>
#include <QFontMetricsF>

#include "app/shell/app_defaults.h"

namespace brindleaf {

namespace {

QFont systemMonospacedFont(double size) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(size);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::Monospace);
    return font;
}

// Compares the properties listed here and no others; one that the styles come to differ in must be
// added, or unequal styles pass as equal.
bool sameOption(const QTextOption& a, const QTextOption& b) {
    return a.wrapMode() == b.wrapMode() && a.tabStopDistance() == b.tabStopDistance() &&
           a.alignment() == b.alignment() && a.flags() == b.flags() && a.textDirection() == b.textDirection();
}

}  // namespace

bool EditorMetrics::TextAttributes::operator==(const TextAttributes& other) const {
    return font == other.font && sameOption(paragraphStyle, other.paragraphStyle);
}

EditorMetrics::EditorMetrics(const QFont& font, int tabWidth) : font(font), tabWidth(tabWidth) {
    const QFontMetricsF fontMetrics(font);
    // Rounded up, so a spacing of 14.2 gives lines of 15 and nothing is cut.
    lineHeight = std::ceil(fontMetrics.lineSpacing());
    characterWidth = fontMetrics.horizontalAdvance(QStringLiteral("0"));
    QTextOption option;
    // Qt takes the distance in pixels, not characters: 4 columns of 7.5 make 30.
    option.setTabStopDistance(tabWidth * characterWidth);
    option.setAlignment(Qt::AlignLeft);
    paragraphStyle = option;
    paragraphStyle.setWrapMode(QTextOption::NoWrap);
    wrappingParagraphStyle = option;
    // Words longer than the line still break, as a wrapping text view does.
    wrappingParagraphStyle.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

EditorMetrics EditorMetrics::fromSettings(const AppDefaults& defaults) {
    const double size = std::min(std::max(defaults.doubleValue(kFontSizeKey).value_or(12.0), 9.0), 28.0);
    const std::string name = defaults.stringValue(kFontNameKey, kSystemFontName);
    QFont font;
    const QString family = QString::fromStdString(name);
    // Looked up first, because Qt would silently substitute some other font for an unknown family.
    if (name != kSystemFontName && QFontDatabase::families().contains(family, Qt::CaseInsensitive)) {
        font = QFont(family);
        font.setPointSizeF(size);
        font.setStyleHint(QFont::Monospace);
    } else {
        font = systemMonospacedFont(size);
    }
    long long tabWidth = 4;
    // The type is tested before `get`, which throws for a string.
    if (auto stored = defaults.value(kTabWidthKey); stored && stored->is_number_integer()) {
        const long long value = stored->get<long long>();
        // Compared before narrowing to int, so a huge stored number cannot wrap round to an
        // accepted width.
        if (value == 2 || value == 3 || value == 4 || value == 8) tabWidth = value;
    }
    return EditorMetrics(font, static_cast<int>(tabWidth));
}

}  // namespace brindleaf
