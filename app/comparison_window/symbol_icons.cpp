/*
 * Resolves a symbol name to an icon through a fixed table, preferring the desktop's icon theme and
 * falling back to a standard icon of the application's style.
 */
#include "app/comparison_window/symbol_icons.h"

#include <array>

#include <QApplication>
#include <QStyle>

namespace brindleaf {

namespace {

// One table row; the view and the pointer refer to string literals, so they stay valid for the
// whole run.
struct SymbolIcon {
    std::string_view symbol;
    const char* themeName;
    QStyle::StandardPixmap fallback;
};

// The array's length is deduced from the entries. Symbols must be unique, as the lookup stops at
// the first match, while theme names and fallbacks may repeat: "magnifyingglass" and
// "doc.text.magnifyingglass" share both.
constexpr std::array kSymbols{
    SymbolIcon{"folder", "document-open", QStyle::SP_DirOpenIcon},
    SymbolIcon{"square.and.arrow.down", "document-save", QStyle::SP_DialogSaveButton},
    SymbolIcon{"lock.fill", "object-locked", QStyle::SP_MessageBoxWarning},
    SymbolIcon{"doc", "text-x-generic", QStyle::SP_FileIcon},
    SymbolIcon{"arrow.clockwise", "view-refresh", QStyle::SP_BrowserReload},
    SymbolIcon{"exclamationmark.triangle.fill", "dialog-warning", QStyle::SP_MessageBoxWarning},
    SymbolIcon{"cpu", "application-x-executable", QStyle::SP_ComputerIcon},
    SymbolIcon{"doc.text.magnifyingglass", "edit-find", QStyle::SP_FileDialogContentsView},
    SymbolIcon{"checkmark.circle", "emblem-default", QStyle::SP_DialogApplyButton},
    SymbolIcon{"checkmark", "dialog-ok", QStyle::SP_DialogApplyButton},
    SymbolIcon{"text.word.spacing", "format-justify-fill", QStyle::SP_FileDialogDetailedView},
    SymbolIcon{"magnifyingglass", "edit-find", QStyle::SP_FileDialogContentsView},
    SymbolIcon{"chevron.up", "go-up", QStyle::SP_ArrowUp},
    SymbolIcon{"chevron.down", "go-down", QStyle::SP_ArrowDown},
    SymbolIcon{"xmark.circle.fill", "window-close", QStyle::SP_DialogCloseButton},
    SymbolIcon{"arrow.right", "go-next", QStyle::SP_ArrowRight},
    SymbolIcon{"arrow.left", "go-previous", QStyle::SP_ArrowLeft},
    SymbolIcon{"doc.badge.plus", "document-new", QStyle::SP_FileIcon},
    SymbolIcon{"doc.on.doc", "edit-copy", QStyle::SP_FileIcon},
    SymbolIcon{"curlybraces", "format-indent-more", QStyle::SP_FileDialogListView},
    SymbolIcon{"line.3.horizontal.decrease", "view-filter", QStyle::SP_FileDialogListView},
    SymbolIcon{"slider.horizontal.3", "configure", QStyle::SP_FileDialogInfoView},
    SymbolIcon{"minus.circle", "list-remove", QStyle::SP_DialogDiscardButton},
    SymbolIcon{"arrow.left.arrow.right", "object-flip-horizontal", QStyle::SP_BrowserReload},
};

}  // namespace

QIcon symbolIcon(std::string_view symbol) {
    for (const SymbolIcon& entry : kSymbols) {
        // The whole name must match, so "checkmark" does not pick up "checkmark.circle".
        if (entry.symbol != symbol) continue;
        QIcon fallback = QApplication::style() ? QApplication::style()->standardIcon(entry.fallback) : QIcon();
        // The fallback is used when the theme has no icon of that name, as on platforms without
        // icon themes.
        return QIcon::fromTheme(QString::fromLatin1(entry.themeName), fallback);
    }
    // An unlisted symbol gives a null icon, which callers can test with isNull to draw something
    // else.
    return {};
}

}  // namespace brindleaf
