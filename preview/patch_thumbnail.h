#pragma once

#include <QImage>

#include <string_view>

namespace brindleaf::PatchThumbnail {

// The preview page as an image: made printable (light colours, no scripts), laid out at the page's
// 900 × 700 by QTextDocument with no resource ever loaded, then scaled to fit `size` × `size`.
QImage render(std::string_view html, int size);

}  // namespace brindleaf::PatchThumbnail
