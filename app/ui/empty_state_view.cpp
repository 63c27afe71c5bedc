/*
 * Lays out a symbol, a title and a wrapping description between two equal stretches, which keep
 * the column in the middle of the view's height. The setters write straight into the labels and
 * the getters read them back, so the labels are the only store of the texts. A button joins the
 * column when it is first asked for, and a flag decides whether painting lays a tint beneath it
 * all.
 */
#include "app/ui/empty_state_view.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/base/display_text.h"
#include "app/shell/symbol_images.h"
#include "app/ui/diff_palette.h"

namespace brindleaf {

EmptyStateView::EmptyStateView(const char* objectName, std::string_view symbol, const QString& title, QWidget* parent)
    : QWidget(parent) {
    const QString name = QString::fromLatin1(objectName);
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->addStretch(1);

    auto* image = new QLabel(this);
    image->setAlignment(Qt::AlignCenter);
    SymbolImages::showInLabel(image, symbol, 40, SymbolImages::Tone::secondary);
    layout->addWidget(image);

    m_title = new QLabel(this);
    m_title->setObjectName(name + QStringLiteral("Title"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    QFont font = m_title->font();
    // Relative to the label's own font, so the title keeps its proportion to it: 10 points become
    // 14.
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    m_title->setFont(font);
    layout->addWidget(m_title);

    m_description = new QLabel(this);
    m_description->setObjectName(name + QStringLiteral("Description"));
    m_description->setTextFormat(Qt::PlainText);
    m_description->setAlignment(Qt::AlignCenter);
    m_description->setWordWrap(true);
    m_description->setForegroundRole(QPalette::PlaceholderText);
    m_description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_description);
    layout->addStretch(1);
    setTitle(title);
}

// The label gets the shortened text while assistive tools get the full title, so title() returns
// what is displayed, not necessarily what was passed in.
void EmptyStateView::setTitle(const QString& title) {
    m_title->setText(DisplayText::shortened(title));
    setAccessibleName(title);
}

void EmptyStateView::setDescription(const QString& description) {
    m_description->setText(DisplayText::shortened(description));
    m_description->setVisible(!description.isEmpty());
}

QString EmptyStateView::title() const {
    return m_title->text();
}

QString EmptyStateView::description() const {
    return m_description->text();
}

QPushButton* EmptyStateView::button() {
    if (!m_button) {
        m_button = new QPushButton(this);
        m_button->setObjectName(objectName() + QStringLiteral("Button"));
        // The constructor installs a QVBoxLayout, so the cast holds.
        auto* layout = static_cast<QVBoxLayout*>(this->layout());
        // Under the description, above the lower stretch.
        const int index = layout->count() - 1;
        // With the constructor's five items the index is 4: the gap goes in at 4 and the button at
        // 5, which pushes the lower stretch to 6.
        layout->insertSpacing(index, 4);
        layout->insertWidget(index + 1, m_button, 0, Qt::AlignHCenter);
    }
    return m_button;
}

void EmptyStateView::setTinted(bool tinted) {
    if (m_tinted == tinted) return;
    m_tinted = tinted;
    update();
}

void EmptyStateView::paintEvent(QPaintEvent*) {
    if (!m_tinted) return;
    QPainter painter(this);
    painter.fillRect(rect(), DiffPalette::withAlpha(palette().color(QPalette::Highlight), 0.08));
}

}  // namespace brindleaf
