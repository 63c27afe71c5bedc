#include "app/home/home_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/home/home_style.h"
#include "app/home/sample_files.h"
#include "app/home/welcome_view.h"
#include "app/shell/app_defaults.h"
#include "app/shell/symbol_images.h"
#include "app/shell/window_manager.h"
#include "app/ui/shortened_text_label.h"
#include "app/ui/view_text.h"
#include "core/base/locale_format.h"

namespace brindleaf {

namespace {

using HomeStyle::TextStyle;

// Text from files and settings: shown as written, never as markup.
QLabel* plainLabel(const QString& text, QWidget* parent = nullptr) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QFrame* divider(QFrame::Shape shape) {
    auto* line = new QFrame;
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Plain);
    line->setLineWidth(1);
    line->setObjectName(QStringLiteral("homeDivider"));
    return line;
}

// Style sheets keep the colour they were given, so a change of look sets it again.
void setLinkColour(QPushButton* button, const QColor& colour) {
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: %1; }"
                                         "QPushButton:hover { text-decoration: underline; }")
                              .arg(colour.name()));
}

// A button drawn as a link.
QPushButton* linkButton(const QString& title, const QString& objectName) {
    auto* button = new QPushButton(ViewText::actionTitle(title.toStdString()));
    button->setObjectName(objectName);
    button->setAccessibleName(title);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("homeLink", true);
    setLinkColour(button, button->palette().color(QPalette::Link));
    return button;
}

constexpr int kTileMinimumWidth = 175;
constexpr int kGridSpacing = 12;
constexpr int kSideWidth = 280;

}  // namespace

// ---- ActionTile ----

ActionTile::ActionTile(HomeAction action, QWidget* parent) : QAbstractButton(parent), m_action(action) {
    setObjectName(QStringLiteral("homeTile_") + ViewText::q(action.id()));
    setAccessibleName(ViewText::q(action.title()));
    setAccessibleDescription(ViewText::q(action.detail()));
    setToolTip(QString());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    m_symbol = new QLabel;
    m_symbol->setFixedSize(34, 34);
    top->addWidget(m_symbol, 0, Qt::AlignTop);
    top->addStretch(1);
    if (std::string hint = HomeSession::shortcutHint(action); !hint.empty()) {
        QLabel* label = plainLabel(QString::fromStdString(hint));
        QFont mono = HomeStyle::font(font(), TextStyle::caption);
        mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                          QStringLiteral("Noto Sans Mono"), QStringLiteral("monospace")});
        mono.setStyleHint(QFont::Monospace);
        label->setFont(mono);
        label->setObjectName(QStringLiteral("shortcutHint"));
        top->addWidget(label, 0, Qt::AlignTop);
    }
    column->addLayout(top);
    QLabel* title = plainLabel(ViewText::q(action.title()));
    title->setObjectName(QStringLiteral("tileTitle"));
    title->setFont(HomeStyle::font(font(), TextStyle::headline));
    column->addWidget(title);
    QLabel* detail = plainLabel(ViewText::q(action.detail()));
    detail->setObjectName(QStringLiteral("tileDetail"));
    detail->setFont(HomeStyle::font(font(), TextStyle::caption));
    detail->setWordWrap(true);
    detail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Two lines, always: every tile is as high as the others, and a longer detail is cut.
    detail->setFixedHeight(QFontMetrics(detail->font()).lineSpacing() * 2 + 3);
    column->addWidget(detail);
    for (QLabel* label : findChildren<QLabel*>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_hover.setDuration(150);
    m_hover.setEasingCurve(QEasingCurve::OutCubic);
    m_hover.setStartValue(0.0);
    m_hover.setEndValue(1.0);
    connect(&m_hover, &QVariantAnimation::valueChanged, this, [this] { update(); });
    updateSymbol();
    changeEvent(nullptr);
}

void ActionTile::updateSymbol() {
    const qreal ratio = devicePixelRatioF();
    QPixmap square(static_cast<int>(34 * ratio), static_cast<int>(34 * ratio));
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(ratio, ratio);
    QColor tint = m_action.tint(HomeStyle::isDark(palette()));
    QLinearGradient gradient(0, 0, 0, 34);
    gradient.setColorAt(0, tint.lighter(118));
    gradient.setColorAt(1, tint);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(0, 0, 34, 34), 9, 9);
    painter.drawPixmap(QPointF(8, 8), SymbolImages::pixmap(m_action.symbol(), 18, Qt::white, ratio));
    painter.end();
    square.setDevicePixelRatio(ratio);
    m_symbol->setPixmap(square);
}

void ActionTile::changeEvent(QEvent* event) {
    if (event) QAbstractButton::changeEvent(event);
    if (event && event->type() != QEvent::PaletteChange) return;
    if (event) updateSymbol();
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->objectName() == QLatin1String("tileDetail"))
            HomeStyle::setForeground(label, HomeStyle::secondary(palette()));
        else if (label->objectName() == QLatin1String("shortcutHint"))
            HomeStyle::setForeground(label, HomeStyle::tertiary(palette()));
    }
}

QSize ActionTile::sizeHint() const {
    return QSize(kTileMinimumWidth, layout()->sizeHint().height());
}

QSize ActionTile::minimumSizeHint() const {
    return sizeHint();
}

void ActionTile::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    m_hover.setDirection(QAbstractAnimation::Forward);
    m_hover.start();
}

void ActionTile::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_hover.setDirection(QAbstractAnimation::Backward);
    m_hover.start();
}

bool ActionTile::hitButton(const QPoint& position) const {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -4), 12, 12);
    return shape.contains(position);
}

void ActionTile::paintEvent(QPaintEvent*) {
    const double hover =
        m_hover.state() == QAbstractAnimation::Running ? m_hover.currentValue().toDouble() : (underMouse() ? 1.0 : 0.0);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF tile = QRectF(rect()).adjusted(2, 1, -2, -4);
    // Shadow: a few soft layers below the tile, deeper while hovered.
    const double opacity = 0.05 + 0.09 * hover;
    const double offset = 1 + 2 * hover;
    const int layers = 2 + static_cast<int>(4 * hover);
    for (int i = layers; i >= 1; --i) {
        QColor shadow(0, 0, 0, static_cast<int>(255 * opacity / layers));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawRoundedRect(tile.translated(0, offset).adjusted(-i * 0.5, -i * 0.3, i * 0.5, i * 0.6), 12 + i,
                                12 + i);
    }
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRoundedRect(tile, 12, 12);
    QColor border = palette().color(QPalette::WindowText);
    border.setAlphaF(0.08f);
    if (hover > 0) {
        QColor tint = m_action.tint(HomeStyle::isDark(palette()));
        tint.setAlphaF(static_cast<float>(0.6 * hover + 0.08 * (1 - hover)));
        border = tint;
    }
    if (hasFocus()) border = palette().color(QPalette::Highlight);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
}

// ---- DropArea ----

DropArea::DropArea(HomeSession* session, QWidget* parent) : QWidget(parent), m_session(session) {
    setObjectName(QStringLiteral("homeDropArea"));
    setAccessibleName(QStringLiteral("Drop area for two files, two folders, or a patch"));
    setAcceptDrops(true);
    setMinimumHeight(110);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(6);
    column->addStretch(1);
    m_symbol = new QLabel;
    m_symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(m_symbol, 0, Qt::AlignHCenter);
    QLabel* text =
        plainLabel(QStringLiteral("Drop two files or two folders here to compare them, or a patch to apply it"));
    text->setObjectName(QStringLiteral("dropText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addStretch(1);
    connect(session, &HomeSession::isTargetedChanged, this, [this] { update(); });
    updateSymbol();
}

void DropArea::updateSymbol() {
    QColor secondary = HomeStyle::secondary(palette());
    m_symbol->setPixmap(SymbolImages::pixmap("square.and.arrow.down.on.square", 30, secondary, devicePixelRatioF()));
    if (auto* text = findChild<QLabel*>(QStringLiteral("dropText"))) HomeStyle::setForeground(text, secondary);
}

void DropArea::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) updateSymbol();
}

void DropArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool targeted = m_session->isTargeted();
    QColor colour = targeted ? palette().color(QPalette::Highlight) : HomeStyle::secondary(palette());
    if (!targeted) colour.setAlphaF(0.35f * 1.6f);
    const qreal width = targeted ? 2 : 1;
    QPen pen(colour, width, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setDashPattern({6 / width, 4 / width});
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 12, 12);
}

void DropArea::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasUrls()) return;
    event->acceptProposedAction();
    m_session->setTargeted(true);
}

void DropArea::dragLeaveEvent(QDragLeaveEvent* event) {
    QWidget::dragLeaveEvent(event);
    m_session->setTargeted(false);
}

void DropArea::dropEvent(QDropEvent* event) {
    m_session->setTargeted(false);
    if (m_session->drop(event->mimeData()->urls()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// ---- HomeView ----

HomeView::HomeView(HomeSession* session, QWidget* parent) : QWidget(parent), m_session(session) {
    setObjectName(QStringLiteral("homeView"));
    setMinimumSize(760, 500);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("homeMainColumn"));
    scroll->setAccessibleName(QStringLiteral("Home"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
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
    row->addWidget(makeSideColumn());

    m_dateRefresh = new QTimer(this);
    m_dateRefresh->setObjectName(QStringLiteral("homeDateRefresh"));
    m_dateRefresh->setInterval(kDateRefreshMilliseconds);
    connect(m_dateRefresh, &QTimer::timeout, this, &HomeView::refreshRecentDates);
    connect(session, &HomeSession::recentItemsChanged, this, &HomeView::rebuildRecent);
    connect(session, &HomeSession::savedSessionsChanged, this, &HomeView::rebuildSaved);
    connect(session, &HomeSession::showsWelcomeChanged, this, &HomeView::updateWelcome);
    rebuildRecent();
    rebuildSaved();
    updateSideColours();
}

QWidget* HomeView::makeHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto* icon = new QLabel;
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
    connect(updates, &QPushButton::clicked, this, [this] { m_session->checkForUpdates(window()); });
    row->addStretch(1);
    QLabel* free = plainLabel(QStringLiteral("Free · Works offline"));
    free->setObjectName(QStringLiteral("secondaryText"));
    free->setFont(caption);
    row->addWidget(free);
    return footer;
}

QWidget* HomeView::makeSideColumn() {
    m_sideColumn = new QWidget;
    m_sideColumn->setObjectName(QStringLiteral("homeSideColumn"));
    m_sideColumn->setFixedWidth(kSideWidth);
    m_sideColumn->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(m_sideColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto makeList = [](const QString& name) {
        auto* list = new QListWidget;
        list->setObjectName(name);
        list->setFrameShape(QFrame::NoFrame);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
        list->viewport()->setAutoFillBackground(false);
        return list;
    };

    m_savedBox = new QWidget;
    m_savedBox->setMaximumHeight(240);
    auto* saved = new QVBoxLayout(m_savedBox);
    saved->setContentsMargins(0, 0, 0, 0);
    saved->setSpacing(0);
    QLabel* savedTitle = plainLabel(QStringLiteral("Saved"));
    savedTitle->setFont(HomeStyle::font(font(), TextStyle::headline));
    savedTitle->setContentsMargins(14, 12, 14, 4);
    saved->addWidget(savedTitle);
    m_savedList = makeList(QStringLiteral("homeSavedList"));
    m_savedList->setAccessibleName(QStringLiteral("Saved"));
    m_savedList->setContextMenuPolicy(Qt::CustomContextMenu);
    saved->addWidget(m_savedList);
    column->addWidget(m_savedBox);
    m_savedDivider = divider(QFrame::HLine);
    column->addWidget(m_savedDivider);

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(14, 12, 14, 12);
    QLabel* recentTitle = plainLabel(QStringLiteral("Recent"));
    recentTitle->setFont(HomeStyle::font(font(), TextStyle::headline));
    headerRow->addWidget(recentTitle);
    headerRow->addStretch(1);
    m_clearButton = linkButton(QStringLiteral("Clear"), QStringLiteral("homeClearRecent"));
    m_clearButton->setFont(HomeStyle::font(font(), TextStyle::caption));
    headerRow->addWidget(m_clearButton);
    column->addWidget(header);
    m_emptyRecent = plainLabel(QStringLiteral("Comparisons you open appear here."));
    m_emptyRecent->setObjectName(QStringLiteral("homeRecentEmpty"));
    m_emptyRecent->setFont(HomeStyle::font(font(), TextStyle::callout));
    m_emptyRecent->setWordWrap(true);
    m_emptyRecent->setContentsMargins(14, 0, 14, 0);
    column->addWidget(m_emptyRecent);
    m_recentList = makeList(QStringLiteral("homeRecentList"));
    m_recentList->setAccessibleName(QStringLiteral("Recent"));
    column->addWidget(m_recentList, 1);
    column->addStretch(0);

    connect(m_clearButton, &QPushButton::clicked, this, [this] { m_session->clearRecent(); });
    connect(m_recentList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        std::size_t index = static_cast<std::size_t>(m_recentList->row(item));
        if (index < m_session->recentItems().size()) m_session->open(m_session->recentItems()[index]);
    });
    connect(m_recentList, &QListWidget::itemClicked, m_recentList, &QListWidget::itemActivated);
    connect(m_savedList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        std::size_t index = static_cast<std::size_t>(m_savedList->row(item));
        if (index < m_session->savedSessions().size()) m_session->open(m_session->savedSessions()[index]);
    });
    connect(m_savedList, &QListWidget::itemClicked, m_savedList, &QListWidget::itemActivated);
    connect(m_savedList, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        QListWidgetItem* item = m_savedList->itemAt(position);
        if (!item) return;
        std::size_t index = static_cast<std::size_t>(m_savedList->row(item));
        if (index >= m_session->savedSessions().size()) return;
        SavedSession session = m_session->savedSessions()[index];
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("homeSavedMenu"));
        QAction* open = menu.addAction(QStringLiteral("Open"));
        QAction* remove = menu.addAction(QStringLiteral("Remove from Saved"));
        QAction* chosen = menu.exec(m_savedList->viewport()->mapToGlobal(position));
        if (chosen == open) m_session->open(session);
        if (chosen == remove) m_session->removeSaved(session.id);
    });
    return m_sideColumn;
}

namespace {

QWidget* listRow(std::string_view symbol, const QColor& symbolColour, const QString& title, const QString& subtitle,
                 const QPalette& palette, const QFont& base, const QString& subtitleName = {}) {
    auto* row = new QWidget;
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 5, 14, 5);
    layout->setSpacing(8);
    auto* icon = new QLabel;
    icon->setFixedWidth(18);
    icon->setPixmap(SymbolImages::pixmap(symbol, 16, symbolColour, row->devicePixelRatioF()));
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    // The row is as wide as the list, whatever the texts' lengths: they are shortened to fit.
    auto* name = new ShortenedTextLabel(Qt::ElideMiddle);
    name->setText(title);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    texts->addWidget(name);
    auto* detail = new ShortenedTextLabel(Qt::ElideMiddle);
    detail->setText(subtitle);
    detail->setObjectName(subtitleName);
    detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    detail->setFont(HomeStyle::font(base, TextStyle::caption));
    HomeStyle::setForeground(detail, HomeStyle::secondary(palette));
    texts->addWidget(detail);
    layout->addLayout(texts, 1);
    return row;
}

}  // namespace

void HomeView::rebuildRecent() {
    const std::vector<RecentItem>& items = m_session->recentItems();
    m_clearButton->setVisible(!items.empty());
    m_emptyRecent->setVisible(items.empty());
    m_recentList->setVisible(!items.empty());
    m_recentList->clear();
    const auto now = m_session->now();
    for (const RecentItem& item : items) {
        auto* entry = new QListWidgetItem(m_recentList);
        QString title = QString::fromStdString(item.title());
        entry->setData(Qt::AccessibleTextRole, title);
        entry->setData(Qt::UserRole, QString::fromStdString(item.id()));
        entry->setToolTip(ViewText::plainToolTip(ViewText::q(HomeSession::tooltip(item))));
        QWidget* row = listRow(HomeSession::symbol(item.kind), HomeStyle::secondary(palette()), title,
                               QString::fromStdString(formatRelativeDate(item.date, now)), palette(), font(),
                               QStringLiteral("homeRecentDate"));
        entry->setSizeHint(row->sizeHint());
        m_recentList->setItemWidget(entry, row);
    }
}

void HomeView::refreshRecentDates() {
    const std::vector<RecentItem>& items = m_session->recentItems();
    const auto now = m_session->now();
    for (int row = 0; row < m_recentList->count() && static_cast<std::size_t>(row) < items.size(); ++row) {
        QWidget* widget = m_recentList->itemWidget(m_recentList->item(row));
        if (auto* date = widget ? widget->findChild<QLabel*>(QStringLiteral("homeRecentDate")) : nullptr)
            date->setText(QString::fromStdString(formatRelativeDate(items[static_cast<std::size_t>(row)].date, now)));
    }
}

void HomeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Told when the list was built, "2 hours ago" would stay so while the window is open.
    refreshRecentDates();
    m_dateRefresh->start();
}

void HomeView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_dateRefresh->stop();
}

void HomeView::rebuildSaved() {
    const std::vector<SavedSession>& sessions = m_session->savedSessions();
    m_savedBox->setVisible(!sessions.empty());
    m_savedDivider->setVisible(!sessions.empty());
    m_savedList->clear();
    for (const SavedSession& session : sessions) {
        auto* entry = new QListWidgetItem(m_savedList);
        QString name = QString::fromStdString(session.name);
        entry->setData(Qt::AccessibleTextRole, name);
        entry->setToolTip(ViewText::plainToolTip(ViewText::q(HomeSession::tooltip(session))));
        QWidget* row = listRow(HomeSession::symbol(session.kind), palette().color(QPalette::Highlight), name,
                               QString::fromStdString(HomeSession::pairText(session)), palette(), font());
        entry->setSizeHint(row->sizeHint());
        m_savedList->setItemWidget(entry, row);
    }
    // As high as its rows, within the box's limit.
    int rows = 0;
    for (int i = 0; i < m_savedList->count(); ++i) rows += m_savedList->sizeHintForRow(i);
    m_savedList->setFixedHeight(std::min(rows + 6, 240 - 40));
}

void HomeView::layOutTiles() {
    // Adaptive columns: as many of at least the tile's minimum width as fit.
    int available = width() - kSideWidth - 1 - 56;
    if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("homeMainColumn")))
        available = scroll->viewport()->width() - 56;
    int columns = std::max(1, (available + kGridSpacing) / (kTileMinimumWidth + kGridSpacing));
    if (columns == m_columns) return;
    m_columns = columns;
    for (auto& [grid, tiles] : m_grids) {
        for (ActionTile* tile : tiles) grid->removeWidget(tile);
        for (int c = 0; c < grid->columnCount(); ++c) grid->setColumnStretch(c, 0);
        for (std::size_t i = 0; i < tiles.size(); ++i)
            grid->addWidget(tiles[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
        for (int c = 0; c < columns; ++c) grid->setColumnStretch(c, 1);
    }
}

void HomeView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOutTiles();
}

void HomeView::updateSideColours() {
    QPalette side = m_sideColumn->palette();
    side.setColor(QPalette::Window, HomeStyle::sidebarBackground(palette()));
    m_sideColumn->setPalette(side);
    for (QLabel* label : findChildren<QLabel*>(QStringLiteral("secondaryText")))
        HomeStyle::setForeground(label, HomeStyle::secondary(palette()));
    HomeStyle::setForeground(m_emptyRecent, HomeStyle::secondary(palette()));
    QColor line = HomeStyle::tertiary(palette());
    line.setAlphaF(0.45f);
    for (QFrame* frame : findChildren<QFrame*>(QStringLiteral("homeDivider"))) HomeStyle::setForeground(frame, line);
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (button->property("homeLink").toBool()) setLinkColour(button, palette().color(QPalette::Link));
    }
}

void HomeView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        updateSideColours();
        rebuildRecent();
        rebuildSaved();
    }
}

void HomeView::updateWelcome() {
    if (!m_session->showsWelcome()) {
        if (m_welcome) m_welcome->close();
        return;
    }
    if (m_welcome) return;
    auto* welcomeSession = new WelcomeSession(m_session->opener(), SampleFiles::defaultRoot());
    m_welcome = new WelcomeView(welcomeSession, this);
    welcomeSession->setParent(m_welcome);
    connect(m_welcome, &QDialog::finished, this, [this] { m_session->setShowsWelcome(false); });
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
    if (m_started) return;
    m_started = true;
    // After the window is on screen, so that the welcome sheet has its window.
    QTimer::singleShot(0, m_session, [session = m_session] { session->start(); });
}

HomeSession::Options HomeWindow::applicationOptions(WindowManager& manager) {
    return HomeSession::Options{.openWindow = manager.openWindowAction(),
                                .isAvailable = [&manager](std::string_view scene) { return manager.hasFactory(scene); },
                                .welcomeAtStart = !AppDefaults::isRunningTests(),
                                .version = QCoreApplication::applicationVersion().toStdString()};
}

void HomeWindow::registerScene(WindowManager& manager) {
    manager.registerFactory(Scenes::home, [&manager](const SceneValue&) -> QWidget* {
        return new HomeWindow(applicationOptions(manager));
    });
}

}  // namespace brindleaf
