/*
 * Lets the user edit the session's ignored patterns on a copy, which is written back only by
 * Apply; Cancel leaves the session as it was. The rule list is the truth and the rows are built
 * from it. Adding or removing a rule rebuilds the rows, while typing in a row changes its rule in
 * place. Both ways end in one state refresh, which checks the patterns and sets what is shown and
 * enabled.
 */
#include "app/comparison_window/ignore_rules_sheet.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/ui/symbol_icons.h"
#include "app/ui/view_text.h"
#include "core/diff/ignore_rules.h"

namespace brindleaf {

using namespace ViewText;

// Built on first use and shared by all sheets. The time rule takes optional seconds and a
// fraction, as in 21:40:05.250; the version rule needs at least one dot, so "v1.2" matches and
// "12" does not.
const std::vector<IgnoreRulesSheet::CommonRule>& IgnoreRulesSheet::commonRules() {
    static const std::vector<CommonRule> rules = {
        {"Dates (2026-10-28)", R"(\d{4}-\d{2}-\d{2})"},
        {"Times (21:40 or 21:40:05)", R"(\b\d{1,2}:\d{2}(:\d{2}(\.\d+)?)?\b)"},
        {"Version numbers (1.2.3)", R"(\bv?\d+\.\d+(\.\d+)*\b)"},
        {"UUIDs", R"(\b[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\b)"},
        {"Comments after //", "//.*$"},
        {"Comments after #", "#.*$"},
    };
    return rules;
}

IgnoreRulesSheet::IgnoreRulesSheet(ComparisonSession& session, QWidget* parent) : QDialog(parent), m_session(&session) {
    setObjectName("comparisonIgnoreRulesSheet");
    setWindowTitle("Ignore Rules");
    setWindowModality(Qt::WindowModal);
    setFixedWidth(560);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(14);
    auto* title = new QLabel("Ignore Rules", this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    stack->addWidget(title);
    auto* explanation = new QLabel(
        "Text matching these regular expressions is never a difference, e.g. timestamps or build numbers. A rule "
        "that matches a whole line makes that line equal to any other matching line.",
        this);
    explanation->setWordWrap(true);
    QPalette muted = explanation->palette();
    muted.setColor(QPalette::WindowText, secondaryColor(*explanation));
    explanation->setPalette(muted);
    stack->addWidget(explanation);

    m_empty = new QLabel("No rules yet. Add a pattern below or choose a common one.", this);
    m_empty->setObjectName("comparisonNoRulesLabel");
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMinimumHeight(60);
    m_empty->setPalette(muted);
    stack->addWidget(m_empty);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName("comparisonRuleList");
    m_scroll->setWidgetResizable(true);
    // The list grows with its rows up to this height and scrolls beyond it, so many rules do not
    // push the buttons off the screen.
    m_scroll->setMaximumHeight(220);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes straight to the rules' fields, not to the list around them.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_rowsHost = new QWidget(m_scroll);
    m_rows = new QVBoxLayout(m_rowsHost);
    m_rows->setSpacing(6);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_scroll->setWidget(m_rowsHost);
    stack->addWidget(m_scroll);

    auto* addRow = new QHBoxLayout();
    m_newPattern = new QLineEdit(this);
    name(m_newPattern, "comparisonNewPatternField", "New pattern, e.g. Build \\d+");
    m_newPattern->setPlaceholderText("New pattern, e.g. Build \\d+");
    m_newPattern->setFont(mono);
    // Return here adds the pattern and keeps the sheet open; it must not reach the default button.
    m_newPattern->installEventFilter(this);
    connect(m_newPattern, &QLineEdit::textChanged, this, [this] { refreshState(); });
    addRow->addWidget(m_newPattern, 1);
    m_add = new QPushButton("Add", this);
    name(m_add, "comparisonAddPatternButton", "Add");
    // Push buttons in a dialog are auto-default and take over Return while focused. This is turned
    // off here and for Cancel, so that Apply remains the default button.
    m_add->setAutoDefault(false);
    connect(m_add, &QPushButton::clicked, this, [this] { addNewPattern(); });
    addRow->addWidget(m_add);
    m_common = new QToolButton(this);
    name(m_common, "comparisonCommonRulesMenu", "Common Rules");
    m_common->setText("Common Rules");
    m_common->setPopupMode(QToolButton::InstantPopup);
    auto* commonMenu = new QMenu(m_common);
    for (const CommonRule& rule : commonRules()) {
        QAction* item = commonMenu->addAction(actionTitle(rule.title));
        std::string pattern(rule.pattern);
        // The pattern is kept on the menu item so that `refreshState()` can tell whether the rule
        // is already in the list.
        item->setData(q(pattern));
        connect(item, &QAction::triggered, this, [this, pattern] { add(pattern); });
    }
    m_common->setMenu(commonMenu);
    addRow->addWidget(m_common);
    stack->addLayout(addRow);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_cancel = new QPushButton("Cancel", this);
    name(m_cancel, "comparisonIgnoreRulesCancelButton", "Cancel");
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    m_apply = new QPushButton("Apply", this);
    name(m_apply, "comparisonApplyButton", "Apply");
    m_apply->setDefault(true);
    connect(m_apply, &QPushButton::clicked, this, [this] { apply(); });
    buttons->addWidget(m_apply);
    stack->addLayout(buttons);

    // The patterns are copied directly instead of through `add()`, which would rebuild the rows
    // for each one. The rows come last because `rebuildRows()` ends in `refreshState()`, which
    // uses the list, the buttons and the menu made above.
    for (const std::string& pattern : session.options().ignoredPatterns) m_rules.push_back(Rule{.pattern = pattern});
    rebuildRows();
}

// A pattern already in the list is left as it is, without a rebuild. The comparison is by exact
// text, so two spellings of an equivalent expression count as two rules.
void IgnoreRulesSheet::add(const std::string& pattern) {
    for (const Rule& rule : m_rules) {
        if (rule.pattern == pattern) return;
    }
    m_rules.push_back(Rule{.pattern = pattern});
    rebuildRows();
}

// The text is taken untrimmed, since spaces can be part of an expression. A duplicate adds
// nothing, but the field is cleared all the same, and that change disables Add again.
void IgnoreRulesSheet::addNewPattern() {
    std::string pattern = m_newPattern->text().toStdString();
    if (pattern.empty()) return;
    add(pattern);
    m_newPattern->clear();
}

bool IgnoreRulesSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_newPattern && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            addNewPattern();
            // The key is consumed even when the field is empty, so Return here cannot apply and
            // close the sheet.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Rebuilding deletes all row widgets at once, so this must not run inside a signal of one of them;
// the remove button queues its call for that reason.
void IgnoreRulesSheet::remove(const Uuid& id) {
    std::erase_if(m_rules, [&](const Rule& rule) { return rule.id == id; });
    rebuildRows();
}

// Called on each edit in a row, so it refreshes without rebuilding: a rebuild would delete the
// very field being typed in, with its caret and focus. Duplicates are not looked for here, as
// half-typed text may pass through another rule's pattern.
void IgnoreRulesSheet::setPattern(const Uuid& id, std::string pattern) {
    for (Rule& rule : m_rules) {
        if (rule.id == id) rule.pattern = pattern;
    }
    refreshState();
}

// All patterns are checked before anything is written, so one bad pattern leaves both the session
// and the open sheet unchanged. The disabled button gives the same protection, but only to clicks.
void IgnoreRulesSheet::apply() {
    for (const Rule& rule : m_rules) {
        if (IgnoreRules::problem(rule.pattern)) return;
    }
    if (m_session) {
        // Starts from the session's current options so that only the patterns change. They are
        // written in list order, and an empty list clears them.
        DiffOptions options = m_session->options();
        options.ignoredPatterns.clear();
        for (const Rule& rule : m_rules) options.ignoredPatterns.push_back(rule.pattern);
        m_session->setOptions(std::move(options));
    }
    accept();
}

// Throws all rows away and builds one per rule, in the same order. `refreshState()` relies on that
// order to match rows with rules, so it has to run after each change in the number of rules.
void IgnoreRulesSheet::rebuildRows() {
    // `takeAt()` hands the item over to the caller but does not delete its widget, so both are
    // deleted here. The stretch at the end has no widget, and deleting null does nothing.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (const Rule& rule : m_rules) {
        auto* row = new QWidget(m_rowsHost);
        row->setObjectName("comparisonRuleRow");
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* column = new QVBoxLayout();
        column->setSpacing(2);
        auto* field = new QLineEdit(q(rule.pattern), row);
        name(field, "comparisonPatternField", "Ignore pattern");
        field->setPlaceholderText("Pattern");
        field->setFont(mono);
        column->addWidget(field);
        auto* problem = new QLabel(row);
        problem->setObjectName("comparisonPatternProblem");
        problem->setTextFormat(Qt::PlainText);
        QPalette red = problem->palette();
        red.setColor(QPalette::WindowText, QColor(0xE0, 0x30, 0x30));
        problem->setPalette(red);
        QFont caption = problem->font();
        caption.setPointSizeF(caption.pointSizeF() * 0.85);
        problem->setFont(caption);
        column->addWidget(problem);
        line->addLayout(column, 1);
        auto* removeButton = new QToolButton(row);
        name(removeButton, "comparisonRemoveRuleButton", "Remove rule " + q(rule.pattern));
        removeButton->setAutoRaise(true);
        removeButton->setIcon(symbolIcon("minus.circle"));
        removeButton->setText(QStringLiteral("−"));
        removeButton->setToolTip("Remove this rule");
        line->addWidget(removeButton, 0, Qt::AlignTop);
        // The handlers keep the rule's id, not its index or address, because those change when the
        // list does.
        Uuid id = rule.id;
        // `textEdited` reports only the user's typing, not text set by the program. The button's
        // spoken name follows the text, so it names the pattern as it now stands.
        connect(field, &QLineEdit::textEdited, this, [this, id, removeButton](const QString& text) {
            removeButton->setAccessibleName("Remove rule " + text);
            setPattern(id, text.toStdString());
        });
        connect(removeButton, &QToolButton::clicked, this, [this, id] {
            // The row goes with the list it belongs to, once this click is done.
            QMetaObject::invokeMethod(
                this, [this, id] { remove(id); }, Qt::QueuedConnection);
        });
        m_rows->addWidget(row);
    }
    // Keeps a short list at the top of the area. It is also the item without a widget that
    // `refreshState()` skips.
    m_rows->addStretch(1);
    refreshState();
}

// Recomputes everything that depends on the rules or the new-pattern field, so callers need not
// know what their change affects.
void IgnoreRulesSheet::refreshState() {
    bool hasProblem = false;
    int index = 0;
    for (int i = 0; i < m_rows->count() && index < static_cast<int>(m_rules.size()); ++i) {
        QWidget* row = m_rows->itemAt(i)->widget();
        if (!row) continue;
        std::optional<std::string> problem = IgnoreRules::problem(m_rules[static_cast<std::size_t>(index)].pattern);
        auto* label = row->findChild<QLabel*>("comparisonPatternProblem");
        label->setVisible(problem.has_value());
        label->setText(problem ? q(*problem) : QString());
        // The loop does not stop at the first problem, because each row has its own message to
        // show or hide.
        hasProblem = hasProblem || problem.has_value();
        ++index;
    }
    // Exactly one of the hint and the list is visible at a time.
    m_empty->setVisible(m_rules.empty());
    m_scroll->setVisible(!m_rules.empty());
    // An empty list has no problem, so Apply stays enabled and can be used to drop all rules.
    m_apply->setEnabled(!hasProblem);
    m_add->setEnabled(!m_newPattern->text().isEmpty());
    for (QAction* item : m_common->menu()->actions()) {
        std::string pattern = item->data().toString().toStdString();
        // Compares with the text now in the list, however it got there: typing #.*$ by hand
        // disables "Comments after #", and removing or changing that rule enables it again.
        bool present = std::any_of(m_rules.begin(), m_rules.end(), [&](const Rule& r) { return r.pattern == pattern; });
        item->setEnabled(!present);
    }
}

}  // namespace brindleaf
