/*
 * Pulls the plain text out of Word, RTF, OpenDocument and PDF files and returns it with uniform
 * line breaks. extract() picks the kind from the file extension, reads the bytes within a size
 * limit, checks the leading bytes of the formats other than PDF and calls the reader for the
 * format found. The readers push text into a TextSink, which throws Failure once the text limit is
 * passed, so a small file can't grow into unbounded text. normalizeLineBreaks() comes last and
 * turns the page, line and paragraph separators the readers leave into newlines.
 */
#include "core/media/document_text.h"

#include <sys/stat.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <memory>
#include <mutex>
#include <vector>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>

#include "core/base/cancellation.h"
#include "core/base/files.h"
#include "core/base/unicode.h"
#include "core/media/xml_events.h"
#include "core/media/zip_package.h"
#include "core/text/file_operation_error.h"
#include "core/text/text_file_loader.h"

namespace brindleaf::DocumentText {

namespace {

constexpr std::array<std::pair<Kind, std::string_view>, 4> kRawValues = {{
    {Kind::word, "Word document"},
    {Kind::richText, "Rich text document"},
    {Kind::openDocument, "OpenDocument text"},
    {Kind::pdf, "PDF"},
}};

std::string lowercasedAscii(std::string text) {
    // tolower() is undefined for negative values other than EOF, so bytes above 0x7F go through
    // unsigned char first.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string extensionOf(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    return lowercasedAscii(extension);
}

std::string recoveryFor(Kind kind) {
    if (kind == Kind::pdf) return "The PDF may contain only images (such as a scan) or be protected.";
    return "The " + lowercasedAscii(std::string(rawValue(kind))) + " may be damaged or in an unsupported format.";
}

// The extracted text, refused once it passes the text limit.
class TextSink {
public:
    TextSink(std::string name, Kind kind) : m_name(std::move(name)), m_kind(kind) {}

    void append(std::u16string_view text) {
        // The check comes before the append, so the sink never holds more than textLimit UTF-16
        // units; a text of exactly that length passes.
        if (m_text.size() + text.size() > textLimit) throw Failure(m_name, m_kind);
        m_text.append(text);
    }
    void append(char16_t unit) { append(std::u16string_view(&unit, 1)); }
    void appendUtf8(std::string_view utf8) { append(unicode::toUtf16(utf8)); }
    std::u16string& text() noexcept { return m_text; }

private:
    std::string m_name;
    Kind m_kind;
    std::u16string m_text;
};

// The file's bytes, refused past the size limit with the errors a text file gets.
std::string readDocument(const std::filesystem::path& path) {
    files::RegularFileRead read;
    try {
        read = files::readRegularFile(path, sizeLimit);
    } catch (const files::SystemError& error) {
        throw TextFileLoader::map(error.code(), path);
    }
    switch (read.outcome) {
        case files::RegularFileRead::Outcome::read: return std::move(read.bytes);
        case files::RegularFileRead::Outcome::tooLarge:
            // The size reported is at least one byte past the limit, so the error can't show a
            // size that would have fit, even if the status holds a smaller one.
            throw FileOperationError::fileTooLarge(path, std::max<std::uint64_t>(read.status.st_size, sizeLimit + 1),
                                                   sizeLimit);
        case files::RegularFileRead::Outcome::notRegular:
            if (S_ISDIR(read.status.st_mode)) throw FileOperationError::isDirectory(path);
            throw FileOperationError::readFailed(path, "It isn't a regular file.");
    }
    throw FileOperationError::readFailed(path, "");
}

// --- Office Open XML and OpenDocument: one XML member of a ZIP package ---------------------

class WordReceiver : public XmlEventReceiver {
public:
    // Element names are matched without their prefix while attribute names keep it, as in
    // "w:type". Text counts only inside "t", so field instructions and deleted runs, which
    // WordprocessingML keeps in instrText and delText, stay out.
    explicit WordReceiver(TextSink& sink) : m_sink(sink) {}

    void startElement(std::string_view name, const XmlAttributes& attributes) override {
        if (name == "t") {
            ++m_inText;
        } else if (name == "tabs") {
            ++m_inTabStops;  // tab stop definitions, not tab characters
        } else if (name == "tab" && m_inTabStops == 0) {
            m_sink.append(u'\t');
        } else if (name == "br") {
            const std::string* type = attributes.find("w:type");
            m_sink.append(type && *type == "page" ? u'\f' : u'\n');
        } else if (name == "cr") {
            m_sink.append(u'\n');
        } else if (name == "noBreakHyphen") {
            m_sink.append(u'\u2011');
        }
    }
    void endElement(std::string_view name) override {
        if (name == "t") {
            --m_inText;
        } else if (name == "tabs") {
            --m_inTabStops;
        } else if (name == "p") {
            m_sink.append(u'\n');
        }
    }
    void characters(std::string_view text) override {
        if (m_inText > 0) m_sink.appendUtf8(text);
    }

private:
    TextSink& m_sink;
    int m_inText = 0;
    int m_inTabStops = 0;
};

class OpenDocumentReceiver : public XmlEventReceiver {
public:
    explicit OpenDocumentReceiver(TextSink& sink) : m_sink(sink) {}

    void startElement(std::string_view name, const XmlAttributes& attributes) override {
        // Deleted text of tracked changes and comments are not the document's text.
        if (m_skipped > 0 || name == "tracked-changes" || name == "annotation") {
            // m_skipped is the depth within the skipped element: annotation sets 1, a p inside it
            // 2, and the two end tags bring it back to 0. Each start tag has to be counted, or the
            // inner end tag would end the skipping early.
            ++m_skipped;
            return;
        }
        if (name == "p" || name == "h") {
            // A paragraph nested in another goes on in the outer one: the space state isn't reset,
            // and only the outermost end tag adds a newline.
            if (m_inParagraph == 0) m_lastWasSpace = true;
            ++m_inParagraph;
        } else if (m_inParagraph > 0 && name == "s") {
            long count = 1;
            // atol() gives 0 for text that isn't a number, which the clamp turns into 1; the upper
            // bound limits what one tag can add.
            if (const std::string* c = attributes.find("text:c")) count = std::clamp(std::atol(c->c_str()), 1L, 10000L);
            m_sink.append(std::u16string(static_cast<std::size_t>(count), u' '));
            m_lastWasSpace = false;
        } else if (m_inParagraph > 0 && name == "tab") {
            m_sink.append(u'\t');
            m_lastWasSpace = false;
        } else if (m_inParagraph > 0 && name == "line-break") {
            m_sink.append(u'\n');
            m_lastWasSpace = true;
        }
    }
    void endElement(std::string_view name) override {
        if (m_skipped > 0) {
            --m_skipped;
            return;
        }
        if ((name == "p" || name == "h") && m_inParagraph > 0) {
            if (--m_inParagraph == 0) m_sink.append(u'\n');
        }
    }
    void characters(std::string_view text) override {
        if (m_skipped > 0 || m_inParagraph == 0) return;
        // White space in OpenDocument text collapses to one space, and none at a paragraph's start.
        std::string collapsed;
        collapsed.reserve(text.size());
        // m_lastWasSpace outlives the call because a paragraph's text can be split over calls, by
        // a span tag for one: "a " and then " b" give "a b". Going byte by byte works in UTF-8,
        // where bytes below 0x80 are never part of a longer character.
        for (char c : text) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                if (!m_lastWasSpace) collapsed.push_back(' ');
                m_lastWasSpace = true;
            } else {
                collapsed.push_back(c);
                m_lastWasSpace = false;
            }
        }
        m_sink.appendUtf8(collapsed);
    }

private:
    TextSink& m_sink;
    int m_inParagraph = 0;
    int m_skipped = 0;
    bool m_lastWasSpace = true;
};

std::u16string packageText(const std::filesystem::path& path, const std::string& member, Kind kind,
                           const std::string& name) {
    std::optional<std::string> xml;
    // A ZIP read error, an exceeded budget and a result without a value all end as the same
    // Failure, so the caller gets one kind of error that carries the document's name. Other
    // exceptions pass through.
    try {
        ZipPackage package(path);
        std::uint64_t budget = memberLimit;
        xml = package.read(member, budget);
    } catch (const ZipPackage::ReadError&) {
        throw Failure(name, kind);
    } catch (const ZipPackage::BudgetExceeded&) {
        throw Failure(name, kind);
    }
    if (!xml) throw Failure(name, kind);
    return packageMemberText(*xml, kind, name);
}

// --- RTF --------------------------------------------------------------------------------------

// Bytes of the document's code page turned into text; unknown code pages read as Windows-1252.
class CodePageDecoder {
public:
    ~CodePageDecoder() {
        if (m_converter) ucnv_close(m_converter);
    }
    void setCodePage(long codePage) {
        // A repeated request keeps the open converter. m_codePage holds the number asked for, even
        // when the converter is a fallback, so an unknown page isn't looked up again each time.
        if (codePage == m_codePage && m_converter) return;
        if (m_converter) ucnv_close(m_converter);
        m_converter = nullptr;
        m_codePage = codePage;
        std::string name = codePage == 65001   ? "UTF-8"
                           : codePage == 10000 ? "macintosh"
                                               : "windows-" + std::to_string(codePage);
        UErrorCode status = U_ZERO_ERROR;
        m_converter = ucnv_open(name.c_str(), &status);
        // The "cp" spelling of the number is tried before Windows-1252. A null converter is left
        // only if that fails too; decode() then tries 1252 once more and otherwise reads the bytes
        // with toUtf16().
        if (U_FAILURE(status)) {
            status = U_ZERO_ERROR;
            m_converter = ucnv_open(("cp" + std::to_string(codePage)).c_str(), &status);
        }
        if (U_FAILURE(status)) {
            status = U_ZERO_ERROR;
            m_converter = ucnv_open("windows-1252", &status);
            if (U_FAILURE(status)) m_converter = nullptr;
        }
    }
    std::u16string decode(std::string_view bytes) {
        if (bytes.empty()) return {};
        if (!m_converter) setCodePage(1252);
        if (!m_converter) return unicode::toUtf16(bytes);
        std::u16string text(bytes.size() * 2 + 2, u'\0');
        UErrorCode status = U_ZERO_ERROR;
        ucnv_resetToUnicode(m_converter);
        int32_t length = ucnv_toUChars(m_converter, text.data(), static_cast<int32_t>(text.size()), bytes.data(),
                                       static_cast<int32_t>(bytes.size()), &status);
        if (U_FAILURE(status)) return std::u16string(bytes.size(), u'\uFFFD');
        text.resize(static_cast<std::size_t>(length));
        return text;
    }

private:
    UConverter* m_converter = nullptr;
    long m_codePage = 0;
};

class RichTextReader {
public:
    RichTextReader(std::string_view bytes, TextSink& sink) : m_bytes(bytes), m_sink(sink) {}

    void read() {
        // The first group belongs to no brace, and '}' never pops it, so group() has an element to
        // return even after surplus closing braces.
        m_groups.push_back(Group{});
        while (m_at < m_bytes.size()) {
            // Only a pass that starts at a multiple of 65536 checks, beginning with byte 0, which
            // keeps the cost per byte low.
            if ((m_at & 0xFFFF) == 0) checkCancellation();
            char c = m_bytes[m_at++];
            switch (c) {
                case '{':
                    flush();
                    m_groups.push_back(m_groups.back());
                    m_groups.back().startsDestination = true;
                    m_groups.back().ignorable = false;
                    m_pendingSkip = 0;
                    break;
                case '}':
                    flush();
                    if (m_groups.size() > 1) m_groups.pop_back();
                    m_pendingSkip = 0;
                    break;
                case '\\': controlSequence(); break;
                case '\r':
                case '\n': break;
                default: plainByte(c); break;
            }
        }
        flush();
    }

private:
    struct Group {
        bool skipped = false;
        bool startsDestination = false;  // the next control word may name the group's destination
        bool ignorable = false;          // "\*" was seen: an unknown destination is skipped
        int unicodeSkip = 1;
    };

    Group& group() { return m_groups.back(); }

    void plainByte(char c) {
        group().startsDestination = false;
        if (consumeSkip()) return;
        if (group().skipped) return;
        // Bytes are collected rather than decoded one by one, as a character of a multibyte code
        // page takes more than one.
        m_pendingBytes.push_back(c);
    }

    // The fallback characters after a "\u" are counted off one by one.
    bool consumeSkip() {
        if (m_pendingSkip == 0) return false;
        --m_pendingSkip;
        return true;
    }

    void flush() {
        if (m_pendingBytes.empty()) return;
        m_sink.append(m_decoder.decode(m_pendingBytes));
        m_pendingBytes.clear();
    }

    void emit(char16_t unit) {
        if (group().skipped) return;
        flush();
        m_sink.append(unit);
    }

    void controlSequence() {
        if (m_at >= m_bytes.size()) return;
        char c = m_bytes[m_at];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++m_at;
            controlSymbol(c);
            return;
        }
        std::size_t start = m_at;
        while (m_at < m_bytes.size() && std::isalpha(static_cast<unsigned char>(m_bytes[m_at]))) ++m_at;
        std::string_view word = m_bytes.substr(start, m_at - start);
        std::optional<long> parameter;
        bool negative = false;
        if (m_at < m_bytes.size() && m_bytes[m_at] == '-') {
            negative = true;
            ++m_at;
        }
        std::size_t digits = m_at;
        long value = 0;
        while (m_at < m_bytes.size() && std::isdigit(static_cast<unsigned char>(m_bytes[m_at]))) {
            // The value grows to 999,999,999 at most, which fits a 32-bit long, while the loop
            // still consumes the remaining digits so they don't turn into text.
            if (value < 100'000'000) value = value * 10 + (m_bytes[m_at] - '0');
            ++m_at;
        }
        if (m_at > digits) parameter = negative ? -value : value;
        // One space ends the control word and belongs to it: "\par Text" gives a newline and
        // "Text". A second space would be text.
        if (m_at < m_bytes.size() && m_bytes[m_at] == ' ') ++m_at;
        controlWord(word, parameter);
    }

    void controlSymbol(char c) {
        bool startedDestination = group().startsDestination;
        group().startsDestination = false;
        switch (c) {
            case '\\':
            case '{':
            case '}':
                if (consumeSkip()) return;
                if (!group().skipped) m_pendingBytes.push_back(c);
                return;
            case '\'': {
                if (m_at + 2 > m_bytes.size()) return;
                int high = hexValue(m_bytes[m_at]), low = hexValue(m_bytes[m_at + 1]);
                m_at += 2;
                if (high < 0 || low < 0) return;
                if (consumeSkip()) return;
                // For "\'e9", 14 * 16 + 9 = 233, which is é in Windows-1252. The byte joins the
                // pending ones so that neighbouring escapes can form one character.
                if (!group().skipped) m_pendingBytes.push_back(static_cast<char>(high * 16 + low));
                return;
            }
            case '*':
                if (startedDestination) {
                    group().ignorable = true;
                    // The flag is set again because the control word after "\*" is the one that
                    // names the destination.
                    group().startsDestination = true;
                }
                return;
            case '~': emit(u'\u00A0'); return;
            case '_': emit(u'\u2011'); return;
            case '-': return;  // an optional hyphen
            case '\n':
            case '\r': emit(u'\n'); return;
            case '\t': emit(u'\t'); return;
            default: return;
        }
    }

    static int hexValue(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    static bool isSkippedDestination(std::string_view word) {
        // The groups these words open hold tables, properties, pictures, headers, footers, notes
        // or field instructions rather than body text. A match counts only for the first control
        // word of a group.
        static constexpr std::array<std::string_view, 36> kSkipped = {"fonttbl",    "colortbl",
                                                                      "stylesheet", "info",
                                                                      "pict",       "object",
                                                                      "header",     "headerl",
                                                                      "headerr",    "headerf",
                                                                      "footer",     "footerl",
                                                                      "footerr",    "footerf",
                                                                      "listtable",  "listoverridetable",
                                                                      "revtbl",     "rsidtbl",
                                                                      "generator",  "xmlnstbl",
                                                                      "themedata",  "colorschememapping",
                                                                      "datastore",  "latentstyles",
                                                                      "pgdsctbl",   "filetbl",
                                                                      "fldinst",    "bkmkstart",
                                                                      "bkmkend",    "nonshppict",
                                                                      "footnote",   "annotation",
                                                                      "atnid",      "atnauthor",
                                                                      "pn",         "listtext"};
        return std::find(kSkipped.begin(), kSkipped.end(), word) != kSkipped.end();
    }

    void controlWord(std::string_view word, std::optional<long> parameter) {
        bool startedDestination = group().startsDestination;
        group().startsDestination = false;
        // "\*" marks destinations a reader may skip when it does not know them; the ones it knows
        // and keeps are read on.
        if (startedDestination &&
            (isSkippedDestination(word) || (group().ignorable && !isKnownKeptDestination(word)))) {
            flush();
            // Only this group and those inside it are skipped, as '}' returns to the parent's
            // entry. Parsing goes on meanwhile, so braces stay balanced and "\bin" data is still
            // jumped over.
            group().skipped = true;
            return;
        }
        // Braces and backslashes in the data would upset the group stack if they were parsed, in
        // skipped groups as well. A missing or negative length counts as 0, and one past the end
        // stops at the end.
        if (word == "bin") {
            // Binary data of the given length follows, whatever it holds.
            m_at = std::min(m_bytes.size(), m_at + static_cast<std::size_t>(std::max(0L, parameter.value_or(0))));
            return;
        }
        if (word == "ansicpg" && parameter) {
            // Bytes gathered so far belong to the old code page and have to be decoded before it
            // changes. The new one holds for the rest of the document, not just for this group.
            flush();
            m_decoder.setCodePage(*parameter);
            return;
        }
        if (word == "mac") {
            flush();
            m_decoder.setCodePage(10000);
            return;
        }
        if (word == "uc" && parameter) {
            group().unicodeSkip = static_cast<int>(std::clamp(*parameter, 0L, 8L));
            return;
        }
        if (word == "u" && parameter) {
            long value = *parameter;
            if (value < 0) value += 65536;
            if (value >= 0 && value <= 0xFFFF) emit(static_cast<char16_t>(value));
            m_pendingSkip = group().unicodeSkip;
            return;
        }
        if (consumeSkip()) return;
        if (word == "par" || word == "sect" || word == "row") {
            emit(u'\n');
        } else if (word == "line") {
            emit(u'\u2028');
        } else if (word == "page") {
            emit(u'\f');
        } else if (word == "tab" || word == "cell") {
            // A table row such as "a\cell b\cell\row" comes out as a, tab, b, tab, newline.
            emit(u'\t');
        } else if (word == "emdash") {
            emit(u'\u2014');
        } else if (word == "endash") {
            emit(u'\u2013');
        } else if (word == "bullet") {
            emit(u'\u2022');
        } else if (word == "lquote") {
            emit(u'\u2018');
        } else if (word == "rquote") {
            emit(u'\u2019');
        } else if (word == "ldblquote") {
            emit(u'\u201C');
        } else if (word == "rdblquote") {
            emit(u'\u201D');
        } else if (word == "emspace" || word == "enspace" || word == "qmspace") {
            emit(u' ');
        }
    }

    static bool isKnownKeptDestination(std::string_view word) {
        return word == "fldrslt" || word == "shppict" || word == "ud" || word == "upr";
    }

    std::string_view m_bytes;
    TextSink& m_sink;
    std::size_t m_at = 0;
    std::vector<Group> m_groups;
    std::string m_pendingBytes;
    int m_pendingSkip = 0;
    CodePageDecoder m_decoder;
};

bool looksLikeRichText(std::string_view bytes) {
    // substr() shortens itself for smaller input, so files under five bytes compare unequal
    // without a length check. The version digit after "rtf" isn't looked at.
    return bytes.substr(0, 5) == "{\\rtf";
}

bool looksLikeZip(std::string_view bytes) {
    return bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4);
}

// --- PDF ----------------------------------------------------------------------------------------

void ignorePopplerMessage(const std::string&, void*) {}

std::u16string pdfText(const std::string& bytes, const std::string& name) {
    static std::once_flag once;
    // The error function is one setting for the whole process, so it is set once, even with
    // several threads extracting.
    std::call_once(once, [] { poppler::set_debug_error_function(ignorePopplerMessage, nullptr); });
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) throw Failure(name, Kind::pdf);
    // Poppler doesn't copy the data, so bytes has to stay alive and unchanged as long as document
    // does.
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
    if (!document || document->is_locked()) throw Failure(name, Kind::pdf);
    TextSink sink(name, Kind::pdf);
    bool first = true;
    for (int index = 0; index < document->pages(); ++index) {
        checkCancellation();
        std::unique_ptr<poppler::page> page(document->create_page(index));
        if (!page) continue;
        poppler::byte_array utf8 = page->text().to_utf8();
        // The reader ends each page with its last line break and a page break of its own.
        while (!utf8.empty() && (utf8.back() == '\f' || utf8.back() == '\n' || utf8.back() == '\r')) utf8.pop_back();
        // Empty pages add no separator: pages "A", "" and "B" give A, a blank line and B. Leading
        // empty pages leave first set, so the text doesn't open with blank lines.
        if (utf8.empty()) continue;
        if (!first) sink.append(u"\n\n");
        first = false;
        sink.appendUtf8(std::string_view(utf8.data(), utf8.size()));
    }
    return std::move(sink.text());
}

}  // namespace

// The base class is built first, so name is still whole when the message is put together; only
// then is it moved into m_name.
Failure::Failure(std::string name, Kind kind)
    : Error("The text of “" + name + "” couldn't be read.", recoveryFor(kind)), m_name(std::move(name)), m_kind(kind) {}

UnsupportedFileError::UnsupportedFileError()
    : Error("The file couldn't be opened because the specified URL type isn't supported.") {}

std::string_view rawValue(Kind kind) noexcept {
    for (const auto& [k, raw] : kRawValues) {
        if (k == kind) return raw;
    }
    return {};
}

std::optional<Kind> kindFromRawValue(std::string_view raw) noexcept {
    for (const auto& [k, value] : kRawValues) {
        if (value == raw) return k;
    }
    return std::nullopt;
}

// Goes by the extension alone and doesn't open the file, so the answer can differ from the
// content; extract() compares the leading bytes later for the kinds other than PDF.
std::optional<Kind> kind(const std::filesystem::path& path) {
    const std::string extension = extensionOf(path);
    if (extension == "docx" || extension == "doc" || extension == "dotx") return Kind::word;
    if (extension == "rtf" || extension == "rtfd") return Kind::richText;
    if (extension == "odt") return Kind::openDocument;
    if (extension == "pdf") return Kind::pdf;
    return std::nullopt;
}

std::u16string normalizeLineBreaks(std::u16string text) {
    std::u16string result;
    // Each CR LF pair becomes one newline, and text that isn't empty always ends in one:
    // "a\r\nb\fc" gives "a\nb\nc\n". Empty text stays empty. The extra unit reserved is for that
    // last newline.
    result.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            result.push_back(u'\n');
        } else if (c == u'\u2029' || c == u'\u2028' || c == u'\f') {
            result.push_back(u'\n');
        } else {
            result.push_back(c);
        }
    }
    if (!result.empty() && result.back() != u'\n') result.push_back(u'\n');
    return result;
}

std::optional<std::u16string> richText(std::string_view bytes) {
    // This is the one case that returns no value; passing the text limit throws Failure, with an
    // empty name. The result isn't normalized, so U+2028 from "\line" and form feeds from "\page"
    // are still in it.
    if (!looksLikeRichText(bytes)) return std::nullopt;
    TextSink sink("", Kind::richText);
    RichTextReader(bytes, sink).read();
    return std::move(sink.text());
}

std::u16string packageMemberText(std::string_view xml, Kind kind, const std::string& name) {
    // These formats never declare a document type; one that does could define entities that
    // expand the text, so it is refused rather than parsed.
    if (xml.find("<!DOCTYPE") != std::string_view::npos) throw Failure(name, kind);
    TextSink sink(name, kind);
    bool wellFormed = false;
    if (kind == Kind::openDocument) {
        OpenDocumentReceiver receiver(sink);
        wellFormed = parseXmlEvents(xml, receiver);
    } else {
        WordReceiver receiver(sink);
        wellFormed = parseXmlEvents(xml, receiver);
    }
    // Text collected before the parser gave up is thrown away, so a broken member never yields
    // partial text.
    if (!wellFormed) throw Failure(name, kind);
    return std::move(sink.text());
}

Extracted extract(const std::filesystem::path& path) {
    const std::optional<Kind> found = kind(path);
    if (!found) throw UnsupportedFileError();
    // Taken from the path the caller gave, so a Failure for a bundle shows the bundle's name and
    // not "TXT.rtf".
    const std::string name = path.filename().string();
    const std::string extension = extensionOf(path);

    std::filesystem::path file = path;
    // A rich text bundle is a folder that holds its text as "TXT.rtf".
    std::error_code ignored;
    // The overload with an error code returns false instead of throwing, so a path that can't be
    // examined goes on to readDocument(), which reports the error.
    if (extension == "rtfd" && std::filesystem::is_directory(path, ignored)) file = path / "TXT.rtf";
    const std::string bytes = readDocument(file);

    std::u16string text;
    switch (*found) {
        case Kind::pdf: text = pdfText(bytes, name); break;
        case Kind::openDocument:
            if (!looksLikeZip(bytes)) throw Failure(name, *found);
            text = packageText(file, "content.xml", *found, name);
            break;
        case Kind::word:
        case Kind::richText:
            // A file named .doc may be RTF or a newer Word file; the old binary format is not read.
            if (looksLikeRichText(bytes)) {
                // The sink carries the kind that the extension gave, so a Failure for RTF text in
                // a .doc file still has the Word kind, as does the result.
                TextSink sink(name, *found);
                RichTextReader(bytes, sink).read();
                text = std::move(sink.text());
            } else if (*found == Kind::word && looksLikeZip(bytes)) {
                text = packageText(file, "word/document.xml", *found, name);
            } else {
                throw Failure(name, *found);
            }
            break;
    }
    return Extracted{.text = normalizeLineBreaks(std::move(text)), .kind = *found};
}

}  // namespace brindleaf::DocumentText
