/*
 * Parses a whole document with libxml2's streaming reader into a small tree of nodes, then writes
 * that tree back with its own indentation. While reading, a stack of open elements mirrors the
 * nesting, and a node moves into its parent once it is complete. Writing recurses down the tree,
 * and each element is first checked for content that added line breaks would change. Parser errors
 * are caught by a callback and thrown after the read loop, before any output is built. The check
 * for XML-like text is separate and compares prefixes only.
 */
#include "core/structured/xml_formatter.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <climits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/base/unicode.h"

namespace brindleaf::XMLFormatter {

namespace {

constexpr std::string_view kIndentUnit = "  ";

struct Node {
    enum class Type { element, text, cdata, comment, instruction, entityReference, documentType };
    Type type = Type::text;
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    bool compact = false;  // written as <a/>
    // Holds the decoded value, without escapes, for text; for a document type it is the whole
    // declaration as markup. Elements leave it empty.
    std::string content;
    std::vector<Node> children;
};

// The strings behind the reader's "Const" calls belong to the reader and last only until it moves
// on, so they are copied. Null, as for an instruction without data, becomes an empty string.
std::string text(const xmlChar* value) {
    return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
}

struct ErrorCapture {
    std::optional<std::string> message;
};

// Keeps the first error and ignores warnings. The parser's messages end in a line feed, which is
// trimmed, and the line number is left out when the locator can't give one.
void captureError(void* context, const char* message, xmlParserSeverities severity, xmlTextReaderLocatorPtr locator) {
    auto* capture = static_cast<ErrorCapture*>(context);
    if (capture->message) return;
    if (severity != XML_PARSER_SEVERITY_ERROR && severity != XML_PARSER_SEVERITY_VALIDITY_ERROR) return;
    std::string body = message ? message : "The XML isn't well-formed.";
    while (!body.empty() && (body.back() == '\n' || body.back() == ' ')) body.pop_back();
    int line = locator ? xmlTextReaderLocatorLineNumber(locator) : 0;
    capture->message = line > 0 ? "Line " + std::to_string(line) + ": " + body : body;
}

struct ReaderDeleter {
    void operator()(xmlTextReaderPtr reader) const { xmlFreeTextReader(reader); }
};

// In an attribute a parser turns raw line feeds and tabs into spaces, so they are written as
// character references there and left alone in text. A raw carriage return would be read back as a
// line feed in either place. Escaping ">" in text keeps "]]>" from appearing, which XML forbids
// there.
void escape(std::string& out, std::string_view value, bool attribute) {
    for (char c : value) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += attribute ? ">" : "&gt;"; break;
            case '"': out += attribute ? "&quot;" : "\""; break;
            case '\n': out += attribute ? "&#10;" : "\n"; break;
            case '\r': out += "&#13;"; break;
            case '\t': out += attribute ? "&#9;" : "\t"; break;
            default: out.push_back(c);
        }
    }
}

// An empty string counts as blank; a no-break space does not, since XML doesn't treat it as white
// space.
bool isBlank(std::string_view value) {
    return value.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

bool isInline(const Node& node) {
    return node.type == Node::Type::text || node.type == Node::Type::cdata || node.type == Node::Type::entityReference;
}

// Text beside elements (mixed content) is part of the document: adding line breaks or
// indentation around it would change it, so such an element is written exactly as read, and so
// is one that holds nothing but text.
bool keepsItsLayout(const Node& node) {
    bool allInline = true;
    for (const Node& child : node.children) {
        if (!isInline(child)) {
            allInline = false;
        } else if (child.type != Node::Type::text || !isBlank(child.content)) {
            // One such child settles it. A CDATA section counts even when it is blank, because
            // only plain text can be mere layout.
            return true;
        }
    }
    // Any text seen up to here is blank. With nothing else, as in <a>  </a>, the spaces are kept;
    // with an element beside it, as in <a> <b/> </a>, they may be replaced.
    return allInline;
}

void write(const Node& node, std::string& out, int level, bool verbatim = false);

void writeIndented(const Node& node, std::string& out, int level) {
    for (int i = 0; i < level; ++i) out += kIndentUnit;
    write(node, out, level);
}

// The caller has already indented the opening tag, so the level serves only the lines of the
// children and the closing tag.
void write(const Node& node, std::string& out, int level, bool verbatim) {
    switch (node.type) {
        case Node::Type::text: escape(out, node.content, false); return;
        // Needs no escaping: a section that was read can't contain "]]>", which would have ended
        // it.
        case Node::Type::cdata: out += "<![CDATA[" + node.content + "]]>"; return;
        case Node::Type::comment: out += "<!--" + node.content + "-->"; return;
        case Node::Type::instruction:
            out += "<?" + node.name + (node.content.empty() ? "" : " " + node.content) + "?>";
            return;
        case Node::Type::entityReference: out += "&" + node.name + ";"; return;
        case Node::Type::documentType: out += node.content; return;
        case Node::Type::element: break;
    }
    out += "<" + node.name;
    for (const auto& [name, value] : node.attributes) {
        out += " " + name + "=\"";
        escape(out, value, true);
        out += "\"";
    }
    if (node.children.empty()) {
        out += node.compact ? "/>" : "></" + node.name + ">";
        return;
    }
    out += ">";
    if (verbatim || keepsItsLayout(node)) {
        // The flag is passed on so that nothing below gains white space. In <p>Hi <b><i/></b></p>
        // the b element would be laid out on its own, but inside p it must stay on one line.
        for (const Node& child : node.children) write(child, out, level, true);
    } else {
        // Whitespace between elements is layout; the printer supplies its own.
        for (const Node& child : node.children) {
            if (child.type == Node::Type::text && isBlank(child.content)) continue;
            out += "\n";
            writeIndented(child, out, level + 1);
        }
        out += "\n";
        for (int i = 0; i < level; ++i) out += kIndentUnit;
    }
    out += "</" + node.name + ">";
}

// Lets libxml2 serialise the declaration with its internal subset, so that entity declarations
// stay beside the references that use them. The content is copied before the buffer is freed.
std::string documentType(xmlTextReaderPtr reader) {
    xmlNodePtr node = xmlTextReaderCurrentNode(reader);
    if (!node) return "";
    std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), &xmlBufferFree);
    xmlNodeDump(buffer.get(), node->doc, node, 0, 0);
    return text(xmlBufferContent(buffer.get()));
}

}  // namespace

std::u16string format(std::u16string_view input) {
    // The library's global set-up is not safe to race from several threads.
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
    // The reader is told that this buffer is UTF-8, so a declaration naming another encoding
    // doesn't mislead it. The buffer is needed again after parsing, when the declaration is copied
    // from it.
    std::string utf8 = unicode::toUtf8(input);
    // libxml2 takes the size as an int, so a larger one wouldn't survive the cast.
    if (utf8.size() > static_cast<std::size_t>(INT_MAX)) throw Failure("The XML document is too large.");
    // Declared before the reader, whose error handler points to it, so that it is destroyed later.
    ErrorCapture capture;
    // No entity substitution, no DTD loading, no network: external entities are never fetched.
    std::unique_ptr<xmlTextReader, ReaderDeleter> reader(
        xmlReaderForMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8", XML_PARSE_NONET));
    if (!reader) throw Failure("The XML document could not be read.");
    xmlTextReaderSetErrorHandler(reader.get(), captureError, &capture);

    std::vector<Node> topLevel;
    std::vector<Node> open;  // elements being read
    auto append = [&](Node node) {
        if (open.empty())
            topLevel.push_back(std::move(node));
        else
            open.back().children.push_back(std::move(node));
    };
    // The element is popped before it is appended; otherwise it would be added to itself instead
    // of its parent.
    auto closeElement = [&] {
        Node done = std::move(open.back());
        open.pop_back();
        append(std::move(done));
    };

    int status;
    while ((status = xmlTextReaderRead(reader.get())) == 1) {
        int type = xmlTextReaderNodeType(reader.get());
        switch (type) {
            case XML_READER_TYPE_ELEMENT: {
                Node element;
                element.type = Node::Type::element;
                element.name = text(xmlTextReaderConstName(reader.get()));
                // Asked before the attributes are visited, because the reader no longer answers
                // for the element while it stands on an attribute.
                bool empty = xmlTextReaderIsEmptyElement(reader.get()) == 1;
                while (xmlTextReaderMoveToNextAttribute(reader.get()) == 1)
                    element.attributes.emplace_back(text(xmlTextReaderConstName(reader.get())),
                                                    text(xmlTextReaderConstValue(reader.get())));
                xmlTextReaderMoveToElement(reader.get());
                element.compact = empty;
                open.push_back(std::move(element));
                // The reader sends no end event for <a/>, so the element is closed here; <a></a>
                // is closed by its own end event.
                if (empty) closeElement();
                break;
            }
            case XML_READER_TYPE_END_ELEMENT:
                if (!open.empty()) closeElement();
                break;
            case XML_READER_TYPE_TEXT:
            case XML_READER_TYPE_WHITESPACE:
            case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
                // White space between top-level nodes is dropped, as each of those is written on a
                // line of its own.
                if (!open.empty()) {
                    Node node;
                    node.type = Node::Type::text;
                    node.content = text(xmlTextReaderConstValue(reader.get()));
                    append(std::move(node));
                }
                break;
            case XML_READER_TYPE_CDATA: {
                Node node;
                node.type = Node::Type::cdata;
                node.content = text(xmlTextReaderConstValue(reader.get()));
                append(std::move(node));
                break;
            }
            case XML_READER_TYPE_COMMENT: {
                Node node;
                node.type = Node::Type::comment;
                node.content = text(xmlTextReaderConstValue(reader.get()));
                append(std::move(node));
                break;
            }
            case XML_READER_TYPE_PROCESSING_INSTRUCTION: {
                Node node;
                node.type = Node::Type::instruction;
                node.name = text(xmlTextReaderConstName(reader.get()));
                node.content = text(xmlTextReaderConstValue(reader.get()));
                append(std::move(node));
                break;
            }
            // Arrives as a node because substitution is off. Predefined entities such as &amp;
            // come decoded within text instead and are escaped again on output.
            case XML_READER_TYPE_ENTITY_REFERENCE: {
                Node node;
                node.type = Node::Type::entityReference;
                node.name = text(xmlTextReaderConstName(reader.get()));
                append(std::move(node));
                break;
            }
            case XML_READER_TYPE_DOCUMENT_TYPE: {
                Node node;
                node.type = Node::Type::documentType;
                node.content = documentType(reader.get());
                append(std::move(node));
                break;
            }
            default: break;
        }
    }
    // A captured error fails the document even if the reader carried on to the end, where the
    // status is 0.
    if (status != 0 || capture.message) throw Failure(capture.message.value_or("The XML isn't well-formed."));

    std::string out;
    std::string_view head(utf8);
    // These three bytes are a byte order mark in UTF-8; left in place, they would hide the
    // declaration from the next test.
    if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
    if (head.starts_with("<?xml")) {
        // The declaration is kept as written (its encoding names the file's, not ours).
        std::size_t end = head.find("?>");
        if (end != std::string_view::npos) out += std::string(head.substr(0, end + 2)) + "\n";
    }
    for (const Node& node : topLevel) {
        write(node, out, 0);
        out += "\n";
    }
    return unicode::toUtf16(out);
}

// Skips byte order marks and white space in any order, then compares case-sensitively. A prefix
// needn't end where a tag name does, so <svgfoo> passes, while a document with some other root and
// no declaration doesn't.
bool looksLikeXML(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t c = unicode::codePointAt(text, i);
        if (c != 0xFEFF && !unicode::isWhiteSpace(c)) break;
        i = unicode::nextIndex(text, i);
    }
    std::u16string_view rest = text.substr(i);
    for (std::u16string_view prefix : {u"<?xml", u"<!DOCTYPE plist", u"<svg", u"<plist", u"<project", u"<Project"})
        if (rest.starts_with(prefix)) return true;
    return false;
}

}  // namespace brindleaf::XMLFormatter
