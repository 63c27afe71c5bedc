/*
 * Presents one side of a folder comparison with a symbol, a title, a hint and a button for
 * choosing a folder. The constructor builds the widgets once, and refresh() fills them from the
 * session's path for this side, first directly and then whenever that path's signal fires. The
 * button only starts the session's chooser and takes no result from it. Whether a drag is over the
 * widget is known to the drop target, which paintEvent() asks before it draws the outline.
 */
#include "app/folder_window/folder_drop_zone.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/base/display_text.h"
#include "app/folder_session/folder_comparison_session.h"
#include "app/folder_window/folder_side_header.h"
#include "app/shell/action_table.h"
#include "app/shell/symbol_images.h"
#include "app/ui/file_drop_target.h"
#include "app/ui/view_text.h"

namespace brindleaf {

FolderDropZone::FolderDropZone(FolderComparisonSession& session, PaneSide side, QWidget* parent)
    : QWidget(parent), m_session(&session), m_side(side) {
    const bool left = side == PaneSide::left;
    // Each half has its own object names, so a lookup by name can tell the left widgets from the
    // right ones.
    setObjectName(left ? "folderLeftDropZone" : "folderRightDropZone");
    m_drop = makeFolderSideDropTarget(this, session, side);
    setBackgroundRole(QPalette::Base);
    // A plain child widget does not fill its background by itself; with this Qt paints the Base
    // colour before paintEvent() runs.
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->addStretch(1);
    m_symbol = new QLabel(this);
    m_symbol->setObjectName(left ? "folderLeftDropZoneSymbol" : "folderRightDropZoneSymbol");
    m_symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(m_symbol, 0, Qt::AlignHCenter);
    m_title = new QLabel(this);
    m_title->setObjectName(left ? "folderLeftDropZoneTitle" : "folderRightDropZoneTitle");
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(20);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    m_hint = new QLabel(this);
    m_hint->setObjectName(left ? "folderLeftDropZoneHint" : "folderRightDropZoneHint");
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    m_hint->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_hint);
    column->addSpacing(4);
    m_choose = new QPushButton(QStringLiteral("Choose Folder…"), this);
    m_choose->setObjectName(left ? "folderLeftDropZoneChoose" : "folderRightDropZoneChoose");
    m_choose->setMinimumHeight(30);
    connect(m_choose, &QPushButton::clicked, this, [this] {
        // m_session is a QPointer and turns null when the session is destroyed, so a late click
        // does nothing.
        if (m_session) ActionTable::detach(m_session->chooseFolder(m_side));
    });
    column->addWidget(m_choose, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // Only this side's signal is connected, so a change on the other side causes no refresh here.
    auto signal = left ? &FolderComparisonSession::leftURLChanged : &FolderComparisonSession::rightURLChanged;
    connect(&session, signal, this, &FolderDropZone::refresh);
    // The signal reports later changes only, so the first texts have to be filled in by hand.
    refresh();
}

void FolderDropZone::refresh() {
    if (!m_session) return;
    const std::optional<std::filesystem::path>& root = m_session->url(m_side);
    const char* symbol = root ? "folder.fill" : "folder.badge.questionmark";
    // A pixmap does not tell which symbol it shows, so the name is kept beside it as a property.
    m_symbol->setProperty("symbol", symbol);
    if (root) {
        m_symbol->setPixmap(
            SymbolImages::pixmap(symbol, 40, palette().color(QPalette::Highlight), devicePixelRatioF()));
    } else {
        SymbolImages::showInLabel(m_symbol, symbol, 40, SymbolImages::Tone::tertiary);
    }
    // Only the last part of the path is shown: /data/photos gives "photos".
    m_title->setText(root ? ViewText::q(DisplayText::visible(root->filename().string()))
                          : ViewText::q(ViewText::sideTitle(m_side) + " Folder"));
    m_hint->setText(root ? QStringLiteral("Now add the other folder.")
                         : QStringLiteral("Drop a folder or archive (ZIP, tar.gz) here (or two), or choose one."));
}

bool FolderDropZone::isTargeted() const noexcept {
    return m_drop->isTargeted();
}

void FolderDropZone::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!isTargeted()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Flat caps keep the pattern exact. Square caps would add half the pen width to both ends of a
    // dash, turning 6 drawn and 4 free into 8 and 2.
    QPen pen(palette().color(QPalette::Highlight), 2, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    pen.setDashPattern({kDash[0], kDash[1]});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Stroked inside the outline: the rectangle is inset by half the pen width as well.
    p.drawRoundedRect(QRectF(rect()).adjusted(13, 13, -13, -13), 9, 9);
}

}  // namespace brindleaf
