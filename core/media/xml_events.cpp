#include "core/media/xml_events.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/base/cancellation.h"

namespace brindleaf {

namespace {

XmlEventReceiver* receiverOf(void* context) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    return static_cast<XmlEventReceiver*>(parser->_private);
}

// Entities are never expanded (no external entity is ever loaded), so libxml2 hands out an
// ampersand of an attribute value as "&#38;"; every other "&" it leaves is an entity reference.
std::string attributeValue(std::string_view raw) {
    std::string value;
    value.reserve(raw.size());
    std::size_t start = 0;
    for (std::size_t at; (at = raw.find("&#38;", start)) != std::string_view::npos; start = at + 5) {
        value.append(raw.substr(start, at - start));
        value.push_back('&');
    }
    value.append(raw.substr(start));
    return value;
}

void onStart(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar*, int, const xmlChar**,
             int attributeCount, int, const xmlChar** attributes) {
    XmlAttributes map;
    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar** a = attributes + i * 5;  // local name, prefix, URI, value, value end
        std::string name = a[1] ? std::string(reinterpret_cast<const char*>(a[1])) + ":" : std::string();
        name += reinterpret_cast<const char*>(a[0]);
        map.add(std::move(name), attributeValue(std::string_view(reinterpret_cast<const char*>(a[3]),
                                                                 static_cast<std::size_t>(a[4] - a[3]))));
    }
    (void)prefix;
    receiverOf(context)->startElement(reinterpret_cast<const char*>(localName), map);
}

void onEnd(void* context, const xmlChar* localName, const xmlChar*, const xmlChar*) {
    receiverOf(context)->endElement(reinterpret_cast<const char*>(localName));
}

void onCharacters(void* context, const xmlChar* text, int length) {
    receiverOf(context)->characters(
        std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)));
}

void ignoreCdata(void*, const xmlChar*, int) {}

void ignoreError(void*, xmlErrorPtr) {}

}  // namespace

bool parseXmlEvents(std::string_view bytes, XmlEventReceiver& receiver) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return false;
    // libxml2 wants its global state set up once before threads parse.
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = onStart;
    handler.endElementNs = onEnd;
    handler.characters = onCharacters;
    // Without a handler of its own, CDATA would arrive as characters; it is not cell text.
    handler.cdataBlock = ignoreCdata;
    handler.serror = ignoreError;

    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> parser(
        xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr), &xmlFreeParserCtxt);
    if (!parser) return false;
    xmlCtxtUseOptions(parser.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    parser->_private = &receiver;
    // The context is what the callbacks receive, so they can find the receiver.
    parser->userData = parser.get();
    // Pushed in pieces, so that cancelling the task stops a large part between them.
    constexpr std::size_t kPiece = 1 << 20;
    int status = 0;
    std::size_t offset = 0;
    do {
        checkCancellation();
        std::size_t length = std::min(kPiece, bytes.size() - offset);
        bool last = offset + length == bytes.size();
        status = xmlParseChunk(parser.get(), bytes.data() + offset, static_cast<int>(length), last ? 1 : 0);
        offset += length;
    } while (status == 0 && offset < bytes.size());
    const bool wellFormed = status == 0 && parser->wellFormed != 0;
    // Declarations of a document type make the parser keep a document of its own to hold them.
    if (parser->myDoc) {
        xmlFreeDoc(parser->myDoc);
        parser->myDoc = nullptr;
    }
    return wellFormed;
}

}  // namespace brindleaf
