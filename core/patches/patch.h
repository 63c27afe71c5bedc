#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace brindleaf {

// One hunk of a unified diff. The header numbers are kept as written (a missing count is 1), not
// corrected to the lines that were actually read.
struct Hunk {
    struct Line {
        enum class Kind { context, removed, added };
        Kind kind = Kind::context;
        std::u16string text;  // without the marker character
        bool operator==(const Line&) const = default;

        static Line context(std::u16string text) { return {Kind::context, std::move(text)}; }
        static Line removed(std::u16string text) { return {Kind::removed, std::move(text)}; }
        static Line added(std::u16string text) { return {Kind::added, std::move(text)}; }
    };

    std::int64_t oldStart = 0;
    std::int64_t oldCount = 0;
    std::int64_t newStart = 0;
    std::int64_t newCount = 0;
    std::vector<Line> lines;
    bool oldMissingNewline = false;
    bool newMissingNewline = false;
    bool operator==(const Hunk&) const = default;

    // The context and removed lines, in order.
    std::vector<std::u16string> oldLines() const;
    // The context and added lines, in order.
    std::vector<std::u16string> newLines() const;
};

// One file's part of a patch. Paths are UTF-8 and keep their "a/" or "b/" prefix.
struct FilePatch {
    int id = 0;
    std::optional<std::string> oldPath;  // absent for a file the patch creates
    std::optional<std::string> newPath;  // absent for a file the patch deletes
    std::vector<Hunk> hunks;
    bool isBinary = false;
    bool isRename = false;
    // A Git copy: newPath is created from oldPath's text with the hunks applied, and oldPath stays
    // as it is. Reversed, it removes the copy: oldPath is the copy, newPath is absent and
    // `copySource` names the file it was made from, so that only an unchanged copy is removed.
    bool isCopy = false;
    std::optional<std::string> copySource;
    // The modes of Git's mode lines, as written (0100644, 0100755): `oldMode` from "old mode" or
    // "deleted file mode", `newMode` from "new mode" or "new file mode". Absent when not given.
    // A link's mode also comes from the "index" line of a section that changes its target.
    std::optional<std::uint32_t> oldMode;
    std::optional<std::uint32_t> newMode;
    bool operator==(const FilePatch&) const = default;

    static bool isLinkMode(std::optional<std::uint32_t> mode) { return mode && (*mode & 0170000) == 0120000; }
    // The old or the new side is a symbolic link, whose text is its target.
    bool oldIsLink() const { return oldPath && isLinkMode(oldMode); }
    bool newIsLink() const { return newPath && isLinkMode(newMode); }
    // A section that changes only the file's mode.
    bool changesModeOnly() const {
        return hunks.empty() && !isBinary && !isRename && !isCopy && oldPath && newPath && oldMode && newMode &&
               *oldMode != *newMode && !isLinkMode(oldMode) && !isLinkMode(newMode);
    }

    bool isNewFile() const { return !oldPath.has_value(); }
    bool isDeletion() const { return !newPath.has_value(); }
    // A copy to be made (both paths present), or the reverse of one (the copy and its source).
    bool createsCopy() const { return isCopy && oldPath && newPath; }
    bool removesCopy() const { return isCopy && oldPath && !newPath && copySource; }
    // A rename or copy (made or undone) that changes no line: the file itself is moved or copied,
    // whatever it holds.
    bool isWholeFileMove() const { return (isRename || isCopy) && hunks.empty() && !isBinary; }
    // The new path, else the old one, without a leading "a/" or "b/" when something follows it.
    std::string displayPath() const;
    std::int64_t addedLineCount() const;
    std::int64_t removedLineCount() const;
    // The patch that undoes this one.
    FilePatch reversed() const;
};

// A parsed unified diff or Git patch. Parsing never fails: a text holding no usable file section
// gives a patch without files.
struct Patch {
    std::vector<FilePatch> files;
    bool operator==(const Patch&) const = default;

    static const std::set<std::string> fileExtensions;  // "diff", "patch"

    static Patch parse(std::u16string_view text);
    static Patch parse(std::string_view utf8Text);
    // True when the lower-cased extension of the file's name is in `fileExtensions`.
    static bool isPatchFile(const std::filesystem::path& file);
};

namespace PatchPaths {

// The "/"-separated components after the first `components` (empty ones dropped), or absent when
// nothing is left.
std::optional<std::string> strip(std::string_view path, std::int64_t components);
// A path from a header line: quoted paths are unquoted, others are cut at their first tab (which
// drops a timestamp); then trimmed. "/dev/null" and the empty string give absent.
std::optional<std::string> clean(std::string_view path);
// Decodes a C-style quoted path (the opening quote included) as Git writes it, into the name's
// bytes (which need not be UTF-8).
std::string unquote(std::string_view quoted);

}  // namespace PatchPaths

}  // namespace brindleaf
