/*
 * Builds the toolbar of a comparison window and keeps its buttons in step with the session. The
 * constructor adds the items in display order, builds the Format and Comparison Options menus,
 * then watches the session and its parts so that refresh() runs after changes. User actions go the
 * other way, either through the shared command table by id or straight to the session. refresh()
 * finds items by the names given in the constructor, so everything it touches must exist before
 * its first call. Showing state must not run a command, which decides the signals that are
 * connected and where they are blocked.
 */
#include "app/comparison_window/compare_toolbar.h"

#include <tuple>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

#include "app/base/session_observer.h"
#include "app/comparison_window/comparison_commands.h"
#include "app/ui/view_text.h"

namespace brindleaf {

using namespace ViewText;

namespace {

// The menu bar's table with the comparison's commands: the toolbar runs them, so that each is
// written once.
std::vector<Menu> comparisonCommands() {
    // The environment is shared: the comparison's commands and the table built around them hold
    // the same one.
    auto environment = std::make_shared<MenuEnvironment>(MenuEnvironment::standard());
    return ActionTable::menus(environment, {ComparisonCommands::make(environment)});
}

}  // namespace

// Spells out zero and one so that the sentence reads well: 0 gives "keeping no lines around", 1
// gives "keeping 1 line around" and 3 gives "keeping 3 lines around".
std::string CompareToolbar::onlyDifferencesHelp(std::int64_t contextLines) {
    std::string count = contextLines == 0   ? "no lines"
                        : contextLines == 1 ? "1 line"
                                            : std::to_string(contextLines) + " lines";
    return "Hide unchanged lines, keeping " + count +
           " around each difference. Change the number in Comparison Options.";
}

// The number appears only when there are patterns: 0 gives the bare title, 2 gives "Ignore Rules
// (2)…".
std::string CompareToolbar::ignoreRulesTitle(std::size_t patterns) {
    if (patterns == 0) return "Ignore Rules…";
    return "Ignore Rules (" + std::to_string(patterns) + ")…";
}

// The order of the calls below is the order on screen. The names given to items here are the keys
// that refresh() looks up, so a renamed item has to be renamed there too.
CompareToolbar::CompareToolbar(ComparisonSession& session, QWidget* parent)
    : CommandToolbar(QStringLiteral("Comparison"), &session, comparisonCommands(), parent), m_session(&session) {
    // Qt toolbars cannot be rearranged by the user item by item, so this one is fixed.
    setObjectName("compare");
    setAccessibleName("Comparison toolbar");
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);

    addCommand("openLeft", "Open Left", "doc.badge.plus", "Open a file on the left side", "openLeftFile");
    addCommand("openRight", "Open Right", "doc.on.doc", "Open a file on the right side", "openRightFile");
    addSeparator();
    addCommand("previousDifference", "Previous Difference", "chevron.up", "Previous difference", "previousDifference");
    addCommand("nextDifference", "Next Difference", "chevron.down", "Next difference", "nextDifference");
    addSeparator();

    // Shown only while both sides are structured documents, or in the structure view so that it
    // can always be left.
    // A frame holds the two segments together; only the chosen one is drawn as a pressed button.
    auto* pickerFrame = new QFrame(this);
    pickerFrame->setFrameShape(QFrame::StyledPanel);
    m_viewPicker = pickerFrame;
    name(m_viewPicker, "viewPicker", "View");
    const QString viewHelp =
        "Compare line by line, or compare JSON, YAML and property lists by key" + keysOf("compareStructure");
    m_viewPicker->setToolTip(viewHelp);
    auto* segments = new QHBoxLayout(m_viewPicker);
    segments->setContentsMargins(1, 1, 1, 1);
    segments->setSpacing(0);
    // A QButtonGroup is exclusive by default, so checking one segment unchecks the other.
    auto* exclusive = new QButtonGroup(m_viewPicker);
    for (auto [mode, objectName, title] : {std::tuple{ViewMode::text, "textViewSegment", "Text"},
                                           std::tuple{ViewMode::structure, "structureViewSegment", "Structure"}}) {
        auto* segment = new QToolButton(m_viewPicker);
        name(segment, objectName, title);
        segment->setText(title);
        segment->setToolTip(viewHelp);
        segment->setCheckable(true);
        segment->setAutoRaise(true);
        segment->setToolButtonStyle(Qt::ToolButtonTextOnly);
        exclusive->addButton(segment);
        segments->addWidget(segment);
        // clicked() comes from the user's click and not from setChecked(), so refresh() can move
        // the check mark without setting the view mode again.
        connect(segment, &QToolButton::clicked, this, [this, mode] {
            if (m_session) m_session->structure().setViewMode(mode);
        });
    }
    // A widget in a QToolBar is shown and hidden through the action that addWidget() returns, not
    // through the widget, so refresh() needs this action.
    m_viewPickerItem = addWidget(m_viewPicker);
    m_viewPickerItem->setObjectName("structure");
    // Kept so that it can be hidden together with the picker; otherwise two separators would stand
    // side by side.
    m_viewPickerSeparator = addSeparator();

    // Only in a window opened from a folder comparison that is still open.
    addCommand("previousChangedFile", "Previous Changed File", "doc.badge.arrow.up",
               "Compare the previous changed file of the folder comparison", "previousChangedFile");
    addCommand("nextChangedFile", "Next Changed File", "doc.badge.arrow.down",
               "Compare the next changed file of the folder comparison", "nextChangedFile");
    // Hidden with the two buttons before it when the window has no link to a folder comparison.
    m_folderFilesSeparator = addSeparator();

    addCommand("copyToLeft", "Copy to Left", "arrow.left", "Copy the current difference to the left",
               "copyDifferenceToLeft");
    addCommand("copyToRight", "Copy to Right", "arrow.right", "Copy the current difference to the right",
               "copyDifferenceToRight");
    addSeparator();

    // The item itself has no handler: it only carries the menu made below, whose entries call the
    // session directly.
    QAction* format = addItem("format", "Format", "curlybraces",
                              "Format JSON or XML on both sides, or list the changed JSON keys and values");
    m_formatMenu = new QMenu(this);
    m_formatMenu->setObjectName("formatJSONMenu");
    QAction* json = m_formatMenu->addAction("Format JSON");
    json->setObjectName("formatJSON");
    connect(json, &QAction::triggered, this, [this] { m_session->formatJSON(/*sortKeys=*/false); });
    QAction* sorted = m_formatMenu->addAction("Format JSON and Sort Keys");
    sorted->setObjectName("formatJSONSorted");
    connect(sorted, &QAction::triggered, this, [this] { m_session->formatJSON(/*sortKeys=*/true); });
    m_formatMenu->addSeparator();
    QAction* xml = m_formatMenu->addAction("Format XML");
    xml->setObjectName("formatXML");
    connect(xml, &QAction::triggered, this, [this] { m_session->formatXML(); });
    format->setMenu(m_formatMenu);

    // Works as a switch: when the search is already visible, the same button hides it.
    connect(addItem("find", "Find in Both Panes", "magnifyingglass", "Find text in both panes" + keysOf("find")),
            &QAction::triggered, this, [this] {
                if (m_session->search().isSearchVisible()) {
                    m_session->search().hideSearch();
                } else {
                    m_session->search().showSearch();
                }
            });
    // The help text is left empty because it names the number of context lines; refresh() fills it
    // in and keeps it current.
    QAction* only = addItem("onlyDifferences", "Show Only Differences", "line.3.horizontal.decrease", QString());
    only->setCheckable(true);
    // toggled() also fires when code changes the check mark, which is why refresh() blocks signals
    // around its own setChecked().
    connect(only, &QAction::toggled, this, [this](bool on) { run("showOnlyDifferences", on); });
    QAction* wrap = addItem("wrap", "Wrap Lines", "text.word.spacing", "Wrap long lines at the pane width");
    wrap->setCheckable(true);
    connect(wrap, &QAction::toggled, this, [this](bool on) { run("wrapLines", on); });
    connect(addItem("recompare", "Recompare", "arrow.clockwise", "Compare again" + keysOf("recompare")),
            &QAction::triggered, this, [this] { run("recompare"); });

    QAction* options = addItem("options", "Comparison Options", "slider.horizontal.3", "Comparison options");
    m_optionsMenu = new QMenu(this);
    m_optionsMenu->setObjectName("comparisonOptionsMenu");
    // Some entries explain themselves in a help text.
    m_optionsMenu->setToolTipsVisible(true);
    options->setMenu(m_optionsMenu);
    // Must come before the first refresh(), which goes on to update the entries created here.
    buildOptionsMenu();
    // Brings the check marks up to date once more just before the menu opens.
    connect(m_optionsMenu, &QMenu::aboutToShow, this, [this] { refreshOptionsMenu(); });
    // InstantPopup opens the menu on a plain click, with no main action to trigger first. The
    // popup mode belongs to the button and not to the action, so the button that the toolbar made
    // for it is looked up; the cast gives null if there is none.
    for (const char* menuItem : {"format", "options"}) {
        if (auto* button = qobject_cast<QToolButton*>(widgetForAction(action(menuItem))))
            button->setPopupMode(QToolButton::InstantPopup);
    }

    // One callback serves the session and the three parts observed below. The view mode lives in
    // structure() and the folder link in relations(), so watching the session object alone would
    // not cover them.
    auto* observer = new SessionObserver(
        &session, this, [this] { refresh(); }, SessionObserver::Timing::endOfTurn);
    observer->observe(&session.search());
    observer->observe(&session.structure());
    observer->observe(&session.relations());
    // Sets the first state by hand: until then the picker, the check marks and the help text do
    // not reflect the session.
    refresh();
}

// Qt sends ActivationChange when the window gains and when it loses activation; the check for the
// active window limits the work to the first case.
void CompareToolbar::changeEvent(QEvent* event) {
    QToolBar::changeEvent(event);
    // The folder comparison's rows may have changed while its window was in front.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) refresh();
}

bool CompareToolbar::bothSidesStructured() {
    // Finding a side's format reads its text (or a binary file's first bytes), and the toolbar
    // refreshes on every caret move, so the answer is kept until a text or a side changes.
    ComparisonSession& session = *m_session;
    // The generation number stands in for the texts, so comparing the inputs costs no reading of
    // either side.
    FormatInputs inputs{.textGeneration = session.textGeneration()};
    for (std::size_t i = 0; i < 2; ++i) {
        const ComparisonSession::Pane& pane = i == 0 ? session.left() : session.right();
        inputs.sides[i] = SideFacts{.isLoaded = pane.isLoaded(),
                                    .url = pane.url,
                                    .revisionOf = pane.revisionOf,
                                    .binaryByteCount = pane.binaryByteCount,
                                    .documentKind = pane.documentKind};
    }
    if (inputs != m_formatInputs) {
        // Stops at the left side when it has no format, so the right side is then not examined.
        m_bothSidesStructured = session.structuredFormat(PaneSide::left) && session.structuredFormat(PaneSide::right);
        // Stored only after the answer was worked out, so the kept inputs and the kept answer
        // belong together.
        m_formatInputs = std::move(inputs);
    }
    return m_bothSidesStructured;
}

// Copies the session's state into the items and changes nothing in the session, so it may run as
// often as needed.
void CompareToolbar::refresh() {
    if (!m_session) return;
    ComparisonSession& session = *m_session;
    const bool inStructure = session.structure().viewMode() == ViewMode::structure;
    // The view mode is tested first: in the structure view the picker stays visible whatever the
    // formats are, and the sides are not examined at all.
    const bool showsPicker = inStructure || bothSidesStructured();
    m_viewPickerItem->setVisible(showsPicker);
    m_viewPickerSeparator->setVisible(showsPicker);
    // An exclusive group ignores a request to uncheck its checked button, so the call with true
    // does the work. On entering the structure view this line changes nothing and the next one
    // moves the check mark.
    m_viewPicker->findChild<QToolButton*>("textViewSegment")->setChecked(!inStructure);
    m_viewPicker->findChild<QToolButton*>("structureViewSegment")->setChecked(inStructure);
    const bool linked = session.relations().isLinkedToFolder();
    refreshCommands();
    for (const char* item : {"previousChangedFile", "nextChangedFile"}) action(item)->setVisible(linked);
    m_folderFilesSeparator->setVisible(linked);
    bool json = session.isJSONComparison();
    bool xml = session.isXMLComparison();
    // The button opens if either format applies; its entries are enabled one by one, so for an XML
    // comparison only Format XML can be chosen.
    action("format")->setEnabled(json || xml);
    action("formatJSON")->setEnabled(json);
    action("formatJSONSorted")->setEnabled(json);
    action("formatXML")->setEnabled(xml);

    QAction* only = action("onlyDifferences");
    {
        // Without the block, setChecked() would emit toggled() and its handler would run the
        // command as if the user had clicked. The braces end the block before the help text is
        // set.
        QSignalBlocker block(only);
        only->setChecked(session.showsOnlyDifferences());
    }
    // Built anew each time, since the number of context lines can be changed in the options menu.
    only->setToolTip(q(onlyDifferencesHelp(session.contextLines())));
    QAction* wrap = action("wrap");
    {
        // Blocked for the same reason: toggled() would run the `wrapLines` command.
        QSignalBlocker block(wrap);
        wrap->setChecked(session.wrapsLines());
    }
    action("recompare")->setEnabled(session.left().isLoaded() && session.right().isLoaded());
    refreshOptionsMenu();
}

// Runs once, from the constructor. Each entry is stored with its command, and refreshOptionsMenu()
// later walks these pairs instead of building the menu again.
void CompareToolbar::buildOptionsMenu() {
    // The menu bar's option items, laid out as the toolbar shows them; built once and kept up to date.
    auto addOption = [this](QMenu* menu, const std::string& id, const QString& title, const QString& help) {
        // The id has to exist in the command table, as the result is used straight away. The
        // pointer is also kept in `m_optionItems`, so the table must stay in place as long as the
        // toolbar uses it.
        const MenuItem* command = ActionTable::find(commands(), id);
        // An empty title stands for the command's own one; every entry below relies on that.
        QAction* item = menu->addAction(title.isEmpty() ? actionTitle(command->title(context())) : title);
        item->setCheckable(command->kind == MenuItem::Kind::toggle);
        item->setToolTip(help);
        // triggered() is not emitted by setChecked(), so refreshOptionsMenu() can set check marks
        // without a signal blocker. The id is captured by copy because the handler outlives this
        // call.
        connect(item, &QAction::triggered, this, [this, id](bool checked) { run(id, checked); });
        m_optionItems.push_back({item, command});
        return item;
    };

    m_optionsMenu->addSection("Whitespace");
    // The group is exclusive by default, so the modes behave as one choice.
    auto* whitespace = new QActionGroup(m_optionsMenu);
    // The id is made from the mode's raw value, so both spellings have to match the command table.
    for (WhitespaceComparison mode : WhitespaceComparisons::allCases)
        whitespace->addAction(
            addOption(m_optionsMenu, "whitespace." + std::string(WhitespaceComparisons::rawValue(mode)), {}, {}));
    m_optionsMenu->addSeparator();
    addOption(m_optionsMenu, "ignoreCase", {}, {})->setObjectName("ignoreCase");
    addOption(m_optionsMenu, "ignoreBlankLines", {}, {})->setObjectName("ignoreBlankLines");
    addOption(m_optionsMenu, "ignoreComments", {},
              "Comment changes aren't differences. Lines holding only comments, and blank lines, count as blank.")
        ->setObjectName("ignoreComments");
    m_optionsMenu->addSeparator();

    // From here on `context` is this submenu and hides the method context() in the rest of the
    // function. The lambda above was written before it and still calls the method.
    QMenu* context = m_optionsMenu->addMenu("Lines Around Differences");
    context->setObjectName("linesAroundDifferencesMenu");
    context->menuAction()->setToolTip("How many unchanged lines Show Only Differences keeps around each difference");
    auto* contextGroup = new QActionGroup(context);
    // The ids follow the numbers: a choice of 3 looks up "contextLines3". A new choice therefore
    // needs a command with the matching id.
    for (int lines : ComparisonCommands::kContextLineChoices)
        contextGroup->addAction(addOption(context, "contextLines" + std::to_string(lines), {}, {}));
    addOption(m_optionsMenu, "showMovedLines", {}, {})->setObjectName("showMovedLines");
    addOption(m_optionsMenu, "showWhitespace", {}, "Draw spaces (·), tabs (→) and line ends (¬)")
        ->setObjectName("showWhitespace");
    // Kept in a member because its title is rewritten with the current number of patterns.
    m_ignoreRulesItem = addOption(m_optionsMenu, "ignoreRules", {}, {});
    m_ignoreRulesItem->setObjectName("ignoreRules");
    refreshOptionsMenu();
}

void CompareToolbar::refreshOptionsMenu() {
    if (!m_session) return;
    // Taken once, so that all entries are judged against the same state.
    MenuContext current = context();
    for (const auto& [item, command] : m_optionItems) {
        // Commands without a `checked` function have no state to show and are left alone.
        if (command->checked) item->setChecked(command->checked(current));
    }
    // Replaces the command's own title with the one that carries the count.
    m_ignoreRulesItem->setText(q(ignoreRulesTitle(m_session->options().ignoredPatterns.size())));
}

}  // namespace brindleaf
