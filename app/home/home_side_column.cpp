/*
 * Builds the column's fixed parts once, then refills each of its two lists from the session
 * whenever the session signals a change. Row n of a list stands for element n of the session's
 * vector, and opening, the context menu and the date refresh find their item through that
 * position. A timer that runs only while the column is shown rewrites the recent rows' dates in
 * place. Row colours are fixed when a row is built, so a change of look needs both updateColours()
 * and rebuildRows().
 */
#include "app/home/home_side_column.h"

#include <algorithm>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/home/home_session.h"
#include "app/home/home_style.h"
#include "app/home/home_widgets.h"
#include "app/shell/saved_sessions.h"
#include "app/shell/symbol_images.h"
#include "app/ui/shortened_text_label.h"
#include "app/ui/view_text.h"
#include "core/base/locale_format.h"

namespace brindleaf {

namespace {

using HomeStyle::TextStyle;
using HomeWidgets::linkButton;
using HomeWidgets::plainLabel;

// Makes the icon and two text lines shown for one list item. The widget has no parent yet; the
// caller hands it to the list with setItemWidget, which takes ownership. `subtitleName` is set
// only where the second line must be found again later.
QWidget* listRow(std::string_view symbol, const QColor& symbolColour, const QString& title, const QString& subtitle,
                 const QPalette& palette, const QFont& base, const QString& subtitleName = {}) {
    auto* row = new QWidget;
    // Clicks pass through to the list below, which then selects the item and reports the click.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 5, 14, 5);
    layout->setSpacing(8);
    auto* icon = new QLabel;
    icon->setFixedWidth(18);
    // Drawn for the screen's pixel ratio, so the icon stays sharp on dense displays.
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

// The session is not owned and must outlive the column's use of it, as the handlers read its lists
// at each click. The child widgets are created before the signals are connected and the rows first
// built, because the rebuild methods use them without checking for null.
HomeSideColumn::HomeSideColumn(HomeSession* session, QWidget* parent) : QWidget(parent), m_session(session) {
    setObjectName(QStringLiteral("homeSideColumn"));
    setFixedWidth(kWidth);
    // Makes the column paint its palette's window colour, which updateColours() sets; otherwise
    // the view's background would show.
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto makeList = [](const QString& name) {
        auto* list = new QListWidget;
        list->setObjectName(name);
        list->setFrameShape(QFrame::NoFrame);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        // The list and its viewport both stay unpainted, so the column's own background shows
        // behind the rows.
        list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
        list->viewport()->setAutoFillBackground(false);
        return list;
    };

    m_savedBox = new QWidget;
    // The same limit is used in rebuildSaved() for the list's height; the two must be changed
    // together.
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
    // Without this policy the list would not emit customContextMenuRequested, and the menu below
    // would never open.
    m_savedList->setContextMenuPolicy(Qt::CustomContextMenu);
    saved->addWidget(m_savedList);
    column->addWidget(m_savedBox);
    m_savedDivider = HomeWidgets::divider(QFrame::HLine);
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
    // The list takes all the height left over. When it is hidden, the spacer after it takes that
    // height instead and keeps the header and the empty text at the top.
    column->addWidget(m_recentList, 1);
    column->addStretch(0);

    connect(m_clearButton, &QPushButton::clicked, this, [this] { m_session->clearRecent(); });
    connect(m_recentList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // row() gives -1 for an item that is no longer in the list. The cast turns that into a
        // huge index, which the size check below rejects together with a row past the end.
        std::size_t index = static_cast<std::size_t>(m_recentList->row(item));
        if (index < m_session->recentItems().size()) m_session->open(m_session->recentItems()[index]);
    });
    // A click is passed on as an activation, so one handler serves the mouse and the keyboard.
    connect(m_recentList, &QListWidget::itemClicked, m_recentList, &QListWidget::itemActivated);
    connect(m_savedList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        std::size_t index = static_cast<std::size_t>(m_savedList->row(item));
        if (index < m_session->savedSessions().size()) m_session->open(m_session->savedSessions()[index]);
    });
    connect(m_savedList, &QListWidget::itemClicked, m_savedList, &QListWidget::itemActivated);
    connect(m_savedList, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        QListWidgetItem* item = m_savedList->itemAt(position);
        // The position was on the empty area below the rows.
        if (!item) return;
        std::size_t index = static_cast<std::size_t>(m_savedList->row(item));
        if (index >= m_session->savedSessions().size()) return;
        // A copy, because exec() runs an event loop in which the list can change and a reference
        // or an index could go stale.
        SavedSession session = m_session->savedSessions()[index];
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("homeSavedMenu"));
        QAction* open = menu.addAction(QStringLiteral("Open"));
        QAction* remove = menu.addAction(QStringLiteral("Remove from Saved"));
        // The position is in the viewport's coordinates, so the viewport maps it to the screen.
        // exec() returns null when the menu is dismissed, and then neither comparison matches.
        QAction* chosen = menu.exec(m_savedList->viewport()->mapToGlobal(position));
        if (chosen == open) m_session->open(session);
        // Removal goes by identifier, so it hits the right session even if the rows moved while
        // the menu was open.
        if (chosen == remove) m_session->removeSaved(session.id);
    });

    m_dateRefresh = new QTimer(this);
    m_dateRefresh->setObjectName(QStringLiteral("homeDateRefresh"));
    m_dateRefresh->setInterval(kDateRefreshMilliseconds);
    connect(m_dateRefresh, &QTimer::timeout, this, &HomeSideColumn::refreshRecentDates);
    connect(session, &HomeSession::recentItemsChanged, this, &HomeSideColumn::rebuildRecent);
    connect(session, &HomeSession::savedSessionsChanged, this, &HomeSideColumn::rebuildSaved);
    // The session may already hold items, for which no change signal will come, so the first fill
    // is done here.
    rebuildRows();
    updateColours();
}

// Falls back to the column's own palette when it has no parent.
QPalette HomeSideColumn::viewPalette() const {
    return parentWidget() ? parentWidget()->palette() : palette();
}

void HomeSideColumn::updateColours() {
    // The background is worked out from the view's palette each time. The column's own already
    // holds the result of the last call and would be the wrong starting point.
    const QPalette view = viewPalette();
    QPalette side = palette();
    side.setColor(QPalette::Window, HomeStyle::sidebarBackground(view));
    setPalette(side);
    HomeStyle::setForeground(m_emptyRecent, HomeStyle::secondary(view));
}

void HomeSideColumn::rebuildRows() {
    rebuildRecent();
    rebuildSaved();
}

// Fills the list anew in the order of the session's items. The Clear link and the list are shown
// only when there are items, and the empty text only when there are none.
void HomeSideColumn::rebuildRecent() {
    const std::vector<RecentItem>& items = m_session->recentItems();
    m_clearButton->setVisible(!items.empty());
    m_emptyRecent->setVisible(items.empty());
    m_recentList->setVisible(!items.empty());
    // Drops the items with their row widgets, and with them the selection and scroll position.
    m_recentList->clear();
    // Read once, so all rows tell their dates against the same moment.
    const auto now = m_session->now();
    const QPalette view = viewPalette();
    for (const RecentItem& item : items) {
        auto* entry = new QListWidgetItem(m_recentList);
        QString title = QString::fromStdString(item.title());
        // The item has no text of its own, since the row widget draws it, so a screen reader gets
        // the title from here.
        entry->setData(Qt::AccessibleTextRole, title);
        entry->setData(Qt::UserRole, QString::fromStdString(item.id()));
        entry->setToolTip(ViewText::plainToolTip(ViewText::q(HomeSession::tooltip(item))));
        QWidget* row = listRow(HomeSession::symbol(item.kind), HomeStyle::secondary(view), title,
                               QString::fromStdString(formatRelativeDate(item.date, now)), view, font(),
                               QStringLiteral("homeRecentDate"));
        // The list does not ask the row widget for its size. Without this hint the item would get
        // the height of an item without text and cut the row off.
        entry->setSizeHint(row->sizeHint());
        m_recentList->setItemWidget(entry, row);
    }
}

void HomeSideColumn::refreshRecentDates() {
    const std::vector<RecentItem>& items = m_session->recentItems();
    const auto now = m_session->now();
    // Bounded by both the list and the session's items, so neither is read past its end if their
    // lengths differ.
    for (int row = 0; row < m_recentList->count() && static_cast<std::size_t>(row) < items.size(); ++row) {
        QWidget* widget = m_recentList->itemWidget(m_recentList->item(row));
        // Finds the second line by the name that rebuildRecent() gave it; a row without a widget
        // or such a label is passed over.
        if (auto* date = widget ? widget->findChild<QLabel*>(QStringLiteral("homeRecentDate")) : nullptr)
            date->setText(QString::fromStdString(formatRelativeDate(items[static_cast<std::size_t>(row)].date, now)));
    }
}

void HomeSideColumn::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Told when the list was built, "2 hours ago" would stay so while the window is open.
    refreshRecentDates();
    // Started only after the refresh above, which makes up for the time the timer stood still; the
    // next update comes a full interval later.
    m_dateRefresh->start();
}

void HomeSideColumn::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Nobody sees the dates while the column is hidden, and showEvent() brings them up to date
    // again.
    m_dateRefresh->stop();
}

// Works like rebuildRecent(), but an empty list hides the whole box with its title and divider
// instead of showing a text.
void HomeSideColumn::rebuildSaved() {
    const std::vector<SavedSession>& sessions = m_session->savedSessions();
    m_savedBox->setVisible(!sessions.empty());
    m_savedDivider->setVisible(!sessions.empty());
    m_savedList->clear();
    const QPalette view = viewPalette();
    for (const SavedSession& session : sessions) {
        auto* entry = new QListWidgetItem(m_savedList);
        QString name = QString::fromStdString(session.name);
        entry->setData(Qt::AccessibleTextRole, name);
        entry->setToolTip(ViewText::plainToolTip(ViewText::q(HomeSession::tooltip(session))));
        // The icon takes the highlight colour, unlike the recent rows' secondary one. The second
        // line is left unnamed because it shows the two paths' names, which do not age.
        QWidget* row = listRow(HomeSession::symbol(session.kind), view.color(QPalette::Highlight), name,
                               QString::fromStdString(HomeSession::pairText(session)), view, font());
        entry->setSizeHint(row->sizeHint());
        m_savedList->setItemWidget(entry, row);
    }
    // As high as its rows, within the box's limit.
    int rows = 0;
    for (int i = 0; i < m_savedList->count(); ++i) rows += m_savedList->sizeHintForRow(i);
    // Three rows of 45 give 135 + 6 = 141 pixels. Ten such rows would need 456 and are held at
    // 200, so the list scrolls and 40 of the box's 240 pixels are left for the title.
    m_savedList->setFixedHeight(std::min(rows + 6, 240 - 40));
}

}  // namespace brindleaf
