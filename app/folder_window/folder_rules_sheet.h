#pragma once

#include <functional>
#include <string>

#include <QDialog>

#include "core/folders/folder_rule.h"

class QComboBox;
class QPushButton;
class QVBoxLayout;

namespace brindleaf {

// Edits a folder window's exclusion rules on a copy: the given set (one new rule when it has
// none), every rule checked while typing, handed back only by Apply (off while a rule has a
// problem). Window-modal; Escape cancels and Return applies.
class FolderRulesSheet : public QDialog {
    Q_OBJECT

public:
    using Apply = std::function<void(FolderRuleSet)>;

    FolderRulesSheet(FolderRuleSet rules, Apply apply, QWidget* parent = nullptr);

    const FolderRuleSet& rules() const noexcept { return m_rules; }
    void addRule();
    void removeRule(const std::string& id);
    void removeAll();
    // A changed field keeps the comparison when the new field offers it, else takes its first.
    void setField(const std::string& id, FolderRule::Field field);
    void setComparison(const std::string& id, FolderRule::Comparison comparison);
    void setText(const std::string& id, std::string text);
    void setSizeUnit(const std::string& id, FolderRule::SizeUnit unit);
    void setDate(const std::string& id, FolderDate date);
    void setMatch(FolderRuleSet::Match match);
    void apply();

    QPushButton* applyButton() const noexcept { return m_apply; }
    QPushButton* removeAllButton() const noexcept { return m_removeAll; }
    // The value field's placeholder for a rule.
    static std::string prompt(const FolderRule& rule);
    static FolderRule newRule();

private:
    FolderRule* find(const std::string& id);
    void rebuildRows();
    void refreshState();

    FolderRuleSet m_rules;
    Apply m_apply_action;
    QComboBox* m_match = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QPushButton* m_removeAll = nullptr;
    QPushButton* m_apply = nullptr;
};

}  // namespace brindleaf
