/*
 * Shows a byte comparison as a list that paints its own rows: an offset, then hex and characters
 * for each side. The model holds no rows; it and the delegate ask the session for them by list
 * position at each call. The list follows changes of the current row by itself, but refresh() must
 * be called when the comparison or the choice of listed rows changes. The session is held by
 * pointer and must outlive the view's use of it.
 */
#include "app/media_windows/byte_view.h"

#include <algorithm>

#include <QAbstractListModel>
#include <QFontDatabase>
#include <QPainter>
#include <QStyledItemDelegate>

#include "app/media_windows/byte_session.h"
#include "app/media_windows/media_window_parts.h"
#include "app/ui/diff_palette.h"
#include "app/ui/view_text.h"

namespace brindleaf {

namespace {

class ByteRowModel : public QAbstractListModel {
public:
    explicit ByteRowModel(ByteSession& session, QObject* parent) : QAbstractListModel(parent), m_session(&session) {}

    // Qt asks list models about children too, and a flat list has none. The cast to int holds
    // because at most 32 MiB is read per file, about two million rows of 16 bytes.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_session->listedRowCount());
    }
    // Carries only the spoken text of a row; the delegate draws the visible text straight from the
    // comparison.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || !m_session->comparison()) return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
            return ViewText::q(ByteTexts::accessibleText(*m_session->comparison(), m_session->listedRow(index.row())));
        }
        return {};
    }
    // Rows are enabled but not selectable, since the current row belongs to the session and not to
    // the view's selection.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }
    // The session has already changed when this runs. The pair of calls makes the view drop its
    // old row count and ask again.
    void reset() {
        beginResetModel();
        endResetModel();
    }

private:
    ByteSession* m_session;
};

class ByteRowDelegate : public QStyledItemDelegate {
public:
    ByteRowDelegate(ByteSession& session, ByteListView& view)
        : QStyledItemDelegate(&view), m_session(&session), m_view(&view) {}

    // At least the offset column, both sides at their minimum and the insets, else the full
    // viewport. When the minimum is wider, the list scrolls sideways.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        const int least = ByteListView::kOffsetWidth + 2 * m_view->sideMinimumWidth() + 2 * ByteListView::kInset;
        return {std::max(least, m_view->viewport()->width()), m_view->rowHeight()};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const std::shared_ptr<const HexComparison>& comparison = m_session->comparison();
        // listedRow() may read the comparison without checking it, so this test has to come first.
        if (!comparison) return;
        const std::int64_t row = m_session->listedRow(index.row());
        QRect box = option.rect;
        box.setWidth(std::max(box.width(), m_view->viewport()->width()));
        if (m_session->current() == row) {
            painter->fillRect(box, DiffPalette::withAlpha(m_view->palette().color(QPalette::Highlight), 0.15));
        }
        const QFont font = m_view->font();
        QFont bold = font;
        bold.setBold(true);
        const QFontMetrics metrics(font);
        const int advance = metrics.horizontalAdvance(QLatin1Char('0'));
        // Centres the text between a one-pixel margin above and below. In a row of rowHeight() the
        // last term is zero, and the baseline is the top plus 1 plus the ascent.
        const int baseline = box.top() + 1 + metrics.ascent() + (box.height() - 2 - metrics.height()) / 2;
        const QColor text = m_view->palette().color(QPalette::Text);
        const QColor secondary = ViewText::secondaryColor(*m_view);
        painter->setFont(font);
        painter->setPen(secondary);
        int x = box.left() + ByteListView::kInset;
        painter->drawText(QPoint(x, baseline), ViewText::q(ByteTexts::offsetText(row)));
        x += ByteListView::kOffsetWidth;
        const int side = m_view->sideWidth(box.width());
        // Looked up once per row, to choose between two text draws per side and the slower drawing
        // byte by byte.
        const bool differs =
            std::binary_search(comparison->differingRows.begin(), comparison->differingRows.end(), row);
        for (PaneSide paneSide : {PaneSide::left, PaneSide::right}) {
            // The clip keeps one side's text out of the other. Restoring the painter also undoes
            // the pen and font changes of a marked row before the next side is drawn.
            painter->save();
            painter->setClipRect(QRect(x, box.top(), side, box.height()));
            // The characters start after the 49 cells byteText() fills, plus a gap of 10 pixels.
            const int characters = x + advance * (3 * static_cast<int>(HexComparison::bytesPerRow) + 1) + 10;
            if (!differs) {
                // Most rows hold no difference: one text per column.
                painter->setPen(text);
                painter->drawText(QPoint(x, baseline), ViewText::q(ByteTexts::byteText(*comparison, row, paneSide)));
                painter->setPen(secondary);
                painter->drawText(QPoint(characters, baseline),
                                  ViewText::q(ByteTexts::characterText(*comparison, row, paneSide)));
            } else {
                paintMarkedRow(*painter, *comparison, row, paneSide, {x, characters, baseline, advance}, font, bold);
            }
            painter->restore();
            x += side;
        }
    }

private:
    // Pixel positions for one side of a row: the left edges of the two columns, the text baseline
    // and the width of one character. It is filled by position, so the order of the fields
    // matters.
    struct Place {
        int bytes;
        int characters;
        int baseline;
        int advance;
    };

    // Draws each byte at its own computed place, so a bold glyph of another width cannot shift the
    // ones after it. Bytes missing on this side are simply not drawn.
    void paintMarkedRow(QPainter& painter, const HexComparison& comparison, std::int64_t row, PaneSide side,
                        Place place, const QFont& font, const QFont& bold) const {
        const QColor accent = DiffPalette::color(
            side == PaneSide::left ? DiffPalette::Colour::deletedAccent : DiffPalette::Colour::insertedAccent, *m_view);
        const QColor text = m_view->palette().color(QPalette::Text);
        const QColor secondary = ViewText::secondaryColor(*m_view);
        std::span<const std::uint8_t> bytes = comparison.bytes(row, side);
        static const char digits[] = "0123456789ABCDEF";
        for (std::size_t column = 0; column < bytes.size(); ++column) {
            // The comparison is asked by offset in the file: row 3, column 5 is byte 53.
            const bool marked =
                comparison.differs(row * HexComparison::bytesPerRow + static_cast<std::int64_t>(column));
            // Must match the spacing of byteText(), with its extra space after the eighth byte:
            // column 7 starts at cell 21 and column 8 at cell 25. Otherwise bytes would jump
            // sideways between marked and plain rows.
            const int cell = static_cast<int>(column) * 3 + (column > 7 ? 1 : 0);
            const QChar pair[] = {QLatin1Char(digits[bytes[column] >> 4]), QLatin1Char(digits[bytes[column] & 0xF])};
            const QString hex(pair, 2);
            painter.setFont(marked ? bold : font);
            painter.setPen(marked ? accent : text);
            painter.drawText(QPoint(place.bytes + cell * place.advance, place.baseline), hex);
            painter.setFont(font);
            painter.setPen(marked ? accent : secondary);
            painter.drawText(QPoint(place.characters + static_cast<int>(column) * place.advance, place.baseline),
                             QString(QLatin1Char(HexComparison::character(bytes[column]))));
        }
    }

    ByteSession* m_session;
    ByteListView* m_view;
};

}  // namespace

ByteListView::ByteListView(ByteSession& session, QWidget* parent) : QListView(parent), m_session(&session) {
    setObjectName("byteRowList");
    setAccessibleName(QStringLiteral("Bytes"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(11);
    setFont(mono);
    // Holds because sizeHint() ignores the index; it spares the list from measuring every row of a
    // large file.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows wider than a small screen scroll sideways; the window's header follows them.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setModel(new ByteRowModel(session, this));
    setItemDelegate(new ByteRowDelegate(session, *this));
    // The whole viewport is repainted because two rows change, the one losing the highlight and
    // the one gaining it.
    connect(&session, &ByteSession::currentChanged, this, [this] {
        viewport()->update();
        scrollToCurrent();
    });
}

// Keys that the shared scrolling helper handles do not reach the list's own key handling.
void ByteListView::keyPressEvent(QKeyEvent* event) {
    if (!MediaWindowParts::scrollByKey(*this, *event)) QListView::keyPressEvent(event);
}

// Call this right after the listed rows change, before the view paints again. Until the reset the
// view may still hold positions beyond the new list, and listedRow() does not check them.
void ByteListView::refresh() {
    static_cast<ByteRowModel*>(model())->reset();
    // Switching Only Differences keeps the current row in sight.
    if (m_session->current()) scrollToCurrent();
}

int ByteListView::rowHeight() const {
    return QFontMetrics(font()).height() + 2;
}

int ByteListView::sideMinimumWidth() const {
    // Both texts at their natural size: 49 byte cells and separators, 16 characters, the gap and margin.
    const int advance = QFontMetrics(font()).horizontalAdvance(QLatin1Char('0'));
    return std::max(kSideMinimumWidth, advance * (3 * static_cast<int>(HexComparison::bytesPerRow) + 1 + 16) + 10 + 14);
}

// Each side gets half of what remains after the insets and offset column, but never less than its
// minimum; a box too narrow for that is drawn past its width and reached by scrolling.
int ByteListView::sideWidth(int width) const {
    return std::max(sideMinimumWidth(), (width - 2 * kInset - kOffsetWidth) / 2);
}

void ByteListView::scrollToCurrent() {
    if (!m_session->current()) return;
    // The session speaks of rows and the model of list positions. With differing rows 1, 3 and 4,
    // row 4 is at position 2 when only differences are listed and at position 4 otherwise. step()
    // picks only differing rows, so the current one is listed either way.
    if (std::optional<std::int64_t> index = m_session->listedIndex(*m_session->current())) {
        scrollTo(model()->index(static_cast<int>(*index), 0), QAbstractItemView::PositionAtCenter);
    }
}

}  // namespace brindleaf
