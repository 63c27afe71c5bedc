/*
 * Builds the errors for failed file operations. Each static factory passes a kind and its payload
 * to the private constructor, which has describe write the message and suggest choose the advice,
 * then stores the payload. Both texts are therefore fixed when the error is made. A single text
 * slot carries either the system's reason or an encoding name, and factories without a given
 * payload pass an empty text or zeros.
 */
#include "core/text/file_operation_error.h"

#include <optional>

#include "core/base/byte_count.h"
#include "core/base/paths.h"
#include "core/base/unicode.h"

namespace brindleaf {

namespace {

using Kind = FileOperationError::Kind;

constexpr const char* kPermissionSuggestion =
    "Check the file's permissions in your file manager and try again, or use Save As.";

std::string quotedName(const std::filesystem::path& path) {
    // File names need not be UTF-8; show ill-formed bytes as replacement characters.
    std::string name = paths::lastPathComponent(path);
    // Going to UTF-16 and back is what swaps the bad bytes. Only the shown name changes; the path
    // stored in the error keeps its original bytes.
    if (!unicode::isValidUtf8(name)) name = unicode::toUtf8(std::u16string_view(unicode::toUtf16(name)));
    return "“" + name + "”";
}

// What `text` means depends on the kind: a reason for failed reads and writes, an encoding name
// for the two encoding kinds, unused otherwise. The size and limit matter only for fileTooLarge.
std::string describe(Kind kind, const std::filesystem::path& path, const std::string& text, std::uint64_t size,
                     std::uint64_t limit) {
    switch (kind) {
        case Kind::notFound: return quotedName(path) + " could not be found.";
        case Kind::isDirectory: return quotedName(path) + " is a folder, not a file.";
        case Kind::permissionDenied: return "You don't have permission to read " + quotedName(path) + ".";
        case Kind::notWritable: return quotedName(path) + " is read-only.";
        case Kind::fileTooLarge: {
            // Sizes that round alike would read as if the file were within the limit.
            std::string shownSize = formatByteCount(size), shownLimit = formatByteCount(limit);
            // 1,001 bytes against a limit of 1,000 would read as 1 KB for both, so both switch to
            // exact counts. 67,200,000 against 67,108,864 stays at 67.2 MB and 67.1 MB.
            if (shownSize == shownLimit) {
                shownSize = formatExactByteCount(size);
                shownLimit = formatExactByteCount(limit);
            }
            return quotedName(path) + " is too large to compare as text (" + shownSize + "; limit " + shownLimit + ").";
        }
        case Kind::readFailed: return quotedName(path) + " could not be read. " + text;
        case Kind::writeFailed: return quotedName(path) + " could not be saved. " + text;
        // No file is named here, because the factory for this kind leaves the path empty.
        case Kind::unrepresentableText: return "The text contains characters that can't be saved as " + text + ".";
        case Kind::modifiedExternally: return quotedName(path) + " was changed by another application.";
        case Kind::missingOnDisk: return quotedName(path) + " no longer exists on disk.";
        case Kind::notDecodable: return quotedName(path) + " isn't valid " + text + " text.";
    }
    // Reached only by a value outside the enum, since each kind returns above.
    return {};
}

// An empty optional means there is no advice to show. A new kind lands in the default branch, so
// it has no suggestion until a case is added.
std::optional<std::string> suggest(Kind kind) {
    switch (kind) {
        case Kind::permissionDenied:
        case Kind::notWritable: return kPermissionSuggestion;
        case Kind::unrepresentableText: return "Save the file using UTF-8 to keep every character.";
        case Kind::modifiedExternally: return "Saving will overwrite the changes made by the other application.";
        case Kind::missingOnDisk: return "Saving will create the file again.";
        case Kind::notDecodable: return "Choose another encoding. The file is shown as it was.";
        default: return std::nullopt;
    }
}

}  // namespace

// The base class is initialised before the members, so describe reads path and text while they are
// still whole; the moves into the members come afterwards. Moving either one earlier would leave
// its part of the message blank or unspecified.
FileOperationError::FileOperationError(Kind kind, std::filesystem::path path, std::string text, std::uint64_t size,
                                       std::uint64_t limit)
    : Error(describe(kind, path, text, size, limit), suggest(kind)),
      m_kind(kind),
      m_path(std::move(path)),
      m_text(std::move(text)),
      m_size(size),
      m_limit(limit) {}

FileOperationError FileOperationError::notFound(std::filesystem::path path) {
    return {Kind::notFound, std::move(path), {}, 0, 0};
}
FileOperationError FileOperationError::isDirectory(std::filesystem::path path) {
    return {Kind::isDirectory, std::move(path), {}, 0, 0};
}
FileOperationError FileOperationError::permissionDenied(std::filesystem::path path) {
    return {Kind::permissionDenied, std::move(path), {}, 0, 0};
}
FileOperationError FileOperationError::notWritable(std::filesystem::path path) {
    return {Kind::notWritable, std::move(path), {}, 0, 0};
}
// The one factory that passes a size and a limit, both in bytes; the message quotes them and
// equality compares them.
FileOperationError FileOperationError::fileTooLarge(std::filesystem::path path, std::uint64_t size,
                                                    std::uint64_t limit) {
    return {Kind::fileTooLarge, std::move(path), {}, size, limit};
}
// The reason is put at the end of the message unchanged, so it should read as a sentence of its
// own.
FileOperationError FileOperationError::readFailed(std::filesystem::path path, std::string reason) {
    return {Kind::readFailed, std::move(path), std::move(reason), 0, 0};
}
FileOperationError FileOperationError::writeFailed(std::filesystem::path path, std::string reason) {
    return {Kind::writeFailed, std::move(path), std::move(reason), 0, 0};
}
FileOperationError FileOperationError::unrepresentableText(std::string encodingName) {
    return {Kind::unrepresentableText, {}, std::move(encodingName), 0, 0};
}
FileOperationError FileOperationError::modifiedExternally(std::filesystem::path path) {
    return {Kind::modifiedExternally, std::move(path), {}, 0, 0};
}
FileOperationError FileOperationError::missingOnDisk(std::filesystem::path path) {
    return {Kind::missingOnDisk, std::move(path), {}, 0, 0};
}
// The name goes into the same slot as a system reason, so reason() and encodingName() both return
// it.
FileOperationError FileOperationError::notDecodable(std::filesystem::path path, std::string encoding) {
    return {Kind::notDecodable, std::move(path), std::move(encoding), 0, 0};
}

}  // namespace brindleaf
