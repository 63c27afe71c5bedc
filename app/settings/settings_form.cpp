/*
 * Lays sections out in one column and keeps a tab's controls level with the store. A tab's
 * constructor adds its sections and rows, then calls finishForm; from there each store change and
 * each showing runs the tab's own refresh.
 */
#include "app/settings/settings_form.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "app/shell/app_defaults.h"

namespace brindleaf {

SettingsForm::SettingsForm(QWidget* parent) : QWidget(parent), m_column(new QVBoxLayout(this)) {
    m_column->setSpacing(6);
    // A value written elsewhere (a comparison window, another instance) shows at once.
    connect(&AppDefaults::shared(), &AppDefaults::changed, this, [this] { refresh(); });
}

QFormLayout* SettingsForm::addSection(const QString& header, const QString& footer) {
    auto* box = new QGroupBox(header, this);
    auto* rows = new QFormLayout(box);
    rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    rows->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_column->addWidget(box);
    if (!footer.isEmpty()) {
        auto* note = new QLabel(footer, this);
        note->setWordWrap(true);
        note->setForegroundRole(QPalette::PlaceholderText);
        QFont small = note->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        note->setFont(small);
        note->setContentsMargins(8, 0, 8, 8);
        m_column->addWidget(note);
    }
    return rows;
}

// The stretch comes last, so spare height gathers below the sections. The virtual refresh reaches
// the tab's override because the tab's own constructor is already running.
void SettingsForm::finishForm() {
    m_column->addStretch(1);
    refresh();
}

void SettingsForm::showEvent(QShowEvent* event) {
    refresh();
    QWidget::showEvent(event);
}

}  // namespace brindleaf
