#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"

namespace brindleaf {

// The text of word-processor and PDF documents, read as text only, so that a comparison can show
// and compare what they say. Stateless; every call works on its own document and may run on any
// thread (the session calls `extract` in the background).
namespace DocumentText {

// The raw value is also the name the pane header shows.
enum class Kind { word, richText, openDocument, pdf };

std::string_view rawValue(Kind kind) noexcept;
// Exactly the four raw values.
std::optional<Kind> kindFromRawValue(std::string_view raw) noexcept;

// Documents are refused past the size limit of text files; a document's ZIP members and its
// extracted text have limits of their own, so a small file cannot expand without bound.
inline constexpr std::uint64_t sizeLimit = 67'108'864;
inline constexpr std::uint64_t memberLimit = 67'108'864;
inline constexpr std::size_t textLimit = 67'108'864;  // UTF-16 code units

// A document that cannot be read: damaged, locked, of an unsupported format, or expanding past
// the limits.
class Failure : public Error {
public:
    Failure(std::string name, Kind kind);
    const std::string& name() const noexcept { return m_name; }
    Kind kind() const noexcept { return m_kind; }

private:
    std::string m_name;
    Kind m_kind;
};

// Asked for a file that is not a document.
class UnsupportedFileError : public Error {
public:
    UnsupportedFileError();
};

// The kind of a file by its extension, case-insensitively; none for other files.
std::optional<Kind> kind(const std::filesystem::path& path);

struct Extracted {
    std::u16string text;  // line breaks "\n" only, ending with one unless empty
    Kind kind = Kind::word;
    bool operator==(const Extracted&) const = default;
};

// Reads the document's text. Throws `Failure`, `FileOperationError` (missing, unreadable, not a
// regular file, over `sizeLimit`), `UnsupportedFileError` for a file that is not a document, and
// `CancellationError` when its task is cancelled.
Extracted extract(const std::filesystem::path& path);

// The text of RTF bytes (exposed for tests and fuzzing); nothing when they are not RTF.
std::optional<std::u16string> richText(std::string_view bytes);

// The text of a package's text member, "word/document.xml" of a Word file or "content.xml" of an
// OpenDocument text (the file's `extract` reads it; exposed for fuzzing). Throws `Failure` naming
// `name` when the XML is not well-formed, declares a document type or expands past `textLimit`.
std::u16string packageMemberText(std::string_view xml, Kind kind, const std::string& name = {});

// Line breaks made "\n" (CR LF, CR, U+2029, U+2028, form feed) and one final "\n" added to a
// non-empty text.
std::u16string normalizeLineBreaks(std::u16string text);

}  // namespace DocumentText

}  // namespace brindleaf
