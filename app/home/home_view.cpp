/*
 * Builds the home window's content once, then keeps it in step with three things: its width, its
 * palette and the session's welcome state. Clicks go straight to the session, which does the work,
 * while the view only lays out and colours. Tiles are made with the rest but get their grid cells
 * in the first resize, and colours are applied by searching for object names and properties. The
 * window around it owns the session, starts it after its first show, and registers a factory that
 * builds such windows on request.
 */
#include "app/home/home_view.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/home/action_tile.h"
#include "app/home/drop_area.h"
#include "app/home/home_side_column.h"
#include "app/home/home_style.h"
#include "app/home/home_widgets.h"
#include "app/home/sample_files.h"
#include "app/home/welcome_view.h"
#include "app/shell/app_defaults.h"
#include "app/shell/symbol_images.h"
#include "app/shell/window_manager.h"
#include "app/ui/view_text.h"

namespace brindleaf {

namespace {

using HomeStyle::TextStyle;
using HomeWidgets::divider;
using HomeWidgets::linkButton;
using HomeWidgets::plainLabel;
using HomeWidgets::setLinkColour;

// Serves both as the gap set on each grid and as the gap in the column count of layOutTiles; the
// two must stay equal or the count no longer matches what fits.
constexpr int kGridSpacing = 12;

}  // namespace

// ---- HomeView ----

HomeView::HomeView(HomeSession* session, QWidget* parent) : QWidget(parent), m_session(session) {
    setObjectName(QStringLiteral("homeView"));
    setMinimumSize(760, 500);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* scroll = new QScrollArea;
    // layOutTiles looks the scroll area up by this name to measure its viewport.
    scroll->setObjectName(QStringLiteral("homeMainColumn"));
    scroll->setAccessibleName(QStringLiteral("Home"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With no horizontal bar, anything wider than the viewport would be out of reach, which is why
    // the tagline wraps and the tiles change their column count.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("homeContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(20);
    column->addWidget(makeHeader());
    for (HomeAction::Group group : HomeAction::allGroups()) column->addWidget(makeGroup(group));
    column->addWidget(new DropArea(session));
    column->addWidget(makeFooter());
    column->addStretch(1);
    scroll->setWidget(content);
    row->addWidget(scroll, 1);
    row->addWidget(divider(QFrame::VLine));
    m_sideColumn = new HomeSideColumn(session, this);
    row->addWidget(m_sideColumn);

    connect(session, &HomeSession::showsWelcomeChanged, this, &HomeView::updateWelcome);
    // Runs last, as it needs m_sideColumn set and finds labels, dividers and links by searching
    // the finished widget tree.
    updateColours();
}

QWidget* HomeView::makeHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto* icon = new QLabel;
    // The pixmap is asked for at the screen's pixel ratio, while the label keeps its size of 64
    // logical pixels.
    icon->setPixmap(SymbolImages::applicationIcon(64, devicePixelRatioF()));
    icon->setFixedSize(64, 64);
    icon->setAccessibleName(QString());
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* name = plainLabel(QStringLiteral("Brindleaf"));
    name->setFont(HomeStyle::font(font(), TextStyle::largeTitle, /*semibold=*/true));
    texts->addWidget(name);
    QLabel* tagline =
        plainLabel(QStringLiteral("Compare and merge files, text, and folders — entirely on your computer."));
    tagline->setObjectName(QStringLiteral("secondaryText"));
    // Wraps rather than widening the column past a small window.
    tagline->setWordWrap(true);
    texts->addWidget(tagline);
    row->addLayout(texts, 1);
    return header;
}

// Returns a titled section whose grid is still empty. The tiles are only listed in m_grids next to
// their grid; layOutTiles gives them their cells, and with that their parent.
QWidget* HomeView::makeGroup(HomeAction::Group group) {
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("homeGroup_") + ViewText::q(HomeAction::title(group)).toLower());
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QLabel* title = plainLabel(ViewText::q(HomeAction::title(group)).toUpper());
    title->setObjectName(QStringLiteral("secondaryText"));
    title->setFont(HomeStyle::font(font(), TextStyle::subheadline, /*semibold=*/true));
    column->addWidget(title);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(kGridSpacing);
    grid->setVerticalSpacing(kGridSpacing);
    std::vector<ActionTile*> tiles;
    for (HomeAction action : HomeAction::actions(group)) {
        auto* tile = new ActionTile(action);
        // The action is captured by value, since the loop variable is gone by the time of a click.
        connect(tile, &QAbstractButton::clicked, this, [this, action] { m_session->perform(action); });
        tiles.push_back(tile);
    }
    column->addLayout(grid);
    m_grids.emplace_back(grid, std::move(tiles));
    return section;
}

QWidget* HomeView::makeFooter() {
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    QFont caption = HomeStyle::font(font(), TextStyle::caption);
    QLabel* version = plainLabel(QString::fromStdString(m_session->versionText()));
    version->setObjectName(QStringLiteral("secondaryText"));
    version->setFont(caption);
    row->addWidget(version);
    QPushButton* welcome = linkButton(QStringLiteral("Welcome"), QStringLiteral("homeWelcomeLink"));
    QPushButton* help = linkButton(QStringLiteral("Help"), QStringLiteral("homeHelpLink"));
    QPushButton* updates = linkButton(QStringLiteral("Check for Updates…"), QStringLiteral("homeCheckForUpdatesLink"));
    for (QPushButton* button : {welcome, help, updates}) {
        button->setFont(caption);
        row->addWidget(button);
    }
    connect(welcome, &QPushButton::clicked, this, [this] { m_session->showWelcome(); });
    connect(help, &QPushButton::clicked, this, [this] { m_session->openHelp(); });
    // window() is evaluated at the click, when the view already sits in its top-level window.
    connect(updates, &QPushButton::clicked, this, [this] { m_session->checkForUpdates(window()); });
    row->addStretch(1);
    QLabel* free = plainLabel(QStringLiteral("Free · Works offline"));
    free->setObjectName(QStringLiteral("secondaryText"));
    free->setFont(caption);
    row->addWidget(free);
    return footer;
}

void HomeView::layOutTiles() {
    // Adaptive columns: as many of at least the tile's minimum width as fit.
    int available = width() - HomeSideColumn::kWidth - 1 - 56;
    // The figure above is an estimate from the view's own width: less the side column, 1 for the
    // divider and 56 for the content's two margins of 28. The viewport's width replaces it when
    // found, because that also leaves out a visible vertical scroll bar.
    if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("homeMainColumn")))
        available = scroll->viewport()->width() - 56;
    // n tiles need n widths and n - 1 gaps, so one gap is added to the space and one to each tile.
    // With a minimum width of 200, 640 pixels give 652 / 212 = 3 columns. A space too small for
    // one tile still gives 1.
    int columns = std::max(1, (available + kGridSpacing) / (ActionTile::kMinimumWidth + kGridSpacing));
    // m_columns starts at 0 and the count is at least 1, so the first resize gets past this check
    // and places the tiles. Later ones do work only when the count changes.
    if (columns == m_columns) return;
    m_columns = columns;
    for (auto& [grid, tiles] : m_grids) {
        for (ActionTile* tile : tiles) grid->removeWidget(tile);
        // A grid layout keeps its column count after its widgets are removed. Going from 4 columns
        // to 3, the fourth would hold on to its stretch and take a share of the width if it were
        // not reset.
        for (int c = 0; c < grid->columnCount(); ++c) grid->setColumnStretch(c, 0);
        // Fills row by row: with 3 columns, tile 4 lands in row 1, column 1.
        for (std::size_t i = 0; i < tiles.size(); ++i)
            grid->addWidget(tiles[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
        for (int c = 0; c < columns; ++c) grid->setColumnStretch(c, 1);
    }
}

void HomeView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOutTiles();
}

void HomeView::updateColours() {
    m_sideColumn->updateColours();
    // The search goes through all descendants by name, so a new label gets this colour just by
    // being called secondaryText.
    for (QLabel* label : findChildren<QLabel*>(QStringLiteral("secondaryText")))
        HomeStyle::setForeground(label, HomeStyle::secondary(palette()));
    QColor line = HomeStyle::tertiary(palette());
    line.setAlphaF(0.45f);
    for (QFrame* frame : findChildren<QFrame*>(QStringLiteral("homeDivider"))) HomeStyle::setForeground(frame, line);
    // Links have object names of their own, so the homeLink property marks them instead.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (button->property("homeLink").toBool()) setLinkColour(button, palette().color(QPalette::Link));
    }
}

void HomeView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Recolouring sets palettes on child widgets only, so it doesn't send this view another
    // PaletteChange.
    if (event->type() == QEvent::PaletteChange) {
        updateColours();
        m_sideColumn->rebuildRows();
    }
}

// Brings the sheet in line with the session's flag, in both directions. Closing the sheet by hand
// sets the flag to false through finished, and setting the flag to false closes a sheet that is
// still there.
void HomeView::updateWelcome() {
    if (!m_session->showsWelcome()) {
        if (m_welcome) m_welcome->close();
        return;
    }
    // One sheet at a time; m_welcome turns null by itself once the sheet is destroyed.
    if (m_welcome) return;
    auto* welcomeSession = new WelcomeSession(m_session->opener(), SampleFiles::defaultRoot());
    m_welcome = new WelcomeView(welcomeSession, this);
    // The sheet needs its session at construction, so the session is made first and handed to the
    // sheet afterwards, to be deleted along with it.
    welcomeSession->setParent(m_welcome);
    connect(m_welcome, &QDialog::finished, this, [this] { m_session->setShowsWelcome(false); });
    // open() returns at once and blocks only this window, unlike exec().
    m_welcome->open();
}

// ---- HomeWindow ----

HomeWindow::HomeWindow(HomeSession::Options options, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("homeWindow"));
    setWindowTitle(QStringLiteral("Brindleaf"));
    m_session = new HomeSession(std::move(options), this);
    m_view = new HomeView(m_session, this);
    setCentralWidget(m_view);
    // The menu bar comes from the application's action table, given to every window when shown.
    connect(m_session, &HomeSession::closeRequested, this, &QWidget::close);
}

void HomeWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A window gets a show event each time it is shown again, but the session must start once.
    if (m_started) return;
    m_started = true;
    // After the window is on screen, so that the welcome sheet has its window.
    QTimer::singleShot(0, m_session, [session = m_session] { session->start(); });
}

HomeSession::Options HomeWindow::applicationOptions(WindowManager& manager) {
    // The manager is captured by reference here and in the factory below, so it has to outlive the
    // windows built from these options. The welcome is left out when AppDefaults reports a test
    // run.
    return HomeSession::Options{.openWindow = manager.openWindowAction(),
                                .isAvailable = [&manager](std::string_view scene) { return manager.hasFactory(scene); },
                                .welcomeAtStart = !AppDefaults::isRunningTests(),
                                .version = QCoreApplication::applicationVersion().toStdString()};
}

void HomeWindow::registerScene(WindowManager& manager) {
    const Scenes::Scene scene{.identifier = Scenes::home,
                              .kind = Scenes::Kind::single,
                              .title = "Brindleaf",
                              .defaultWidth = 940,
                              .defaultHeight = 780,
                              .kindName = "home"};
    // The options are put together anew for each window the factory builds.
    manager.registerScene(
        scene, [&manager](const SceneValue&) -> QWidget* { return new HomeWindow(applicationOptions(manager)); });
}

}  // namespace brindleaf
