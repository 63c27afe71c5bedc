/*
 * Looks up icons by symbol name, leaving the work to SymbolImages.
 */
#include "app/ui/symbol_icons.h"

#include "app/shell/symbol_images.h"

namespace brindleaf {

QIcon symbolIcon(std::string_view symbol) {
    return SymbolImages::icon(symbol);
}

}  // namespace brindleaf
