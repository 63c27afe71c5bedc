#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace brindleaf {

class MergeSession;

// The bar below the merge result: the conflicts left, with an orange triangle or a green check,
// and whether the result is saved.
class MergeStatusBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 26;

    explicit MergeStatusBar(MergeSession& session, QWidget* parent = nullptr);
    void refresh();

private:
    QPointer<MergeSession> m_session;
    QLabel* m_symbol = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_saveSymbol = nullptr;
    QLabel* m_save = nullptr;
};

}  // namespace brindleaf
