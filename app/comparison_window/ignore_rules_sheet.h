#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QDialog>
#include <QPointer>

#include "app/comparison/comparison_session.h"
#include "core/base/uuid.h"

class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QLabel;
class QScrollArea;

namespace brindleaf {

// Edits a window's ignore rules on a copy: the session's patterns when it opens, every pattern
// checked while typing, written back only by Apply (disabled while any pattern has a problem).
class IgnoreRulesSheet : public QDialog {
    Q_OBJECT

public:
    struct Rule {
        Uuid id = Uuid::random();
        std::string pattern;
        bool operator==(const Rule&) const = default;
    };
    struct CommonRule {
        std::string_view title;
        std::string_view pattern;
    };
    static const std::vector<CommonRule>& commonRules();

    explicit IgnoreRulesSheet(ComparisonSession& session, QWidget* parent = nullptr);

    const std::vector<Rule>& rules() const noexcept { return m_rules; }
    // Appends a rule unless one has exactly this pattern.
    void add(const std::string& pattern);
    void addNewPattern();
    void remove(const Uuid& id);
    void setPattern(const Uuid& id, std::string pattern);
    void apply();

    QPushButton* applyButton() const noexcept { return m_apply; }
    QLineEdit* newPatternField() const noexcept { return m_newPattern; }
    QToolButton* commonRulesButton() const noexcept { return m_common; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildRows();
    void refreshState();

    QPointer<ComparisonSession> m_session;
    std::vector<Rule> m_rules;
    QLabel* m_empty = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_rowsHost = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QLineEdit* m_newPattern = nullptr;
    QPushButton* m_add = nullptr;
    QToolButton* m_common = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_apply = nullptr;
};

}  // namespace brindleaf
