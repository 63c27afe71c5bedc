/*
 * Builds the header's widgets once in the constructor and afterwards only changes their text,
 * colours and visibility in refresh(). That method reads the side's pane anew whenever the session
 * observer calls it. The controls never change the header themselves: they call the session, and
 * the resulting change comes back through refresh(). The format menu is the one part that is
 * rebuilt, when its recorded state differs or when it is about to open. The session is held
 * weakly, so every handler checks that it still exists before using it.
 */
#include "app/comparison_window/pane_header_view.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/base/display_text.h"
#include "app/base/session_observer.h"
#include "app/shell/symbol_images.h"
#include "app/ui/capsule_label.h"
#include "app/ui/shortened_text_label.h"
#include "app/ui/symbol_icons.h"
#include "app/ui/view_text.h"
#include "core/text/line_ending.h"

namespace brindleaf {

using namespace ViewText;

namespace {

// The switch has no default, so compilers can warn when an enumerator is added. The last return
// covers a value outside the enumeration.
std::string endingName(LineEnding ending) {
    switch (ending) {
        case LineEnding::lf: return "LF";
        case LineEnding::crlf: return "CRLF";
        case LineEnding::cr: return "CR";
    }
    return "LF";
}

std::string documentKindName(DocumentText::Kind kind) {
    switch (kind) {
        case DocumentText::Kind::word: return "Word document";
        case DocumentText::Kind::richText: return "Rich text document";
        case DocumentText::Kind::openDocument: return "OpenDocument text";
        case DocumentText::Kind::pdf: return "PDF";
    }
    return "document";
}

// A binary side is loaded but has no text. The format button uses this to choose between a format
// and "Binary", and the menu to decide whether an encoding gets the checkmark.
bool holdsText(const ComparisonSession::Pane& pane) {
    return pane.isLoaded() && !pane.binaryByteCount;
}

// Works on a copy of the font, so the family and other traits of the one passed in carry over
// while the original stays unchanged.
QFont sized(QFont font, double points, QFont::Weight weight = QFont::Normal) {
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

// Borderless buttons show no focus of their own; reached with the keyboard they need a ring.
const QString kFocusRing =
    QStringLiteral(" QToolButton:focus { border: 2px solid palette(highlight); border-radius: 4px; }");

// With TabFocus the button can be reached by keyboard, but a mouse click does not take the focus
// from where it was. A later setStyleSheet() replaces the sheet set here, so callers that need
// their own style must append kFocusRing again.
QToolButton* borderlessButton(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    button->setStyleSheet(kFocusRing);
    return button;
}

}  // namespace

std::string PaneHeaderView::formatDescription(const ComparisonSession::Pane& pane) {
    std::string ending = endingName(pane.lineEnding);
    // The name after the arrow is the ending the file will be saved with: a mixed file with lf
    // reads "Mixed→LF".
    if (pane.hasMixedLineEndings) ending = "Mixed→" + ending;
    return pane.encoding.displayName() + " · " + ending;
}

// A side can meet several of these conditions at once, so the order decides and the first match
// wins. A committed version that also has a path, for example, is described by its revision and
// not by its folder.
std::string PaneHeaderView::breadcrumb(const ComparisonSession::Pane& pane) {
    // What the side will hold is not known until it has loaded.
    if (pane.isLoading) return "Loading…";
    if (pane.revision) {
        // A revision that is set but empty means the staged version; no revision at all falls
        // through to the cases below.
        if (!pane.revision->empty()) {
            const std::string rev = ComparisonSession::Pane::shownRevision(*pane.revision);
            if (pane.isMissingAtRevision) return "Not in " + rev + " — a new file";
            return "Committed version (" + rev + ") — read-only";
        }
        if (pane.isMissingAtRevision) return "Not in the staged version — a new file";
        return "Staged version — read-only";
    }
    if (pane.documentKind) return "Text of a " + documentKindName(*pane.documentKind) + " — read-only";
    if (pane.isUntitled) return "Text not saved to a file";
    if (!pane.url) return "No file selected";

    // Only the folder is used, since the line above already shows the file's name.
    QString folder = q(pane.url->parent_path().string());
    QString home = QDir::homePath();
    // The slash keeps a folder that merely begins with the same letters from matching. With the
    // home /home/u, /home/u/docs becomes "~ › docs", but /home/u2/docs stays "home › u2 › docs". A
    // home of "/" is left out, or the root folder would be shown as "~".
    if (!home.isEmpty() && home != QStringLiteral("/") &&
        (folder == home || folder.startsWith(home + QLatin1Char('/'))))
        folder = QStringLiteral("~") + folder.mid(home.size());
    // Skipping empty parts drops the one before the leading slash. A file directly in the root
    // folder therefore gets an empty breadcrumb.
    QStringList pieces = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return pieces.join(QStringLiteral(" › ")).toStdString();
}

// Lays out, from left to right, the side badge, the file icon, a column with the name line above
// the breadcrumb, and the format, open and save buttons. The column alone has a stretch factor, so
// it takes the spare width.
PaneHeaderView::PaneHeaderView(ComparisonSession& session, PaneSide side, QWidget* parent)
    : QWidget(parent), m_session(&session), m_side(side) {
    const QString title = q(sideTitle(side));
    const QString lower = q(lowerSideTitle(side));
    setObjectName(side == PaneSide::left ? "leftPaneHeader" : "rightPaneHeader");
    setAccessibleName(title + " file header");
    // Once the session is gone the handler returns false, and the drop is not taken.
    new FileDropTarget(this,
                       [this](const FileDrag& drag) { return m_session && m_session->handleDrop(drag.paths, m_side); });
    // paintEvent() fills the whole background itself.
    setAutoFillBackground(false);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(8);

    auto* badge = new QLabel(side == PaneSide::left ? "L" : "R", this);
    badge->setObjectName("comparisonSideBadge");
    badge->setFixedSize(16, 16);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFont(sized(font(), 9, QFont::Black));
    badge->setStyleSheet(QStringLiteral("color: white; border-radius: 4px; background: %1;")
                             .arg(side == PaneSide::left ? "#0a84ff" : "#af52de"));
    row->addWidget(badge);

    m_icon = new QLabel(this);
    m_icon->setObjectName("comparisonFileIcon");
    m_icon->setFixedSize(20, 20);
    row->addWidget(m_icon);

    auto* column = new QVBoxLayout();
    column->setSpacing(1);
    column->setContentsMargins(0, 0, 0, 0);
    auto* firstLine = new QHBoxLayout();
    firstLine->setSpacing(6);
    m_name = new ShortenedTextLabel(Qt::ElideMiddle, this);
    m_name->setObjectName("comparisonPaneName");
    m_name->setFont(sized(font(), 12, QFont::DemiBold));
    // The marks follow the name; a long name gives way and is shortened instead.
    firstLine->addWidget(m_name);

    m_lockButton = borderlessButton(this);
    name(m_lockButton, "comparisonUnlockButton", "Unlock " + title + " Side");
    m_lockButton->setIcon(SymbolImages::icon("lock.fill", SymbolImages::Tone::secondary));
    m_lockButton->setIconSize(QSize(11, 11));
    m_lockButton->setToolTip("Locked against edits and copies. Click to unlock.");
    // The button is visible only while the user's lock is on, so toggling here unlocks. Locking is
    // done from the format menu.
    connect(m_lockButton, &QToolButton::clicked, this, [this] {
        if (m_session) m_session->toggleLock(m_side);
    });
    firstLine->addWidget(m_lockButton);

    // A plain label, because the user cannot lift this kind of lock. refresh() never shows it
    // together with the unlock button.
    m_readOnlyLock = new QLabel(this);
    m_readOnlyLock->setObjectName("comparisonReadOnlyLock");
    m_readOnlyLock->setAccessibleName("Read-only");
    SymbolImages::showInLabel(m_readOnlyLock, "lock.fill", 11, SymbolImages::Tone::secondary);
    firstLine->addWidget(m_readOnlyLock);

    m_edited = new CapsuleLabel(this);
    m_edited->setObjectName("comparisonEditedBadge");
    m_edited->setAccessibleName("Has unsaved changes");
    m_edited->setText("Edited");
    m_edited->setFont(sized(font(), 9, QFont::DemiBold));
    firstLine->addWidget(m_edited);

    m_missingBadge = new CapsuleLabel(this);
    m_missingBadge->setObjectName("comparisonMissingOnDiskBadge");
    m_missingBadge->setText("Missing on Disk");
    m_missingBadge->setAccessibleName("Missing on Disk");
    m_missingBadge->setToolTip("The file was moved or deleted. Saving writes it again.");
    m_missingBadge->setFont(sized(font(), 9, QFont::DemiBold));
    m_missingBadge->setSymbol("exclamationmark.triangle.fill");
    {
        QColor fill = orange();
        fill.setAlphaF(0.15);
        m_missingBadge->setColors(orange(), fill);
    }
    firstLine->addWidget(m_missingBadge);

    m_reloadBadge = borderlessButton(this);
    name(m_reloadBadge, "comparisonReloadFromDiskButton", "Changed on Disk — Reload");
    m_reloadBadge->setText("Changed on Disk — Reload");
    m_reloadBadge->setIcon(SymbolImages::icon("arrow.clockwise", orange()));
    m_reloadBadge->setIconSize(QSize(10, 10));
    m_reloadBadge->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_reloadBadge->setFont(sized(font(), 9, QFont::DemiBold));
    m_reloadBadge->setToolTip("Another app changed this file. Reload it to see the new version.");
    // This replaces the sheet from borderlessButton(), hence the focus ring at its end. The
    // background's alpha of 38 out of 255 is about 0.15, matching the missing-on-disk badge.
    // Pressing dims both colours to 60 percent: 255 becomes 153 and 38 becomes 23.
    m_reloadBadge->setStyleSheet(
        QStringLiteral("QToolButton { color: rgb(255,149,0); background: rgba(255,149,0,38); border: none;"
                       " border-radius: 7px; padding: 1px 5px; }"
                       " QToolButton:pressed { color: rgba(255,149,0,153); background: rgba(255,149,0,23); }") +
        kFocusRing);
    connect(m_reloadBadge, &QToolButton::clicked, this, [this] {
        if (m_session) m_session->confirmReloadFromDisk(m_side);
    });
    firstLine->addWidget(m_reloadBadge);
    // Takes up the spare width so that the marks stay next to a short name instead of spreading
    // over the line.
    firstLine->addStretch(1);
    column->addLayout(firstLine);

    // Shortened from the left, so the folders nearest the file stay readable. The name is cut in
    // the middle instead, which keeps its beginning and its extension.
    m_breadcrumb = new ShortenedTextLabel(Qt::ElideLeft, this);
    m_breadcrumb->setObjectName("comparisonPaneBreadcrumb");
    m_breadcrumb->setFont(sized(font(), 10));
    column->addWidget(m_breadcrumb);
    row->addLayout(column, 1);
    row->addSpacing(6);

    m_formatButton = borderlessButton(this);
    name(m_formatButton, "comparisonFormatMenuButton", title + " file format");
    // A single click opens the menu at once. The style sheet below removes the small arrow Qt
    // would draw for it.
    m_formatButton->setPopupMode(QToolButton::InstantPopup);
    m_formatButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }") +
                                  kFocusRing);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(10);
    m_formatButton->setFont(mono);
    m_formatMenu = new QMenu(m_formatButton);
    m_formatMenu->setObjectName("comparisonFormatMenu");
    m_formatButton->setMenu(m_formatMenu);
    // Rebuilds without comparing states, just before the menu appears, so that it opens with the
    // session's present state.
    connect(m_formatMenu, &QMenu::aboutToShow, this, [this] {
        if (m_session) rebuildFormatMenu(m_session->pane(m_side));
    });
    row->addWidget(m_formatButton);

    m_openButton = borderlessButton(this);
    name(m_openButton, "comparisonOpenFileButton", "Open " + title + " File");
    m_openButton->setIcon(symbolIcon("folder"));
    m_openButton->setToolTip("Open a file on the " + lower + " side");
    connect(m_openButton, &QToolButton::clicked, this, [this] {
        if (m_session) m_session->chooseFile(m_side);
    });
    row->addWidget(m_openButton);

    m_saveButton = borderlessButton(this);
    name(m_saveButton, "comparisonSaveFileButton", "Save " + title + " File");
    m_saveButton->setIcon(symbolIcon("square.and.arrow.down"));
    connect(m_saveButton, &QToolButton::clicked, this, [this] {
        if (m_session) m_session->save(m_side);
    });
    row->addWidget(m_saveButton);

    // At once: a header names the file its side starts loading as the load begins.
    new SessionObserver(&session, this, [this] { refresh(); });
    // Must come after all the widgets are created, since refresh() uses them without null checks.
    refresh();
}

// Can be called any number of times, as it sets every value from the pane rather than adjusting
// the old one. If the session is gone, the header keeps what it last showed.
void PaneHeaderView::refresh() {
    if (!m_session) return;
    const ComparisonSession::Pane& pane = m_session->pane(m_side);
    const QString title = q(sideTitle(m_side));
    const QString lower = q(lowerSideTitle(m_side));
    QColor secondary = secondaryColor(*this);
    QPalette muted = palette();
    muted.setColor(QPalette::WindowText, secondary);

    // A side reading a file is named after that file from the start, as the window title is.
    const std::optional<std::filesystem::path>& loadingFile = pane.isLoading ? pane.loadingUrl : std::nullopt;
    // While another file loads, pane.url can still name the old one, so the file being read comes
    // first. With a.txt shown and b.txt loading, the icon, name and tooltip are those of b.txt.
    const std::optional<std::filesystem::path>& shownFile = loadingFile ? loadingFile : pane.url;
    const std::filesystem::path iconFile = shownFile.value_or(std::filesystem::path());
    // m_iconFile starts unset, which differs even from an empty path. The first refresh therefore
    // always sets an icon, including the placeholder for a side without a file.
    if (m_iconFile != iconFile) {
        m_iconFile = iconFile;
        if (shownFile) {
            QIcon icon = QFileIconProvider().icon(QFileInfo(q(shownFile->string())));
            m_icon->setPixmap(icon.pixmap(20, 20));
        } else {
            // The placeholder is smaller than the 20-pixel label, so it is centred.
            m_icon->setPixmap(symbolIcon("doc").pixmap(16, 16));
            m_icon->setAlignment(Qt::AlignCenter);
        }
    }
    // A temporary pane holding only the loading path gives the name by the usual displayName()
    // rules, without the state of the text still shown.
    m_name->setText(q(loadingFile ? ComparisonSession::Pane{.url = *loadingFile}.displayName() : pane.displayName()));
    m_name->setToolTip(QString());
    m_lockButton->setVisible(pane.isLockedByUser);
    // The user's own lock takes precedence: a committed version that is also locked by the user
    // shows the button, which can be clicked.
    m_readOnlyLock->setVisible(!pane.isLockedByUser && (pane.revision || pane.documentKind));
    m_edited->setVisible(pane.isDirty);
    m_edited->setColors(secondary, palette().color(QPalette::Mid));
    // diskChange holds one value, so this badge and the reload button are never shown together.
    m_missingBadge->setVisible(pane.diskChange == ComparisonSession::DiskChange::missing);
    m_reloadBadge->setVisible(pane.diskChange == ComparisonSession::DiskChange::modified);

    m_breadcrumb->setText(q(DisplayText::shortened(breadcrumb(pane))));
    m_breadcrumb->setPalette(muted);
    // The tooltip gives the whole path, file name included, because the breadcrumb may be
    // shortened.
    m_breadcrumb->setToolTip(shownFile ? plainToolTip(q(shownFile->string())) : QString());

    // The format of the text still shown is not the format of another file being read.
    const bool readsAnotherFile = loadingFile && loadingFile != pane.url;
    // Reloading the same file does not hide the button, because its path equals pane.url. A binary
    // side keeps the button if it can be reopened, since the menu offers the encodings for that.
    bool showsFormat = !readsAnotherFile && (holdsText(pane) || m_session->canReopen(m_side));
    m_formatButton->setVisible(showsFormat);
    if (showsFormat) {
        m_formatButton->setText(actionTitle(holdsText(pane) ? formatDescription(pane) : "Binary"));
        QPalette labelPalette = palette();
        labelPalette.setColor(QPalette::ButtonText, pane.hasMixedLineEndings ? orange() : secondary);
        m_formatButton->setPalette(labelPalette);
        m_formatButton->setToolTip(
            pane.hasMixedLineEndings
                ? q("This file mixes line endings. It will be saved using " + endingName(pane.lineEnding) +
                    ". Click to reopen it with another encoding.")
                : QStringLiteral("Encoding and line endings are preserved when saving. Click to reopen with "
                                 "another encoding, or to lock this side."));
        // An open menu is left alone; it is built afresh each time it opens.
        if (!m_formatMenu->isVisible() && m_formatMenuState != formatMenuState(pane)) rebuildFormatMenu(pane);
    }

    m_saveButton->setEnabled(m_session->canSave(m_side));
    m_saveButton->setToolTip(pane.isUntitled ? "Save the " + lower + " text to a file" : "Save the " + lower + " file");
}

// Gathers the values the menu's entries depend on. If an entry comes to depend on something else,
// add it here and to the struct, or refresh() will not notice that a closed menu is out of date.
PaneHeaderView::FormatMenuState PaneHeaderView::formatMenuState(const ComparisonSession::Pane& pane) const {
    return {.holdsText = holdsText(pane),
            .encoding = pane.encoding.encoding,
            .isLockedByUser = pane.isLockedByUser,
            .canReopen = m_session->canReopen(m_side),
            .canToggleLock = m_session->canToggleLock(m_side)};
}

// Records the state first, so the next refresh() with equal values leaves the menu alone. Pointers
// to the old actions and submenus are invalid afterwards.
void PaneHeaderView::rebuildFormatMenu(const ComparisonSession::Pane& pane) {
    m_formatMenuState = formatMenuState(pane);
    // clear() leaves submenus alive: the menu owns their objects, not their actions.
    for (QMenu* submenu : m_formatMenu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) delete submenu;
    m_formatMenu->clear();
    const QString title = q(sideTitle(m_side));
    QMenu* reopen = m_formatMenu->addMenu("Reopen with Encoding");
    reopen->setObjectName("comparisonReopenWithEncodingMenu");
    // Disabling the submenu's own action greys out the whole entry, so the encodings need no check
    // one by one.
    reopen->menuAction()->setEnabled(m_session->canReopen(m_side));
    for (StringEncoding encoding : TextEncoding::reopenChoices()) {
        QAction* item = reopen->addAction(actionTitle(displayName(encoding)));
        item->setData(static_cast<int>(encoding));
        // A binary side gets no checkmark, because none of the encodings describes what it shows.
        if (holdsText(pane) && pane.encoding.encoding == encoding) item->setIcon(symbolIcon("checkmark"));
        // The encoding is captured by value, since the loop variable is gone by the time the
        // action is triggered.
        connect(item, &QAction::triggered, this, [this, encoding] {
            if (m_session) m_session->reopen(m_side, encoding);
        });
    }
    m_formatMenu->addSeparator();
    // The title names what a click will do, the opposite of the present state, so the menu must be
    // rebuilt when the lock changes.
    QAction* lock = m_formatMenu->addAction((pane.isLockedByUser ? "Unlock " : "Lock ") + title + " Side");
    lock->setObjectName("comparisonLockSideAction");
    lock->setEnabled(m_session->canToggleLock(m_side));
    connect(lock, &QAction::triggered, this, [this] {
        if (m_session) m_session->toggleLock(m_side);
    });
}

// Runs before the child widgets paint, so the fill lies beneath them. The bottom line is drawn at
// height() - 1, the last row inside the widget: for a height of 40 that is row 39, and row 40
// would be clipped.
void PaneHeaderView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

}  // namespace brindleaf
