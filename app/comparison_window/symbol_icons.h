#pragma once

#include <string_view>

#include <QIcon>

namespace brindleaf {

// The icon for a system symbol name ("folder", "lock.fill" …): the desktop's icon theme, else a
// standard icon of the style, else an empty icon (the control shows its text instead).
QIcon symbolIcon(std::string_view symbol);

}  // namespace brindleaf
