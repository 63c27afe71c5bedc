/*
 * Shows and changes the state of one side of a table comparison: the strip above the grid with its
 * name, buttons and drop area, and the button that picks a sheet of a workbook. Both widgets hold
 * the TableSession by reference, so it must outlive them. State flows in through refresh(), which
 * reads the side anew and rewrites the texts, and the header passes its refresh on to the picker.
 * Clicks and drops flow out as calls to the session, so a change to a side shows up once refresh()
 * has run again.
 */
#include "app/media_windows/table_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>

#include "app/base/display_text.h"
#include "app/media_windows/media_window_parts.h"
#include "app/shell/action_table.h"
#include "app/shell/symbol_images.h"
#include "app/ui/diff_palette.h"
#include "app/ui/file_drop_target.h"
#include "app/ui/shortened_text_label.h"
#include "app/ui/view_text.h"

namespace brindleaf {

namespace {

using ViewText::q;

// Sheet names come from files: shown as they are, "&" included.
QString sheetTitle(const Workbook::Sheet& sheet) {
    return ViewText::actionTitle(DisplayText::visible(sheet.name));
}

// The result points into the side's workbook and is valid only as long as something keeps that
// workbook alive.
const Workbook::Sheet* selectedSheet(const TableSession::Side& side) {
    // The index is signed and may lie outside the list, so both ends are checked before the cast
    // below: with two sheets, -1 and 2 give null, 0 and 1 a sheet.
    if (!side.workbook || side.sheetIndex < 0 ||
        side.sheetIndex >= static_cast<std::int64_t>(side.workbook->sheets.size())) {
        return nullptr;
    }
    return &side.workbook->sheets[static_cast<std::size_t>(side.sheetIndex)];
}

}  // namespace

// --- Sheet picker

QString SheetPicker::title(const TableSession::Side& side) {
    const Workbook::Sheet* selected = selectedSheet(side);
    return selected ? sheetTitle(*selected) : QStringLiteral("Sheet");
}

SheetPicker::SheetPicker(TableSession& session, PaneSide side, QWidget* parent)
    : QToolButton(parent), m_session(session), m_side(side) {
    setObjectName("tableSheetPicker");
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIcon(SymbolImages::icon("tablecells"));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_menu = new QMenu(this);
    m_menu->setObjectName("tableSheetMenu");
    setMenu(m_menu);
    refresh();
}

void SheetPicker::refresh() {
    const TableSession::Side& side = m_session.side(m_side);
    // This compares the workbook objects, not their sheets. Choosing an item calls refresh() from
    // within that item's own signal, and as long as the workbook is the same one, the menu isn't
    // cleared under it. Holding the shared pointer also keeps a new workbook from turning up at
    // the old one's address and passing for it.
    if (side.workbook != m_workbook) {
        m_workbook = side.workbook;
        m_menu->clear();
        if (m_workbook) {
            for (std::size_t i = 0; i < m_workbook->sheets.size(); ++i) {
                const Workbook::Sheet& sheet = m_workbook->sheets[i];
                QAction* item =
                    m_menu->addAction(sheetTitle(sheet) + (sheet.isHidden ? QStringLiteral(" (hidden)") : QString()));
                item->setCheckable(true);
                const auto index = static_cast<std::int64_t>(i);
                connect(item, &QAction::triggered, this, [this, index] {
                    m_session.selectSheet(index, m_side);
                    // Choosing the sheet already on unchecks it; the side says what is on.
                    refresh();
                });
            }
        }
    }
    const QList<QAction*> items = m_menu->actions();
    // The menu has one action per sheet in workbook order, so an action's position is its sheet's
    // index. An index outside the list leaves every item unchecked.
    for (qsizetype i = 0; i < items.size(); ++i) items[i]->setChecked(i == side.sheetIndex);
    const Workbook::Sheet* selected = selectedSheet(side);
    setText(title(side));
    const bool several = m_workbook && m_workbook->sheets.size() >= 2;
    setEnabled(several);
    setToolTip(several
                   ? QStringLiteral(
                         "Choose the sheet to compare. The other side follows when it has a sheet with the same name.")
                   : QStringLiteral("This workbook has one sheet"));
    // The name is taken from the sheet and not from title(), which doubles "&" for the button: a
    // sheet "R&D" is "R&&D" as button text but must be read out as "R&D".
    setAccessibleName(q(ViewText::sideTitle(m_side) +
                        " sheet: " + (selected ? DisplayText::visible(selected->name) : std::string())));
}

// --- Side header

TableSideHeader::TableSideHeader(TableSession& session, PaneSide side, QWidget* parent)
    : QWidget(parent), m_session(session), m_side(side) {
    setObjectName(side == PaneSide::left ? "tableLeftHeader" : "tableRightHeader");
    m_drop =
        new FileDropTarget(this, [this](const FileDrag& drag) { return m_session.handleDrop(drag.paths, m_side); });
    setFixedHeight(46);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10 + 16 + 8, 0, 10, 0);  // the badge is painted in the margin
    row->setSpacing(8);
    // File names come from files: plain text, shortened in the middle where the header is too
    // narrow, so the end of the name stays in view beside the buttons.
    m_name = new ShortenedTextLabel(Qt::ElideMiddle, this);
    m_name->setObjectName("tableHeaderName");
    QFont nameFont = m_name->font();
    nameFont.setPointSizeF(12);
    nameFont.setWeight(QFont::DemiBold);
    m_name->setFont(nameFont);
    row->addWidget(m_name);
    m_sheets = new SheetPicker(session, side, this);
    row->addWidget(m_sheets);
    // The stretch takes the free room, which keeps the picker beside the name and pushes the two
    // buttons to the right edge.
    row->addStretch(1);
    auto* paste = new QToolButton(this);
    paste->setObjectName("tablePasteButton");
    paste->setAutoRaise(true);
    paste->setText(QStringLiteral("Paste"));
    paste->setToolTip(QStringLiteral("Use a table copied from a spreadsheet or text"));
    connect(paste, &QToolButton::clicked, this, [this] { ActionTable::detach(m_session.paste(m_side)); });
    row->addWidget(paste);
    auto* choose = new QToolButton(this);
    choose->setAutoRaise(true);
    choose->setIcon(SymbolImages::icon("folder"));
    choose->setToolTip(q("Choose the " + ViewText::lowerSideTitle(side) + " table"));
    ViewText::name(choose, "tableChooseButton", q("Choose " + ViewText::sideTitle(side) + " Table"));
    connect(choose, &QToolButton::clicked, this, [this] { m_session.choose(m_side); });
    row->addWidget(choose);
    // This comes last because refresh() uses both m_name and m_sheets.
    refresh();
}

QString TableSideHeader::tableName(const TableSession::Side& side) {
    if (side.url) return q(DisplayText::visible(side.url->filename().string()));
    return side.isPasted ? QStringLiteral("Pasted table") : QStringLiteral("No Table");
}

void TableSideHeader::refresh() {
    const TableSession::Side& side = m_session.side(m_side);
    m_name->setText(tableName(side));
    m_sheets->setVisible(side.workbook != nullptr);
    // A hidden picker is refreshed too: without a workbook it empties its menu and lets go of the
    // workbook it held.
    m_sheets->refresh();
}

QString TableSideHeader::nameText() const {
    return m_name->text();
}

bool TableSideHeader::isTargeted() const {
    return m_drop->isTargeted();
}

void TableSideHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    // The tint is mostly transparent, so it has to follow the opaque background; the badge comes
    // after both to stay on top.
    if (isTargeted()) painter.fillRect(rect(), DiffPalette::withAlpha(palette().color(QPalette::Highlight), 0.12));
    MediaWindowParts::paintSideBadge(painter, *this, m_side);
}

}  // namespace brindleaf
