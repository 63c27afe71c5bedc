#include "preview/patch_thumbnail.h"

#include <QPainter>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <memory>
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

// What a page of 900 × 700 can show: no row is lower than a few pixels and no character narrower
// than a pixel and a half, so past these nothing more is drawn. All are well above what fits.
constexpr int kShownRows = 150;
constexpr std::size_t kShownCharacters = 100'000;
constexpr std::size_t kShownLineCharacters = 600;  // of a <pre> line, which runs on to the right

bool isRowTag(std::string_view name) {
    static constexpr std::string_view kRows[] = {"tr", "p",  "li", "div", "pre", "section", "footer", "br",
                                                 "h1", "h2", "h3", "h4",  "h5",  "h6",      "ul",     "ol"};
    return std::find(std::begin(kRows), std::end(kRows), name) != std::end(kRows);
}

// The length of the character at the start of `text`: an entity, or one UTF-8 sequence.
std::size_t characterLength(std::string_view text) {
    if (text.front() == '&') {
        const std::size_t semicolon = text.substr(0, 33).find(';');
        if (semicolon != std::string_view::npos) return semicolon + 1;
        return 1;
    }
    std::size_t end = 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    return end;
}

// The page up to the end of what the thumbnail shows. Laying out a whole page of 20 MB (one line
// of a patch can be that long) takes minutes and gigabytes; the rows and characters past the
// visible ones change nothing that is drawn. The head (its style sheet) is kept whole; the body is
// cut at a tag once the rows run out and its text once the characters do, and a line of a <pre>
// (which Qt does not wrap) past the page's right edge. Qt closes the elements left open.
std::string shownPart(std::string_view page) {
    std::size_t bodyStart = page.find("<body");
    bodyStart = bodyStart == std::string_view::npos ? 0 : page.find('>', bodyStart);
    if (bodyStart == std::string_view::npos) return std::string(page);
    if (page[bodyStart] == '>') ++bodyStart;
    std::string shown(page.substr(0, bodyStart));
    int rows = 0;
    std::size_t characters = 0, lineCharacters = 0;
    int inPre = 0, inCell = 0;  // where a line feed starts a row
    std::size_t i = bodyStart;
    while (i < page.size()) {
        const char c = page[i];
        if (c == '<') {
            std::size_t end = page.find('>', i);
            end = end == std::string_view::npos ? page.size() : end + 1;
            const std::string_view tag = page.substr(i, end - i);
            const bool closing = tag.size() > 1 && tag[1] == '/';
            std::size_t nameStart = closing ? 2 : 1, nameEnd = nameStart;
            while (nameEnd < tag.size() && std::isalnum(static_cast<unsigned char>(tag[nameEnd]))) ++nameEnd;
            std::string name(tag.substr(nameStart, nameEnd - nameStart));
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::tolower(ch); });
            if (!closing && isRowTag(name) && ++rows > kShownRows) break;
            if (name == "pre") inPre += closing ? -1 : 1;
            if (name == "td") inCell += closing ? -1 : 1;
            shown.append(tag);
            i = end;
            continue;
        }
        const std::size_t length = characterLength(page.substr(i));
        if (c == '\n' && (inPre > 0 || inCell > 0)) {
            if (++rows > kShownRows) break;
            lineCharacters = 0;
        } else if (inPre > 0 && ++lineCharacters > kShownLineCharacters) {
            i += length;  // beyond the right edge; the next line may still show
            continue;
        }
        if (++characters > kShownCharacters) break;
        shown.append(page.substr(i, length));
        i += length;
    }
    return shown;
}

}  // namespace

std::unique_ptr<QTextDocument> layOut(std::string_view html) {
    std::string printable = printableHtml(shownPart(html));
    for (std::size_t at = 0; (at = printable.find("<table>", at)) != std::string::npos; at += 7)
        printable.replace(at, 7, "<table width=\"100%\">");
    auto document = std::make_unique<OfflineDocument>();
    document->setDocumentMargin(12);
    document->setDefaultStyleSheet(QString::fromStdString(qtSupplement(printable)));
    document->setHtml(QString::fromUtf8(printable.data(), static_cast<qsizetype>(printable.size())));
    document->setTextWidth(kWidth);
    return document;
}

QImage render(std::string_view html, int size) {
    const std::unique_ptr<QTextDocument> document = layOut(html);
    QImage page(kWidth, kHeight, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        document->drawContents(&painter, QRectF(0, 0, kWidth, kHeight));
    }
    if (size <= 0) return page;
    return page.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace brindleaf::PatchThumbnail
