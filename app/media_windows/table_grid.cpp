/*
 * Shows a table comparison as a read-only grid: one line for each listed row, a status symbol in
 * front, and old and new value joined in changed cells. The model keeps row positions and a copy
 * of the columns; cell texts are built from the session's compared tables whenever a view asks for
 * them. The delegate reads what it paints through the model's roles, while the header paints its
 * own sections and bar. TableGrid::refresh() has to run after the session's comparison or row
 * filter changes: it resets the model first and then sizes columns from their longest changed
 * values.
 */
#include "app/media_windows/table_grid.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include "app/base/display_text.h"
#include "app/media_windows/media_window_parts.h"
#include "app/shell/symbol_images.h"
#include "app/ui/diff_palette.h"
#include "app/ui/view_text.h"

namespace brindleaf {

namespace {

using Status = TableComparer::Row::Status;

// The space in pixels kept free left and right of cell and header text. TableGrid::refresh() adds
// it twice when it measures a column, so painting and measuring must share this value.
constexpr int kPadding = 8;

QString fromValue(const std::optional<std::u16string>& value) {
    return value ? QString::fromStdU16String(*value) : QString();
}

// A comparison row's index can be passed unchecked: a row without a record on this side, an absent
// table and an index past the last row all give nothing.
std::optional<TableRecords::Record> recordOf(std::optional<std::uint32_t> index, const DataTable* table) {
    if (!index || !table || *index >= table->rows.size()) return std::nullopt;
    return table->rows[*index];
}

// Tells two kinds of nothing apart: no value when the record or the column is missing on this
// side, an empty value when the record is merely too short. With a record of 2 fields, index 1
// gives the second field and index 2 an empty text.
std::optional<std::u16string_view> valueOf(const std::optional<TableRecords::Record>& record,
                                           std::optional<std::size_t> index) {
    if (!record || !index) return std::nullopt;
    // A row shorter than the column list has an empty value there.
    if (*index >= record->size()) return std::u16string_view();
    return (*record)[*index];
}

// Picks the code units for which shown() takes the longer way through DisplayText::visible():
// control characters, U+2000 to U+206F, the byte order mark and surrogates. A match only decides
// that the text is passed on, so harmless characters may match too, such as an en dash (U+2013) or
// the two halves of an emoji.
bool needsVisibleForm(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x2000 && c <= 0x206F) || c == 0xFEFF ||
           (c >= 0xD800 && c <= 0xDFFF);
}

// A row that is the same gets no fill, so the view's own background shows through.
std::optional<DiffPalette::Colour> fillOf(Status status) {
    switch (status) {
        case Status::same: return std::nullopt;
        case Status::changed: return DiffPalette::Colour::changedFill;
        case Status::added: return DiffPalette::Colour::insertedFill;
        case Status::removed: return DiffPalette::Colour::deletedFill;
    }
    return std::nullopt;
}

// The default also covers rows that are the same, but paintStatus() returns before it asks for
// their accent, because they have no symbol.
DiffPalette::Colour accentOf(Status status) {
    switch (status) {
        case Status::added: return DiffPalette::Colour::insertedAccent;
        case Status::removed: return DiffPalette::Colour::deletedAccent;
        default: return DiffPalette::Colour::changedAccent;
    }
}

// Measured in emphasisWidth() and painted in paintChanged(); both must use the same text, or the
// width reserved no longer fits what is drawn.
const QString kChangeArrow = QStringLiteral(" \u2192 ");

// The width of a changed cell's emphasis: both values, the arrow between them and its inset.
int emphasisWidth(const ChangedCellFonts& fonts, const QString& left, const QString& right) {
    // The 8 is an inset of 4 pixels at each end, which paintChanged() leaves free. Each text is
    // measured in the font it is painted in: an old value of 50, an arrow of 20 and a new value of
    // 60 pixels give 138.
    return 8 + QFontMetrics(fonts.struck).horizontalAdvance(left) +
           QFontMetrics(fonts.plain).horizontalAdvance(kChangeArrow) +
           QFontMetrics(fonts.bold).horizontalAdvance(right);
}

// Paints every cell itself: the line's fill, the status symbol, the value cut at its end, the
// changed cell's "old → new" on its emphasis, and the divider under each line.
class TableCellDelegate : public QStyledItemDelegate {
public:
    // The view is also the QObject parent and so deletes the delegate, which keeps m_view valid
    // for as long as the delegate lives.
    explicit TableCellDelegate(QTableView& view) : QStyledItemDelegate(&view), m_view(&view) {}

    // Answers from the column alone, without reading the cell's text, so asking for sizes costs
    // the same however long the values are.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return {index.column() == 0 ? TableGridModel::kStatusWidth : TableGridModel::kCellWidth,
                TableGridModel::kRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The status belongs to the row and is answered for each of its columns, so one fill runs
        // unbroken along the whole line.
        const auto status = static_cast<Status>(index.data(TableGridModel::statusRole).toInt());
        const QRect box = option.rect;
        // The branches below change font, pen, brush and render hints. Without the matching
        // restore() these would carry over into the next cell, which is painted with the same
        // painter.
        painter->save();
        if (std::optional<DiffPalette::Colour> fill = fillOf(status)) {
            painter->fillRect(box, DiffPalette::color(*fill, *m_view));
        }
        // A filled rectangle, not a line: the raster engine hands each translucent line to its
        // thread pool, which costs more than the whole rest of the cell.
        painter->fillRect(QRect(box.left(), box.bottom(), box.width(), 1),
                          DiffPalette::color(DiffPalette::Colour::separator, *m_view));
        if (index.column() == 0) {
            paintStatus(*painter, box, status);
        } else if (index.data(TableGridModel::changedRole).toBool()) {
            // The bottom edge moves up by 1 so that text and emphasis are centred above the
            // divider, in 23 of the row's 24 pixels.
            paintChanged(*painter, box.adjusted(kPadding, 0, -kPadding, -1), index);
        } else {
            const QColor colour = index.data(TableGridModel::secondaryRole).toBool()
                                      ? ViewText::secondaryColor(*m_view)
                                      : m_view->palette().color(QPalette::Text);
            const QRect text = box.adjusted(kPadding, 0, -kPadding, -1);
            painter->setFont(m_view->font());
            painter->setPen(colour);
            // Starts from the text the model has already cut, so a huge value is not measured in
            // full here.
            const QString shown =
                option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width());
            painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        }
        painter->restore();
    }

private:
    void paintStatus(QPainter& painter, const QRect& box, Status status) const {
        const char* symbol = TableGridModel::statusSymbol(status);
        // The status "same" has an empty symbol name; its cell stays blank but for the divider.
        if (!*symbol) return;
        constexpr int size = 12;
        // The pixel ratio is passed along for the screen's density, while the target rectangle
        // below stays 12 by 12 in logical pixels.
        const QPixmap pixmap = SymbolImages::pixmap(symbol, size, DiffPalette::color(accentOf(status), *m_view),
                                                    m_view->devicePixelRatioF());
        // Leaves out the divider's pixel before centring. For a cell at (0, 0) the rectangle is 28
        // by 23, its centre (13, 11), and the symbol's corner lands at (7, 5).
        const QRect cell(box.left(), box.top(), TableGridModel::kStatusWidth, TableGridModel::kRowHeight - 1);
        painter.drawPixmap(
            QRect(QPoint(0, 0), QSize(size, size)).translated(cell.center() - QPoint(size / 2, size / 2)), pixmap);
    }

    // The old value struck through, " → ", the new value in bold, on a rounded emphasis; what does
    // not fit is cut at the end.
    void paintChanged(QPainter& painter, const QRect& area, const QModelIndex& index) const {
        // Derived from the view's font, just as in TableGrid::refresh(). Other fonts here would
        // cut values that were measured to fit.
        const ChangedCellFonts fonts(m_view->font());
        const QFont& plain = fonts.plain;
        const QFont& struck = fonts.struck;
        const QFont& bold = fonts.bold;
        const QColor text = m_view->palette().color(QPalette::Text);
        struct Piece {
            QString text;
            const QFont* font;
            QColor colour;
        };
        // In reading order: the loop below paints them from left to right.
        const Piece pieces[] = {
            // The palette's muted colour fades into the emphasis: the text colour, dimmed, stays readable.
            {index.data(TableGridModel::leftTextRole).toString(), &struck, DiffPalette::withAlpha(text, 0.65)},
            {kChangeArrow, &plain, text},
            {index.data(TableGridModel::rightTextRole).toString(), &bold, text},
        };
        const int total = emphasisWidth(fonts, pieces[0].text, pieces[2].text);
        const int height = QFontMetrics(plain).height() + 2;
        // The emphasis hugs the text and stops at the cell's padding. In a column of 170 pixels
        // the area is 154 wide, so a total of 138 gives 138 and a total of 300 gives 154.
        const QRectF emphasis(area.left(), area.center().y() + 1 - height / 2.0, std::min(total, area.width()), height);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(DiffPalette::color(DiffPalette::Colour::changedEmphasis, *m_view));
        painter.drawRoundedRect(emphasis, 3, 3);
        int x = area.left() + 4;
        // QRectF::right() is left plus width, unlike QRect::right(), so the room at the start is
        // exactly the width less 8. With a left edge of 8 and a width of 138, right is 142, x
        // starts at 12 and 130 pixels remain for the three texts.
        const int right = static_cast<int>(emphasis.right()) - 4;
        for (const Piece& piece : pieces) {
            const QFontMetrics metrics(*piece.font);
            const int room = right - x;
            // A piece that filled the space exactly leaves 0 for the next one.
            if (room <= 0) break;
            const int width = metrics.horizontalAdvance(piece.text);
            const QString shown = width <= room ? piece.text : metrics.elidedText(piece.text, Qt::ElideRight, room);
            painter.setFont(*piece.font);
            painter.setPen(piece.colour);
            painter.drawText(QRect(x, area.top(), room, area.height()),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
            // A cut piece ends the cell. An old value too long for the column therefore hides the
            // arrow and the new value, and the tooltip is where both can be read.
            if (width > room) break;
            x += width;
        }
    }

    QTableView* m_view;
};

}  // namespace

// --- Cells

QString TableCell::text() const {
    // Unlike the model's display text, the values come whole here, neither cut nor with invisible
    // characters replaced. A changed cell without a right value ends with the arrow: "a → ".
    if (isChanged) return fromValue(left) + QStringLiteral(" \u2192 ") + fromValue(right);
    // A right value that is present but empty still wins over the left one.
    if (right) return fromValue(right);
    return fromValue(left);
}

// A line's presence carries meaning: an empty left value still gives "Left: ", a missing one gives
// no line.
QString TableCell::toolTip() const {
    QStringList lines;
    if (left) lines << QStringLiteral("Left: ") + fromValue(left);
    if (right) lines << QStringLiteral("Right: ") + fromValue(right);
    return lines.join(QLatin1Char('\n'));
}

// --- Model

TableGridModel::TableGridModel(const TableSession& session, QObject* parent)
    : QAbstractTableModel(parent), m_session(&session) {
    refresh();
}

const TableComparer::Row* TableGridModel::row(int index) const {
    const std::optional<TableComparer::TableComparison>& comparison = m_session->comparison();
    if (!comparison || index < 0 || index >= static_cast<int>(m_rows.size())) return nullptr;
    const std::uint32_t position = m_rows[static_cast<std::size_t>(index)];
    // The session may have replaced its comparison since the last refresh(), so an old position
    // can lie past the new end.
    return position < comparison->rows.size() ? &comparison->rows[position] : nullptr;
}

void TableGridModel::refresh() {
    // Rows and columns change together inside the reset, so a view does not see new rows with old
    // columns, and it drops the indexes it held.
    beginResetModel();
    m_rows = m_session->visibleRowPositions();
    // A copy, so that the column count reported to views holds still until the next refresh(),
    // even when the session already has another comparison.
    m_columns = m_session->comparison() ? m_session->comparison()->columns : std::vector<TableComparer::Column>{};
    endResetModel();
}

int TableGridModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and the cells of a table have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TableGridModel::columnCount(const QModelIndex& parent) const {
    // The extra one is the status column in front, so the comparison's column n is the model's
    // column n + 1. It remains without a comparison, which gives a count of 1.
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size()) + 1;
}

TableCell TableGridModel::cell(const TableComparer::Row& row, std::size_t column,
                               const TableComparer::TableComparison& comparison, const DataTable* leftTable,
                               const DataTable* rightTable) {
    TableCell cell;
    if (column >= comparison.columns.size()) return cell;
    const TableComparer::Column& paired = comparison.columns[column];
    // A side without the value keeps its optional empty. The tooltip's lines and the choice of the
    // value shown depend on telling that from an empty text.
    if (auto value = valueOf(recordOf(row.left, leftTable), paired.left)) cell.left.emplace(*value);
    if (auto value = valueOf(recordOf(row.right, rightTable), paired.right)) cell.right.emplace(*value);
    cell.isChanged = row.isChanged(column);
    cell.isSecondary = row.status == Status::removed || !paired.right;
    return cell;
}

TableCell TableGridModel::cell(int row, std::size_t column) const {
    const std::optional<TableComparer::TableComparison>& comparison = m_session->comparison();
    // The parameter hides the member function of the same name, hence `this->`.
    const TableComparer::Row* listed = this->row(row);
    // A row that was found also proves that there is a comparison, which the call below
    // dereferences without a test of its own.
    if (!listed) return {};
    const std::optional<DataTable>& left = m_session->comparedTable(PaneSide::left);
    const std::optional<DataTable>& right = m_session->comparedTable(PaneSide::right);
    return cell(*listed, column, *comparison, left ? &*left : nullptr, right ? &*right : nullptr);
}

// Works in two passes: the first remembers the longest values of the changed columns, the second
// turns just those into text. Old and new are kept apart, so a pair may come from two rows: "a" →
// "bbbb" and "ccc" → "d" give "ccc" and "bbbb".
std::vector<std::optional<std::pair<QString, QString>>> TableGridModel::longestChanges() const {
    std::vector<std::optional<std::pair<QString, QString>>> longest(m_columns.size());
    const std::optional<TableComparer::TableComparison>& comparison = m_session->comparison();
    if (!comparison) return longest;
    const std::optional<DataTable>& leftTable = m_session->comparedTable(PaneSide::left);
    const std::optional<DataTable>& rightTable = m_session->comparedTable(PaneSide::right);
    // Lengths only, so a long list costs no text; the longest values are the widest but for a few pixels.
    struct Longest {
        std::optional<std::u16string_view> left;
        std::optional<std::u16string_view> right;
    };
    std::vector<Longest> found(m_columns.size());
    // Unlike valueOf(), this gives no value for a record too short for the column. An empty text
    // would not widen anything, and the second pass puts one in where nothing was found.
    auto value = [](const std::optional<TableRecords::Record>& record, std::optional<std::size_t> index) {
        return record && index && *index < record->size() ? std::optional((*record)[*index]) : std::nullopt;
    };
    auto keepLonger = [](std::optional<std::u16string_view> candidate, std::optional<std::u16string_view>& held) {
        // Lengths beyond the limit count as equal, because shown() cuts them there: once a value
        // of 400 characters is held, one of 9000 doesn't replace it.
        constexpr auto limit = static_cast<std::size_t>(kShownLength);
        if (candidate && (!held || std::min(candidate->size(), limit) > std::min(held->size(), limit)))
            held = candidate;
    };
    for (std::uint32_t position : m_rows) {
        if (position >= comparison->rows.size()) continue;
        const TableComparer::Row& row = comparison->rows[position];
        if (row.changedColumns.empty()) continue;
        const auto leftRecord = recordOf(row.left, leftTable ? &*leftTable : nullptr);
        const auto rightRecord = recordOf(row.right, rightTable ? &*rightTable : nullptr);
        for (std::size_t column : row.changedColumns) {
            // Both result lists are sized by m_columns, which dates from the last refresh(); a
            // column index past it would write beyond their end.
            if (column >= m_columns.size()) continue;
            Longest& held = found[column];
            keepLonger(value(leftRecord, comparison->columns[column].left), held.left);
            keepLonger(value(rightRecord, comparison->columns[column].right), held.right);
            // Marks the column as changed, with an empty pair until the second pass fills it.
            // Unmarked columns stay none, and TableGrid::refresh() skips them.
            if (!longest[column]) longest[column].emplace();
        }
    }
    for (std::size_t column = 0; column < found.size(); ++column) {
        if (longest[column])
            *longest[column] = {shown(found[column].left.value_or(std::u16string_view())),
                                shown(found[column].right.value_or(std::u16string_view()))};
    }
    return longest;
}

QString TableGridModel::statusLabel(Status status) {
    switch (status) {
        case Status::same: return QStringLiteral("Same");
        case Status::changed: return QStringLiteral("Changed");
        case Status::added: return QStringLiteral("Added");
        case Status::removed: return QStringLiteral("Removed");
    }
    return {};
}

// Names for SymbolImages::pixmap(). No symbol is an empty string and not a null pointer, since
// paintStatus() reads the first character.
const char* TableGridModel::statusSymbol(Status status) {
    switch (status) {
        case Status::same: return "";
        case Status::changed: return "pencil";
        case Status::added: return "plus";
        case Status::removed: return "minus";
    }
    return "";
}

// Cuts before it converts, so the work is bounded by kShownLength and not by the value's length.
QString TableGridModel::shown(std::u16string_view value) {
    std::u16string_view cut(value);
    if (cut.size() > static_cast<std::size_t>(kShownLength)) {
        // If the high half of a pair sits at position 399, the cut moves back from 400 to 399
        // units and drops the whole pair.
        std::size_t end = static_cast<std::size_t>(kShownLength);
        if (cut[end - 1] >= 0xD800 && cut[end - 1] <= 0xDBFF) --end;  // keep a pair whole
        cut = cut.substr(0, end);
    }
    QString text = QString::fromUtf16(cut.data(), static_cast<qsizetype>(cut.size()));
    // Text without such characters is done here and skips the round trip through UTF-8 below.
    if (std::none_of(cut.begin(), cut.end(), needsVisibleForm)) return text;
    return ViewText::q(DisplayText::visible(text.toStdString()));
}

QVariant TableGridModel::data(const QModelIndex& index, int role) const {
    const TableComparer::Row* listed = index.isValid() ? this->row(index.row()) : nullptr;
    if (!listed) return {};
    const TableComparer::Row& row = *listed;
    // Comes before the column test, because the delegate asks every cell for the status to choose
    // its fill.
    if (role == statusRole) return static_cast<int>(row.status);
    if (index.column() == 0) {
        if (role == Qt::AccessibleTextRole) return statusLabel(row.status);
        // The status column has to end here: index.column() - 1 would be -1 and wrap to a huge
        // std::size_t.
        return {};
    }
    // Built anew on each call, so there is no cell cache to keep in step with the session.
    const TableCell value = cell(index.row(), static_cast<std::size_t>(index.column() - 1));
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            if (value.isChanged) {
                // Each value is cut on its own before they are joined, so a very long old value
                // can't push the new one out of the text.
                return shown(value.left.value_or(u"")) + QStringLiteral(" \u2192 ") + shown(value.right.value_or(u""));
            }
            return shown(value.right ? *value.right : value.left.value_or(u""));
        // Takes the values uncut, unlike the other text roles.
        case Qt::ToolTipRole: return ViewText::plainToolTip(value.toolTip());
        case leftTextRole: return shown(value.left.value_or(u""));
        case rightTextRole: return shown(value.right.value_or(u""));
        case changedRole: return value.isChanged;
        case secondaryRole: return value.isSecondary;
        default: return {};
    }
}

QVariant TableGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Section 0 is the status column and has no name. Section n belongs to m_columns[n - 1], so
    // the last valid section equals the number of columns.
    if (orientation != Qt::Horizontal || section <= 0 || section > static_cast<int>(m_columns.size())) return {};
    const TableComparer::Column& column = m_columns[static_cast<std::size_t>(section - 1)];
    if (role == Qt::DisplayRole) return shown(column.name);
    if (role == captionRole) {
        // TableGridHeader::paintSection() compares the caption with this exact text to choose its
        // colour; the two must change together.
        if (!column.left) return QStringLiteral("new");
        if (!column.right) return QStringLiteral("removed");
        return QString();
    }
    return {};
}

Qt::ItemFlags TableGridModel::flags(const QModelIndex& index) const {
    // Enabled keeps the cells from counting as disabled; leaving out the selectable and editable
    // flags matches the view's settings.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// --- Header

TableGridHeader::TableGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setObjectName("tableGridHeader");
    setFixedHeight(TableGridModel::kHeaderHeight);
    // The style's own minimum could otherwise make the status column wider than its 28 pixels.
    setMinimumSectionSize(0);
    setDefaultSectionSize(TableGridModel::kCellWidth);
    // Stops the user from dragging the sections, while resizeSection() still works from code, as
    // TableGrid::refresh() needs.
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
    setHighlightSections(false);
    setStretchLastSection(false);
}

// Draws just the texts; paintEvent() has filled the background before and adds the line at the
// bottom afterwards.
void TableGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (logicalIndex <= 0 || !model()) return;
    painter->save();
    QFont name = font();
    name.setPointSizeF(12);
    name.setWeight(QFont::DemiBold);
    QFont caption = font();
    caption.setPointSizeF(9);
    const QString title = model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString();
    const QString note = model()->headerData(logicalIndex, Qt::Horizontal, TableGridModel::captionRole).toString();
    const QRect area = rect.adjusted(kPadding, 0, -kPadding, -1);
    const QFontMetrics nameMetrics(name);
    const QFontMetrics captionMetrics(caption);
    // The caption's width and a gap of 4 are set aside before the title is cut, so a long name
    // gives way to the note: of 154 pixels, a note of 30 leaves 120 for the title.
    const int captionWidth = note.isEmpty() ? 0 : captionMetrics.horizontalAdvance(note) + 4;
    const QString shownTitle = nameMetrics.elidedText(title, Qt::ElideRight, std::max(0, area.width() - captionWidth));
    painter->setFont(name);
    painter->setPen(palette().color(QPalette::WindowText));
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownTitle);
    if (!note.isEmpty()) {
        const DiffPalette::Colour colour =
            note == QLatin1String("new") ? DiffPalette::Colour::insertedAccent : DiffPalette::Colour::deletedAccent;
        painter->setFont(caption);
        painter->setPen(DiffPalette::color(colour, *this));
        // Measured from the title as shown, so the note follows directly after it, cut or not.
        const int x = area.left() + nameMetrics.horizontalAdvance(shownTitle) + 4;
        painter->drawText(QRect(x, area.top(), area.right() - x + 1, area.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, note);
    }
    painter->restore();
}

void TableGridHeader::paintEvent(QPaintEvent*) {
    // One bar under every section and the space after the last one.
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Window));
    for (int visual = 0; visual < count(); ++visual) {
        const int logical = logicalIndex(visual);
        const int x = sectionViewportPosition(logical);
        // Positions include the horizontal scrolling and grow in visual order. The first section
        // past the right edge therefore ends the loop, while one scrolled out on the left is
        // merely skipped.
        if (x >= viewport()->width()) break;
        const int width = sectionSize(logical);
        if (x + width <= 0) continue;
        paintSection(&painter, QRect(x, 0, width, viewport()->height()), logical);
    }
    // Painted last so that it lies on top of the sections.
    painter.fillRect(QRect(0, viewport()->height() - 1, viewport()->width(), 1),
                     DiffPalette::color(DiffPalette::Colour::separator, *this));
}

// --- Grid

TableGrid::TableGrid(const TableSession& session, QWidget* parent) : QTableView(parent) {
    setObjectName("tableGrid");
    setAccessibleName(QStringLiteral("Table comparison"));
    // Set before refresh() at the end, which measures changed cells with this font; the delegate
    // paints with it too.
    QFont cells = font();
    cells.setPointSizeF(12);
    setFont(cells);
    setHorizontalHeader(new TableGridHeader(this));
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(0);
    // The hidden header gives all rows one fixed height, so laying them out needs no look at their
    // contents.
    verticalHeader()->setDefaultSectionSize(TableGridModel::kRowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    // Columns can be up to 640 pixels wide, and scrolling by whole items would jump across them.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The view is the parent of both model and delegate and deletes them. The model keeps a
    // pointer to the session, which must therefore outlive its use by the grid.
    m_model = new TableGridModel(session, this);
    setModel(m_model);
    setItemDelegate(new TableCellDelegate(*this));
    // The model filled itself when it was made; this call is for the column widths, which need the
    // model to be set.
    refresh();
}

void TableGrid::keyPressEvent(QKeyEvent* event) {
    // Keys that scrollByKey() reports as not handled go on to the table's usual handling.
    if (!MediaWindowParts::scrollByKey(*this, *event)) QTableView::keyPressEvent(event);
}

void TableGrid::refresh() {
    // Has to come first: the header's sections must exist before they are resized, and
    // longestChanges() works on the rows and columns read here.
    m_model->refresh();
    horizontalHeader()->resizeSection(0, TableGridModel::kStatusWidth);
    // A changed cell shows its old and its new value together: its column widens so both fit, up
    // to a limit past which the tooltip gives them whole.
    const ChangedCellFonts fonts(font());
    const std::vector<std::optional<std::pair<QString, QString>>> longest = m_model->longestChanges();
    for (std::size_t column = 0; column < longest.size(); ++column) {
        if (!longest[column]) continue;
        // Adds the padding that paint() takes off again and one spare pixel. An emphasis of 138
        // needs 155, which the clamp raises to 170; one of 1000 ends at 640, and its text is cut.
        const int needed = emphasisWidth(fonts, longest[column]->first, longest[column]->second) + 2 * kPadding + 1;
        horizontalHeader()->resizeSection(
            static_cast<int>(column) + 1,
            std::clamp(needed, TableGridModel::kCellWidth, TableGridModel::kLargestChangedCellWidth));
    }
}

}  // namespace brindleaf
