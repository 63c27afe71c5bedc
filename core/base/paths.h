#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Lexical path helpers with the rules the rest of the system expects of file URLs.
namespace brindleaf::paths {

// Removes "." and ".." pieces and repeated or trailing "/" without touching the file system
// (no symbolic link is resolved). ".." above the root of an absolute path is dropped; a relative
// path keeps leading "..". The empty path stays empty.
std::filesystem::path standardized(const std::filesystem::path& path);

// The last piece of the path ("" for "/" and for the empty path); trailing "/" is ignored.
std::string lastPathComponent(const std::filesystem::path& path);

// The path without its last piece ("/" for "/a", "" for "a").
std::filesystem::path deletingLastPathComponent(const std::filesystem::path& path);

// The extension of the last piece: the text after its last ".", when that dot is neither the
// first nor the last character (".bashrc" and "a." have none, "a.tar.gz" gives "gz").
std::string pathExtension(const std::filesystem::path& path);

// The path without `pathExtension` and its dot.
std::filesystem::path deletingPathExtension(const std::filesystem::path& path);

// "~" and "~/..." become the home folder ($HOME, else the password database); "~user/..." that
// user's home. Anything else is returned as it is.
std::filesystem::path expandingTilde(std::string_view path);

// The home folder of the current user.
std::filesystem::path homeDirectory();

// Standardised absolute form: relative paths are taken against `base`, then standardised.
std::filesystem::path absoluteStandardized(const std::filesystem::path& path, const std::filesystem::path& base);

// True when `path` equals `root` or lies below it, comparing standardised pieces.
bool isSameOrInside(const std::filesystem::path& path, const std::filesystem::path& root);

}  // namespace brindleaf::paths
