/*
 * Builds HTML pages as UTF-8 strings: a side-by-side file comparison, a folder comparison table
 * and a patch preview. The two comparisons collect table rows in a string, wrap them in a table
 * and hand that to page, which adds the head, style, title, facts and footer. The patch preview
 * writes its own page shell and style instead. Body markup is passed along as it is, so names and
 * text from outside go through appendEscaped at the moment they are added, while titles and facts
 * stay raw until the page shell is written.
 */
#include "core/reports/html_report.h"

#include <unicode/brkiter.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

#include "core/base/byte_count.h"
#include "core/base/locale_format.h"
#include "core/base/paths.h"
#include "core/base/unicode.h"
#include "core/patches/patch.h"
#include "core/text/text_lines.h"

namespace brindleaf::HTMLReport {

namespace {

// Null means the character stands for itself, and hasSpecial relies on that. A character added
// here is picked up there, but the UTF-8 overload of appendEscaped has its own list of the same
// five characters, which must be kept in step.
const char* entity(char16_t c) {
    switch (c) {
        case u'&': return "&amp;";
        case u'<': return "&lt;";
        case u'>': return "&gt;";
        case u'"': return "&quot;";
        case u'\'': return "&#39;";
        default: return nullptr;
    }
}

// Looking at single UTF-16 units is enough, because the characters searched for are ASCII and
// neither half of a surrogate pair can equal one of them.
bool hasSpecial(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return entity(c) != nullptr; });
}

void appendUtf8(std::string& out, std::u16string_view text) {
    // A unit below 0x80 has the same value as its one UTF-8 byte, so pure ASCII is copied by
    // narrowing. One higher unit sends the whole text through the converter, which must see
    // surrogate pairs together.
    if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; })) {
        for (char16_t c : text) out += char(c);
        return;
    }
    out += unicode::toUtf8(text);
}

// Replacement goes by grapheme cluster, so the breaker only runs for texts holding a candidate.
void appendEscaped(std::string& out, std::u16string_view text) {
    if (!hasSpecial(text)) {
        appendUtf8(out, text);
        return;
    }
    // One breaker per thread is kept between calls, so a page with many escaped cells doesn't
    // create one for each.
    thread_local unicode::GraphemeBreaker breaker;
    std::vector<std::size_t> bounds = breaker.boundaries(text);
    // Neighbouring bounds enclose one cluster, so n bounds give n - 1 clusters. Writing the
    // condition as i + 1 < size also keeps an empty list from wrapping around, as size() - 1
    // would.
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        std::u16string_view cluster = text.substr(bounds[i], bounds[i + 1] - bounds[i]);
        const char* replacement = cluster.size() == 1 ? entity(cluster[0]) : nullptr;
        if (replacement)
            out += replacement;
        else
            appendUtf8(out, cluster);
    }
}

// Names from the file system may not be UTF-8: they go through the lenient conversion, so the page
// stays UTF-8 with U+FFFD in their place.
void appendEscaped(std::string& out, std::string_view utf8) {
    // Both tests must pass before the bytes are copied. Without the validity check, a name with
    // broken bytes but no markup characters would put those bytes straight into the page.
    if (utf8.find_first_of("&<>\"'") == std::string_view::npos && unicode::isValidUtf8(utf8)) {
        out += utf8;
        return;
    }
    // The explicit view selects the UTF-16 overload, which then does the replacement on the
    // converted text.
    appendEscaped(out, std::u16string_view(unicode::toUtf16(utf8)));
}

// The length of the first `count` grapheme clusters of `text`, looking no further than needed.
std::size_t clusterPrefixLength(std::u16string_view text, std::size_t count) {
    // A cluster takes at least one UTF-16 unit, so a text with no more units than `count` can't
    // hold more clusters than that, and ICU isn't needed.
    if (text.size() <= count) return text.size();
    UErrorCode status = U_ZERO_ERROR;
    // The root locale keeps the cut independent of the user's language settings.
    std::unique_ptr<icu::BreakIterator> breaker(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // The UText refers to the caller's characters without copying them. Passing null makes ICU
    // allocate the UText itself, so each way out from here has to close it.
    UText* utext = utext_openUChars(nullptr, text.data(), std::int64_t(text.size()), &status);
    // When ICU can't be set up, the full length is returned, so the caller shows the text uncut
    // rather than nothing.
    if (U_FAILURE(status) || !breaker) {
        if (utext) utext_close(utext);
        return text.size();
    }
    breaker->setText(utext, status);
    // After setText the breaker stands at the start, so next(count) moves over that many clusters
    // at once. It gives DONE when the text ends sooner, and the full length is then the answer.
    std::int32_t end = U_SUCCESS(status) ? breaker->next(std::int32_t(count)) : icu::BreakIterator::DONE;
    utext_close(utext);
    return end == icu::BreakIterator::DONE ? text.size() : std::size_t(end);
}

// Line counters of a hunk start at header numbers, which may be anything.
std::int64_t advance(std::int64_t& counter) {
    // Hands out the current number and then steps on. At INT64_MAX the counter stays put, since
    // overflowing a signed integer is undefined, and later rows repeat that number.
    std::int64_t value = counter;
    if (counter < INT64_MAX) ++counter;
    return value;
}

// The class names here must match those written by fileComparison and folderComparison. Colours
// are variables, so the dark scheme replaces only the :root values. The pre-wrap rule keeps
// indentation in diff cells visible, and the print rules repeat the table head on each page and
// avoid splitting a row.
const char* const kReportStyle =
    ":root {\n"
    "  color-scheme: light dark;\n"
    "  --bg: #fff; --fg: #1d1d1f; --muted: #6e6e73; --line: #d2d2d7;\n"
    "  --del: #ffe4e1; --ins: #e3f6e5; --chg: #fff4d6; --pad: #f5f5f7; --warn: #f3e8ff;\n"
    "}\n"
    "@media (prefers-color-scheme: dark) {\n"
    "  :root {\n"
    "    --bg: #1e1e1e; --fg: #f5f5f7; --muted: #a1a1a6; --line: #3a3a3c;\n"
    "    --del: #4a2326; --ins: #1f3d27; --chg: #43391c; --pad: #2a2a2c; --warn: #3a2a4a;\n"
    "  }\n"
    "}\n"
    "body { margin: 24px; background: var(--bg); color: var(--fg); "
    "font: 13px -apple-system, BlinkMacSystemFont, \"Helvetica Neue\", sans-serif; }\n"
    "h1 { font-size: 20px; margin: 0 0 6px; }\n"
    "ul.facts { margin: 0 0 16px; padding: 0; list-style: none; color: var(--muted); }\n"
    "table { border-collapse: collapse; width: 100%; table-layout: fixed; }\n"
    "th { text-align: left; padding: 6px 8px; border-bottom: 1px solid var(--line); }\n"
    "td { padding: 1px 8px; vertical-align: top; }\n"
    "table.diff td { font: 12px ui-monospace, Menlo, monospace; white-space: pre-wrap; word-break: break-all; }\n"
    "col.n { width: 4em; }\n"
    "td.num { color: var(--muted); text-align: right; user-select: none; }\n"
    "td.del { background: var(--del); }\n"
    "td.ins { background: var(--ins); }\n"
    "td.pad { background: var(--pad); }\n"
    "tr.fold td { text-align: center; color: var(--muted); background: var(--pad); font-style: italic; "
    "padding: 3px; }\n"
    "table.folders td { padding: 3px 8px; border-bottom: 1px solid var(--line); overflow: hidden; "
    "text-overflow: ellipsis; white-space: nowrap; }\n"
    "table.folders td.size { text-align: right; }\n"
    "tr.del td.status { background: var(--del); }\n"
    "tr.ins td.status { background: var(--ins); }\n"
    "tr.chg td.status { background: var(--chg); }\n"
    "tr.warn td.status { background: var(--warn); }\n"
    "tr.same { color: var(--muted); }\n"
    "footer { margin-top: 16px; color: var(--muted); font-size: 11px; }\n"
    "@media print {\n"
    "  body { margin: 0; }\n"
    "  thead { display: table-header-group; }\n"
    "  tr { break-inside: avoid; }\n"
    "}\n";

// Belongs to patchPreview alone. Unlike the comparison report, which tints single cells, the
// preview tints whole rows through tr.ins and tr.del. The 1% width lets the number columns shrink
// to their digits.
const char* const kPreviewStyle =
    ":root {\n"
    "  color-scheme: light dark;\n"
    "  --ins: #e6f6ea; --del: #fde8e8; --hunk: #eef2fb; --muted: #6b7280; --line: #e5e7eb;\n"
    "}\n"
    "@media (prefers-color-scheme: dark) {\n"
    "  :root { --ins: #16351f; --del: #3d1a1c; --hunk: #1d2433; --muted: #9ca3af; --line: #374151; }\n"
    "}\n"
    "body { font: 12px -apple-system, sans-serif; margin: 16px; }\n"
    ".summary { color: var(--muted); margin: 0 0 12px; }\n"
    "section { margin-bottom: 18px; border: 1px solid var(--line); border-radius: 6px; overflow: hidden; }\n"
    "h2 { font-size: 13px; margin: 0; padding: 7px 10px; border-bottom: 1px solid var(--line); }\n"
    ".kind { font-weight: normal; color: var(--muted); }\n"
    ".counts { float: right; font: 11px ui-monospace, Menlo, monospace; }\n"
    ".plus { color: #1a7f37; }\n"
    ".minus { color: #cf222e; }\n"
    "table { border-collapse: collapse; width: 100%; font: 11.5px ui-monospace, Menlo, monospace; }\n"
    "td { padding: 0 8px; white-space: pre-wrap; word-break: break-all; vertical-align: top; }\n"
    "td.n { width: 1%; color: var(--muted); text-align: right; white-space: nowrap; user-select: none; }\n"
    "tr.ins { background: var(--ins); }\n"
    "tr.del { background: var(--del); }\n"
    "tr.hunk td { background: var(--hunk); color: var(--muted); padding: 2px 8px; }\n"
    "pre.plain { font: 11.5px ui-monospace, Menlo, monospace; white-space: pre-wrap; }\n";

// `title` and `facts` must arrive unescaped, because they are escaped here and doing it twice
// would show "&" as "&amp;". `body` is finished markup and goes in untouched, so its text must
// already be escaped.
std::string page(std::string_view title, const std::vector<std::string>& facts, Date generated,
                 const std::string& locale, const std::string& body) {
    std::string out;
    out.reserve(body.size() + 4096);
    out +=
        "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    appendEscaped(out, title);
    out += "</title>\n<style>\n";
    out += kReportStyle;
    out += "</style>\n</head>\n<body>\n<h1>";
    appendEscaped(out, title);
    out += "</h1>\n<ul class=\"facts\">";
    for (const std::string& fact : facts) {
        out += "<li>";
        appendEscaped(out, fact);
        out += "</li>";
    }
    out += "</ul>\n";
    out += body;
    out += "\n<footer>Generated by Brindleaf on ";
    appendEscaped(out, formatDate(generated, icu::DateFormat::kLong, icu::DateFormat::kShort, locale));
    out += ".</footer>\n</body>\n</html>\n";
    return out;
}

// Plain digits without grouping or locale, which also makes the result usable inside a style
// attribute.
std::string number(std::int64_t value) {
    return std::to_string(value);
}

}  // namespace

std::string escape(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    appendEscaped(out, utf8);
    return out;
}

std::string escape(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    appendEscaped(out, text);
    return out;
}

// `diff` has to come from these same two texts, as its blocks are ranges of line indexes into the
// splits made below. An empty `context` shows every unchanged line, while a number folds long
// unchanged runs down to that many lines beside a neighbouring block.
std::string fileComparison(std::string_view leftTitle, std::string_view rightTitle, std::u16string_view leftText,
                           std::u16string_view rightText, const LineDiffResult& diff,
                           const std::optional<std::string>& optionsSummary, std::optional<std::int64_t> context,
                           Date generated, const std::string& locale) {
    if (context && *context < 0) context = 0;
    TextLines::Slices left = TextLines::split(leftText);
    TextLines::Slices right = TextLines::split(rightText);
    std::string rows;
    rows.reserve((leftText.size() + rightText.size()) * 2 + 256);

    // Writes the number cell and the text cell for row k of one side. A side that has run out of
    // lines gets a blank pair, so the table keeps four columns: with 2 lines on the left and 5 on
    // the right, rows 2 to 4 are blank on the left. Indexes count from 0 and the printed numbers
    // from 1. An index outside the split lines also gives a blank pair instead of reading past the
    // end.
    auto cell = [&](const TextLines::Slices& side, const IndexRange& range, std::int64_t k, const char* cls) {
        std::int64_t index = range.lowerBound + k;
        if (k >= range.count() || index < 0 || index >= std::int64_t(side.lines.size())) {
            rows += "<td class=\"num\"></td><td class=\"pad\"></td>";
            return;
        }
        rows += "<td class=\"num\">";
        rows += number(index + 1);
        rows += "</td><td class=\"";
        rows += cls;
        rows += "\">";
        appendEscaped(rows, side.lines[std::size_t(index)]);
        rows += "</td>";
    };
    // Rows `from` ..< `to` of a block; for the tail of a folded block the two sides are counted
    // from their own ends.
    auto writeRows = [&](const DiffBlock& block, const char* leftClass, const char* rightClass, std::int64_t from,
                         std::int64_t to) {
        for (std::int64_t k = from; k < to; ++k) {
            rows += "<tr>";
            cell(left, block.left, k, leftClass);
            cell(right, block.right, k, rightClass);
            rows += "</tr>\n";
        }
    };

    const std::vector<DiffBlock>& blocks = diff.blocks();
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const DiffBlock& block = blocks[b];
        std::int64_t leftCount = block.left.count(), rightCount = block.right.count();
        std::int64_t rowCount = std::max(leftCount, rightCount);
        // Inside this switch, continue moves on to the next block, so only equal blocks reach the
        // folding below.
        switch (block.kind) {
            case DiffBlockKind::inserted: writeRows(block, "pad", "ins", 0, rowCount); continue;
            case DiffBlockKind::deleted: writeRows(block, "del", "pad", 0, rowCount); continue;
            case DiffBlockKind::changed: writeRows(block, "del", "ins", 0, rowCount); continue;
            case DiffBlockKind::equal: break;
        }
        // An equal block may have a different number of lines on each side, so the shorter side
        // decides about folding. That keeps the lines shown at the start and at the end from
        // overlapping on either side.
        std::int64_t smaller = std::min(leftCount, rightCount);
        // With a context of 3, a run of 7 lines is written whole, since 2 * 3 + 1 = 7. A run of 8
        // between two other blocks is folded into 3 lines, a fold row for 2, and 3 lines.
        if (!context || 2 * *context + 1 >= smaller) {
            writeRows(block, "same", "same", 0, rowCount);
            continue;
        }
        // Context is kept only next to another block: the first block has nothing above it and the
        // last nothing below. An equal block that is the only one therefore folds completely once
        // it is long enough.
        std::int64_t head = b == 0 ? 0 : *context;
        std::int64_t tail = b + 1 == blocks.size() ? 0 : *context;
        writeRows(block, "same", "same", 0, head);
        // Counted in table rows, thus by the longer side when the two differ.
        std::int64_t hidden = rowCount - head - tail;
        rows += "<tr class=\"fold\"><td colspan=\"4\">";
        rows += number(hidden);
        rows += hidden == 1 ? " unchanged line" : " unchanged lines";
        rows += "</td></tr>\n";
        if (tail > 0) {
            DiffBlock ending = block;
            ending.left.lowerBound = block.left.upperBound - tail;
            ending.right.lowerBound = block.right.upperBound - tail;
            writeRows(ending, "same", "same", 0, tail);
        }
    }

    std::string body =
        "<table class=\"diff\">\n<colgroup><col class=\"n\"><col><col class=\"n\"><col></colgroup>\n"
        "<thead><tr><th colspan=\"2\">";
    appendEscaped(body, leftTitle);
    body += "</th><th colspan=\"2\">";
    appendEscaped(body, rightTitle);
    body += "</th></tr></thead>\n<tbody>\n";
    body += rows;
    body += "</tbody>\n</table>";

    std::vector<std::string> facts;
    std::int64_t differences = std::int64_t(diff.differences().size());
    if (differences > 0) {
        facts.push_back(number(differences) + (differences == 1 ? " difference: " : " differences: ") +
                        number(diff.statistics().deletedLines) + " lines only on the left, " +
                        number(diff.statistics().insertedLines) + " only on the right");
    } else {
        facts.push_back("No differences");
    }
    if (optionsSummary) facts.push_back(*optionsSummary);
    // Joined unescaped, because page escapes the title for both places where it appears.
    std::string title = std::string(leftTitle) + " ↔ " + std::string(rightTitle);
    return page(title, facts, generated, locale, body);
}

// Writes one row per node, a parent before its children, so the nested tree becomes a flat table
// in reading order. The nodes are shown as given: `showsOnlyDifferences` filters nothing here and
// only changes the wording.
std::string folderComparison(const std::filesystem::path& left, const std::filesystem::path& right,
                             const std::vector<FolderComparisonNode>& nodes, const FolderComparisonSummary& summary,
                             bool showsOnlyDifferences, Date generated, const std::string& locale) {
    // Built once and shared by all rows, rather than set up again for each date.
    DateFormatter dates(icu::DateFormat::kMedium, icu::DateFormat::kShort, locale);
    std::string rows;
    // Adds exactly two cells whether or not the item exists, which keeps the right side's columns
    // in place when the left side is missing. A folder's size and an unknown date leave their cell
    // blank.
    auto itemCells = [&](const std::optional<FolderItem>& item) {
        if (!item) {
            rows += "<td></td><td></td>";
            return;
        }
        rows += "<td class=\"size\">";
        // The size is unsigned, so it is capped at the largest signed 64-bit value before
        // formatting.
        if (!item->isFolder()) rows += formatByteCount(std::min<std::uint64_t>(item->size, INT64_MAX));
        rows += "</td><td>";
        if (item->modificationDate) appendEscaped(rows, dates.format(*item->modificationDate));
        rows += "</td>";
    };
    // A lambda can't call itself by name, so it receives itself as `self` and passes that on to
    // the children with the depth raised by one.
    auto writeNode = [&](auto& self, const FolderComparisonNode& node, std::int64_t depth) -> void {
        const char* cls = "same";
        std::string status;
        switch (node.status.type) {
            case FolderComparisonStatus::identical:
                cls = "same";
                status = "Same";
                break;
            case FolderComparisonStatus::different:
                cls = "chg";
                status = "Different";
                break;
            case FolderComparisonStatus::leftOnly:
                cls = "del";
                status = "Left only";
                break;
            case FolderComparisonStatus::rightOnly:
                cls = "ins";
                status = "Right only";
                break;
            case FolderComparisonStatus::kindMismatch:
                cls = "warn";
                status = node.statusTitle();
                break;
            case FolderComparisonStatus::unreadable:
                cls = "warn";
                // The message is joined in raw, as the whole status is escaped when its cell is
                // written.
                status = "Can't read — " + node.status.message();
                break;
        }
        rows += "<tr class=\"";
        rows += cls;
        rows += "\"><td style=\"padding-left:";
        // Each level indents by 18 pixels on top of the 8 pixels of normal padding: depth 0 gives
        // 8, depth 2 gives 44.
        rows += number(18 * depth + 8);
        rows += "px\">";
        // The mark depends on `children` being set, not on its length, so an empty list still gets
        // it.
        if (node.children) rows += "\xF0\x9F\x93\x81 ";
        appendEscaped(rows, node.name());
        rows += "</td><td class=\"status\">";
        appendEscaped(rows, status);
        rows += "</td>";
        itemCells(node.left);
        itemCells(node.right);
        rows += "</tr>\n";
        if (node.children)
            for (const FolderComparisonNode& child : *node.children) self(self, child, depth + 1);
    };
    for (const FolderComparisonNode& node : nodes) writeNode(writeNode, node, 0);
    // The colspan covers all six columns of the head. With the filter on, an empty list says only
    // that nothing differs, so the folders are called empty only when it is off.
    if (nodes.empty()) {
        rows += "<tr class=\"fold\"><td colspan=\"6\">";
        rows += showsOnlyDifferences ? "No differences" : "Both folders are empty";
        rows += "</td></tr>";
    }

    std::string body =
        "<table class=\"folders\">\n<thead><tr><th>Name</th><th>Status</th><th>Left Size</th><th>Left Modified</th>"
        "<th>Right Size</th><th>Right Modified</th></tr></thead>\n<tbody>\n";
    body += rows;
    body += "</tbody>\n</table>";

    // The total is the differing items plus the identical ones: 3 differing and 7 identical read
    // as "3 of 10 items differ".
    long differences = summary.differences();
    std::vector<std::string> facts = {
        "Left: " + left.string(), "Right: " + right.string(),
        std::to_string(differences) + " of " + std::to_string(differences + summary.identical) + " items differ — " +
            std::to_string(summary.different) + " different, " + std::to_string(summary.leftOnly) +
            " only on the left, " + std::to_string(summary.rightOnly) + " only on the right"};
    if (showsOnlyDifferences) facts.push_back("Showing only differences");
    std::string title = paths::lastPathComponent(left) + " ↔ " + paths::lastPathComponent(right);
    return page(title, facts, generated, locale, body);
}

// `maximumLines` limits the hunk lines of the whole preview, not of each file, and headings and
// hunk header rows don't count towards it. Text in which the parser finds no files is shown as
// plain text under a limit of its own.
std::string patchPreview(std::u16string_view text, std::string_view title, std::int64_t maximumLines) {
    Patch patch = Patch::parse(text);
    std::string body;
    if (patch.files.empty()) {
        body += "<pre class=\"plain\">";
        // The first 1,000,000 characters (grapheme clusters).
        constexpr std::size_t kLimit = 1'000'000;
        // Cutting at a cluster boundary keeps a surrogate pair or a combined character from being
        // split at the end.
        std::u16string_view shown = text.substr(0, clusterPrefixLength(text, kLimit));
        appendEscaped(body, shown);
        body += "</pre>";
    } else {
        // Summed over the whole patch before any rows are written, so the summary stays complete
        // even when the listing below is cut short.
        std::int64_t added = 0, removed = 0;
        for (const FilePatch& file : patch.files) {
            added += file.addedLineCount();
            removed += file.removedLineCount();
        }
        body += "<p class=\"summary\">" + number(std::int64_t(patch.files.size())) +
                (patch.files.size() == 1 ? " file" : " files") + " · <span class=\"plus\">+" + number(added) +
                "</span> <span class=\"minus\">−" + number(removed) + "</span></p>\n";
        std::int64_t written = 0;
        bool cut = false;
        for (const FilePatch& file : patch.files) {
            if (cut) break;
            // The new path is preferred, and the old one serves files that no longer have a new
            // one. With neither, the heading has an empty name.
            std::string path = file.newPath ? *file.newPath : file.oldPath ? *file.oldPath : std::string();
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. Other paths keep their first folder, and a path for which strip gives no
            // result stays as it was.
            if (path.rfind("a/", 0) == 0 || path.rfind("b/", 0) == 0) {
                if (auto stripped = PatchPaths::strip(path, 1)) path = *stripped;
            }
            // A missing path takes precedence over the rename flag, so "renamed" needs both paths.
            // Binary is added to whatever was chosen, as in "renamed, binary". The label consists
            // of fixed words only and is added without escaping.
            std::string label;
            if (!file.oldPath)
                label = "new file";
            else if (!file.newPath)
                label = "deleted";
            else if (file.isRename)
                label = "renamed";
            if (file.isBinary) label = label.empty() ? "binary" : label + ", binary";
            body += "<section><h2>";
            appendEscaped(body, path);
            if (!label.empty()) body += " <span class=\"kind\">" + label + "</span>";
            body += " <span class=\"counts\"><span class=\"plus\">+" + number(file.addedLineCount()) +
                    "</span> <span class=\"minus\">−" + number(file.removedLineCount()) + "</span></span></h2>\n";
            // Without hunks the file is its heading alone, and the section closes here because no
            // table has been opened.
            if (file.hunks.empty()) {
                body += "</section>\n";
                continue;
            }
            body += "<table>\n";
            for (const Hunk& hunk : file.hunks) {
                if (cut) break;
                body += "<tr class=\"hunk\"><td></td><td></td><td>@@ −" + number(hunk.oldStart) + "," +
                        number(hunk.oldCount) + " +" + number(hunk.newStart) + "," + number(hunk.newCount) +
                        " @@</td></tr>\n";
                // Both counters start anew from each hunk's header, so lines skipped between hunks
                // need no tracking.
                std::int64_t oldLine = hunk.oldStart, newLine = hunk.newStart;
                for (const Hunk::Line& line : hunk.lines) {
                    // Tested before a line is written, so a patch with exactly `maximumLines`
                    // lines ends without the notice and only a further line brings it up. The open
                    // table and section are closed here, and `cut` then stops the hunk loop and
                    // the file loop.
                    if (written >= maximumLines) {
                        body += "</table></section>\n<p class=\"summary\">The rest of the patch isn't shown.</p>\n";
                        cut = true;
                        break;
                    }
                    ++written;
                    // A removed line advances only the old counter, an added line only the new
                    // one, and a context line both. From old 10 and new 12, the sequence context,
                    // removed, added, context shows 10 and 12, then 11, then 13, then 12 and 14.
                    switch (line.kind) {
                        case Hunk::Line::Kind::removed:
                            body += "<tr class=\"del\"><td class=\"n\">" + number(advance(oldLine)) +
                                    "</td><td class=\"n\"></td><td>−";
                            break;
                        case Hunk::Line::Kind::added:
                            body += "<tr class=\"ins\"><td class=\"n\"></td><td class=\"n\">" +
                                    number(advance(newLine)) + "</td><td>+";
                            break;
                        case Hunk::Line::Kind::context:
                            body += "<tr><td class=\"n\">" + number(advance(oldLine)) + "</td><td class=\"n\">" +
                                    number(advance(newLine)) + "</td><td> ";
                            break;
                    }
                    // The sign was already written by the switch, so the text follows it in the
                    // same cell.
                    appendEscaped(body, line.text);
                    body += "</td></tr>\n";
                }
            }
            // After a cut the closing tags are already in place, and a second set would unbalance
            // the markup.
            if (!cut) body += "</table></section>\n";
        }
    }
    std::string out = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>";
    // This shell doesn't go through page, so the title has to be escaped here.
    appendEscaped(out, title);
    out += "</title>\n<meta name=\"color-scheme\" content=\"light dark\">\n<style>\n";
    out += kPreviewStyle;
    out += "</style></head>\n<body>\n";
    out += body;
    out += "\n</body></html>";
    return out;
}

}  // namespace brindleaf::HTMLReport
