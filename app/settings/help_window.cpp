/*
 * Builds the help window and keeps its text column in step with the sidebar. The constructor fills
 * the list, sets up the column and shows the first topic. From then on a change of selection goes
 * through selectionChanged(), which sets m_topic, to showTopic(), which replaces the column's
 * widgets unless that topic is already shown.
 */
#include "app/settings/help_window.h"

#include <algorithm>

#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

#include "app/settings/help_markdown.h"
#include "app/shell/window_manager.h"
#include "app/ui/symbol_icons.h"

namespace brindleaf {
namespace {

// The size is passed along because a string_view need not end in a null character.
QString qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* label(const QString& text, Qt::TextFormat format, double scale, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(format);
    label->setText(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    if (scale != 1) {
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() * scale);
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
    }
    return label;
}

}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName("helpWindow");
    setWindowTitle("Brindleaf Help");
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName("helpSplit");
    split->setChildrenCollapsible(false);
    split->setMinimumSize(kMinimumWidth, kMinimumHeight);

    m_sidebar = new QListWidget(split);
    m_sidebar->setObjectName("helpSidebar");
    m_sidebar->setMinimumWidth(190);
    m_sidebar->setSelectionMode(QAbstractItemView::SingleSelection);
    m_sidebar->setIconSize(QSize(18, 18));
    m_sidebar->setUniformItemSizes(true);
    m_sidebar->setSpacing(2);
    for (HelpTopic topic : HelpTopics::allCases) {
        QIcon icon = symbolIcon(HelpTopics::symbol(topic));
        if (icon.isNull()) {
            // A symbol the icon theme lacks keeps its place, so the titles stay in one column.
            QPixmap blank(m_sidebar->iconSize());
            blank.fill(Qt::transparent);
            icon = QIcon(blank);
        }
        auto* row = new QListWidgetItem(icon, qstring(HelpTopics::title(topic)));
        // The row carries its topic, so selectionChanged() does not depend on row numbers.
        row->setData(Qt::UserRole, static_cast<int>(topic));
        m_sidebar->addItem(row);
    }

    auto* scroll = new QScrollArea(split);
    scroll->setObjectName("helpDetail");
    scroll->setWidgetResizable(true);
    // With the bar always there, the text keeps its width between short and long topics.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setFrameShape(QFrame::NoFrame);
    m_detail = new QWidget(scroll);
    m_detail->setObjectName("helpColumn");
    m_detail->setMaximumWidth(680);
    m_column = new QVBoxLayout(m_detail);
    m_column->setContentsMargins(28, 28, 28, 28);
    m_column->setSpacing(14);
    // The scroll area resizes this holder, not the column, so the column can stop at 680 while the
    // stretch takes the rest of a wide window.
    auto* holder = new QWidget(scroll);
    auto* holderLayout = new QHBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(m_detail, 1);
    holderLayout->addStretch(0);
    scroll->setWidget(holder);

    // The order counts: the stretch factor and the sizes below take the sidebar as index 0 and the
    // detail as index 1.
    split->addWidget(m_sidebar);
    split->addWidget(scroll);
    split->setStretchFactor(1, 1);
    // Ideally 210 wide, and wider where a title would be cut short in the font of the moment.
    const int sidebarWidth =
        std::max(210, m_sidebar->sizeHintForColumn(0) + 2 * (m_sidebar->frameWidth() + m_sidebar->spacing()));
    split->setSizes({sidebarWidth, 820 - sidebarWidth});
    setCentralWidget(split);

    // Selected before the connection is made, so the slot does not run here. m_topic already holds
    // this topic from its initializer.
    m_sidebar->setCurrentRow(0);
    connect(m_sidebar, &QListWidget::itemSelectionChanged, this, &HelpWindow::selectionChanged);
    showTopic(HelpTopic::gettingStarted);
}

void HelpWindow::selectionChanged() {
    // Clearing the selection can leave a current row behind, so the selected items are read
    // instead.
    const QList<QListWidgetItem*> selected = m_sidebar->selectedItems();
    m_topic = selected.isEmpty() ? std::nullopt
                                 : std::optional(static_cast<HelpTopic>(selected.front()->data(Qt::UserRole).toInt()));
    showTopic(shownTopic());
}

void HelpWindow::showTopic(HelpTopic topic) {
    // m_shown starts empty, so the first call builds the column.
    if (m_shown == topic) return;
    m_shown = topic;
    // takeAt() gives up the layout item but leaves its widget a child of m_detail, so both are
    // deleted. The stretch at the end has no widget, and deleting null does nothing.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QLabel* title = label(qstring(HelpTopics::title(topic)), Qt::PlainText, 2.0, m_detail);
    title->setObjectName("helpTitle");
    m_column->addWidget(title);
    for (const HelpSection& section : HelpTopics::sections(topic)) {
        auto* block = new QWidget(m_detail);
        block->setObjectName("helpSection");
        auto* rows = new QVBoxLayout(block);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(6);
        if (!section.heading.empty()) {
            QLabel* heading = label(QString::fromStdString(section.heading), Qt::PlainText, 1.25, block);
            heading->setObjectName("helpHeading");
            rows->addWidget(heading);
        }
        // Titles and headings are plain text, while a body is shown as the HTML made from its
        // Markdown.
        QLabel* body = label(QString::fromStdString(HelpMarkdown::toHtml(section.body)), Qt::RichText, 1, block);
        body->setObjectName("helpBody");
        rows->addWidget(body);
        m_column->addWidget(block);
    }
    // Keeps a short topic at the top. The next showTopic() removes it with the rest.
    m_column->addStretch(1);
}

void HelpWindow::registerScene(WindowManager& manager) {
    const Scenes::Scene scene{.identifier = Scenes::help,
                              .kind = Scenes::Kind::single,
                              .title = "Brindleaf Help",
                              .defaultWidth = 820,
                              .defaultHeight = 600,
                              .kindName = "help"};
    // The window is made when the manager calls this, without a parent and whatever the value.
    manager.registerScene(scene, [](const SceneValue&) -> QWidget* { return new HelpWindow(); });
}

}  // namespace brindleaf
