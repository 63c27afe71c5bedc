/*
 * Turns paths into file URLs and back, byte by byte and with no regard to text encoding. fromPath
 * escapes each byte that isKeptAsIs refuses, and toPath undoes this with hexDigit. A URL that
 * toPath cannot read gives nullopt, not an exception.
 */
#include "core/base/file_url.h"

#include <system_error>

namespace brindleaf::FileUrl {

namespace {

// '%', '?' and '#' must stay off this list: toPath reads '%' as the start of an escape and refuses
// the other two when bare.
bool isKeptAsIs(unsigned char c) noexcept {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '-':
        case '.':
        case '_':
        case '~':
        case '/':
        case '!':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ';':
        case '=':
        case ':':
        case '@': return true;
        default: return false;
    }
}

int hexDigit(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string fromPath(const std::filesystem::path& path) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string url = "file://";
    // A file URL always names an absolute path; a relative one is taken against the current folder.
    std::error_code failed;
    std::filesystem::path absolute = path.is_absolute() ? path : std::filesystem::absolute(path, failed);
    // Without a usable current folder the path is put under the root, so "a/b" becomes "/a/b".
    if (failed || absolute.empty()) absolute = "/" / path;
    // The unsigned type keeps c >> 4 within 0 to 15 for bytes above 0x7F: 0xC3 gives "%C3".
    for (unsigned char c : absolute.native()) {
        if (isKeptAsIs(c)) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kDigits[c >> 4];
            url += kDigits[c & 0xf];
        }
    }
    return url;
}

std::optional<std::filesystem::path> toPath(std::string_view url) {
    constexpr std::string_view kScheme = "file://";
    constexpr std::string_view kLocalhost = "localhost";
    if (url.substr(0, kScheme.size()) != kScheme) return std::nullopt;
    url.remove_prefix(kScheme.size());
    if (url.substr(0, kLocalhost.size()) == kLocalhost) url.remove_prefix(kLocalhost.size());
    // This also refuses other hosts, including "localhostx/a", which leaves "x/a" here.
    if (url.empty() || url.front() != '/') return std::nullopt;
    std::string path;
    path.reserve(url.size());
    for (std::size_t i = 0; i < url.size(); ++i) {
        if (url[i] == '?' || url[i] == '#') return std::nullopt;  // not part of a file's path
        if (url[i] != '%') {
            path += url[i];
            continue;
        }
        // Both digits must exist: a URL ending in "%4" is refused.
        if (i + 2 >= url.size()) return std::nullopt;
        int high = hexDigit(url[i + 1]), low = hexDigit(url[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        char byte = static_cast<char>(high * 16 + low);
        // A zero byte would end the path early in system calls.
        if (byte == '\0') return std::nullopt;
        path += byte;
        i += 2;
    }
    return std::filesystem::path(path);
}

}  // namespace brindleaf::FileUrl
