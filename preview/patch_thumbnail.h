#pragma once

#include <QImage>
#include <QTextDocument>

#include <memory>
#include <string_view>

namespace brindleaf::PatchThumbnail {

// The preview page as an image: made printable (light colours, no scripts), laid out at the page's
// 900 × 700 by QTextDocument with no resource ever loaded, then scaled to fit `size` × `size`. Only
// the part of the page that fits is laid out, so the time taken does not grow with the page.
QImage render(std::string_view html, int size);

// The document that `render` draws, sized to the page's width.
std::unique_ptr<QTextDocument> layOut(std::string_view html);

}  // namespace brindleaf::PatchThumbnail
