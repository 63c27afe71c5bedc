/*
 * Shows one slot of a FolderMergeSession as a tinted row and passes the user's choice back to it.
 * A drop or a button click changes only the session, never the label. The label follows when
 * refresh() reads the slot's folder from the session again, so refresh() has to run after the
 * session changes. The row keeps a plain reference to the session, which must therefore outlive
 * it.
 */
#include "app/folder_merge_window/folder_slot_row.h"

#include <sys/stat.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "app/base/display_text.h"
#include "app/shell/symbol_images.h"
#include "app/ui/file_drop_target.h"
#include "app/ui/shortened_text_label.h"
#include "app/ui/view_text.h"

namespace brindleaf {

namespace {

// The length is passed along because a string_view need not end in a null byte. Bytes that are not
// valid UTF-8 do not survive, so the result is for display and can't be turned back into a path.
QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

const char* objectNameOf(FolderMergeSession::Slot slot) {
    switch (slot) {
        case FolderMergeSession::Slot::base: return "folderMergeBaseSlot";
        case FolderMergeSession::Slot::left: return "folderMergeLeftSlot";
        case FolderMergeSession::Slot::right: return "folderMergeRightSlot";
        case FolderMergeSession::Slot::output: return "folderMergeResultSlot";
    }
    // Reached only by a value outside the enumeration; without a default case, compilers can warn
    // when a new slot has no name here.
    return "";
}

}  // namespace

FolderSlotRow::FolderSlotRow(FolderMergeSession& session, FolderMergeSession::Slot slot, QWidget* parent)
    : QFrame(parent), m_session(session), m_slot(slot) {
    const bool result = slot == FolderMergeSession::Slot::output;
    ViewText::name(this, objectNameOf(slot), fromUtf8(FolderMergeSession::title(slot)));
    // Any files highlight the row; only a folder among them fills it.
    m_drop = new FileDropTarget(this, [this](const FileDrag& drag) {
        std::optional<std::filesystem::path> folder = droppedFolder(drag.paths);
        // A drop without a folder leaves the session alone, so the slot keeps the folder it had.
        if (!folder) return false;
        m_session.set(std::move(folder), m_slot);
        return true;
    });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(10);

    auto* symbol = new QLabel(this);
    symbol->setFixedWidth(20);
    symbol->setAlignment(Qt::AlignCenter);
    SymbolImages::showInLabel(symbol, result ? "folder.badge.plus" : "folder", 16, SymbolImages::Tone::secondary);
    layout->addWidget(symbol);

    auto* title = new QLabel(fromUtf8(FolderMergeSession::title(slot)), this);
    title->setTextFormat(Qt::PlainText);
    QFont medium = title->font();
    medium.setWeight(QFont::Medium);
    title->setFont(medium);
    // Fixed widths line up the paths of stacked rows whatever their titles: margin 8, symbol 20,
    // gap 10, title 210 and gap 10 start each path at x = 258.
    title->setFixedWidth(210);
    layout->addWidget(title);

    m_path = new ShortenedTextLabel(Qt::ElideMiddle, this);
    m_path->setObjectName("folderMergeSlotPath");
    m_path->setTextFormat(Qt::PlainText);
    // With its size hint ignored, a long path can't force the window wider; the label takes the
    // width left over through its stretch of 1.
    m_path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(m_path, 1);

    m_choose = new QPushButton(result ? QStringLiteral("Choose…") : QStringLiteral("Choose Folder…"), this);
    m_choose->setObjectName("folderMergeChoose");
    connect(m_choose, &QPushButton::clicked, this, [this] { m_session.choose(m_slot); });
    layout->addWidget(m_choose);
    refresh();
}

std::optional<std::filesystem::path> FolderSlotRow::droppedFolder(const std::vector<std::filesystem::path>& paths) {
    // The paths keep the dropped names' bytes, so a folder whose name is not UTF-8 is found too.
    for (const std::filesystem::path& path : paths) {
        struct stat st;
        // A path that stat can't reach, such as a dangling link, is passed over and the search
        // goes on: a text file, a dangling link and two folders give the first folder.
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return path;
    }
    return std::nullopt;
}

bool FolderSlotRow::isTargeted() const noexcept {
    return m_drop->isTargeted();
}

QString FolderSlotRow::shownPath() const {
    // An unfilled slot has text too, the prompt set by refresh(), so this can't be used to test
    // whether a folder is chosen.
    return m_path->text();
}

void FolderSlotRow::refresh() {
    std::optional<std::filesystem::path> url = m_session.url(m_slot);
    m_path->setText(url ? fromUtf8(DisplayText::visible(DisplayText::homeAbbreviated(*url)))
                        : QStringLiteral("Drop or choose a folder"));
    // Set on both paths, since a slot can go from filled to empty and back; a palette role, unlike
    // a fixed colour, follows theme changes.
    m_path->setForegroundRole(url ? QPalette::WindowText : QPalette::PlaceholderText);
}

void FolderSlotRow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool targeted = isTargeted();
    QColor fill = targeted ? palette().color(QPalette::Highlight) : palette().color(QPalette::WindowText);
    // The low alpha lets the background show through, and a targeted row is tinted twice as
    // strongly, 0.12 against 0.06.
    fill.setAlphaF(targeted ? 0.12 : 0.06);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, fill);
    QFrame::paintEvent(event);
}

}  // namespace brindleaf
