#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// File URLs as stored in requests: "file://" and the absolute path, every byte outside the
// characters URLs allow percent-encoded, so that any file name survives exactly.
namespace brindleaf::FileUrl {

// A relative path is first made absolute against the current folder.
std::string fromPath(const std::filesystem::path& path);
// The path of an absolute file URL ("file:///…" or "file://localhost/…"); absent for anything
// else or for a malformed percent escape.
std::optional<std::filesystem::path> toPath(std::string_view url);

}  // namespace brindleaf::FileUrl
