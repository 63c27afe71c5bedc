/*
 * Builds the toolbar above a folder comparison and keeps it in step with one session. Clicks and
 * menu choices write to the session, and refresh() then reads the session back into the buttons,
 * so the widgets hold no settings of their own. The three popup menus are emptied and rebuilt each
 * time they open, so their check marks and enabled states are those of that moment. Callbacks may
 * run after the session has gone, so they test their pointer to it first. Slow work such as
 * choosing folders, preparing a sync or asking for a name is started as a detached task.
 */
#include "app/folder_window/folder_toolbar.h"

#include <algorithm>

#include <QActionGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>

#include "app/base/session_observer.h"
#include "app/folder_session/folder_comparison_session.h"
#include "app/folder_window/folder_commands.h"
#include "app/folder_window/folder_name_filter_field.h"
#include "app/shell/alerts.h"
#include "app/shell/symbol_images.h"
#include "app/ui/view_text.h"
#include "core/folders/folder_compare_method.h"

namespace brindleaf {

using namespace ViewText;

namespace {

// The button is checkable, so Qt flips its check on a click before any handler runs. The caller's
// handler has to set the check from the session again, which is what refresh() does.
QToolButton* segment(QWidget* parent, const char* objectName, const QString& title, const QString& help) {
    auto* button = new QToolButton(parent);
    name(button, objectName, title);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setToolTip(help);
    return button;
}

// Two segments in one frame, each checked from the session: both may be unchecked.
QFrame* segments(QWidget* parent, const char* objectName, const QString& title, QToolButton* first,
                 QToolButton* second) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    name(frame, objectName, title);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    // The buttons were made as children of the toolbar. They move into the frame here, so they are
    // laid out and destroyed with it.
    first->setParent(frame);
    second->setParent(frame);
    row->addWidget(first);
    row->addWidget(second);
    return frame;
}

// The callback hangs on triggered, which setChecked() does not emit, so setting the initial mark
// while a menu is filled changes no setting. The mark shows the value at filling time only. The
// menu owns the action, and clearing the menu ends the connection too.
QAction* check(QMenu* menu, const QString& title, bool checked, std::function<void()> run) {
    QAction* action = menu->addAction(title);
    action->setCheckable(true);
    action->setChecked(checked);
    QObject::connect(action, &QAction::triggered, menu, [run = std::move(run)] { run(); });
    return action;
}

// Empties a menu that is filled again as it opens: its entries, submenus and groups.
void empty(QMenu* menu) {
    // clear() deletes the menu's own actions, but a submenu's action belongs to the submenu, so
    // submenus and action groups would pile up with each opening if they were not deleted
    // separately. Only direct children are looked for: a group inside a submenu dies with that
    // submenu, and listing it here as well would delete it twice.
    menu->clear();
    qDeleteAll(menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
    qDeleteAll(menu->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
}

// The style draws a section's title across the menu but sizes the menu by its items alone, so a
// title longer than every item was cut off at the menu's edge.
void fitSectionTitles(QMenu* menu) {
    QStyleOption option;
    option.initFrom(menu);
    // The space on one side between the menu's edge and its contents, as the current style draws
    // it. It is counted twice below, once for each side.
    const int frame = menu->style()->pixelMetric(QStyle::PM_MenuPanelWidth, &option, menu) +
                      menu->style()->pixelMetric(QStyle::PM_MenuHMargin, &option, menu);
    // Room for the title's inset and a short stretch of the line that follows it.
    constexpr int kTitleMargins = 24;
    int widest = 0;
    // addSection() makes a separator that carries text, so a separator with text is a section
    // title and one without is a plain line. Submenus are not entered.
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() && !action->text().isEmpty())
            widest = std::max(widest, menu->fontMetrics().horizontalAdvance(action->text()));
    }
    // With a widest title of 200 pixels and a frame of 3, the minimum is 200 + 24 + 2 * 3 = 230.
    // Items wider than that still widen the menu, as this is only a lower bound. Without titles
    // the minimum goes back to 0, which drops a bound left by an earlier filling.
    menu->setMinimumWidth(widest > 0 ? widest + kTitleMargins + 2 * frame : 0);
}

}  // namespace

namespace {
std::vector<Menu> folderCommands() {
    // The commands and the menus built from them share this one environment, and the shared
    // pointer keeps it alive for as long as either holds it.
    auto environment = std::make_shared<MenuEnvironment>(MenuEnvironment::standard());
    return ActionTable::menus(environment, {FolderCommands::make(environment)});
}
}  // namespace

// The command menus are built for the base class before the body runs, so folderCommands() can't
// use any member of this toolbar.
FolderToolbar::FolderToolbar(FolderComparisonSession& session, QWidget* parent)
    : CommandToolbar(QStringLiteral("Folders"), &session, folderCommands(), parent), m_session(&session) {
    setObjectName("folderToolbar");
    setMovable(false);
    setFloatable(false);
    // Without this a right click would pass to the main window, whose own context menu offers to
    // hide toolbars.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setToolButtonStyle(Qt::ToolButtonIconOnly);

    QToolButton* chooseLeft = addButton("folderChooseLeftFolder", QStringLiteral("Choose Left Folder"),
                                        "folder.badge.plus", QStringLiteral("Choose the left folder"));
    connect(chooseLeft, &QToolButton::clicked, this, [this] {
        // Choosing a folder takes as long as the user does, so the task is detached and the click
        // handler returns at once.
        if (m_session) ActionTable::detach(m_session->chooseFolder(PaneSide::left));
    });
    addSeparator();

    m_nameFilter = new FolderNameFilterField(session, this);
    addWidget(m_nameFilter);

    const QString showHelp =
        QStringLiteral("Show all items, or only items that differ. Filters ▸ Show has more choices.");
    m_showAll = segment(this, "folderShowAll", QStringLiteral("All"), showHelp);
    m_showAll->setText(QStringLiteral("All"));
    m_showDifferences = segment(this, "folderShowDifferences", QStringLiteral("Differences"), showHelp);
    m_showDifferences->setText(QStringLiteral("Differences"));
    m_showAll->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_showDifferences->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The refresh is needed even when the setting doesn't change. Clicking All while all items are
    // already shown makes Qt uncheck the button; the session still says all, and refresh() checks
    // it again.
    connect(m_showAll, &QToolButton::clicked, this, [this] {
        if (m_session) m_session->setShowFilter(FolderShowFilter::all);
        refresh();
    });
    connect(m_showDifferences, &QToolButton::clicked, this, [this] {
        if (m_session) m_session->setShowFilter(FolderShowFilter::differences);
        refresh();
    });
    QFrame* show = segments(this, "folderShowPicker", QStringLiteral("Show"), m_showAll, m_showDifferences);
    show->setToolTip(showHelp);
    addWidget(show);

    const QString layoutHelp = QStringLiteral("Show one table, or the left and right folders side by side");
    m_table = segment(this, "folderLayoutTable", QStringLiteral("Table"), layoutHelp);
    m_table->setIcon(SymbolImages::icon("list.bullet"));
    m_sideBySide = segment(this, "folderLayoutSideBySide", QStringLiteral("Side by Side"), layoutHelp);
    m_sideBySide->setIcon(SymbolImages::icon("rectangle.split.2x1"));
    // As with the Show segments, refresh() puts the check back when the layout already in use is
    // clicked.
    connect(m_table, &QToolButton::clicked, this, [this] {
        if (m_session) m_session->setLayout(FolderLayout::table);
        refresh();
    });
    connect(m_sideBySide, &QToolButton::clicked, this, [this] {
        if (m_session) m_session->setLayout(FolderLayout::sideBySide);
        refresh();
    });
    QFrame* layoutPicker = segments(this, "folderLayoutPicker", QStringLiteral("Layout"), m_table, m_sideBySide);
    layoutPicker->setToolTip(layoutHelp);
    addWidget(layoutPicker);

    m_filters = addButton("folderFiltersMenu", QStringLiteral("Filters"), "line.3.horizontal.decrease.circle",
                          QStringLiteral("Filter by size or date, and save filter sets. Filters change what is shown; "
                                         "Sync still covers every item."));
    // The button is the menu's parent, as setMenu() does not take ownership.
    m_filtersMenu = new QMenu(m_filters);
    m_filtersMenu->setObjectName("folderFiltersPopup");
    m_filters->setMenu(m_filtersMenu);
    // A click anywhere on the button opens the menu, so the button needs no clicked handler.
    m_filters->setPopupMode(QToolButton::InstantPopup);
    // Filled as it opens, so sets saved in other windows are there.
    connect(m_filtersMenu, &QMenu::aboutToShow, this, &FolderToolbar::fillFiltersMenu);

    m_exclude = new QLineEdit(this);
    name(m_exclude, "folderExclude", QStringLiteral("Exclude"));
    m_exclude->setPlaceholderText(QStringLiteral("Exclude"));
    m_exclude->setToolTip(
        QStringLiteral("Names or patterns to skip, separated by commas (for example: .git, build, "
                       "*.o). Press Return to apply."));
    m_exclude->setFixedWidth(kExcludeWidth);
    // textEdited comes from typing only, not from setText(), so the text that refresh() writes
    // into the field is not sent back to the session. Each keystroke updates the session's pattern
    // text, but no comparison starts until Return is pressed.
    connect(m_exclude, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_session) m_session->setExcludedPatternsText(text.toStdString());
    });
    connect(m_exclude, &QLineEdit::returnPressed, this, [this] {
        if (m_session) m_session->compare();
    });
    addWidget(m_exclude);

    m_sync = addButton("folderSyncMenu", QStringLiteral("Sync"), "arrow.triangle.2.circlepath", QString());
    m_syncMenu = new QMenu(m_sync);
    m_syncMenu->setObjectName("folderSyncPopup");
    m_syncMenu->setToolTipsVisible(true);
    m_sync->setMenu(m_syncMenu);
    m_sync->setPopupMode(QToolButton::InstantPopup);
    connect(m_syncMenu, &QMenu::aboutToShow, this, &FolderToolbar::fillSyncMenu);

    auto* spacer = new QWidget(this);
    // The expanding spacer takes up the free width and pushes the buttons added after it to the
    // far end.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(spacer);

    m_options = addButton("folderComparisonOptions", QStringLiteral("Comparison Options"), "slider.horizontal.3",
                          QStringLiteral("How files are compared"));
    m_optionsMenu = new QMenu(m_options);
    m_optionsMenu->setObjectName("folderComparisonOptionsPopup");
    m_options->setMenu(m_optionsMenu);
    m_options->setPopupMode(QToolButton::InstantPopup);
    connect(m_optionsMenu, &QMenu::aboutToShow, this, &FolderToolbar::fillOptionsMenu);

    m_compare = addButton("folderCompareAgain", QStringLiteral("Compare Again"), "arrow.clockwise", QString());
    // One button both stops and starts. The session is asked at the moment of the click, not the
    // button's label, so the action fits the actual state even if the label is behind.
    connect(m_compare, &QToolButton::clicked, this, [this] {
        if (!m_session) return;
        if (m_session->isComparing())
            m_session->stop();
        else
            run("recompare");
    });

    // Changes made elsewhere, such as in a menu or another view of the same session, reach the
    // buttons through this observer, which is why the menu callbacks below don't call refresh()
    // themselves.
    new SessionObserver(&session, this, [this] { refresh(); });
    // Whether a sync can be prepared.
    connect(&session.sync(), &FolderSync::phaseChanged, this, &FolderToolbar::refresh);
    connect(&session.sync(), &FolderSync::isPreparingChanged, this, &FolderToolbar::refresh);
    // Sets the first checks, labels and enabled states. It also supplies the tool tips of Sync and
    // Compare Again, which were created with empty ones because their text depends on the session.
    refresh();
    // The menus are also filled once now, so they hold their actions before the first aboutToShow.
    fillFiltersMenu();
    fillOptionsMenu();
    fillSyncMenu();
}

// The button joins the end of the toolbar at once, so the order of the calls in the constructor is
// the order on screen.
QToolButton* FolderToolbar::addButton(const char* objectName, const QString& title, std::string_view symbol,
                                      const QString& help) {
    auto* button = new QToolButton(this);
    name(button, objectName, title);
    button->setText(title);
    button->setIcon(SymbolImages::icon(symbol));
    button->setToolTip(help);
    button->setAutoRaise(true);
    addWidget(button);
    return button;
}

// Plain equality is enough here, as 0, 2 and 3600 are exact in a double. A value of 2 gives the
// title with the note on FAT volumes, and a value outside these three gets the general title.
std::string FolderToolbar::toleranceTitle(double seconds) {
    if (seconds == 0) return "Exact";
    if (seconds == 2) return "2 seconds (FAT and network volumes)";
    if (seconds == 3600) return "1 hour (daylight saving time)";
    return FolderDateTolerance::title(seconds);
}

// The first reason that applies wins. If changes are unavailable and exclusions are also waiting
// for Return, only the unavailable reason is given, as applying the exclusions would not be enough
// to make Sync work.
std::string FolderToolbar::syncHelp(const FolderComparisonSession& session) {
    if (std::optional<std::string> reason = session.changesUnavailableReason()) return *reason;
    if (session.hasUnappliedExclusions()) return "Press Return in Exclude to apply the new exclusions first.";
    return "Copy files between the folders. You review every change before anything is written.";
}

// Reads everything from the session and writes nothing to it. It can be called at any time and any
// number of times, since setChecked() does not emit clicked and so no handler runs from here.
void FolderToolbar::refresh() {
    if (!m_session) return;
    const FolderComparisonSession& s = *m_session;
    m_sync->setEnabled(s.sync().canPrepare());
    m_sync->setToolTip(plainToolTip(q(syncHelp(s))));
    // The property keeps the wording as it was before plainToolTip() processed it for display.
    m_sync->setProperty("help", q(syncHelp(s)));
    // Each segment is compared on its own, so a filter chosen in the Filters menu that is neither
    // all nor differences leaves both unchecked.
    m_showAll->setChecked(s.settings().showFilter == FolderShowFilter::all);
    m_showDifferences->setChecked(s.settings().showFilter == FolderShowFilter::differences);
    m_table->setChecked(s.settings().layout == FolderLayout::table);
    m_sideBySide->setChecked(s.settings().layout == FolderLayout::sideBySide);
    const char* filterSymbol =
        s.hasItemFilter() ? "line.3.horizontal.decrease.circle.fill" : "line.3.horizontal.decrease.circle";
    m_filters->setIcon(SymbolImages::icon(filterSymbol));
    // An icon can't be asked which symbol it came from, so the name is kept beside it.
    m_filters->setProperty("symbol", filterSymbol);
    const QString excluded = q(s.settings().excludedPatternsText);
    // Typing changes the session, which can lead straight back here. Setting equal text again
    // would move the cursor to the end and clear the undo history in the middle of an edit.
    if (m_exclude->text() != excluded) m_exclude->setText(excluded);
    if (s.isComparing()) {
        m_compare->setText(QStringLiteral("Stop"));
        m_compare->setAccessibleName(QStringLiteral("Stop"));
        m_compare->setIcon(SymbolImages::icon("stop.circle"));
        m_compare->setToolTip(QStringLiteral("Stop comparing"));
        // Has to be set explicitly, as the button may have been disabled by the other branch. Stop
        // doesn't depend on the folders, while comparing again needs both to be chosen.
        m_compare->setEnabled(true);
    } else {
        m_compare->setText(QStringLiteral("Compare Again"));
        m_compare->setAccessibleName(QStringLiteral("Compare Again"));
        m_compare->setIcon(SymbolImages::icon("arrow.clockwise"));
        m_compare->setToolTip(QStringLiteral("Compare the folders again") + keysOf("recompare"));
        m_compare->setEnabled(s.leftURL() && s.rightURL());
    }
}

void FolderToolbar::fillOptionsMenu() {
    // Emptied before the session is tested, so a menu whose session has gone shows no entries that
    // act on nothing.
    empty(m_optionsMenu);
    if (!m_session) return;
    FolderComparisonSession& s = *m_session;
    // The reference above serves only while the menu is being filled. The callbacks run later and
    // hold this guarded pointer, which turns null when the session is destroyed.
    QPointer<FolderComparisonSession> session = m_session;

    m_optionsMenu->addSection(QStringLiteral("Compare Files By"));
    // An action group is exclusive by default, so its entries behave as radio buttons. Its parent
    // is the menu so that empty() finds and deletes it.
    auto* methods = new QActionGroup(m_optionsMenu);
    for (FolderCompareMethod method : FolderCompareMethods::allCases) {
        QAction* action = check(m_optionsMenu, q(FolderCompareMethods::title(method)),
                                s.settings().compareMethod == method, [session, method] {
                                    if (session) session->setCompareMethod(method);
                                });
        action->setObjectName(QStringLiteral("folderMethod.") + q(FolderCompareMethods::rawValue(method)));
        methods->addAction(action);
    }

    QMenu* tolerance = m_optionsMenu->addMenu(QStringLiteral("Dates May Differ By"));
    tolerance->menuAction()->setObjectName("folderDateTolerance");
    // The submenu is only disabled when the method ignores dates; the stored tolerance stays and
    // is still marked. The menu isn't rebuilt while open, so a change of method shows here at the
    // next opening.
    tolerance->menuAction()->setEnabled(FolderCompareMethods::usesDates(s.settings().compareMethod));
    auto* tolerances = new QActionGroup(tolerance);
    for (double seconds : FolderDateTolerance::choices) {
        // A mark needs an exact match, so a stored tolerance that is not among the choices leaves
        // the whole list unmarked.
        tolerances->addAction(
            check(tolerance, q(toleranceTitle(seconds)), s.settings().dateTolerance == seconds, [session, seconds] {
                if (session) session->setDateTolerance(seconds);
            }));
    }
    QAction* lineEndings =
        check(m_optionsMenu, QStringLiteral("Ignore Line Endings"), s.settings().ignoreLineEndings, [session] {
            // Flips the session's value at the time of the click rather than the one seen when the
            // menu was filled, so a change made in between is not overwritten with a stale value.
            if (session) session->setIgnoreLineEndings(!session->settings().ignoreLineEndings);
        });
    lineEndings->setObjectName("folderIgnoreLineEndings");
    lineEndings->setEnabled(s.settings().compareMethod == FolderCompareMethod::contents);
    lineEndings->setToolTip(
        QStringLiteral("Text files that differ only in line endings (CRLF or LF) count as the same"));

    m_optionsMenu->addSection(QStringLiteral("Text Files That Differ Count as the Same When…"));
    QMenu* whitespace = m_optionsMenu->addMenu(QStringLiteral("Whitespace"));
    auto* modes = new QActionGroup(whitespace);
    for (WhitespaceComparison mode :
         {WhitespaceComparison::exact, WhitespaceComparison::ignoreChanges, WhitespaceComparison::ignoreAll,
          WhitespaceComparison::ignoreLeading, WhitespaceComparison::ignoreTrailing}) {
        modes->addAction(check(whitespace, q(WhitespaceComparisons::title(mode)),
                               s.settings().textOptions.whitespace == mode, [session, mode] {
                                   if (!session) return;
                                   // The text options are set as a whole, so the current ones are
                                   // copied and one field is changed. Building a fresh DiffOptions
                                   // instead would reset the case, blank line and comment
                                   // switches.
                                   DiffOptions options = session->settings().textOptions;
                                   options.whitespace = mode;
                                   session->setTextOptions(options);
                               }));
    }
    // The pairs hold a title and a pointer to the matching DiffOptions member, so one loop body
    // serves three switches. With ignoreCase false, choosing Ignore Case copies the current
    // options, turns that field true and stores the copy, leaving the other fields as they were.
    // These switches are independent, so they get no action group.
    for (auto [title, field] : {std::pair{"Ignore Case", &DiffOptions::ignoreCase},
                                std::pair{"Ignore Blank Lines", &DiffOptions::ignoreBlankLines},
                                std::pair{"Ignore Comments", &DiffOptions::ignoreComments}}) {
        check(m_optionsMenu, QString::fromUtf8(title), s.settings().textOptions.*field, [session, field = field] {
            if (!session) return;
            DiffOptions options = session->settings().textOptions;
            options.*field = !(options.*field);
            session->setTextOptions(options);
        });
    }

    // Resource forks and packages mean nothing here, so their switches are left out.
    m_optionsMenu->addSection(QStringLiteral("Also Compare"));
    QAction* tags = check(m_optionsMenu, QStringLiteral("Tags"), s.settings().comparesTags, [session] {
        if (session) session->setComparesTags(!session->settings().comparesTags);
    });
    tags->setObjectName("folderComparesTags");
    tags->setToolTip(QStringLiteral("Files with different tags count as different"));

    m_optionsMenu->addSection(QStringLiteral("Folders"));
    QAction* links =
        check(m_optionsMenu, QStringLiteral("Follow Symbolic Links"), s.settings().followsSymbolicLinks, [session] {
            if (session) session->setFollowsSymbolicLinks(!session->settings().followsSymbolicLinks);
        });
    links->setObjectName("folderFollowsSymbolicLinks");
    links->setToolTip(QStringLiteral("Compare what links point to. Sync and file operations are off meanwhile."));
    // Qt menus don't show the tool tips of their actions unless told to, and the ones set above
    // would never appear.
    m_optionsMenu->setToolTipsVisible(true);
    // Has to come after the last section is added, as it measures the actions present at the time.
    fitSectionTitles(m_optionsMenu);
}

void FolderToolbar::fillSyncMenu() {
    empty(m_syncMenu);
    if (!m_session) return;
    QPointer<FolderComparisonSession> session = m_session;
    // This helper captures by reference because it is used only within this function. The callback
    // it connects outlives the function, so that one copies the session pointer and the mode.
    auto add = [&](const char* objectName, const QString& title, SyncMode mode) {
        QAction* action = m_syncMenu->addAction(title);
        action->setObjectName(QString::fromLatin1(objectName));
        // Off with the menu: while a sync sheet shows, during a comparison, and so on.
        action->setEnabled(m_session->sync().canPrepare());
        connect(action, &QAction::triggered, this, [session, mode] {
            if (session) ActionTable::detach(session->sync().prepare(mode));
        });
        return action;
    };
    m_syncMenu->addSection(QStringLiteral("One Direction"));
    add("folderUpdateRight", QStringLiteral("Update Right — copy new and newer files from left"),
        SyncMode::update(TransferDirection::leftToRight));
    add("folderUpdateLeft", QStringLiteral("Update Left — copy new and newer files from right"),
        SyncMode::update(TransferDirection::rightToLeft));
    m_syncMenu->addSection(QStringLiteral("Make Identical"));
    add("folderMirrorRight", QStringLiteral("Mirror to Right — make right match left…"),
        SyncMode::mirror(TransferDirection::leftToRight));
    add("folderMirrorLeft", QStringLiteral("Mirror to Left — make left match right…"),
        SyncMode::mirror(TransferDirection::rightToLeft));
    m_syncMenu->addSection(QStringLiteral("Both Directions"));
    // History changes the wording of the entry and whether Forget Last Sync is offered, but not
    // the mode that is prepared: both wordings start updateBoth().
    const bool history = m_session->sync().hasHistory();
    add("folderUpdateBoth",
        history ? QStringLiteral("Update Both Sides — carry over changes and deletions")
                : QStringLiteral("Update Both Sides — newer file wins"),
        SyncMode::updateBoth());
    if (history) {
        QAction* forget = m_syncMenu->addAction(QStringLiteral("Forget Last Sync"));
        forget->setObjectName("folderForgetSync");
        // An open preview was planned with the history it would forget.
        forget->setEnabled(!m_session->sync().phase() && !m_session->sync().isPreparing());
        forget->setToolTip(QStringLiteral("The next Update Both Sides goes by dates again and deletes nothing."));
        connect(forget, &QAction::triggered, this, [session] {
            if (session) ActionTable::detach(session->sync().forgetHistory());
        });
    }
}

void FolderToolbar::fillFiltersMenu() {
    empty(m_filtersMenu);
    if (!m_session) return;
    FolderComparisonSession& s = *m_session;
    QPointer<FolderComparisonSession> session = m_session;
    const std::vector<FolderFilterPreset>& presets = s.filterPresets();

    if (!presets.empty()) {
        m_filtersMenu->addSection(QStringLiteral("Saved Filters"));
        for (const FolderFilterPreset& preset : presets) {
            // The preset is copied into the callback, as the reference points into the session's
            // list, which may change before the entry is chosen. No group is used here: none of
            // the entries is marked when the settings match no preset, and two presets with equal
            // contents can both be marked.
            check(m_filtersMenu, actionTitle(preset.name), s.settings().matches(preset), [session, preset] {
                if (session) session->applyFilter(preset);
            });
        }
    }
    QAction* save = m_filtersMenu->addAction(QStringLiteral("Save Current Filter…"));
    save->setObjectName("folderSaveFilter");
    connect(save, &QAction::triggered, this, &FolderToolbar::saveFilter);
    if (!presets.empty()) {
        QMenu* remove = m_filtersMenu->addMenu(QStringLiteral("Delete Saved Filter"));
        remove->menuAction()->setObjectName("folderDeleteFilter");
        for (const FolderFilterPreset& preset : presets) {
            QAction* entry = remove->addAction(actionTitle(preset.name));
            // Only the name is needed to delete a set, and it is copied because the entry may
            // outlast the list it came from.
            connect(entry, &QAction::triggered, this, [session, name = preset.name] {
                if (session) session->deleteFilter(name);
            });
        }
    }
    // The wording depends on whether there are rules at all, but the number counts the active
    // ones. Three rules with two active read “Exclusion Rules (2)…”, and rules of which none is
    // active still show a count of 0.
    const std::size_t active = s.settings().exclusionRules.activeRules().size();
    QAction* rules =
        m_filtersMenu->addAction(s.settings().exclusionRules.isEmpty()
                                     ? QStringLiteral("Exclusion Rules…")
                                     : QStringLiteral("Exclusion Rules (%1)…").arg(static_cast<qulonglong>(active)));
    rules->setObjectName("folderExclusionRules");
    connect(rules, &QAction::triggered, this, [session] {
        // Only raises a flag on the session; the rule editor is not opened from here.
        if (session) session->setEditingRules(true);
    });

    m_filtersMenu->addSection(QStringLiteral("Show"));
    QMenu* items = m_filtersMenu->addMenu(QStringLiteral("Items"));
    auto* shows = new QActionGroup(items);
    // Offers every show filter, including those the two toolbar segments can't express.
    for (FolderShowFilter filter : FolderShowFilters::allCases) {
        shows->addAction(
            check(items, q(FolderShowFilters::title(filter)), s.settings().showFilter == filter, [session, filter] {
                if (session) session->setShowFilter(filter);
            }));
    }
    m_filtersMenu->addSection(QStringLiteral("Show Files"));
    QMenu* sizes = m_filtersMenu->addMenu(QStringLiteral("Size"));
    // The group belongs to the submenu, so it is deleted along with it when the Filters menu is
    // next emptied.
    auto* sizeGroup = new QActionGroup(sizes);
    for (FolderSizeFilter filter : {FolderSizeFilter::any, FolderSizeFilter::under10KB, FolderSizeFilter::over1MB,
                                    FolderSizeFilter::over10MB, FolderSizeFilter::over100MB}) {
        sizeGroup->addAction(
            check(sizes, q(FolderSizeFilters::title(filter)), s.settings().sizeFilter == filter, [session, filter] {
                if (session) session->setSizeFilter(filter);
            }));
    }
    QMenu* dates = m_filtersMenu->addMenu(QStringLiteral("Date"));
    auto* dateGroup = new QActionGroup(dates);
    for (FolderDateFilter filter : {FolderDateFilter::any, FolderDateFilter::day, FolderDateFilter::week,
                                    FolderDateFilter::month, FolderDateFilter::year}) {
        dateGroup->addAction(
            check(dates, q(FolderDateFilters::title(filter)), s.settings().dateFilter == filter, [session, filter] {
                if (session) session->setDateFilter(filter);
            }));
    }
    m_filtersMenu->addSeparator();
    QAction* reset = m_filtersMenu->addAction(QStringLiteral("Reset All Filters"));
    reset->setObjectName("folderResetFilters");
    connect(reset, &QAction::triggered, this, [session] {
        if (!session) return;
        // Reset applies a preset like any saved one. The exclusions go back to the default text
        // rather than to nothing, and the fields not named here take the defaults declared in
        // FolderFilterPreset.
        session->applyFilter(FolderFilterPreset{.excludedPatterns = FolderComparisonSession::defaultExcludedText(),
                                                .compareContents = true});
    });
}

void FolderToolbar::saveFilter() {
    if (!m_session) return;
    // Read by reference but copied into the prompt's text before any waiting starts. With “.git,
    // build” the prompt says “Saves the exclusions (.git, build) and the comparison mode.”, and an
    // empty text reads as “none” rather than as empty brackets.
    const std::string& excluded = m_session->settings().excludedPatternsText;
    Alerts::NamePrompt prompt{.message = "Save Filter Set",
                              .information = "Saves the exclusions (" +
                                             (excluded.empty() ? std::string("none") : excluded) +
                                             ") and the comparison mode.",
                              .acceptButton = "Save",
                              .placeholder = "Name, for example “Xcode project”"};
    // Passed to the coroutine below as a parameter, not a capture. Parameters are moved into the
    // coroutine's frame and last through the wait, while captures would go with the temporary
    // lambda as soon as this statement ends.
    QPointer<FolderComparisonSession> session = m_session;
    // Application-modal, as the question is about every window's sets.
    ActionTable::detach([](QPointer<FolderComparisonSession> session, Alerts::NamePrompt prompt) -> QCoro::Task<> {
        std::optional<std::string> name = co_await Alerts::shared().askForName(nullptr, std::move(prompt));
        // The session may have closed while the prompt was open, so it is tested only after the
        // wait. Nothing is saved when no name comes back.
        if (name && session) session->saveCurrentFilter(*name);
    }(session, std::move(prompt)));
}

}  // namespace brindleaf
