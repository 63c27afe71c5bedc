/*
 * Draws the header above one side of a folder comparison: a badge, an icon, the folder's name and
 * location, and a button to choose another folder. The session holds the state; the header listens
 * to the signal for its own side and has refresh read everything again. Folders come in through
 * the button or by a drop, and both go to the session, so the labels change only when it reports a
 * new location. While files are dragged over the header, paintEvent tints it.
 */
#include "app/folder_window/folder_side_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/base/display_text.h"
#include "app/folder_session/folder_comparison_session.h"
#include "app/shell/action_table.h"
#include "app/shell/symbol_images.h"
#include "app/ui/file_drop_target.h"
#include "app/ui/shortened_text_label.h"
#include "app/ui/view_text.h"

namespace brindleaf {

// The callback holds the session through a QPointer, as the widget may outlive it. Once the
// session is gone a drop is refused with false; otherwise handleDrop decides.
FileDropTarget* makeFolderSideDropTarget(QWidget* widget, FolderComparisonSession& session, PaneSide side) {
    return new FileDropTarget(widget, [session = QPointer(&session), side](const FileDrag& drag) {
        return session && session->handleDrop(drag.paths, side);
    });
}

namespace {

// The "L" or "R" badge: white on blue or purple.
class SideBadge : public QWidget {
public:
    SideBadge(PaneSide side, QWidget* parent) : QWidget(parent), m_side(side) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // No pen keeps the square free of an outline. The text needs a pen, so a white one is set
        // before the letter is drawn.
        p.setPen(Qt::NoPen);
        p.setBrush(m_side == PaneSide::left ? QColor(0x0A, 0x84, 0xFF) : QColor(0xAF, 0x52, 0xDE));
        p.drawRoundedRect(QRectF(rect()), 4, 4);
        QFont font = this->font();
        // Sized in pixels, not points, so the letter keeps its proportion to the 16-pixel square.
        font.setPixelSize(9);
        font.setWeight(QFont::Black);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, m_side == PaneSide::left ? QStringLiteral("L") : QStringLiteral("R"));
    }

private:
    PaneSide m_side;
};

}  // namespace

FolderSideHeader::FolderSideHeader(FolderComparisonSession& session, PaneSide side, QWidget* parent)
    : QWidget(parent), m_session(&session), m_side(side) {
    const bool left = side == PaneSide::left;
    ViewText::name(this, left ? "folderLeftHeader" : "folderRightHeader",
                   ViewText::q(ViewText::sideTitle(side) + " folder"));
    // Has to be set before the header is first painted, because paintEvent asks m_drop whether it
    // is targeted.
    m_drop = makeFolderSideDropTarget(this, session, side);
    setMinimumHeight(kHeight);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(8);
    row->addWidget(new SideBadge(side, this));
    m_symbol = new QLabel(this);
    m_symbol->setObjectName(left ? "folderLeftHeaderSymbol" : "folderRightHeaderSymbol");
    row->addWidget(m_symbol);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    lines->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel(this);
    m_title->setObjectName(left ? "folderLeftHeaderTitle" : "folderRightHeaderTitle");
    // A folder name may contain markup, and a name such as <b>x</b> must appear as written.
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(12);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    // Cutting at the left keeps the end of the path, the part nearest to the folder.
    m_subtitle = new ShortenedTextLabel(Qt::ElideLeft, this);
    m_subtitle->setObjectName(left ? "folderLeftHeaderSubtitle" : "folderRightHeaderSubtitle");
    QFont subtitleFont = m_subtitle->font();
    subtitleFont.setPixelSize(10);
    m_subtitle->setFont(subtitleFont);
    m_subtitle->setForegroundRole(QPalette::PlaceholderText);
    lines->addWidget(m_title);
    lines->addWidget(m_subtitle);
    row->addLayout(lines, 1);
    row->addSpacing(6);

    m_choose = new QToolButton(this);
    ViewText::name(m_choose, left ? "folderLeftChooseButton" : "folderRightChooseButton",
                   ViewText::q("Choose " + ViewText::sideTitle(side) + " Folder"));
    m_choose->setAutoRaise(true);
    m_choose->setIcon(SymbolImages::icon("folder.badge.plus", SymbolImages::Tone::secondary));
    m_choose->setToolTip(ViewText::q("Choose the " + ViewText::lowerSideTitle(side) + " folder"));
    connect(m_choose, &QToolButton::clicked, this, [this] {
        if (m_session) ActionTable::detach(m_session->chooseFolder(m_side));
    });
    row->addWidget(m_choose);

    // Each side has its own signal, so a change on the other side does not refresh this header.
    auto signal = left ? &FolderComparisonSession::leftURLChanged : &FolderComparisonSession::rightURLChanged;
    connect(&session, signal, this, &FolderSideHeader::refresh);
    // The signal reports later changes only, so the present folder is read once here.
    refresh();
}

// Gives the parent only, as the title shows the last part: for /data/projects/app the title is
// "app" and this line "/data/projects". A missing folder is handled first, and an archive shows
// its state in place of a path.
std::string FolderSideHeader::subtitle(const std::optional<std::filesystem::path>& root, bool archive) {
    if (!root) return "Drop or choose a folder";
    if (archive) return "Archive · read-only";
    return DisplayText::visible(DisplayText::homeAbbreviated(root->parent_path()));
}

void FolderSideHeader::refresh() {
    if (!m_session) return;
    const std::optional<std::filesystem::path>& root = m_session->url(m_side);
    // False without a folder, so an empty side gets the plain folder icon.
    const bool archive = root && m_session->isArchiveSide(m_side);
    SymbolImages::showInLabel(m_symbol, archive ? "doc.zipper" : "folder", 16, SymbolImages::Tone::secondary);
    // The label holds just a picture, so the symbol's name is kept as a property that can be read
    // back.
    m_symbol->setProperty("symbol", archive ? "doc.zipper" : "folder");
    m_title->setText(root ? ViewText::q(DisplayText::visible(root->filename().string())) : QStringLiteral("No Folder"));
    m_subtitle->setText(ViewText::q(subtitle(root, archive)));
    // The full path goes here, since the lines above may shorten it or leave it out. An empty
    // string clears the tip of an earlier folder.
    m_subtitle->setToolTip(root ? ViewText::plainToolTip(ViewText::q(DisplayText::visible(root->string())))
                                : QString());
}

bool FolderSideHeader::isTargeted() const noexcept {
    return m_drop->isTargeted();
}

void FolderSideHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor fill = palette().color(QPalette::Window);
    if (isTargeted()) {
        QColor accent = palette().color(QPalette::Highlight);
        accent.setAlphaF(0.12f);
        // The accent is mostly transparent, so the window color goes down first. A channel of 255
        // under a highlight of 0 comes out at about 224.
        p.fillRect(rect(), fill);
        fill = accent;
    }
    p.fillRect(rect(), fill);
}

}  // namespace brindleaf
