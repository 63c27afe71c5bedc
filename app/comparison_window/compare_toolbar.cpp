#include "app/comparison_window/compare_toolbar.h"

#include <tuple>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QToolButton>

#include "app/base/session_observer.h"
#include "app/ui/symbol_icons.h"
#include "app/ui/view_text.h"

namespace brindleaf {

using namespace ViewText;

namespace {

// The menu command's keys, as the help texts name them.
QString keys(QKeyCombination combination) {
    return QStringLiteral(" (") + QKeySequence(combination).toString(QKeySequence::NativeText) + QStringLiteral(")");
}

// The changed-file buttons start a main-thread task and keep no handle: the task runs on after
// its handle is dropped, and the session asks, loads and reports everything itself.
void detach(QCoro::Task<> task) {
    (void)task;
}

}  // namespace

std::string CompareToolbar::onlyDifferencesHelp(std::int64_t contextLines) {
    std::string count = contextLines == 0   ? "no lines"
                        : contextLines == 1 ? "1 line"
                                            : std::to_string(contextLines) + " lines";
    return "Hide unchanged lines, keeping " + count +
           " around each difference. Change the number in Comparison Options.";
}

std::string CompareToolbar::ignoreRulesTitle(std::size_t patterns) {
    if (patterns == 0) return "Ignore Rules…";
    return "Ignore Rules (" + std::to_string(patterns) + ")…";
}

CompareToolbar::CompareToolbar(ComparisonSession& session, QWidget* parent)
    : QToolBar(QStringLiteral("Comparison"), parent), m_session(&session) {
    // Qt toolbars cannot be rearranged by the user item by item, so this one is fixed.
    setObjectName("compare");
    setAccessibleName("Comparison toolbar");
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);

    connect(
        addItem("openLeft", "Open Left", "doc.badge.plus", "Open a file on the left side" + keys(Qt::CTRL | Qt::Key_O)),
        &QAction::triggered, this, [this] { m_session->chooseFile(PaneSide::left); });
    connect(addItem("openRight", "Open Right", "doc.on.doc",
                    "Open a file on the right side" + keys(Qt::CTRL | Qt::SHIFT | Qt::Key_O)),
            &QAction::triggered, this, [this] { m_session->chooseFile(PaneSide::right); });
    addSeparator();
    connect(addItem("previousDifference", "Previous Difference", "chevron.up",
                    "Previous difference" + keys(Qt::CTRL | Qt::ALT | Qt::Key_Up)),
            &QAction::triggered, this, [this] { m_session->goToPreviousDifference(); });
    connect(addItem("nextDifference", "Next Difference", "chevron.down",
                    "Next difference" + keys(Qt::CTRL | Qt::ALT | Qt::Key_Down)),
            &QAction::triggered, this, [this] {
                if (!m_session->canGoToNextDifference()) {
                    QApplication::beep();
                    return;
                }
                m_session->selectDifference(m_session->currentDifference().value_or(-1) + 1, /*reveal=*/true);
            });
    addSeparator();

    // Shown only while both sides are structured documents, or in the structure view so that it
    // can always be left.
    // A frame holds the two segments together; only the chosen one is drawn as a pressed button.
    auto* pickerFrame = new QFrame(this);
    pickerFrame->setFrameShape(QFrame::StyledPanel);
    m_viewPicker = pickerFrame;
    name(m_viewPicker, "viewPicker", "View");
    const QString viewHelp =
        "Compare line by line, or compare JSON, YAML and property lists by key" + keys(Qt::CTRL | Qt::ALT | Qt::Key_J);
    m_viewPicker->setToolTip(viewHelp);
    auto* segments = new QHBoxLayout(m_viewPicker);
    segments->setContentsMargins(1, 1, 1, 1);
    segments->setSpacing(0);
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
        connect(segment, &QToolButton::clicked, this, [this, mode] {
            if (m_session) m_session->setViewMode(mode);
        });
    }
    m_viewPickerItem = addWidget(m_viewPicker);
    m_viewPickerItem->setObjectName("structure");
    m_viewPickerSeparator = addSeparator();

    // Only in a window opened from a folder comparison that is still open.
    for (bool forward : {false, true}) {
        QAction* step = forward ? addItem("nextChangedFile", "Next Changed File", "doc.badge.arrow.down",
                                          "Compare the next changed file of the folder comparison" +
                                              keys(Qt::CTRL | Qt::ALT | Qt::Key_BracketRight))
                                : addItem("previousChangedFile", "Previous Changed File", "doc.badge.arrow.up",
                                          "Compare the previous changed file of the folder comparison" +
                                              keys(Qt::CTRL | Qt::ALT | Qt::Key_BracketLeft));
        connect(step, &QAction::triggered, this, [this, forward] {
            if (m_session) detach(m_session->openAdjacentFolderFile(forward));
        });
    }
    m_folderFilesSeparator = addSeparator();

    connect(addItem("copyToLeft", "Copy to Left", "arrow.left",
                    "Copy the current difference to the left" + keys(Qt::CTRL | Qt::ALT | Qt::Key_Left)),
            &QAction::triggered, this, [this] { copyCurrent(TransferDirection::rightToLeft); });
    connect(addItem("copyToRight", "Copy to Right", "arrow.right",
                    "Copy the current difference to the right" + keys(Qt::CTRL | Qt::ALT | Qt::Key_Right)),
            &QAction::triggered, this, [this] { copyCurrent(TransferDirection::leftToRight); });
    addSeparator();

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

    connect(addItem("find", "Find in Both Panes", "magnifyingglass",
                    "Find text in both panes" + keys(Qt::CTRL | Qt::Key_F)),
            &QAction::triggered, this, [this] {
                if (m_session->isSearchVisible()) {
                    m_session->hideSearch();
                } else {
                    m_session->showSearch();
                }
            });
    QAction* only = addItem("onlyDifferences", "Show Only Differences", "line.3.horizontal.decrease", QString());
    only->setCheckable(true);
    connect(only, &QAction::toggled, this, [this](bool on) { m_session->setShowsOnlyDifferences(on); });
    QAction* wrap = addItem("wrap", "Wrap Lines", "text.word.spacing", "Wrap long lines at the pane width");
    wrap->setCheckable(true);
    connect(wrap, &QAction::toggled, this, [this](bool on) { m_session->setWrapsLines(on); });
    connect(addItem("recompare", "Recompare", "arrow.clockwise", "Compare again" + keys(Qt::CTRL | Qt::Key_R)),
            &QAction::triggered, this, [this] { m_session->scheduleComparison(); });

    QAction* options = addItem("options", "Comparison Options", "slider.horizontal.3", "Comparison options");
    m_optionsMenu = new QMenu(this);
    m_optionsMenu->setObjectName("comparisonOptionsMenu");
    // Some entries explain themselves in a help text.
    m_optionsMenu->setToolTipsVisible(true);
    options->setMenu(m_optionsMenu);
    connect(m_optionsMenu, &QMenu::aboutToShow, this, [this] { rebuildOptionsMenu(); });
    for (const char* menuItem : {"format", "options"}) {
        if (auto* button = qobject_cast<QToolButton*>(widgetForAction(action(menuItem))))
            button->setPopupMode(QToolButton::InstantPopup);
    }

    new SessionObserver(&session, this, [this] { refresh(); });
    refresh();
}

void CompareToolbar::changeEvent(QEvent* event) {
    QToolBar::changeEvent(event);
    // The folder comparison's rows may have changed while its window was in front.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) refresh();
}

QAction* CompareToolbar::addItem(const char* objectName, const QString& title, std::string_view symbol,
                                 const QString& help) {
    QAction* item = addAction(symbolIcon(symbol), title);
    item->setObjectName(QString::fromLatin1(objectName));
    item->setToolTip(help.isEmpty() ? title : help);
    if (QWidget* button = widgetForAction(item)) {
        button->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("Button"));
        button->setAccessibleName(title);
    }
    return item;
}

QAction* CompareToolbar::action(const char* objectName) const {
    return findChild<QAction*>(QString::fromLatin1(objectName));
}

void CompareToolbar::copyCurrent(TransferDirection direction) {
    std::optional<std::int64_t> current = m_session->currentDifference();
    if (!current) {
        QApplication::beep();
        return;
    }
    m_session->copyDifference(*current, direction);
}

bool CompareToolbar::bothSidesStructured() {
    // Finding a side's format reads its text (or a binary file's first bytes), and the toolbar
    // refreshes on every caret move, so the answer is kept until a text or a side changes.
    ComparisonSession& session = *m_session;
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
        m_bothSidesStructured = session.structuredFormat(PaneSide::left) && session.structuredFormat(PaneSide::right);
        m_formatInputs = std::move(inputs);
    }
    return m_bothSidesStructured;
}

void CompareToolbar::refresh() {
    if (!m_session) return;
    ComparisonSession& session = *m_session;
    const bool inStructure = session.viewMode() == ViewMode::structure;
    const bool showsPicker = inStructure || bothSidesStructured();
    m_viewPickerItem->setVisible(showsPicker);
    m_viewPickerSeparator->setVisible(showsPicker);
    m_viewPicker->findChild<QToolButton*>("textViewSegment")->setChecked(!inStructure);
    m_viewPicker->findChild<QToolButton*>("structureViewSegment")->setChecked(inStructure);
    const bool linked = session.isLinkedToFolder();
    for (auto [item, forward] : {std::pair{"previousChangedFile", false}, std::pair{"nextChangedFile", true}}) {
        QAction* step = action(item);
        step->setVisible(linked);
        step->setEnabled(linked && session.adjacentFolderFile(forward).has_value());
    }
    m_folderFilesSeparator->setVisible(linked);
    action("previousDifference")->setEnabled(session.canGoToPreviousDifference());
    action("nextDifference")->setEnabled(session.canGoToNextDifference());
    auto copyAllowed = [&](TransferDirection direction) {
        return session.isDiffCurrent() && session.currentDifference() && session.bothTextsLoaded() &&
               session.canCopy(direction);
    };
    action("copyToLeft")->setEnabled(copyAllowed(TransferDirection::rightToLeft));
    action("copyToRight")->setEnabled(copyAllowed(TransferDirection::leftToRight));
    bool json = session.isJSONComparison();
    bool xml = session.isXMLComparison();
    action("format")->setEnabled(json || xml);
    action("formatJSON")->setEnabled(json);
    action("formatJSONSorted")->setEnabled(json);
    action("formatXML")->setEnabled(xml);

    QAction* only = action("onlyDifferences");
    {
        QSignalBlocker block(only);
        only->setChecked(session.showsOnlyDifferences());
    }
    only->setToolTip(q(onlyDifferencesHelp(session.contextLines())));
    QAction* wrap = action("wrap");
    {
        QSignalBlocker block(wrap);
        wrap->setChecked(session.wrapsLines());
    }
    action("recompare")->setEnabled(session.left().isLoaded() && session.right().isLoaded());
    // An open menu is left alone; it is built afresh each time it opens.
    if (!m_optionsMenu->isVisible()) rebuildOptionsMenu();
}

void CompareToolbar::rebuildOptionsMenu() {
    if (!m_session) return;
    ComparisonSession& session = *m_session;
    m_optionsMenu->clear();
    const DiffOptions options = session.options();
    auto setOption = [this](auto change) {
        return [this, change](bool on) {
            if (!m_session) return;
            DiffOptions changed = m_session->options();
            change(changed, on);
            m_session->setOptions(std::move(changed));
        };
    };

    m_optionsMenu->addSection("Whitespace");
    auto* whitespace = new QActionGroup(m_optionsMenu);
    for (WhitespaceComparison mode : WhitespaceComparisons::allCases) {
        QAction* item = m_optionsMenu->addAction(actionTitle(WhitespaceComparisons::title(mode)));
        item->setCheckable(true);
        item->setChecked(options.whitespace == mode);
        whitespace->addAction(item);
        connect(item, &QAction::triggered, this, setOption([mode](DiffOptions& o, bool) { o.whitespace = mode; }));
    }
    auto toggle = [&](const char* objectName, const QString& title, bool checked, auto change, const QString& help) {
        QAction* item = m_optionsMenu->addAction(title);
        item->setObjectName(QString::fromLatin1(objectName));
        item->setCheckable(true);
        item->setChecked(checked);
        item->setToolTip(help);
        connect(item, &QAction::triggered, this, change);
        return item;
    };
    m_optionsMenu->addSeparator();
    toggle("ignoreCase", "Ignore Case", options.ignoreCase,
           setOption([](DiffOptions& o, bool on) { o.ignoreCase = on; }), QString());
    toggle("ignoreBlankLines", "Ignore Blank Lines", options.ignoreBlankLines,
           setOption([](DiffOptions& o, bool on) { o.ignoreBlankLines = on; }), QString());
    toggle("ignoreComments", "Ignore Comments", options.ignoreComments,
           setOption([](DiffOptions& o, bool on) { o.ignoreComments = on; }),
           "Comment changes aren't differences. Lines holding only comments, and blank lines, count as blank.");
    m_optionsMenu->addSeparator();

    QMenu* context = m_optionsMenu->addMenu("Lines Around Differences");
    context->setObjectName("linesAroundDifferencesMenu");
    context->menuAction()->setToolTip("How many unchanged lines Show Only Differences keeps around each difference");
    auto* contextGroup = new QActionGroup(context);
    for (std::int64_t lines : kContextChoices) {
        QAction* item = context->addAction(lines == 0 ? QStringLiteral("None") : QString::number(lines));
        item->setCheckable(true);
        item->setChecked(session.contextLines() == lines);
        contextGroup->addAction(item);
        connect(item, &QAction::triggered, this, [this, lines] {
            if (m_session) m_session->setContextLines(lines);
        });
    }
    toggle(
        "showMovedLines", "Show Moved Lines", session.detectsMovedLines(),
        [this](bool on) {
            if (m_session) m_session->setDetectsMovedLines(on);
        },
        QString());
    toggle(
        "showWhitespace", "Show Whitespace", session.showsWhitespace(),
        [this](bool on) {
            if (m_session) m_session->setShowsWhitespace(on);
        },
        "Draw spaces (·), tabs (→) and line ends (¬)");
    QAction* rules = m_optionsMenu->addAction(q(ignoreRulesTitle(options.ignoredPatterns.size())));
    rules->setObjectName("ignoreRules");
    connect(rules, &QAction::triggered, this, [this] {
        if (m_session) m_session->setIgnoreRulesVisible(true);
    });
}

}  // namespace brindleaf
