/*
 * Runs the dialog in which a folder window's exclusion rules are edited. The sheet works on its
 * own copy, m_rules, and its row widgets are thrown away and built again from that copy when a
 * rule is added, removed or given another field or comparison. An editor in a row calls a setter
 * with the rule's id; the setter finds the rule, changes it, and then calls rebuildRows if the row
 * needs other widgets, refreshState if only warnings and buttons can change, or neither.
 * rebuildRows ends in refreshState, which switches Apply and Remove All on and off. Edits leave
 * through the callback that apply calls.
 */
#include "app/folder_window/folder_rules_sheet.h"

#include <algorithm>

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shell/symbol_images.h"
#include "app/ui/view_text.h"

namespace brindleaf {

using namespace ViewText;

namespace {

// The day is the local one, since fromMSecsSinceEpoch gives local time. fromDate converts the same
// way, so the day shown and the day stored agree.
QDate toDate(FolderDate date) {
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(millis).date();
}

// Rule dates are whole seconds: the settings keep them as seconds in a double, which holds those
// exactly, so a rule reads back equal to itself (and a saved filter set stays the current one).
FolderDate wholeSeconds(std::chrono::system_clock::time_point time) {
    // floor rounds down on both sides of the epoch: 10.9 s becomes 10 s and -1.5 s becomes -2 s,
    // where a plain cast would give -1 s.
    return std::chrono::time_point_cast<FolderDate::duration>(std::chrono::floor<std::chrono::seconds>(time));
}

FolderDate fromDate(QDate date, FolderDate previous) {
    // The time of day the rule had is kept; only the calendar day changes.
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(previous.time_since_epoch()).count();
    // Local time again: for a rule dated 10 March 14:30:05, picking 7 March gives 7 March
    // 14:30:05.
    QDateTime kept = QDateTime::fromMSecsSinceEpoch(millis);
    kept.setDate(date);
    return wholeSeconds(FolderDate(std::chrono::milliseconds(kept.toMSecsSinceEpoch())));
}

}  // namespace

// The text is empty, but unit and date are filled in already, so switching the rule to a size or
// date field finds a usable value there.
FolderRule FolderRulesSheet::newRule() {
    return FolderRule::make(FolderRule::Field::name, FolderRule::Comparison::contains, {},
                            FolderRule::SizeUnit::kilobytes, wholeSeconds(std::chrono::system_clock::now()));
}

std::string FolderRulesSheet::prompt(const FolderRule& rule) {
    // The field is tested before the comparison, so a path rule shows the path example even when
    // it compares by pattern or regular expression.
    if (rule.field == FolderRule::Field::path || rule.field == FolderRule::Field::pathIgnoringCase)
        return "build/ or docs/old";
    if (rule.comparison == FolderRule::Comparison::isLike) return "*.log";
    if (rule.comparison == FolderRule::Comparison::matchesRegex) return "^tmp-\\d+$";
    return ".log";
}

// Builds the fixed parts once; only the rows inside m_list are replaced later. The order matters
// at the end: rebuildRows needs m_list, m_rows, m_apply and m_removeAll to exist.
FolderRulesSheet::FolderRulesSheet(FolderRuleSet rules, Apply apply, QWidget* parent)
    : QDialog(parent), m_rules(std::move(rules)), m_apply_action(std::move(apply)) {
    setObjectName("folderRulesSheet");
    setWindowTitle(QStringLiteral("Exclusion Rules"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(680);
    setMinimumHeight(340);
    // Gives the user a row to fill in at once. This happens on opening only: removing the last
    // rule later leaves the list empty.
    if (m_rules.rules.empty()) m_rules.rules.push_back(newRule());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Exclusion Rules"), this);
    QFont headline = title->font();
    headline.setWeight(QFont::DemiBold);
    title->setFont(headline);
    column->addWidget(title);

    auto* matchRow = new QHBoxLayout;
    matchRow->setSpacing(6);
    matchRow->addWidget(new QLabel(QStringLiteral("Leave out items that match"), this));
    m_match = new QComboBox(this);
    name(m_match, "folderRulesMatch", QStringLiteral("Match"));
    for (FolderRuleSet::Match match : {FolderRuleSet::Match::any, FolderRuleSet::Match::all})
        m_match->addItem(q(FolderRuleSet::title(match)), static_cast<int>(match));
    // The indexes follow the order of the loop above: any is 0, all is 1. Change both together.
    m_match->setCurrentIndex(m_rules.match == FolderRuleSet::Match::any ? 0 : 1);
    m_match->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated fires for a user's choice and not for setCurrentIndex, so filling the box from
    // code does not call the setter.
    connect(m_match, &QComboBox::activated, this,
            [this](int index) { setMatch(static_cast<FolderRuleSet::Match>(m_match->itemData(index).toInt())); });
    matchRow->addWidget(m_match);
    matchRow->addWidget(new QLabel(QStringLiteral("of these rules:"), this));
    matchRow->addStretch(1);
    column->addLayout(matchRow);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("folderRulesList");
    scroll->setWidgetResizable(true);
    scroll->setMinimumHeight(120);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list = new QWidget(scroll);
    // The layout has to be on m_list before setWidget, or the scroll area would not show the
    // widget.
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 2, 0, 2);
    m_rows->setSpacing(8);
    scroll->setWidget(m_list);
    column->addWidget(scroll, 1);

    auto* add = new QPushButton(SymbolImages::icon("plus"), QStringLiteral("Add Rule"), this);
    add->setObjectName("folderRulesAdd");
    // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
    // then take Return. Switching this off here and on the other side buttons leaves Return to
    // Apply.
    add->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, &FolderRulesSheet::addRule);
    column->addWidget(add, 0, Qt::AlignLeft);

    auto* explanation = new QLabel(
        QStringLiteral("Excluded items are never compared or touched by a sync. A rule that matches an item on "
                       "either side leaves it out on both. Size and date rules apply to files only; empty rules are "
                       "ignored."),
        this);
    explanation->setWordWrap(true);
    explanation->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(explanation);

    auto* buttons = new QHBoxLayout;
    m_removeAll = new QPushButton(QStringLiteral("Remove All"), this);
    m_removeAll->setObjectName("folderRulesRemoveAll");
    m_removeAll->setAutoDefault(false);
    connect(m_removeAll, &QPushButton::clicked, this, &FolderRulesSheet::removeAll);
    buttons->addWidget(m_removeAll);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName("folderRulesCancel");
    cancel->setAutoDefault(false);
    // reject closes the sheet without calling m_apply_action, so the edited copy is simply
    // dropped.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    m_apply = new QPushButton(QStringLiteral("Apply"), this);
    m_apply->setObjectName("folderRulesApply");
    m_apply->setDefault(true);
    connect(m_apply, &QPushButton::clicked, this, &FolderRulesSheet::apply);
    buttons->addWidget(m_apply);
    column->addLayout(buttons);

    rebuildRows();
}

// Gives null for an unknown id. The pointer goes into the vector, so adding or removing a rule can
// invalidate it; use it at once and keep the id instead.
FolderRule* FolderRulesSheet::find(const std::string& id) {
    auto found =
        std::find_if(m_rules.rules.begin(), m_rules.rules.end(), [&](const FolderRule& rule) { return rule.id == id; });
    return found == m_rules.rules.end() ? nullptr : &*found;
}

void FolderRulesSheet::addRule() {
    m_rules.rules.push_back(newRule());
    rebuildRows();
}

// An id that is not in the set removes nothing, and the rows are still rebuilt.
void FolderRulesSheet::removeRule(const std::string& id) {
    std::erase_if(m_rules.rules, [&](const FolderRule& rule) { return rule.id == id; });
    rebuildRows();
}

void FolderRulesSheet::removeAll() {
    m_rules.rules.clear();
    rebuildRows();
}

// The row is rebuilt because both the comparisons on offer and the kind of value editor depend on
// the field. Text, unit and date stay in the rule, so switching back brings them up again.
void FolderRulesSheet::setField(const std::string& id, FolderRule::Field field) {
    FolderRule* rule = find(id);
    if (!rule || rule->field == field) return;
    rule->field = field;
    const std::vector<FolderRule::Comparison>& offered = FolderRule::comparisons(field);
    // For example, a rule with isLike moved to the size field, which does not offer it, ends up
    // with is, the first entry there.
    if (std::find(offered.begin(), offered.end(), rule->comparison) == offered.end())
        rule->comparison = offered.front();
    rebuildRows();
}

// A rebuild is needed here too: the placeholder depends on the comparison, and the same text can
// be fine for contains and a problem for matchesRegex.
void FolderRulesSheet::setComparison(const std::string& id, FolderRule::Comparison comparison) {
    if (FolderRule* rule = find(id)) rule->comparison = comparison;
    rebuildRows();
}

// Runs on every keystroke, so it only refreshes the state. Rebuilding the rows would replace the
// line edit being typed in and lose its focus and cursor.
void FolderRulesSheet::setText(const std::string& id, std::string text) {
    if (FolderRule* rule = find(id)) rule->text = std::move(text);
    refreshState();
}

// The combo box already shows the unit picked, so only the stored rule changes.
void FolderRulesSheet::setSizeUnit(const std::string& id, FolderRule::SizeUnit unit) {
    if (FolderRule* rule = find(id)) rule->sizeUnit = unit;
}

// Stores the whole point in time as given. The date editor passes its day through fromDate first,
// which keeps the time of day.
void FolderRulesSheet::setDate(const std::string& id, FolderDate date) {
    if (FolderRule* rule = find(id)) rule->date = date;
}

void FolderRulesSheet::setMatch(FolderRuleSet::Match match) {
    m_rules.match = match;
}

void FolderRulesSheet::apply() {
    for (const FolderRule& rule : m_rules.rules) {
        // Checked again because apply can be called directly, without going through the button
        // that refreshState disables.
        if (rule.problem()) return;
    }
    // The callback gets its own copy and runs before accept, so the receiver has the new rules by
    // the time the dialog reports that it finished. Without a callback the sheet just closes.
    if (m_apply_action) m_apply_action(m_rules);
    accept();
}

void FolderRulesSheet::rebuildRows() {
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        // A rebuild is often started by a signal from a widget in one of these rows, such as the
        // field box or the remove button. Deleting it right here would destroy the sender in the
        // middle of its signal, so the old rows live on as children of m_list until the event loop
        // runs.
        if (QWidget* widget = item->widget()) widget->deleteLater();
        // takeAt gives up ownership of the item. The trailing stretch is an item without a widget,
        // hence the check above.
        delete item;
    }
    for (const FolderRule& rule : m_rules.rules) {
        // The callbacks below capture this copy, as the reference to the rule does not outlive a
        // change to the vector.
        const std::string id = rule.id;
        auto* row = new QWidget(m_list);
        row->setObjectName(QStringLiteral("folderRuleRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);

        auto* field = new QComboBox(row);
        name(field, "folderRuleField", QStringLiteral("Field"));
        field->setFixedWidth(170);
        for (FolderRule::Field each : FolderRule::allFields())
            field->addItem(q(FolderRule::title(each)), static_cast<int>(each));
        field->setCurrentIndex(field->findData(static_cast<int>(rule.field)));
        connect(field, &QComboBox::activated, this, [this, id, field](int index) {
            setField(id, static_cast<FolderRule::Field>(field->itemData(index).toInt()));
        });
        line->addWidget(field);

        auto* comparison = new QComboBox(row);
        name(comparison, "folderRuleComparison", QStringLiteral("Comparison"));
        comparison->setFixedWidth(200);
        for (FolderRule::Comparison each : FolderRule::comparisons(rule.field))
            comparison->addItem(q(FolderRule::title(each, rule.field)), static_cast<int>(each));
        // setField keeps the comparison among those the field offers, so findData has an entry to
        // find.
        comparison->setCurrentIndex(comparison->findData(static_cast<int>(rule.comparison)));
        connect(comparison, &QComboBox::activated, this, [this, id, comparison](int index) {
            setComparison(id, static_cast<FolderRule::Comparison>(comparison->itemData(index).toInt()));
        });
        line->addWidget(comparison);

        if (rule.field == FolderRule::Field::size) {
            auto* size = new QLineEdit(q(rule.text), row);
            name(size, "folderRuleValue", QStringLiteral("Size"));
            size->setPlaceholderText(QStringLiteral("10"));
            size->setFixedWidth(80);
            // textEdited reports typing only, so text set from code does not come back through
            // setText.
            connect(size, &QLineEdit::textEdited, this,
                    [this, id](const QString& text) { setText(id, text.toStdString()); });
            line->addWidget(size);
            auto* unit = new QComboBox(row);
            name(unit, "folderRuleUnit", QStringLiteral("Unit"));
            unit->setFixedWidth(80);
            for (FolderRule::SizeUnit each : FolderRule::allSizeUnits())
                unit->addItem(q(FolderRule::title(each)), static_cast<int>(each));
            unit->setCurrentIndex(unit->findData(static_cast<int>(rule.sizeUnit)));
            connect(unit, &QComboBox::activated, this, [this, id, unit](int index) {
                setSizeUnit(id, static_cast<FolderRule::SizeUnit>(unit->itemData(index).toInt()));
            });
            line->addWidget(unit);
        } else if (rule.field == FolderRule::Field::modificationDate) {
            auto* date = new QDateEdit(toDate(rule.date), row);
            name(date, "folderRuleDate", QStringLiteral("Date"));
            date->setCalendarPopup(true);
            // dateChanged also fires for changes made from code, but the initial date is passed to
            // the constructor before this connection exists. The rule is looked up anew so that
            // its present time of day is the one kept.
            connect(date, &QDateEdit::dateChanged, this, [this, id](QDate day) {
                if (FolderRule* current = find(id)) setDate(id, fromDate(day, current->date));
            });
            line->addWidget(date);
        } else {
            auto* value = new QLineEdit(q(rule.text), row);
            name(value, "folderRuleValue", QStringLiteral("Value"));
            value->setPlaceholderText(q(prompt(rule)));
            connect(value, &QLineEdit::textEdited, this,
                    [this, id](const QString& text) { setText(id, text.toStdString()); });
            line->addWidget(value, 1);
        }
        line->addStretch(0);

        auto* warning = new QLabel(row);
        warning->setObjectName("folderRuleProblem");
        warning->setPixmap(SymbolImages::pixmap("exclamationmark.triangle.fill", 16, orange(), devicePixelRatioF()));
        line->addWidget(warning);

        auto* remove = new QToolButton(row);
        name(remove, "folderRuleRemove", QStringLiteral("Remove Rule"));
        remove->setIcon(SymbolImages::icon("minus.circle", SymbolImages::Tone::secondary));
        remove->setAutoRaise(true);
        remove->setToolTip(QStringLiteral("Remove this rule"));
        connect(remove, &QToolButton::clicked, this, [this, id] { removeRule(id); });
        line->addWidget(remove);
        // refreshState uses this property to get from a row back to its rule.
        row->setProperty("ruleId", q(id));
        m_rows->addWidget(row);
    }
    // Takes up the spare height, so that a few rows stay at the top.
    m_rows->addStretch(1);
    refreshState();
}

// Brings warnings and buttons in line with m_rules without touching the editors. With two rules,
// one a size of "abc", only that row shows its icon but Apply goes off for the whole sheet. An
// empty set has no problems, so Apply stays on and Remove All goes off.
void FolderRulesSheet::refreshState() {
    const bool problems = std::any_of(m_rules.rules.begin(), m_rules.rules.end(),
                                      [](const FolderRule& rule) { return rule.problem().has_value(); });
    for (QWidget* row : m_list->findChildren<QWidget*>(QStringLiteral("folderRuleRow"), Qt::FindDirectChildrenOnly)) {
        FolderRule* rule = find(row->property("ruleId").toString().toStdString());
        auto* warning = row->findChild<QLabel*>(QStringLiteral("folderRuleProblem"));
        // Rows waiting for deletion are still found here. If their rule is gone, find gives null
        // and they are skipped; otherwise they are updated along with the new row.
        if (!rule || !warning) continue;
        std::optional<std::string> problem = rule->problem();
        warning->setVisible(problem.has_value());
        warning->setToolTip(problem ? q(*problem) : QString());
        warning->setAccessibleName(problem ? q(*problem) : QString());
    }
    m_apply->setEnabled(!problems);
    m_removeAll->setEnabled(!m_rules.rules.empty());
}

}  // namespace brindleaf
