/*
 * Turns the text of a unified or Git diff into a list of file patches, and provides the reversal
 * of a patch and the handling of its paths. The text is first cut into lines; one forward pass
 * then gathers paths, modes and hunks in the parser's fields. When the next section or the end of
 * the text arrives, finishSection() moves them into a FilePatch and clears them. Malformed input
 * gives no error: lines that fit nothing are passed over, and a section that describes no change
 * is dropped.
 */
#include "core/patches/patch.h"

#include <algorithm>
#include <charconv>

#include "core/base/paths.h"
#include "core/base/unicode.h"

namespace brindleaf {

namespace {

// substr() shortens the length to what is there, so a text shorter than the prefix compares
// unequal instead of being read past its end.
bool startsWith(std::u16string_view text, std::u16string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Spaces, tabs and the other space separators; not line breaks.
bool isTrimmable(char32_t c) {
    return c == U'\t' || (unicode::isWhiteSpace(c) && !unicode::isNewline(c));
}

// Works on code points because a space separator may take several bytes in UTF-8.
std::string trimmed(std::string_view utf8) {
    std::u32string points = unicode::toUtf32(utf8);
    std::size_t begin = 0, end = points.size();
    while (begin < end && isTrimmable(points[begin])) ++begin;
    while (end > begin && isTrimmable(points[end - 1])) --end;
    // Valid text with nothing to trim is returned as it came, without the way back from UTF-32.
    if (begin == 0 && end == points.size() && unicode::isValidUtf8(utf8)) return std::string(utf8);
    return unicode::utf8FromUtf32(std::u32string_view(points).substr(begin, end - begin));
}

// A decimal integer with an optional sign; numbers that do not fit in 64 bits are not numbers.
std::optional<std::int64_t> decimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    // The digits are read as an unsigned magnitude, since that of the smallest 64-bit integer,
    // 9223372036854775808, is one more than the largest positive value. A magnitude too large even
    // for 64 unsigned bits makes from_chars report an error.
    std::uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (negative) {
        if (magnitude > std::uint64_t(INT64_MAX) + 1) return std::nullopt;
        // The smallest value is returned by name because its magnitude can't be converted to a
        // positive int64_t and then negated.
        return magnitude == std::uint64_t(INT64_MAX) + 1 ? INT64_MIN : -std::int64_t(magnitude);
    }
    if (magnitude > std::uint64_t(INT64_MAX)) return std::nullopt;
    return std::int64_t(magnitude);
}

// The octal mode of a Git mode line, the rest after its words ("100755"), or absent.
std::optional<std::uint32_t> gitMode(std::u16string_view rest) {
    std::string text = trimmed(unicode::toUtf8(rest));
    std::uint32_t mode = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), mode, 8);
    // The whole text must be octal digits and fit in 16 bits: "100755" gives 0100755, while
    // "100755x" and "200000" give nothing.
    if (error != std::errc() || text.empty() || end != text.data() + text.size() || mode > 0177777) return std::nullopt;
    return mode;
}

struct Range {
    std::int64_t start = 0;
    std::int64_t count = 1;
};

std::optional<Range> parseRange(std::string_view piece) {
    // The caller has checked that the piece starts with its sign, so there is a character to
    // remove.
    piece.remove_prefix(1);  // the "-" or "+"
    std::size_t comma = piece.find(',');
    Range range;
    auto start = decimal(piece.substr(0, comma));
    if (!start) return std::nullopt;
    range.start = *start;
    if (comma != std::string_view::npos) {
        std::string_view rest = piece.substr(comma + 1);
        // Only the text up to a second comma is the count; whatever follows that comma is ignored.
        auto count = decimal(rest.substr(0, rest.find(',')));
        if (!count) return std::nullopt;
        range.count = *count;
    }
    return range;
}

std::optional<Hunk> parseHunkHeader(std::u16string_view line) {
    std::string header = unicode::toUtf8(line);
    std::vector<std::string_view> pieces;
    std::string_view rest = header;
    // Three pieces are enough: "@@ -1,2 +3,4 @@ main" gives "@@", "-1,2" and "+3,4", and the
    // heading after them is never looked at. Repeated spaces give empty pieces, which are left
    // out, so the first character of a kept piece can be read without a check.
    while (!rest.empty() && pieces.size() < 3) {
        std::size_t space = rest.find(' ');
        std::string_view piece = rest.substr(0, space);
        if (!piece.empty()) pieces.push_back(piece);
        if (space == std::string_view::npos) break;
        rest.remove_prefix(space + 1);
    }
    if (pieces.size() < 3 || pieces[1][0] != '-' || pieces[2][0] != '+') return std::nullopt;
    auto oldRange = parseRange(pieces[1]);
    auto newRange = parseRange(pieces[2]);
    if (!oldRange || !newRange) return std::nullopt;
    Hunk hunk;
    hunk.oldStart = oldRange->start;
    hunk.oldCount = oldRange->count;
    hunk.newStart = newRange->start;
    hunk.newCount = newRange->count;
    return hunk;
}

// Whether a "--- " or "+++ " header is dated at the epoch ("1970-01-01 00:00:00 +0000", or the
// same instant in another zone), which is how `diff -N` marks the side on which a file is absent.
bool datedAtEpoch(std::string_view header) {
    // The time stamp follows the last tab of the header; without a tab there is no date to judge.
    std::size_t tab = header.rfind('\t');
    if (tab == std::string_view::npos) return false;
    std::string_view stamp = header.substr(tab + 1);
    // Reads exactly the given number of digits at a fixed place of the stamp, or nothing when one
    // is missing or isn't a digit.
    const auto number = [&](std::size_t at, std::size_t digits) -> std::optional<int> {
        if (at + digits > stamp.size()) return std::nullopt;
        int value = 0;
        for (std::size_t i = at; i < at + digits; ++i) {
            if (stamp[i] < '0' || stamp[i] > '9') return std::nullopt;
            value = value * 10 + (stamp[i] - '0');
        }
        return value;
    };
    // The epoch falls on the last day of 1969 in zones west of Greenwich, so that date counts as
    // day -1 and all others but the first of 1970 are ruled out at once.
    int day;
    if (startsWith(stamp, "1970-01-01 ")) {
        day = 0;
    } else if (startsWith(stamp, "1969-12-31 ")) {
        day = -1;
    } else {
        return false;
    }
    std::optional<int> hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (!hour || !minute || !second || stamp.size() < 19 || stamp[13] != ':' || stamp[16] != ':') return false;
    std::size_t at = 19;
    if (at < stamp.size() && stamp[at] == '.') {
        // A fraction of a second may have any length, but a digit other than zero puts the time
        // off the epoch.
        for (++at; at < stamp.size() && stamp[at] != ' '; ++at)
            if (stamp[at] != '0') return false;
    }
    // A stamp that ends after its seconds or fraction is taken as UTC.
    long offset = 0;
    if (at < stamp.size()) {
        if (stamp[at] != ' ' || at + 6 > stamp.size() || (stamp[at + 1] != '+' && stamp[at + 1] != '-')) return false;
        std::optional<int> zoneHours = number(at + 2, 2), zoneMinutes = number(at + 4, 2);
        if (!zoneHours || !zoneMinutes) return false;
        offset = (stamp[at + 1] == '-' ? -1L : 1L) * (*zoneHours * 3600L + *zoneMinutes * 60L);
    }
    // For "1969-12-31 19:00:00 -0500" this is -86400 + 68400 + 18000 = 0, the epoch. The offset is
    // subtracted because local time is UTC plus the offset.
    return day * 86400L + *hour * 3600L + *minute * 60L + *second - offset == 0;
}

// Reads the lines from top to bottom, with m_index as the one cursor that run() and readHunk()
// share. The fields from m_started on, apart from the files already finished, describe the section
// being read. The lines are views, so the text they point into must outlive the parser; what goes
// into a FilePatch is copied.
class PatchParser {
public:
    // `carriageReturns` tells which lines ended in a carriage return before their line feed.
    PatchParser(std::vector<std::u16string_view> lines, std::vector<bool> carriageReturns)
        : m_lines(std::move(lines)), m_carriageReturns(std::move(carriageReturns)) {}

    // The order of the tests matters. Hunk lines are consumed by readHunk() and don't come past
    // here, so a removed line whose text starts with "-- " isn't mistaken for a "--- " header as
    // long as the hunk's counts hold.
    std::vector<FilePatch> run() {
        static constexpr std::u16string_view kDiffGit = u"diff --git ";
        while (m_index < m_lines.size()) {
            std::u16string_view line = m_lines[m_index];
            if (startsWith(line, kDiffGit)) {
                finishSection();
                m_started = true;
                readGitPaths(unicode::toUtf8(line.substr(kDiffGit.size())));
                ++m_index;
            } else if (startsWith(line, u"--- ") && m_index + 1 < m_lines.size() &&
                       startsWith(m_lines[m_index + 1], u"+++ ")) {
                // The first pair of headers after a "diff --git" line belongs to the section that
                // line opened. A second pair, or one after hunks, begins another file, as in a
                // plain diff without "diff --git" lines.
                if (m_sawOld || !m_hunks.empty()) finishSection();
                m_started = true;
                m_oldPath = PatchPaths::clean(unicode::toUtf8(line.substr(4)));
                m_newPath = PatchPaths::clean(unicode::toUtf8(m_lines[m_index + 1].substr(4)));
                m_oldAtEpoch = datedAtEpoch(unicode::toUtf8(line.substr(4)));
                m_newAtEpoch = datedAtEpoch(unicode::toUtf8(m_lines[m_index + 1].substr(4)));
                m_sawOld = m_sawNew = true;
                m_index += 2;
            } else if (startsWith(line, u"@@ ")) {
                std::optional<Hunk> hunk;
                // A hunk before any file header has no file to belong to; its header is skipped
                // and its lines are then passed over one by one.
                if (m_started) hunk = parseHunkHeader(line);
                // A hunk whose header ends in CR LF comes from a patch whose every line was turned to
                // CR LF; elsewhere a carriage return belongs to the line it ends, and is kept.
                m_hunkInCrlfPatch = m_carriageReturns[m_index];
                ++m_index;
                if (hunk) readHunk(std::move(*hunk));
            } else if (!m_started) {
                ++m_index;
            } else {
                readExtendedHeader(line);
                ++m_index;
            }
        }
        // No header follows the last section, so the end of the text has to close it.
        finishSection();
        return std::move(m_files);
    }

private:
    // Reads one line between a section's header and its hunks, or after them. The numbers passed
    // to substr() are the lengths of the words matched; gitMode() trims the space that may be
    // left.
    void readExtendedHeader(std::u16string_view line) {
        if (startsWith(line, u"new file mode")) {
            m_isGitNewFile = true;
            m_newMode = gitMode(line.substr(13));
        } else if (startsWith(line, u"deleted file mode")) {
            m_isGitDeletion = true;
            m_oldMode = gitMode(line.substr(17));
        } else if (startsWith(line, u"old mode ")) {
            m_oldMode = gitMode(line.substr(9));
        } else if (startsWith(line, u"new mode ")) {
            m_newMode = gitMode(line.substr(9));
        } else if (startsWith(line, u"index ")) {
            // "index 1a2b..3c4d 120000": the one mode of a section whose mode stays; only a link's
            // matters, since its text is the link's target and not a file's lines.
            std::size_t space = line.rfind(u' ');
            // The space after "index" is at 5, so a line without a mode, such as "index
            // 1a2b..3c4d", stops here and its hashes aren't read as a mode.
            if (space > 6) {
                std::optional<std::uint32_t> mode = gitMode(line.substr(space + 1));
                // The mask keeps the file type bits: 120000 passes as a link, while 100644 leaves
                // 0100000 and is ignored.
                if (mode && (*mode & 0170000) == 0120000) m_indexMode = mode;
            }
        } else if (startsWith(line, u"rename from ")) {
            // Rename and copy lines carry bare paths. The "a/" and "b/" put in front give them the
            // form of the paths in a "diff --git" line, and displayPath() takes them off again.
            // These paths replace the ones guessed from that line.
            m_gitOld = "a/" + PatchPaths::clean(unicode::toUtf8(line.substr(12))).value_or("");
            m_isGitRename = true;
        } else if (startsWith(line, u"rename to ")) {
            m_gitNew = "b/" + PatchPaths::clean(unicode::toUtf8(line.substr(10))).value_or("");
        } else if (startsWith(line, u"copy from ")) {
            m_gitOld = "a/" + PatchPaths::clean(unicode::toUtf8(line.substr(10))).value_or("");
            m_isGitCopy = true;
        } else if (startsWith(line, u"copy to ")) {
            m_gitNew = "b/" + PatchPaths::clean(unicode::toUtf8(line.substr(8))).value_or("");
        } else if ((startsWith(line, u"Binary files ") || line == u"GIT binary patch") && m_hunks.empty()) {
            // After hunks such a line is a recursive diff's note on another file, not part of this one.
            m_isBinary = true;
        }
    }

    // Splits the two paths of a "diff --git" line, which has no clear separator when names contain
    // spaces. The result is used only for a side without a "--- " or "+++ " header. Either path
    // stays absent when it can't be found.
    void readGitPaths(const std::string& rest) {
        m_gitOld.reset();
        m_gitNew.reset();
        if (startsWith(rest, "\"")) {
            // The closing quote is the first one not escaped by a backslash.
            std::size_t close = std::string::npos;
            for (std::size_t i = 1; i < rest.size(); ++i) {
                if (rest[i] == '\\') {
                    // Skips the character after the backslash, so that in "a\"b" the inner quote
                    // doesn't end the name.
                    ++i;
                } else if (rest[i] == '"') {
                    close = i;
                    break;
                }
            }
            if (rest.size() <= 1 || close == std::string::npos) return;
            m_gitOld = PatchPaths::clean(std::string_view(rest).substr(0, close + 1));
            m_gitNew = PatchPaths::clean(trimmed(std::string_view(rest).substr(close + 1)));
            return;
        }
        // The last " b/" is taken as the border: "a/my file b/my file" gives "a/my file" and "b/my
        // file". The search is for the prefix because a plain space would cut the first name in
        // two.
        std::size_t marker = rest.rfind(" b/");
        if (marker != std::string::npos) {
            m_gitOld = PatchPaths::clean(std::string_view(rest).substr(0, marker));
            m_gitNew = PatchPaths::clean(std::string_view(rest).substr(marker + 1));
            return;
        }
        // Without a " b/" the names are split at the first run of spaces, as for "x.c x.c" in a
        // diff made without prefixes.
        std::string_view text = rest;
        std::size_t first = text.find_first_not_of(' ');
        if (first == std::string_view::npos) return;
        text.remove_prefix(first);
        std::size_t gap = text.find(' ');
        m_gitOld = PatchPaths::clean(text.substr(0, gap));
        if (gap == std::string_view::npos) return;
        std::string_view second = text.substr(gap);
        std::size_t next = second.find_first_not_of(' ');
        if (next == std::string_view::npos) return;
        m_gitNew = PatchPaths::clean(second.substr(next));
    }

    // Takes lines for as long as the header's counts allow. A line that doesn't fit them ends the
    // hunk and is left for run() to look at; the hunk is kept with the lines read so far, so its
    // counts may then be larger than its lines.
    void readHunk(Hunk hunk) {
        using Kind = Hunk::Line::Kind;
        std::int64_t oldLeft = hunk.oldCount;
        std::int64_t newLeft = hunk.newCount;
        Kind last = Kind::context;
        while (m_index < m_lines.size()) {
            std::u16string_view line = m_lines[m_index];
            if (startsWith(line, u"\\")) {
                if (last != Kind::added) hunk.oldMissingNewline = true;
                if (last != Kind::removed) hunk.newMissingNewline = true;
                ++m_index;
                continue;
            }
            if (oldLeft <= 0 && newLeft <= 0) break;
            // An empty line is taken as an empty context line whose single leading space was lost
            // on the way.
            char16_t marker = line.empty() ? u' ' : line[0];
            std::u16string_view text = line.empty() ? line : line.substr(1);
            Kind kind;
            if (marker == u' ' && oldLeft > 0 && newLeft > 0) {
                kind = Kind::context;
                --oldLeft;
                --newLeft;
            } else if (marker == u'-' && oldLeft > 0) {
                kind = Kind::removed;
                --oldLeft;
            } else if (marker == u'+' && newLeft > 0) {
                kind = Kind::added;
                --newLeft;
            } else {
                break;
            }
            std::u16string kept(text);
            // parse() has cut the carriage return off. It goes back on when the hunk header had
            // none, since it is then part of the file's line.
            if (m_carriageReturns[m_index] && !m_hunkInCrlfPatch) kept += u'\r';
            hunk.lines.push_back({kind, std::move(kept)});
            last = kind;
            ++m_index;
        }
        m_hunks.push_back(std::move(hunk));
    }

    // Closes the current section, if there is one, and leaves the fields empty for the next. It is
    // harmless to call with no section open.
    void finishSection() {
        if (m_started) {
            // A "+++ " header wins over the Git line even when it names no file, so "/dev/null"
            // there leaves the new path absent instead of falling back to m_gitNew.
            std::optional<std::string> newPath = m_sawNew ? m_newPath : m_gitNew;
            std::optional<std::string> oldPath;
            if (!m_isGitNewFile) oldPath = m_sawOld ? m_oldPath : m_gitOld;
            if (m_isGitDeletion) newPath.reset();
            // A side dated at the epoch whose every range is empty is a file that side doesn't have.
            const auto absentOn = [&](bool atEpoch, bool oldSide) {
                // The date alone isn't enough, since an existing file may carry it; without hunks
                // there are no ranges to confirm it.
                return atEpoch && !m_hunks.empty() && std::all_of(m_hunks.begin(), m_hunks.end(), [&](const Hunk& h) {
                           return (oldSide ? h.oldCount : h.newCount) == 0;
                       });
            };
            if (m_sawOld && absentOn(m_oldAtEpoch, true)) oldPath.reset();
            if (m_sawNew && absentOn(m_newAtEpoch, false)) newPath.reset();
            // Without both paths there is nothing to copy; the section stays an ordinary one.
            bool copy = m_isGitCopy && !m_isGitRename && oldPath && newPath;
            bool recordable = oldPath || newPath;
            const bool modeChange = m_oldMode && m_newMode && *m_oldMode != *m_newMode && oldPath && newPath;
            // A bare "diff --git" line with two paths but no hunks, binary note, creation,
            // deletion, rename, copy or change of mode describes no change, and no file is
            // recorded.
            if (m_hunks.empty() && !m_isBinary && !m_isGitNewFile && !m_isGitRename && !m_isGitDeletion && !copy &&
                !modeChange)
                recordable = false;
            if (m_indexMode) {
                // A mode stated on a line of its own takes precedence, and a side on which the
                // file is absent gets none.
                if (!m_oldMode && oldPath) m_oldMode = m_indexMode;
                if (!m_newMode && newPath) m_newMode = m_indexMode;
            }
            if (recordable) {
                FilePatch file;
                // The id is the file's index in the result; dropped sections don't use one up.
                file.id = static_cast<int>(m_files.size());
                file.oldPath = std::move(oldPath);
                file.newPath = std::move(newPath);
                file.hunks = std::move(m_hunks);
                file.isBinary = m_isBinary;
                file.isRename = m_isGitRename;
                file.isCopy = copy;
                file.oldMode = m_oldMode;
                file.newMode = m_newMode;
                m_files.push_back(std::move(file));
            }
        }
        m_started = false;
        m_oldPath.reset();
        m_newPath.reset();
        m_sawOld = m_sawNew = false;
        m_oldAtEpoch = m_newAtEpoch = false;
        // The hunks may have been moved out just above; clear() gives the vector a known empty
        // state again.
        m_hunks.clear();
        m_isBinary = m_isGitNewFile = m_isGitDeletion = m_isGitRename = m_isGitCopy = false;
        m_gitOld.reset();
        m_gitNew.reset();
        m_oldMode.reset();
        m_newMode.reset();
        m_indexMode.reset();
    }

    std::vector<std::u16string_view> m_lines;
    std::vector<bool> m_carriageReturns;
    // Set at each "@@ " line before its hunk is read, so it needs no reset between sections.
    bool m_hunkInCrlfPatch = false;
    std::size_t m_index = 0;
    std::vector<FilePatch> m_files;
    bool m_started = false;
    std::optional<std::string> m_oldPath, m_newPath;
    // Tells a header that names no file from a header that wasn't there: in both cases the path
    // itself is absent.
    bool m_sawOld = false, m_sawNew = false;
    bool m_oldAtEpoch = false, m_newAtEpoch = false;
    std::vector<Hunk> m_hunks;
    bool m_isBinary = false, m_isGitNewFile = false, m_isGitDeletion = false, m_isGitRename = false;
    bool m_isGitCopy = false;
    std::optional<std::string> m_gitOld, m_gitNew;
    std::optional<std::uint32_t> m_oldMode, m_newMode, m_indexMode;
};

}  // namespace

// The lines the hunk expects in the old file: context and removed ones, in order.
std::vector<std::u16string> Hunk::oldLines() const {
    std::vector<std::u16string> result;
    for (const Line& line : lines)
        if (line.kind != Line::Kind::added) result.push_back(line.text);
    return result;
}

// The lines the hunk leaves in the new file: context and added ones, in order.
std::vector<std::u16string> Hunk::newLines() const {
    std::vector<std::u16string> result;
    for (const Line& line : lines)
        if (line.kind != Line::Kind::removed) result.push_back(line.text);
    return result;
}

// Prefers the new path, so a renamed file shows its new name and a deleted one its old name.
// "b/src/x.c" becomes "src/x.c"; a path with nothing behind its prefix is returned whole, as
// strip() then gives nothing.
std::string FilePatch::displayPath() const {
    std::string path = newPath ? *newPath : oldPath ? *oldPath : std::string();
    if (startsWith(path, "a/") || startsWith(path, "b/")) {
        if (auto stripped = PatchPaths::strip(path, 1)) return *stripped;
    }
    return path;
}

std::int64_t FilePatch::addedLineCount() const {
    std::int64_t count = 0;
    for (const Hunk& hunk : hunks)
        for (const Hunk::Line& line : hunk.lines) count += line.kind == Hunk::Line::Kind::added;
    return count;
}

std::int64_t FilePatch::removedLineCount() const {
    std::int64_t count = 0;
    for (const Hunk& hunk : hunks)
        for (const Hunk::Line& line : hunk.lines) count += line.kind == Hunk::Line::Kind::removed;
    return count;
}

// Builds the patch that undoes this one: paths, modes, ranges, newline marks and line kinds change
// sides, while the id and the flags stay.
FilePatch FilePatch::reversed() const {
    FilePatch result;
    result.id = id;
    result.isBinary = isBinary;
    result.isRename = isRename;
    result.isCopy = isCopy;
    result.oldMode = newMode;
    result.newMode = oldMode;
    if (createsCopy()) {
        // Undoing a copy removes the copy; its source is kept to check the copy against.
        result.oldPath = newPath;
        // The new path stays absent, so the result reads as a deletion. The removesCopy() branch
        // below puts the two paths back where they were.
        result.copySource = oldPath;
    } else if (removesCopy()) {
        result.oldPath = copySource;
        result.newPath = oldPath;
    } else {
        result.oldPath = newPath;
        result.newPath = oldPath;
        result.copySource = copySource;
    }
    result.hunks.reserve(hunks.size());
    for (const Hunk& hunk : hunks) {
        Hunk flipped;
        // A hunk at "-3,2 +3,5" becomes "-3,5 +3,2".
        flipped.oldStart = hunk.newStart;
        flipped.oldCount = hunk.newCount;
        flipped.newStart = hunk.oldStart;
        flipped.newCount = hunk.oldCount;
        flipped.oldMissingNewline = hunk.newMissingNewline;
        flipped.newMissingNewline = hunk.oldMissingNewline;
        flipped.lines.reserve(hunk.lines.size());
        // The lines keep their order, so a removed line followed by an added one comes out as an
        // added line followed by a removed one.
        for (const Hunk::Line& line : hunk.lines) {
            Hunk::Line::Kind kind = line.kind;
            if (kind == Hunk::Line::Kind::removed)
                kind = Hunk::Line::Kind::added;
            else if (kind == Hunk::Line::Kind::added)
                kind = Hunk::Line::Kind::removed;
            flipped.lines.push_back({kind, line.text});
        }
        result.hunks.push_back(std::move(flipped));
    }
    return result;
}

const std::set<std::string> Patch::fileExtensions = {"diff", "patch"};

// Cuts the text at line feeds and notes beside each line whether a carriage return stood before
// the feed; both lists have the same length, and the parser reads them by one index.
Patch Patch::parse(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    std::vector<bool> carriageReturns;
    std::size_t start = 0;
    while (true) {
        std::size_t feed = text.find(u'\n', start);
        if (feed == std::u16string_view::npos) {
            // The rest after the last line feed is a line too, and is empty when the text ends in
            // one. A carriage return at its end stays in the line, as no line feed follows it.
            lines.push_back(text.substr(start));
            carriageReturns.push_back(false);
            break;
        }
        std::size_t end = feed;
        const bool carriageReturn = end > start && text[end - 1] == u'\r';
        if (carriageReturn) --end;
        lines.push_back(text.substr(start, end - start));
        carriageReturns.push_back(carriageReturn);
        start = feed + 1;
    }
    return Patch{PatchParser(std::move(lines), std::move(carriageReturns)).run()};
}

// The converted text need only last for the inner call, since the finished patch holds strings of
// its own.
Patch Patch::parse(std::string_view utf8Text) {
    return parse(std::u16string_view(unicode::toUtf16(utf8Text)));
}

bool Patch::isPatchFile(const std::filesystem::path& file) {
    std::string extension = paths::pathExtension(file);
    if (extension.empty()) return false;
    // The extension is lowercased to match the set's entries, so "FIX.DIFF" counts as well.
    return fileExtensions.count(unicode::lowercased(std::string_view(extension))) > 0;
}

namespace PatchPaths {

// Drops leading components. Empty ones don't count, so "/a//b/c" has three: dropping 1 leaves
// "b/c", and dropping 3 gives nothing because a name must remain. A negative number drops none,
// though repeated and outer slashes still vanish.
std::optional<std::string> strip(std::string_view path, std::int64_t components) {
    std::vector<std::string_view> pieces;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view piece = path.substr(0, slash);
        if (!piece.empty()) pieces.push_back(piece);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    if (components < 0) components = 0;
    if (std::uint64_t(components) >= pieces.size()) return std::nullopt;
    std::string result;
    for (std::size_t i = std::size_t(components); i < pieces.size(); ++i) {
        if (!result.empty()) result += '/';
        result += pieces[i];
    }
    return result;
}

std::optional<std::string> clean(std::string_view path) {
    std::string result;
    if (startsWith(path, "\"")) {
        // A quoted name's spaces and tabs are its own.
        result = unquote(path);
    } else {
        // In an unquoted header the path ends at the first tab, behind which a time stamp may
        // stand.
        result = trimmed(path.substr(0, path.find('\t')));
    }
    // "/dev/null" marks the side on which the file doesn't exist, so it becomes an absent path.
    if (result.empty() || result == "/dev/null") return std::nullopt;
    return result;
}

// Removes the opening quote without checking it, and everything from the last quote on, which also
// drops a time stamp behind the name.
std::string unquote(std::string_view quoted) {
    std::string_view body = quoted.empty() ? quoted : quoted.substr(1);
    if (std::size_t last = body.rfind('"'); last != std::string_view::npos) body = body.substr(0, last);
    std::string bytes;
    bytes.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        // A backslash at the very end has nothing to escape and is kept.
        if (c != '\\' || i + 1 == body.size()) {
            bytes += c;
            continue;
        }
        char next = body[i + 1];
        if (next >= '0' && next <= '7') {
            unsigned value = 0;
            std::size_t digits = 0;
            // Up to three octal digits make one byte, so "\303\251" becomes the two UTF-8 bytes of
            // "é". Values above 255 keep their low eight bits.
            while (digits < 3 && i + 1 + digits < body.size() && body[i + 1 + digits] >= '0' &&
                   body[i + 1 + digits] <= '7') {
                value = value * 8 + unsigned(body[i + 1 + digits] - '0');
                ++digits;
            }
            bytes += static_cast<char>(value & 0xFF);
            // This passes the digits; the loop's own step passes the backslash.
            i += digits;
            continue;
        }
        switch (next) {
            case 'n': bytes += '\n'; break;
            case 'r': bytes += '\r'; break;
            case 't': bytes += '\t'; break;
            // Covers the escaped quote and backslash; an escape not known here loses its backslash
            // and keeps its character.
            default: bytes += next; break;
        }
        ++i;
    }
    // The bytes of the name as they stand, UTF-8 or not: they name the file.
    return bytes;
}

}  // namespace PatchPaths

}  // namespace brindleaf
