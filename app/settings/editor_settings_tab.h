#pragma once

#include <string>
#include <vector>

#include <QStringList>

#include "app/settings/settings_form.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace brindleaf {

class FontPreview;

// The Editor tab: the editor font, its size and tab width with a preview line, and the view
// defaults of new comparison windows.
class EditorSettingsTab : public SettingsForm {
    Q_OBJECT

public:
    // `families` are the installed font families (`QFontDatabase::families()`).
    explicit EditorSettingsTab(const QStringList& families, QWidget* parent = nullptr);

    // The font names the picker offers: "System" always, every other candidate only when
    // installed, in the candidates' order.
    static std::vector<std::string> offeredFonts(const QStringList& families);

    void refresh() override;

private:
    QComboBox* m_font;
    QSpinBox* m_size;
    QComboBox* m_tabWidth;
    FontPreview* m_preview;
    QCheckBox* m_syntaxHighlighting;
    QCheckBox* m_wrapLines;
    QCheckBox* m_syncScrolling;
    QComboBox* m_contextLines;
};

}  // namespace brindleaf
