#pragma once

#include <QWidget>

class QLabel;

namespace brindleaf {

class HomeSession;

// The dashed area that takes two files, two folders or a patch.
class DropArea : public QWidget {
    Q_OBJECT

public:
    DropArea(HomeSession* session, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateSymbol();
    HomeSession* m_session;
    QLabel* m_symbol;
};

}  // namespace brindleaf
