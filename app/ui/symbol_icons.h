#pragma once

#include <string_view>

#include <QIcon>

namespace brindleaf {

// The icon for a symbol name ("folder", "lock.fill" …) from the shared symbol table: the icon theme's
// symbolic icon where there is one, else our own drawing, in the palette's text colour. Unknown names
// give a null icon, so the control shows its text instead.
QIcon symbolIcon(std::string_view symbol);

}  // namespace brindleaf
