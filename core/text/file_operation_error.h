#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/base/error.h"

namespace brindleaf {

// The one error of reading, encoding and saving text files. Each kind has a fixed message naming
// the file (its last path piece, between “ and ”) and, for some kinds, what the user can do.
class FileOperationError : public Error {
public:
    enum class Kind {
        notFound,
        isDirectory,
        permissionDenied,
        notWritable,
        fileTooLarge,
        readFailed,
        writeFailed,
        unrepresentableText,
        modifiedExternally,
        missingOnDisk,
        notDecodable,
    };

    static FileOperationError notFound(std::filesystem::path path);
    static FileOperationError isDirectory(std::filesystem::path path);
    static FileOperationError permissionDenied(std::filesystem::path path);
    static FileOperationError notWritable(std::filesystem::path path);
    static FileOperationError fileTooLarge(std::filesystem::path path, std::uint64_t size, std::uint64_t limit);
    static FileOperationError readFailed(std::filesystem::path path, std::string reason);
    static FileOperationError writeFailed(std::filesystem::path path, std::string reason);
    static FileOperationError unrepresentableText(std::string encodingName);
    static FileOperationError modifiedExternally(std::filesystem::path path);
    static FileOperationError missingOnDisk(std::filesystem::path path);
    // `encoding` is the display name of the encoding the file was read in.
    static FileOperationError notDecodable(std::filesystem::path path, std::string encoding);

    Kind kind() const noexcept { return m_kind; }
    // The path as the caller named it (empty for `unrepresentableText`).
    const std::filesystem::path& path() const noexcept { return m_path; }
    std::uint64_t size() const noexcept { return m_size; }
    std::uint64_t limit() const noexcept { return m_limit; }
    // The system's reason for `readFailed` and `writeFailed`; the encoding's display name for
    // `unrepresentableText` and `notDecodable`.
    const std::string& reason() const noexcept { return m_text; }
    const std::string& encodingName() const noexcept { return m_text; }

    const std::string& errorDescription() const noexcept { return description(); }

    // Kind and every payload compared.
    bool operator==(const FileOperationError& other) const noexcept {
        return m_kind == other.m_kind && m_path == other.m_path && m_size == other.m_size && m_limit == other.m_limit &&
               m_text == other.m_text;
    }

private:
    FileOperationError(Kind kind, std::filesystem::path path, std::string text, std::uint64_t size,
                       std::uint64_t limit);

    Kind m_kind;
    std::filesystem::path m_path;
    std::string m_text;
    std::uint64_t m_size = 0;
    std::uint64_t m_limit = 0;
};

}  // namespace brindleaf
