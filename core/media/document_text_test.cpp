/*
 * Writes small Word, OpenDocument, RTF and PDF files into a temporary folder and checks what
 * `DocumentText::extract` returns or throws for them. XML bodies go through a wrapper for their
 * format and then into a ZIP package; PDFs are put together by hand, object by object. Most tests
 * use a fixture that owns the folder, while the checks of kinds, failure texts and line breaks
 * need no file. The failure cases matter as much as the texts, since the exception's type and
 * fields are part of what callers rely on.
 */
#include "core/media/document_text.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/test_support.h"
#include "core/base/unicode.h"
#include "core/media/zip_test_support.h"
#include "core/text/file_operation_error.h"

namespace brindleaf {
namespace {

using DocumentText::Kind;

// Returns the path so that a call can stand where a path is needed. A failed write is reported
// without ending the test, so a failure of `extract` may follow it in the output.
std::filesystem::path writeZip(const std::filesystem::path& path, const testing::ZipMembers& members) {
    EXPECT_TRUE(testing::writeZipPackage(path, members));
    return path;
}

// The body goes in unescaped: it has to be well-formed XML with the `w:` prefix declared here, and
// a literal ampersand must be written `&amp;`.
std::string wordDocument(const std::string& body) {
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" +
           body + "</w:body></w:document>";
}

// Declares only the `office` and `text` prefixes, so a body that uses another one needs its own
// declaration.
std::string openDocumentContent(const std::string& body) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:text>)" +
           body + "</office:text></office:body></office:document-content>";
}

// A PDF with one page per text (an empty text makes a page without any), cross references
// counted as written; `encrypted` adds a security handler whose user password is not empty.
std::string minimalPdf(const std::vector<std::string>& pages, bool encrypted = false) {
    // An object's number is its index here plus one, and references are written as literals, so
    // the order of the pushes is fixed: catalog 1, page tree 2, font 3, then the pages, and the
    // encryption dictionary last.
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    const int firstPage = 4;
    // Page i is object 4 + 2i and its content stream the number after it. Three pages give the
    // kids 4, 6 and 8 with the streams 5, 7 and 9.
    for (std::size_t i = 0; i < pages.size(); ++i) kids += std::to_string(firstPage + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (std::size_t i = 0; i < pages.size(); ++i) {
        int contents = firstPage + 2 * static_cast<int>(i) + 1;
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> "
            ">> /Contents " +
            std::to_string(contents) + " 0 R >>");
        // The text becomes a PDF literal string without escaping, so a backslash or an unbalanced
        // parenthesis in it would break the page. An empty text leaves a stream of length 0.
        std::string stream = pages[i].empty() ? std::string() : "BT /F1 24 Tf 72 700 Td (" + pages[i] + ") Tj ET";
        // `/Length` counts the stream's own bytes, without the line break before `endstream`.
        objects.push_back("<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream");
    }
    if (encrypted) {
        // 64 hex digits make the 32 bytes that each of the two entries needs. They are plain
        // filler, not derived from a password, so opening with the empty password fails.
        objects.push_back("<< /Filter /Standard /V 1 /R 2 /O <" + std::string(64, '1') + "> /U <" +
                          std::string(64, '2') + "> /P -4 >>");
    }
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, because the table needs the position of its first
        // byte. The header is already in the string, so object 1 starts at offset 9.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    std::size_t xref = pdf.size();
    // The count includes the free entry 0, hence the extra one: three pages make 9 objects and the
    // line "0 10".
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[32];
        // An entry has to be exactly 20 bytes, as readers find entries by multiplication: 10
        // digits, a space, 5 digits, a space, the letter, a space and the line feed.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R";
    if (encrypted) {
        // The encryption dictionary was pushed last, so its number equals the object count. The
        // standard handler also takes the file's `/ID` into its key, so it is written along with
        // it.
        pdf += " /Encrypt " + std::to_string(objects.size()) + " 0 R /ID [<" + std::string(32, 'a') + "> <" +
               std::string(32, 'a') + ">]";
    }
    pdf += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

class DocumentTextTest : public ::testing::Test {
protected:
    // Checks the kind on the way and hands back only the text. An exception from `extract` is not
    // caught here and fails the calling test.
    std::u16string extracted(const std::filesystem::path& path, Kind expectedKind) {
        DocumentText::Extracted result = DocumentText::extract(path);
        EXPECT_EQ(result.kind, expectedKind);
        return result.text;
    }
    testing::TemporaryFolder folder;
};

TEST(DocumentTextKinds, KindsFollowTheExtensionInAnyCase) {
    // These files do not exist: the kind comes from the path alone. The last name, "pdf", has no
    // dot and therefore no extension.
    const std::vector<std::pair<std::string, std::optional<Kind>>> cases = {
        {"a.docx", Kind::word},    {"a.DocX", Kind::word},     {"a.doc", Kind::word},         {"a.dotx", Kind::word},
        {"a.rtf", Kind::richText}, {"a.rtfd", Kind::richText}, {"a.odt", Kind::openDocument}, {"a.PDF", Kind::pdf},
        {"a.txt", std::nullopt},   {"README", std::nullopt},   {"a.pages", std::nullopt},     {"pdf", std::nullopt},
    };
    for (const auto& [name, kind] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(DocumentText::kind(name), kind);
    }
    for (Kind kind : {Kind::word, Kind::richText, Kind::openDocument, Kind::pdf}) {
        EXPECT_EQ(DocumentText::kindFromRawValue(DocumentText::rawValue(kind)), kind);
    }
    EXPECT_EQ(DocumentText::rawValue(Kind::openDocument), "OpenDocument text");
    // The raw value is the shown name, not the extension, so an extension is not accepted in its
    // place.
    EXPECT_FALSE(DocumentText::kindFromRawValue("pdf"));
}

TEST(DocumentTextFailure, TextsNameTheFileAndTheKindInSmallLetters) {
    DocumentText::Failure odt("Notes.odt", Kind::openDocument);
    EXPECT_EQ(odt.description(), "The text of “Notes.odt” couldn't be read.");
    // The kind's name is put in small letters inside the sentence, which turns "OpenDocument" into
    // "opendocument". A PDF has a sentence of its own and keeps its capitals.
    EXPECT_EQ(odt.recoverySuggestion(), "The opendocument text may be damaged or in an unsupported format.");
    DocumentText::Failure pdf("Scan.pdf", Kind::pdf);
    EXPECT_EQ(pdf.recoverySuggestion(), "The PDF may contain only images (such as a scan) or be protected.");
}

TEST(DocumentTextLineBreaks, EveryBreakBecomesOneLineFeedAndTheTextEndsWithOne) {
    // CR LF has to count as one break, so two of them give two line feeds and not four. A text
    // that already ends in a break gets no second one, as "end" with U+2029 shows.
    const std::vector<std::pair<std::u16string, std::u16string>> cases = {
        {u"", u""},
        {u"a", u"a\n"},
        {u"a\r\nb\rc\u2028d\fe", u"a\nb\nc\nd\ne\n"},
        {u"end\u2029", u"end\n"},
        {u"\r\n\r\n", u"\n\n"},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(unicode::toUtf8(input));
        EXPECT_EQ(DocumentText::normalizeLineBreaks(input), expected);
    }
}

TEST_F(DocumentTextTest, WordDocumentsGiveParagraphsTabsAndBreaks) {
    // The body holds traps: the `w:tab` inside `w:tabs` defines a tab stop and must give no
    // character, while the one in the run gives a tab. Deleted text and field instructions must
    // not appear.
    std::string body = R"(<w:p><w:pPr><w:tabs><w:tab w:val="left" w:pos="720"/></w:tabs></w:pPr>)"
                       R"(<w:r><w:t>Hello</w:t><w:tab/><w:t xml:space="preserve">world &amp; more</w:t></w:r></w:p>)"
                       R"(<w:p><w:r><w:t>line</w:t><w:br/><w:t>break</w:t></w:r>)"
                       R"(<w:del><w:r><w:delText>gone</w:delText></w:r></w:del>)"
                       R"(<w:r><w:instrText>PAGE</w:instrText></w:r></w:p>)"
                       R"(<w:p><w:r><w:t>Grüße</w:t></w:r></w:p>)";
    for (const char* name : {"letter.docx", "Template.DOTX"}) {
        SCOPED_TRACE(name);
        auto path =
            writeZip(folder / name, {{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", wordDocument(body)}});
        EXPECT_EQ(extracted(path, Kind::word), u"Hello\tworld & more\nline\nbreak\nGrüße\n");
    }
}

TEST_F(DocumentTextTest, OpenDocumentTextCollapsesSpacesAndKeepsMarkedOnes) {
    // Plain white space collapses, so "  one   two" becomes "one two", while `text:s` with a count
    // of 3 gives exactly three spaces. The annotation and the tracked changes hold paragraphs too,
    // which must stay out of the text.
    std::string body =
        R"(<text:h>Title</text:h><text:p>  one   two<text:s text:c="3"/>three<text:tab/>four</text:p>)"
        R"(<text:p>a<text:line-break/>b<office:annotation><text:p>note</text:p></office:annotation></text:p>)"
        R"(<text:tracked-changes><text:p>deleted</text:p></text:tracked-changes>)";
    auto path = writeZip(folder / "notes.odt", {{"mimetype", "application/vnd.oasis.opendocument.text"},
                                                {"content.xml", openDocumentContent(body)}});
    EXPECT_EQ(extracted(path, Kind::openDocument), u"Title\none two   three\tfour\na\nb\n");
}

TEST_F(DocumentTextTest, RichTextSkipsTablesAndDecodesCodePagesAndUnicode) {
    std::string rtf = R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0 Helvetica;}}{\colortbl;\red0\green0\blue0;})"
                      R"({\stylesheet{\s0 Normal;}}{\info{\title Secret}}{\*\generator Writer;})"
                      R"(\f0 Caf\'e9 \b bold\b0\tab x\par)"
                      R"(\uc1\u8364?uro and \u-3913?\line next{\*\unknown skip me}\par)"
                      R"({\pict\pngblip 89504e47}after \{braces\}\par})";
    auto path = folder.write("doc.rtf", rtf);
    EXPECT_EQ(extracted(path, Kind::richText), u"Café bold\tx\n€uro and \uF0B7\nnext\nafter {braces}\n");
    // The same text in a file named as a bundle, and one named as an old Word file.
    EXPECT_EQ(extracted(folder.write("doc.rtfd", rtf), Kind::richText), extracted(path, Kind::richText));
    // The reported kind follows the extension and stays `word`, although the bytes are read as
    // RTF.
    EXPECT_EQ(extracted(folder.write("saved.doc", rtf), Kind::word), extracted(path, Kind::richText));
}

TEST_F(DocumentTextTest, PdfPagesAreJoinedWithBlankLinesAndPagesWithoutTextAreSkipped) {
    auto path = folder.write("three.pdf", minimalPdf({"First page", "", "Third page"}));
    // The empty middle page adds no blank line of its own; otherwise more than one would stand
    // between the two texts.
    EXPECT_EQ(extracted(path, Kind::pdf), u"First page\n\nThird page\n");
}

TEST_F(DocumentTextTest, UnreadableDocumentsThrowTheFailureOfTheirKind) {
    struct Case {
        std::string name;
        std::string bytes;
        Kind kind;
    };
    // An old binary Word file starts with the compound-file signature.
    const std::vector<Case> cases = {
        {"old.doc", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(512, '\0'), Kind::word},
        {"broken.docx", "PK\x03\x04 not really a zip", Kind::word},
        {"broken.odt", "plain text", Kind::openDocument},
        {"broken.rtf", "not rtf", Kind::richText},
        {"locked.pdf", minimalPdf({"Secret"}, /*encrypted=*/true), Kind::pdf},
        {"garbage.pdf", "%PDF-1.4 nothing else", Kind::pdf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = folder.write(c.name, c.bytes);
        // Caught by hand, not with EXPECT_THROW, because the fields are checked too: the name is
        // the bare file name without its folder. An exception of another type passes through and
        // fails the test.
        try {
            DocumentText::extract(path);
            ADD_FAILURE() << "no failure";
        } catch (const DocumentText::Failure& failure) {
            EXPECT_EQ(failure.name(), c.name);
            EXPECT_EQ(failure.kind(), c.kind);
        }
    }
}

TEST_F(DocumentTextTest, PackagesWithoutTheirTextOrWithBrokenXmlFail) {
    // A sound ZIP package that lacks `word/document.xml`; the next one has the member, but its
    // elements are never closed.
    auto missing = writeZip(folder / "empty.docx", {{"other.xml", "<a/>"}});
    EXPECT_THROW(DocumentText::extract(missing), DocumentText::Failure);
    auto broken = writeZip(folder / "broken.docx", {{"word/document.xml", "<w:document><w:p>"}});
    EXPECT_THROW(DocumentText::extract(broken), DocumentText::Failure);
}

TEST_F(DocumentTextTest, EntitiesAreNeitherExpandedNorFetched) {
    // An internal entity that would multiply the text, and an external one naming a local file.
    auto secret = folder.write("secret.txt", "SECRET");
    std::string body =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">"
        "<!ENTITY ext SYSTEM \"file://" +
        secret.string() +
        "\">]>\n<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:body><w:p><w:r><w:t>x&b;&ext;y</w:t></w:r></w:p></w:body></w:document>";
    auto path = writeZip(folder / "entities.docx", {{"word/document.xml", body}});
    // The whole document is refused for declaring a document type. Dropping the entities and
    // returning "xy" would not pass, nor would the 40 letters of `&b;` or the content of the other
    // file.
    EXPECT_THROW(DocumentText::extract(path), DocumentText::Failure);
    // A single entity of four letters, so the refusal cannot hang on how far the text would grow.
    std::string odtBody = "<?xml version=\"1.0\"?>\n<!DOCTYPE d [<!ENTITY a \"aaaa\">]>\n<d><p>&a;</p></d>";
    auto odt = writeZip(folder / "entities.odt", {{"content.xml", odtBody}});
    EXPECT_THROW(DocumentText::extract(odt), DocumentText::Failure);
}

TEST_F(DocumentTextTest, MembersThatExpandPastTheLimitAreRefused) {
    // Highly compressible: a small package whose text member is larger than allowed.
    std::string huge =
        wordDocument("<w:p><w:r><w:t>" + std::string(DocumentText::memberLimit, 'a') + "</w:t></w:r></w:p>");
    auto path = writeZip(folder / "bomb.docx", {{"word/document.xml", huge}});
    // Frees the 64 MiB string before `extract` needs memory of its own; `clear` alone would keep
    // the capacity.
    huge.clear();
    huge.shrink_to_fit();
    // The package must stay below 4 MiB, far under `sizeLimit`, so that the refusal can only come
    // from the expanded size. Without that the next check would prove nothing, hence ASSERT.
    ASSERT_LT(std::filesystem::file_size(path), DocumentText::memberLimit / 16);
    EXPECT_THROW(DocumentText::extract(path), DocumentText::Failure);
}

TEST_F(DocumentTextTest, FilesOverTheSizeLimitAreTooLargeAndFoldersAreRefused) {
    // One byte over the limit. The expected error is the one for file operations, not the
    // `Failure` for an unreadable document.
    auto path = folder.write("big.pdf", std::string(DocumentText::sizeLimit + 1, ' '));
    try {
        DocumentText::extract(path);
        ADD_FAILURE() << "no failure";
    } catch (const FileOperationError& error) {
        EXPECT_EQ(error.kind(), FileOperationError::Kind::fileTooLarge);
    }
    std::filesystem::create_directories(folder / "folder.docx");
    try {
        // The folder's name has a document extension, so it is refused for being a directory and
        // not for its kind.
        DocumentText::extract(folder / "folder.docx");
        ADD_FAILURE() << "no failure";
    } catch (const FileOperationError& error) {
        EXPECT_EQ(error.kind(), FileOperationError::Kind::isDirectory);
    }
    // This file exists and is readable; only its extension makes it unsupported.
    EXPECT_THROW(DocumentText::extract(folder.write("plain.txt", "x")), DocumentText::UnsupportedFileError);
}

}  // namespace
}  // namespace brindleaf
