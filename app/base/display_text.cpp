#include "app/base/display_text.h"

#include <cstdio>

#include "core/base/paths.h"
#include "core/base/unicode.h"

namespace brindleaf::DisplayText {

std::string visible(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char32_t c : unicode::toUtf32(utf8)) {
        if (c < 0x20) {
            out += unicode::utf8FromCodePoint(0x2400 + c);
        } else if (c == 0x7F) {
            out += "\u2421";
        } else if (unicode::isShownAsCodePoint(c)) {
            char code[16];
            std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(c));
            out += code;
        } else {
            out += unicode::utf8FromCodePoint(c);
        }
    }
    return out;
}

std::string homeAbbreviated(const std::filesystem::path& path, const std::filesystem::path& home) {
    const std::string& text = path.native();
    std::string root = paths::standardized(home).native();
    if (root.empty() || root == "/" || !path.is_absolute()) return text;
    if (text == root) return "~";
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
    text.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return text + QStringLiteral("[*]");
}

}  // namespace brindleaf::DisplayText
