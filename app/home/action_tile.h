#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

#include "app/home/home_action.h"

class QLabel;

namespace brindleaf {

// One clickable tile of the home actions: symbol on its tint, shortcut hint, title and a two-line
// detail. Hover deepens its shadow and tints its border.
class ActionTile : public QAbstractButton {
    Q_OBJECT

public:
    // Tiles are never narrower; the home view fits as many columns of them as its width allows.
    static constexpr int kMinimumWidth = 175;

    ActionTile(HomeAction action, QWidget* parent = nullptr);
    HomeAction action() const noexcept { return m_action; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    void updateSymbol();

    HomeAction m_action;
    QLabel* m_symbol;
    QVariantAnimation m_hover;
};

}  // namespace brindleaf
