#pragma once

#include <optional>

#include <QPointer>
#include <QWidget>

#include "app/merge/merge_session.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace brindleaf {

class MergeSession;

// Beside the merge result: which conflict is current, the texts of its sides, one button per
// way of resolving it, and once no conflict is left, that the result is ready to review and save.
class ConflictPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 260;
    static constexpr int kIdealWidth = 320;
    static constexpr int kMaximumWidth = 460;

    explicit ConflictPanel(MergeSession& session, QWidget* parent = nullptr);
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Lets the sides' scroll area grow to the height of the sides wrapped at its width.
    void fitSides();

    QPointer<MergeSession> m_session;
    QLabel* m_title = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QWidget* m_current = nullptr;  // the sides, the buttons and the note
    QLabel* m_noCurrent = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_blocks = nullptr;
    QPushButton* m_useBase = nullptr;
    QWidget* m_done = nullptr;
    QLabel* m_doneSymbol = nullptr;
    QLabel* m_doneText = nullptr;
    QLabel* m_reviewText = nullptr;
    bool m_showsLeftovers = false;
    bool m_hasDoneSymbol = false;
    // The sides shown, so that typing elsewhere does not build them again.
    std::optional<ConflictSections> m_shown;
    bool m_hasShown = false;
};

}  // namespace brindleaf
