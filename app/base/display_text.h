#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <QString>

// Texts made from file-derived names and paths for display, the same in every window.
namespace brindleaf::DisplayText {

// The text with what would be invisible or would reorder it shown visibly: C0 controls and DEL as
// their control pictures ("␀", "␊", "␡"), C1 controls, bidirectional formatting characters, zero-width
// spaces, the byte-order mark and the line and paragraph separators as "<U+202E>", and bytes that are
// not UTF-8 as "�". Joiners (U+200C, U+200D), which emoji and several scripts need, are kept.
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
