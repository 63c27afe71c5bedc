#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

#include "core/text/file_operation_error.h"
#include "core/text/file_snapshot.h"
#include "core/text/line_index.h"
#include "core/text/text_encoding.h"
#include "core/text/text_file_content.h"

namespace brindleaf {

// A file read for showing or comparing as text.
struct LoadedFile {
    struct Binary {
        std::int64_t byteCount = 0;
        bool operator==(const Binary&) const = default;
    };
    struct Content {
        std::variant<TextFileContent, Binary> value;

        bool isBinary() const noexcept { return std::holds_alternative<Binary>(value); }
        // Null for a binary file.
        const TextFileContent* text() const noexcept { return std::get_if<TextFileContent>(&value); }
        TextFileContent* text() noexcept { return std::get_if<TextFileContent>(&value); }
        // The number of bytes read of a binary file (0 for text).
        std::int64_t byteCount() const noexcept {
            const Binary* binary = std::get_if<Binary>(&value);
            return binary ? binary->byteCount : 0;
        }
        bool operator==(const Content&) const = default;
    };

    // The path as the caller gave it (a symbolic link stays the link).
    std::filesystem::path url;
    // The file as it was before its bytes were read; the expectation for a later save.
    FileSnapshot snapshot;
    Content content;
    // Where the text's lines start, when the reader indexed them on its own thread so that showing
    // a long text makes no pass over it on the main thread.
    std::optional<LineIndex> lines{};
};

namespace TextFileLoader {

inline constexpr std::uint64_t defaultSizeLimit = 67'108'864;

// A file's bytes as they were read, in one buffer that was not zero-filled first.
struct FileBytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    // The file as it was before its bytes were read.
    FileSnapshot snapshot;
    std::string_view view() const noexcept { return {data.get(), size}; }
};

// Reads a regular file as `load` does, refusing and reporting the same, without decoding it: for
// callers that work on the bytes themselves.
FileBytes readBytes(const std::filesystem::path& from, std::uint64_t sizeLimit = defaultSizeLimit);

// Reads a regular file (through symbolic links) of at most `sizeLimit` bytes and decides between
// text and binary, or decodes it in `encoding` when one is chosen. Throws `FileOperationError`;
// anything but a regular file is refused before it is read.
LoadedFile load(const std::filesystem::path& from, std::uint64_t sizeLimit = defaultSizeLimit,
                std::optional<StringEncoding> encoding = std::nullopt);

// The error for a failed read of `path` with the system's error code.
FileOperationError map(int errorCode, const std::filesystem::path& path);

}  // namespace TextFileLoader

}  // namespace brindleaf
