/*
 * Edits the editor font, its size and tab width, and the view defaults of new windows, all kept in
 * the shared AppDefaults. The constructor fills the pickers and ties each control to its key;
 * refresh then brings the stored values back into the controls and hands the resulting
 * EditorMetrics to the preview. The preview lays its line out once to find its height and again to
 * paint it, both times through lay, so the two agree. The controls do not touch the preview
 * directly: it changes when refresh runs.
 */
#include "app/settings/editor_settings_tab.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextLayout>

#include "app/settings/settings_controls.h"
#include "app/shell/app_defaults.h"
#include "app/shell/comparison_settings.h"
#include "app/ui/editor_metrics.h"

namespace brindleaf {

// The preview line in the editor font, on the text background in a rounded rectangle.
class FontPreview : public QWidget {
public:
    explicit FontPreview(QWidget* parent) : QWidget(parent) {
        setObjectName("settingsFontPreview");
        setAccessibleName("Font preview");
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // The tab before the comment makes the chosen tab width visible in the preview.
    static constexpr const char* kText = "let example = \"The quick brown fox\"\t// 123";

    void setEditorMetrics(const EditorMetrics& metrics) {
        m_metrics = metrics;
        // The height is measured with m_metrics, so the new metrics must be in place first. The
        // two calls after it announce the new size hint and repaint.
        fitHeight();
        updateGeometry();
        update();
    }
    const EditorMetrics& editorMetrics() const { return m_metrics; }

    QSize sizeHint() const override {
        const QFontMetrics metrics(m_metrics.font);
        // The hint is for the unwrapped line. The 12 is a margin of 6 on each side, which must
        // match the 6, 6 offset in paintEvent and the width() - 12 given to lay.
        return {metrics.horizontalAdvance(QString(kText)) + 12, metrics.height() + 12};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // fitHeight changes the height and so causes another resize event. Acting on width changes
        // alone keeps that from going round in a loop.
        if (event->size().width() != event->oldSize().width()) fitHeight();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().base());
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
        painter.setPen(palette().color(QPalette::Text));
        QTextLayout layout;
        lay(layout, width() - 12);
        layout.draw(&painter, QPointF(6, 6));
    }

private:
    // A large font wraps the line within the row instead of cutting it off. The height is set
    // outright: a height for the width was not followed when the window's fixed size changed.
    void fitHeight() {
        QTextLayout layout;
        // Rounded up so that the last line is not cut: two lines of 17.2 make 34.4, which becomes
        // 35, and 47 with the margins.
        setFixedHeight(static_cast<int>(std::ceil(lay(layout, width() - 12))) + 12);
    }

    // Lays the line out in `width`, with the tab stops of the editor itself; returns its height.
    double lay(QTextLayout& layout, int width) const {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // A character width of 8 with a tab width of 4 puts the stops 32 apart. Without a positive
        // product, the default distance of QTextOption stays.
        const double stop = m_metrics.characterWidth * m_metrics.tabWidth;
        if (stop > 0) option.setTabStopDistance(stop);
        layout.setText(QString(kText));
        layout.setFont(m_metrics.font);
        layout.setTextOption(option);
        double height = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width passed in is negative while the widget is narrower than its margins.
            line.setLineWidth(std::max(width, 1));
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        layout.endLayout();
        return height;
    }

private:
    EditorMetrics m_metrics;
};

namespace {

constexpr std::array<int, 4> kTabWidths = {2, 3, 4, 8};
constexpr std::array<int, 7> kContextLines = {0, 1, 2, 3, 5, 10, 20};

}  // namespace

std::vector<std::string> EditorSettingsTab::offeredFonts(const QStringList& families) {
    std::vector<std::string> offered;
    for (std::string_view name : EditorMetrics::fontChoices) {
        // The match ignores case, but the candidate's own spelling is returned, not the installed
        // family's, so that is what gets stored.
        if (name == EditorMetrics::kSystemFontName ||
            families.contains(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())), Qt::CaseInsensitive))
            offered.emplace_back(name);
    }
    return offered;
}

EditorSettingsTab::EditorSettingsTab(const QStringList& families, QWidget* parent) : SettingsForm(parent) {
    QFormLayout* text = addSection({}, "Changes apply to open comparisons right away.");
    m_font = SettingsControls::picker(this, "settingsFontPicker");
    for (const std::string& name : offeredFonts(families)) {
        const QString stored = QString::fromStdString(name);
        // The label of the system font differs from the name stored for it, so the name travels as
        // item data.
        m_font->addItem(name == EditorMetrics::kSystemFontName ? QString("System Monospaced") : stored, stored);
    }
    SettingsControls::bindStringPicker(m_font, EditorMetrics::kFontNameKey);
    text->addRow("Font", m_font);

    m_size = new QSpinBox(this);
    m_size->setObjectName("settingsFontSize");
    m_size->setRange(9, 28);
    m_size->setSuffix(" pt");
    // valueChanged also fires when code sets the value, so refresh has to block signals; otherwise
    // merely showing 12.7 as 12 would store 12.
    connect(m_size, &QSpinBox::valueChanged, this,
            [](int size) { AppDefaults::shared().setDouble(EditorMetrics::kFontSizeKey, static_cast<double>(size)); });
    text->addRow("Size", m_size);

    m_tabWidth = SettingsControls::picker(this, "settingsTabWidth");
    for (int width : kTabWidths) m_tabWidth->addItem(QString::number(width) + " spaces", width);
    SettingsControls::bindIntegerPicker(m_tabWidth, EditorMetrics::kTabWidthKey);
    text->addRow("Tab width", m_tabWidth);

    m_preview = new FontPreview(this);
    text->addRow(m_preview);

    QFormLayout* defaults = addSection("Defaults for new windows");
    m_syntaxHighlighting = SettingsControls::toggle(this, "Syntax highlighting", "settingsSyntaxHighlighting",
                                                    ComparisonSettings::kSyntaxHighlightingKey);
    m_wrapLines = SettingsControls::toggle(this, "Wrap lines", "settingsWrapLines", ComparisonSettings::kWrapLinesKey);
    m_syncScrolling = SettingsControls::toggle(this, "Synchronize horizontal scrolling", "settingsSyncScrolling",
                                               ComparisonSettings::kSyncHorizontalScrollingKey);
    defaults->addRow(m_syntaxHighlighting);
    defaults->addRow(m_wrapLines);
    defaults->addRow(m_syncScrolling);
    m_contextLines = SettingsControls::picker(this, "settingsContextLines");
    for (int lines : kContextLines)
        m_contextLines->addItem(lines == 0 ? QString("None") : QString::number(lines), lines);
    m_contextLines->setToolTip("How many unchanged lines Show Only Differences keeps around each difference");
    SettingsControls::bindIntegerPicker(m_contextLines, ComparisonSettings::kFoldContextLinesKey);
    defaults->addRow("Lines around differences", m_contextLines);

    finishForm();
}

void EditorSettingsTab::refresh() {
    const AppDefaults& store = AppDefaults::shared();
    SettingsControls::showString(m_font,
                                 store.stringValue(EditorMetrics::kFontNameKey, EditorMetrics::kSystemFontName));
    {
        // Shown whole, stored as it is: 12.7 shows as 12 pt and stays 12.7.
        const QSignalBlocker blocker(m_size);
        const double size = store.doubleValue(EditorMetrics::kFontSizeKey).value_or(12);
        // 12.7 gives 12, 40 gives 28 and 3 gives 9, the limits of the spin box. NaN and infinity
        // are sorted out first, as converting them to int is undefined, and show as 12.
        m_size->setValue(std::isfinite(size) ? static_cast<int>(std::clamp(std::trunc(size), 9.0, 28.0)) : 12);
    }
    SettingsControls::showInteger(m_tabWidth, store.value(EditorMetrics::kTabWidthKey), 4);
    // Through the editors' own reading, which clamps the size, so the preview is what they show.
    m_preview->setEditorMetrics(EditorMetrics::fromSettings(store));
    const ComparisonSettings comparison = ComparisonSettings::fromSettings(store);
    SettingsControls::showToggle(m_syntaxHighlighting, comparison.isSyntaxHighlightingEnabled);
    SettingsControls::showToggle(m_wrapLines, comparison.wrapsLines);
    SettingsControls::showToggle(m_syncScrolling, comparison.syncsHorizontalScrolling);
    // The 3 is also named in the help text on Show Only Differences.
    SettingsControls::showInteger(m_contextLines, store.value(ComparisonSettings::kFoldContextLinesKey), 3);
}

}  // namespace brindleaf
