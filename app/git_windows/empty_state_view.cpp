/*
 * Lays out a centred column of symbol, bold title and optional description for a view that has
 * nothing else to show. The constructor builds the labels once; the description is filled in later
 * and can be replaced at any time.
 */
#include "app/git_windows/empty_state_view.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/shell/symbol_images.h"

namespace brindleaf {

EmptyStateView::EmptyStateView(const char* objectName, std::string_view symbol, const QString& title, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QString::fromLatin1(objectName));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    // This stretch and the equal one at the end share the spare height, which keeps the group
    // vertically centred.
    layout->addStretch(1);

    auto* image = new QLabel(this);
    image->setAlignment(Qt::AlignCenter);
    SymbolImages::showInLabel(image, symbol, 40, SymbolImages::Tone::secondary);
    layout->addWidget(image);

    m_title = new QLabel(title, this);
    // Plain text stops Qt from detecting markup, so a title containing tags appears literally.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    QFont font = m_title->font();
    // Scales the inherited size, so a 10 point font gives a 14 point title.
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    m_title->setFont(font);
    layout->addWidget(m_title);

    m_description = new QLabel(this);
    m_description->setTextFormat(Qt::PlainText);
    m_description->setAlignment(Qt::AlignCenter);
    m_description->setWordWrap(true);
    m_description->setForegroundRole(QPalette::PlaceholderText);
    m_description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_description);
    layout->addStretch(1);
    setAccessibleName(title);
}

void EmptyStateView::setDescription(const QString& description) {
    m_description->setText(description);
    // A hidden label takes no room in the layout, so an empty description leaves no gap under the
    // title.
    m_description->setVisible(!description.isEmpty());
}

QString EmptyStateView::title() const {
    return m_title->text();
}

QString EmptyStateView::description() const {
    return m_description->text();
}

}  // namespace brindleaf
