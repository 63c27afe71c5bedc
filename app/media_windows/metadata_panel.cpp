/*
 * Shows the metadata of two images as a table of field, left value and right value, or a message
 * when there is nothing to list. The panel's refresh pulls the rows and the filter setting from
 * the session, then either hands the rows to the model and shows the table or shows an empty
 * state. The model turns each row into text, colours and a marker dot, and the delegate paints the
 * first column from those roles. The check box only writes to the session; the list follows at the
 * next refresh.
 */
#include "app/media_windows/metadata_panel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "app/base/display_text.h"
#include "app/ui/empty_state_view.h"
#include "app/ui/view_text.h"

namespace brindleaf {

namespace {

using ViewText::q;

// A row that doesn't differ still gets a pixmap, just a fully transparent one, so the delegate can
// draw it without a special case.
QPixmap dot(bool differs) {
    QPixmap pixmap(6, 6);
    pixmap.fill(Qt::transparent);
    if (differs) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ViewText::orange());
        painter.drawEllipse(QRectF(0, 0, 6, 6));
    }
    return pixmap;
}

// Paints the field cell: the dot, the group in the secondary colour, then the name; values are
// elided in the middle by the view.
class FieldDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only column 0 is painted by hand. For a cell 140 wide starting at x = 0, the dot covers 4 to
    // 10 and text starts at 14 with 124 pixels left; a group 30 wide then moves the name to 48 and
    // leaves it 90.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.column() != 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        // With text and icon cleared, the style draws just the cell's background and state;
        // otherwise the name and dot would appear twice.
        base.text.clear();
        base.icon = QIcon();
        const QWidget* widget = option.widget;
        widget->style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);
        QRect area = option.rect.adjusted(4, 0, -2, 0);
        // Half the dot's 6 pixels is taken off the centre line to centre it vertically.
        painter->drawPixmap(area.left(), area.center().y() - 3, index.data(Qt::DecorationRole).value<QPixmap>());
        area.setLeft(area.left() + 10);
        const QString group = index.data(MetadataModel::kGroupRole).toString();
        painter->save();
        // The group is drawn at full length, so only the name gives way when the column is narrow.
        if (!group.isEmpty()) {
            painter->setPen(ViewText::secondaryColor(*widget));
            painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft, group);
            area.setLeft(area.left() + option.fontMetrics.horizontalAdvance(group) + 4);
        }
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(
            area, Qt::AlignVCenter | Qt::AlignLeft,
            option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, area.width()));
        painter->restore();
    }
};

}  // namespace

void MetadataModel::setRows(std::vector<ImageMetadata::Row> rows) {
    // A reset makes the view drop its state and lay out again, so a refresh that brings equal rows
    // skips it.
    if (rows == m_rows) return;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// The table is flat: a valid parent is a cell, and cells have no children.
int MetadataModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int MetadataModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant MetadataModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* titles[] = {"Field", "Left", "Right"};
    return section >= 0 && section < 3 ? QString::fromLatin1(titles[section]) : QVariant();
}

QVariant MetadataModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size())) return {};
    const ImageMetadata::Row& row = m_rows[static_cast<std::size_t>(index.row())];
    const bool differs = row.differs();
    if (index.column() == 0) {
        switch (role) {
            case Qt::DisplayRole: return q(DisplayText::shortened(row.name()));
            // Fields of the image group show no prefix, so their name starts right after the dot.
            case kGroupRole: return row.group() == ImageMetadata::kImageGroup ? QString() : q(row.group());
            case Qt::DecorationRole: return dot(differs);
            case Qt::ToolTipRole: return ViewText::plainToolTip(q(DisplayText::shortened(row.key)));
            // The dot can't be read aloud, so the difference is added in words, after the key
            // instead of the shorter name.
            case Qt::AccessibleTextRole: return q(DisplayText::shortened(row.key) + (differs ? ", differs" : ""));
            default: return {};
        }
    }
    // The test below is for an absent value, so one that is present but empty is not shown as
    // missing.
    const std::optional<std::string>& value = index.column() == 1 ? row.left : row.right;
    switch (role) {
        case Qt::DisplayRole: return value ? q(DisplayText::shortened(*value)) : QStringLiteral("\u2014");
        case Qt::ToolTipRole:
            return value ? ViewText::plainToolTip(q(DisplayText::shortened(*value)))
                         : QStringLiteral("Not in this image");
        case Qt::ForegroundRole:
            // Missing wins over differing: in a differing row without a left value, the left dash
            // is grey and the right value orange.
            if (!value) return QVariant::fromValue(QColor(0x8E, 0x8E, 0x93));
            if (differs) return QVariant::fromValue(ViewText::orange());
            return {};
        default: return {};
    }
}

// The session is held by reference and must outlive the panel. The final refresh uses the check
// box, stack, model and table, so it has to come after all of them are made.
MetadataPanel::MetadataPanel(ImageSession& session, QWidget* parent) : QWidget(parent), m_session(session) {
    setObjectName("imageMetadataPanel");
    setMinimumWidth(300);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(10, 10, 10, 10);
    auto* title = new QLabel(QStringLiteral("Metadata"), this);
    QFont bold = title->font();
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    header->addWidget(title);
    header->addStretch(1);
    m_onlyDifferences = new QCheckBox(QStringLiteral("Only Differences"), this);
    m_onlyDifferences->setObjectName("imageMetadataOnlyDifferences");
    connect(m_onlyDifferences, &QCheckBox::toggled, this,
            [this](bool on) { m_session.setMetadataShowsOnlyDifferences(on); });
    header->addWidget(m_onlyDifferences);
    column->addLayout(header);
    column->addWidget(ViewText::divider(this));
    m_body = new QStackedWidget(this);
    // A placeholder: its title matches none that refresh() sets, so the first message to be shown
    // replaces it.
    m_empty = new EmptyStateView("imageMetadataEmpty", "info.circle", QString(), m_body);
    m_model = new MetadataModel(this);
    m_table = new QTableView(m_body);
    m_table->setObjectName("imageMetadataTable");
    m_table->setModel(m_model);
    m_table->setItemDelegate(new FieldDelegate(m_table));
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setTextElideMode(Qt::ElideMiddle);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->setShowGrid(false);
    // At the panel's minimum width of 300, the field's 140 leaves about 160, so roughly 80 for
    // each value before the frame and any scroll bar, still above this limit.
    m_table->horizontalHeader()->setMinimumSectionSize(60);
    m_table->setColumnWidth(0, 140);
    // The two values share what the field leaves, so at the inspector's narrowest neither is out
    // of sight; a long value is shortened in the middle instead.
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_body->addWidget(m_empty);
    m_body->addWidget(m_table);
    column->addWidget(m_body, 1);
    refresh();
}

// Null while the table is shown. The pointer is good only until the next refresh, which may delete
// the view.
EmptyStateView* MetadataPanel::shownEmptyState() const {
    return m_body->currentWidget() == m_empty ? m_empty : nullptr;
}

void MetadataPanel::refresh() {
    {
        // Without the blocker, setting the box would fire its toggled handler and write the value
        // just read back into the session.
        const QSignalBlocker blocker(m_onlyDifferences);
        m_onlyDifferences->setChecked(m_session.metadataShowsOnlyDifferences());
    }
    std::vector<ImageMetadata::Row> rows = m_session.metadataRows();
    const char* symbol = "checkmark.circle";
    QString title;
    QString description;
    // Tested before the row count, so that having no image open is reported as such and not as
    // missing metadata.
    if (!m_session.left().info && !m_session.right().info) {
        symbol = "info.circle";
        title = QStringLiteral("No Images");
        description = QStringLiteral("Open an image to see its metadata.");
    } else if (rows.empty() && m_session.metadataShowsOnlyDifferences()) {
        title = QStringLiteral("Same Metadata");
        description = QStringLiteral("Both images have the same metadata.");
    } else if (rows.empty()) {
        title = QStringLiteral("No Metadata");
        description = QStringLiteral("These images have no metadata.");
    } else {
        // The old empty state stays in the stack, hidden, and is reused if the same title comes up
        // again.
        m_model->setRows(std::move(rows));
        m_body->setCurrentWidget(m_table);
        return;
    }
    // The title stands in for the whole message: each title goes with one symbol, so an equal
    // title means the existing view can stay.
    if (m_empty->title() != title) {
        // The empty state's symbol is fixed when it is made.
        delete m_empty;
        // Deleting the old view also took it out of the stack, so the new one has to be inserted
        // before it can be made current.
        m_empty = new EmptyStateView("imageMetadataEmpty", symbol, title, m_body);
        m_body->insertWidget(0, m_empty);
    }
    m_empty->setDescription(description);
    m_body->setCurrentWidget(m_empty);
}

}  // namespace brindleaf
