/*
 * Takes paths apart and rebuilds them as plain text, asking the system only for home folders. Two
 * helpers carry most of the work: one splits a path into its non-empty pieces, the other drops
 * trailing slashes so that "/a/b/" and "/a/b" give the same last piece. The extension functions
 * build on the last piece, and making a path absolute ends in the same standardising step for
 * relative and absolute input. No state is kept between calls.
 */
#include "core/base/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace brindleaf::paths {

namespace fs = std::filesystem;

namespace {

// The views point into the caller's text, which must outlive the result. Runs of "/" yield no
// empty pieces: "//a///b" gives "a" and "b".
std::vector<std::string_view> pieces(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == '/') ++i;
        std::size_t start = i;
        while (i < s.size() && s[i] != '/') ++i;
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

// Stops at one character, so "/" and "//" both end as "/" and the root is not lost.
std::string stripTrailingSlashes(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

fs::path standardized(const fs::path& path) {
    const std::string& s = path.native();
    if (s.empty()) return {};
    bool absolute = s.front() == '/';
    std::vector<std::string_view> out;
    for (std::string_view piece : pieces(s)) {
        if (piece == ".") continue;
        if (piece == "..") {
            // A kept ".." must not be cancelled by the next one: "../.." stays as it is, while
            // "a/../.." first drops "a" and then keeps one "..".
            if (!out.empty() && out.back() != "..") {
                out.pop_back();
            } else if (!absolute) {
                out.push_back(piece);
            }
            continue;
        }
        out.push_back(piece);
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i > 0) result += '/';
        result += out[i];
    }
    // Pieces that cancel out, as in "a/..", mean the current folder, which must stay distinct from
    // the empty path.
    if (result.empty()) result = ".";
    return fs::path(result);
}

std::string lastPathComponent(const fs::path& path) {
    std::string s = stripTrailingSlashes(path.native());
    if (s == "/" || s.empty()) return s == "/" ? "/" : "";
    std::size_t slash = s.rfind('/');
    return slash == std::string::npos ? s : s.substr(slash + 1);
}

fs::path deletingLastPathComponent(const fs::path& path) {
    std::string s = stripTrailingSlashes(path.native());
    std::size_t slash = s.rfind('/');
    if (slash == std::string::npos) return {};
    if (slash == 0) return fs::path("/");
    return fs::path(s.substr(0, slash));
}

std::string pathExtension(const fs::path& path) {
    std::string name = lastPathComponent(path);
    if (name == "/") return {};
    std::size_t dot = name.rfind('.');
    // With dot == 0 the name is a hidden file such as ".bashrc"; with the dot at the end there is
    // no text to return.
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {};
    return name.substr(dot + 1);
}

fs::path deletingPathExtension(const fs::path& path) {
    std::string extension = pathExtension(path);
    if (extension.empty()) return path;
    std::string s = stripTrailingSlashes(path.native());
    // The extra 1 is the dot: "/x/notes.TXT/" is 12 characters once stripped, and 12 - 3 - 1
    // leaves "/x/notes".
    return fs::path(s.substr(0, s.size() - extension.size() - 1));
}

fs::path homeDirectory() {
    // An empty HOME counts as unset, so the password database is asked next.
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home);
    if (struct passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return fs::path(pw->pw_dir);
    return fs::path("/");
}

fs::path expandingTilde(std::string_view path) {
    if (path.empty() || path.front() != '~') return fs::path(std::string(path));
    std::size_t slash = path.find('/');
    // For "~root/x" the slash is at 5, so the user is the 4 characters "root" and the rest is
    // "/x"; for "~/x" the user is empty.
    std::string_view user = path.substr(1, slash == std::string_view::npos ? std::string_view::npos : slash - 1);
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
    fs::path home;
    if (user.empty()) {
        home = homeDirectory();
    } else {
        // getpwnam needs a terminated string, which a view into the path does not give.
        std::string name(user);
        struct passwd* pw = getpwnam(name.c_str());
        if (!pw || !pw->pw_dir) return fs::path(std::string(path));
        home = fs::path(pw->pw_dir);
    }
    std::string result = stripTrailingSlashes(home.native());
    // When the home is "/", the rest already brings its own slash; keeping both would give "//x".
    if (result == "/" && !rest.empty()) result.clear();
    result += rest;
    return fs::path(result);
}

fs::path absoluteStandardized(const fs::path& path, const fs::path& base) {
    if (path.native().empty()) return standardized(base);
    if (path.native().front() == '/') return standardized(path);
    return standardized(base / path);
}

// Comparing whole pieces keeps "/a/bc" out of "/a/b". A root of "/" has no pieces, so it contains
// everything. "." and ".." are compared as text here, so standardise both paths first.
bool isSameOrInside(const fs::path& path, const fs::path& root) {
    std::vector<std::string_view> p = pieces(path.native());
    std::vector<std::string_view> r = pieces(root.native());
    if (r.size() > p.size()) return false;
    for (std::size_t i = 0; i < r.size(); ++i)
        if (p[i] != r[i]) return false;
    return true;
}

}  // namespace brindleaf::paths
