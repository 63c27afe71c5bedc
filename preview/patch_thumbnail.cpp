#include "preview/patch_thumbnail.h"

#include <QPainter>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

#include <regex>
#include <string>

#include "core/reports/printable_html.h"

namespace brindleaf::PatchThumbnail {
namespace {

constexpr int kWidth = 900;
constexpr int kHeight = 700;

// The page is self-contained; a link in a hostile file must not make the thumbnailer read a file
// or reach the network.
class OfflineDocument : public QTextDocument {
protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// Qt's rich text paints no row backgrounds and reads no "font" shorthand with a fractional size, so
// the page's own row colours go onto their cells and its tables get a fixed-width family. Nor does it
// read a table's width from CSS, only from the attribute.
std::string qtSupplement(const std::string& page) {
    std::string supplement = "table, pre { font-family: monospace; font-size: 11px; }\ntd { white-space: pre-wrap; }\n";
    static const std::regex rowRule(R"(tr\.([A-Za-z-]+)\s*\{\s*background(?:-color)?:\s*([^;}]+);?\s*\})");
    const std::size_t styleEnd = page.find("</style>");
    const auto end = styleEnd == std::string::npos ? page.end() : page.begin() + static_cast<std::ptrdiff_t>(styleEnd);
    for (std::sregex_iterator it(page.begin(), end, rowRule), last; it != last; ++it)
        supplement += "tr." + (*it)[1].str() + " td { background-color: " + (*it)[2].str() + "; }\n";
    return supplement;
}

}  // namespace

QImage render(std::string_view html, int size) {
    std::string printable = printableHtml(html);
    for (std::size_t at = 0; (at = printable.find("<table>", at)) != std::string::npos; at += 7)
        printable.replace(at, 7, "<table width=\"100%\">");
    OfflineDocument document;
    document.setDocumentMargin(12);
    document.setDefaultStyleSheet(QString::fromStdString(qtSupplement(printable)));
    document.setHtml(QString::fromUtf8(printable.data(), static_cast<qsizetype>(printable.size())));
    document.setTextWidth(kWidth);

    QImage page(kWidth, kHeight, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        document.drawContents(&painter, QRectF(0, 0, kWidth, kHeight));
    }
    if (size <= 0) return page;
    return page.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace brindleaf::PatchThumbnail
