#pragma once

#include <cstdint>

#include <QPointer>
#include <QWidget>

#include "app/comparison/comparison_session.h"
#include "core/diff/line_diff_result.h"

class QActionGroup;
class QHBoxLayout;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace brindleaf {

class CapsuleLabel;

// The change counts as small coloured chips: inserted, deleted and changed lines, moved blocks;
// a chip only for a count above zero.
class DiffStatChips : public QWidget {
    Q_OBJECT

public:
    explicit DiffStatChips(QWidget* parent = nullptr);
    void show(const DiffStatistics& statistics, std::int64_t moved);

    CapsuleLabel* inserted() const { return m_inserted; }
    CapsuleLabel* deleted() const { return m_deleted; }
    CapsuleLabel* changed() const { return m_changed; }
    CapsuleLabel* moved() const { return m_moved; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void recolor();

    CapsuleLabel* m_inserted = nullptr;
    CapsuleLabel* m_deleted = nullptr;
    CapsuleLabel* m_changed = nullptr;
    CapsuleLabel* m_moved = nullptr;
};

// The strip along the bottom of a comparison window: progress, the result in words, the change
// counts, the selected difference, Compare Bytes, the last save, the options in force, the caret,
// and the wrap toggle and syntax language menu.
class StatusBarView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 26;

    explicit StatusBarView(ComparisonSession& session, QWidget* parent = nullptr);

    void refresh();

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuildLanguageMenu();

    QPointer<ComparisonSession> m_session;
    QProgressBar* m_progress = nullptr;
    QLabel* m_summary = nullptr;
    DiffStatChips* m_chips = nullptr;
    QLabel* m_position = nullptr;
    QPushButton* m_compareBytes = nullptr;
    QWidget* m_saveMessage = nullptr;
    QLabel* m_saveText = nullptr;
    QLabel* m_options = nullptr;
    QLabel* m_caret = nullptr;
    QToolButton* m_wrap = nullptr;
    QToolButton* m_language = nullptr;
    QMenu* m_languageMenu = nullptr;
    QPointer<QActionGroup> m_languageGroup;
};

}  // namespace brindleaf
