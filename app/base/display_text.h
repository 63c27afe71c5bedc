#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <QString>

// Texts made from file-derived names and paths for display, the same in every window.
namespace brindleaf::DisplayText {

// The most characters (code points) of a file-derived text that a label or a tooltip is given:
// laying out megabytes (a quote that never closes, an image's comment) freezes every window.
// Enough for any path.
inline constexpr std::size_t kShownCharacters = 5000;

// The text cut after `kShownCharacters` code points, with "…" in place of the rest; a shorter
// text as it is. Bytes that are not UTF-8 count as one character each and are kept.
std::string shortened(std::string_view utf8);
QString shortened(const QString& text);

// The text (cut as `shortened` does) with what would be invisible or would reorder it shown visibly: C0 controls and
// DEL as their control pictures ("␀", "␊", "␡"), C1 controls, bidirectional formatting characters, zero-width spaces,
// the byte-order mark and the line and paragraph separators as "<U+202E>", and bytes that are not UTF-8 as "�". Joiners
// (U+200C, U+200D), which emoji and several scripts need, are kept.
std::string visible(std::string_view utf8);

// The path with the home folder written "~": "/home/ann/notes" → "~/notes", "/home/ann" → "~".
// Paths elsewhere, relative paths and a home of "/" are left as they are.
std::string homeAbbreviated(const std::filesystem::path& path, const std::filesystem::path& home);
std::string homeAbbreviated(const std::filesystem::path& path);  // the user's home folder

// A window's title with its subtitle after it ("Title — Subtitle"; the title alone when the subtitle
// is empty) and the place of the edited mark, for `QWidget::setWindowTitle`: a "[*]" in the texts is
// doubled so that it stays as it is.
QString windowTitle(std::string_view title, std::string_view subtitle);

}  // namespace brindleaf::DisplayText
