/*
 * Prepares file-derived text for labels, tooltips and window titles. The UTF-8 functions share
 * prefixLength, which finds the cut without splitting a character, while the QString overload
 * walks surrogate pairs itself. The path functions work on the text of the path and never touch
 * the path's own spelling beyond replacing the home prefix.
 */
#include "app/base/display_text.h"

#include <cstdio>

#include "core/base/paths.h"
#include "core/base/unicode.h"

namespace brindleaf::DisplayText {

namespace {

// The byte length of the first `count` characters; a lead byte without its continuation counts
// as one character.
std::size_t prefixLength(std::string_view utf8, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t taken = 0; taken < count && at < utf8.size(); ++taken) {
        const auto lead = static_cast<unsigned char>(utf8[at++]);
        // The lead byte gives the most continuations to skip: 0xC3 of "é" allows one. A stray byte
        // such as 0xFF allows three, but the loop below stops at the first byte that is not a
        // continuation, so the next character is not swallowed.
        const int continuations = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        for (int i = 0; i < continuations && at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80;
             ++i)
            ++at;
    }
    return at;
}

const char kEllipsis[] = "\u2026";

}  // namespace

std::string shortened(std::string_view utf8) {
    const std::size_t kept = prefixLength(utf8, kShownCharacters);
    if (kept == utf8.size()) return std::string(utf8);
    return std::string(utf8.substr(0, kept)) + kEllipsis;
}

QString shortened(const QString& text) {
    // Code units bound code points from above: most texts need no count.
    if (static_cast<std::size_t>(text.size()) <= kShownCharacters) return text;
    qsizetype at = 0;
    // A surrogate pair advances two units and counts once; a lone surrogate advances one, so the
    // loop always moves on.
    for (std::size_t taken = 0; taken < kShownCharacters && at < text.size(); ++taken)
        at += text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate() ? 2 : 1;
    // Reached by texts with many pairs: 5000 emoji are 10000 units, yet they fit.
    if (at == text.size()) return text;
    return text.left(at) + QChar(0x2026);
}

std::string visible(std::string_view whole) {
    const std::size_t kept = prefixLength(whole, kShownCharacters);
    // Cut before decoding, so the cost stays bounded however long the input is.
    const std::string_view utf8 = whole.substr(0, kept);
    std::string out;
    out.reserve(utf8.size());
    for (char32_t c : unicode::toUtf32(utf8)) {
        if (c < 0x20) {
            // The control pictures start at U+2400 in the order of the controls: a newline, 0x0A,
            // becomes U+240A. DEL lies outside that run and has its own branch.
            out += unicode::utf8FromCodePoint(0x2400 + c);
        } else if (c == 0x7F) {
            out += "\u2421";
        } else if (unicode::isShownAsCodePoint(c)) {
            // Large enough for the longest code, "<U+10FFFF>": ten characters and the terminator.
            char code[16];
            std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(c));
            out += code;
        } else {
            out += unicode::utf8FromCodePoint(c);
        }
    }
    if (kept < whole.size()) out += kEllipsis;
    return out;
}

std::string homeAbbreviated(const std::filesystem::path& path, const std::filesystem::path& home) {
    const std::string& text = path.native();
    std::string root = paths::standardized(home).native();
    // With a home of "/", the path "/" itself would otherwise turn into "~".
    if (root.empty() || root == "/" || !path.is_absolute()) return text;
    if (text == root) return "~";
    // The byte after the prefix must be a slash, or "/home/anna" would match the home "/home/ann".
    if (text.size() > root.size() && text.compare(0, root.size(), root) == 0 && text[root.size()] == '/')
        return "~" + text.substr(root.size());
    return text;
}

std::string homeAbbreviated(const std::filesystem::path& path) {
    return homeAbbreviated(path, paths::homeDirectory());
}

QString windowTitle(std::string_view title, std::string_view subtitle) {
    auto q = [](std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); };
    QString text = q(title);
    if (!subtitle.empty()) text += QStringLiteral(" — ") + q(subtitle);
    // Qt shows a doubled placeholder as a literal "[*]". This has to come before the real
    // placeholder is appended, which would otherwise be doubled too and lose the edited mark.
    text.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return text + QStringLiteral("[*]");
}

}  // namespace brindleaf::DisplayText
