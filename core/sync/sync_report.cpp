/*
 * Turns the record of a sync run into plain text and stores it as a new log file. writeLog makes
 * the folder, renders the text once through logText and then tries the names from logFileName
 * until one is free. Paths, reasons and messages go through shown before they enter a line, so an
 * entry stays on one line whatever its file is called. Dates inside the log are in UTC, while the
 * file name uses local time.
 */
#include "core/sync/sync_report.h"

#include <stdio.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/files.h"
#include "core/base/unicode.h"
#include "core/diff/unified_diff.h"

namespace brindleaf {

namespace fs = std::filesystem;
using namespace syncsupport;
using Action = SyncOperation::Action;

namespace {

// The code point of the two- or three-byte UTF-8 sequence at `at`, with its length; none for
// anything else (ASCII, four-byte sequences and bytes that are not UTF-8 are kept as they are).
std::optional<std::pair<char32_t, std::size_t>> shortSequenceAt(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    auto continuation = [&](std::size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
    const unsigned char lead = byte(at);
    // 0xC0 and 0xC1 could only start overlong forms, so they are left out. The bytes C2 85 give (2
    // << 6) | 5 = U+0085.
    if (lead >= 0xC2 && lead < 0xE0 && continuation(at + 1))
        return std::pair{static_cast<char32_t>(((lead & 0x1F) << 6) | (byte(at + 1) & 0x3F)), std::size_t(2)};
    if (lead >= 0xE0 && lead < 0xF0 && continuation(at + 1) && continuation(at + 2)) {
        char32_t c = ((lead & 0x0F) << 12) | ((byte(at + 1) & 0x3F) << 6) | (byte(at + 2) & 0x3F);
        // Smaller values are overlong forms of shorter sequences. E2 80 AE gives 0x2000 | 0 | 0x2E
        // = U+202E and passes.
        if (c >= 0x800) return std::pair{c, std::size_t(3)};
    }
    return std::nullopt;
}

// Texts with control characters are quoted as the command line shows them, so that a line feed
// in a file name or a message cannot forge a log line; characters that would hide or reorder a
// name (bidirectional overrides, zero-width spaces, C1 controls) are written "<U+202E>", as the
// windows show them.
std::string shown(const std::string& text) {
    // Only ASCII controls lead to quoting; the bytes of a longer UTF-8 sequence are all 0x80 or
    // above and cannot match.
    bool control = std::any_of(text.begin(), text.end(), [](char c) {
        unsigned char byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    // Quoting runs first over the original bytes; code points are replaced afterwards, inside the
    // quotes if there are any.
    const std::string quoted = control ? UnifiedDiff::quotedLabel(text) : text;
    std::string out;
    out.reserve(quoted.size());
    for (std::size_t i = 0; i < quoted.size();) {
        if (auto sequence = shortSequenceAt(quoted, i); sequence && unicode::isShownAsCodePoint(sequence->first)) {
            // Sequences of at most three bytes stop at U+FFFF, so the longest code takes 8
            // characters and the terminator.
            char code[16];
            ::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(sequence->first));
            out += code;
            i += sequence->second;
        } else {
            // Copying byte by byte keeps four-byte sequences whole, since their continuation bytes
            // are below 0xC2 and start no match.
            out.push_back(quoted[i++]);
        }
    }
    return out;
}

std::string isoDate(const Date& date) {
    time_t seconds = static_cast<time_t>(unixSeconds(date));
    struct tm parts {};
    ::gmtime_r(&seconds, &parts);
    char text[64];
    ::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
               parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::string describe(const SyncOperation& operation) {
    std::string target = sideWord(operation.target);
    switch (operation.action) {
        case Action::createFolder: return "create folder on " + target;
        case Action::copy: return "copy " + sideWord(operation.source()) + " \u2192 " + target;
        case Action::replace: return "replace on " + target + " (old version to Trash)";
        case Action::moveToTrash: return "move to Trash on " + target;
        case Action::move:
            // A move without a recorded original path still gets its line, with a question mark
            // for the old name.
            return "rename on " + target + " from " + (operation.originalPath ? shown(*operation.originalPath) : "?");
    }
    return {};
}

std::string label(const SyncOutcome::Result& result) {
    switch (result.kind) {
        // Padded to seven characters, the width of NOT RUN, so that the paths of done and not-run
        // entries start in the same column.
        case SyncOutcome::Result::Kind::done: return "DONE   ";
        case SyncOutcome::Result::Kind::notRun: return "NOT RUN";
        case SyncOutcome::Result::Kind::skipped: return "SKIPPED (" + shown(result.text) + ")";
        case SyncOutcome::Result::Kind::failed: return "FAILED  (" + shown(result.text) + ")";
    }
    return {};
}

}  // namespace

int SyncReport::count(SyncOutcome::Result::Kind kind) const {
    int n = 0;
    for (const SyncOutcome& outcome : outcomes) n += outcome.result.kind == kind ? 1 : 0;
    return n;
}

std::string SyncReport::logText() const {
    std::vector<std::string> lines;
    lines.push_back("Brindleaf folder sync \u2014 " + mode.title());
    lines.push_back("Left:     " + shown(left.string()));
    lines.push_back("Right:    " + shown(right.string()));
    lines.push_back("Started:  " + isoDate(started));
    lines.push_back("Finished: " + isoDate(finished) + (wasStopped ? " (stopped)" : ""));
    // Conflicts have no outcome, so they are counted from their own list and appear only as left
    // alone.
    lines.push_back("Result:   " + std::to_string(doneCount()) + " done, " + std::to_string(skippedCount()) +
                    " skipped, " + std::to_string(failedCount()) + " failed, " + std::to_string(notRunCount()) +
                    " not run, " + std::to_string(conflicts.size()) + " left alone");
    // This blank line stays even when no entry follows, so such a log ends in two line feeds.
    lines.emplace_back();
    for (const SyncOutcome& outcome : outcomes) {
        lines.push_back(label(outcome.result) + "  " + shown(outcome.operation.relativePath) + "  [" +
                        describe(outcome.operation) + "]");
    }
    for (const SyncConflict& conflict : conflicts) {
        lines.push_back("LEFT ALONE  " + shown(conflict.relativePath) + "  (" + shown(conflict.reason) + ")");
    }
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

std::string SyncReport::logFileName(const Date& started, int counter) {
    // localtime_r is not required to read TZ by itself, hence the tzset call before it.
    time_t seconds = static_cast<time_t>(unixSeconds(started));
    struct tm parts {};
    ::tzset();
    ::localtime_r(&seconds, &parts);
    char text[96];
    ::snprintf(text, sizeof text, "Sync %04d-%02d-%02d at %02d.%02d.%02d", parts.tm_year + 1900, parts.tm_mon + 1,
               parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    std::string name = text;
    // Counter 1 is the plain name; counter 2 puts " (2)" before the extension.
    if (counter > 1) name += " (" + std::to_string(counter) + ")";
    return name + ".log";
}

fs::path SyncReport::writeLog(const fs::path& folder) const {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) files::throwSystemError(error.value(), "Could not create", folder);

    // Each attempt is a complete file put in place without replacing an earlier log.
    std::string text = logText();
    for (int counter = 1;; ++counter) {
        fs::path target = folder / logFileName(started, counter);
        try {
            files::writeAtomically(target, text, {.mode = files::defaultFileMode(), .noReplace = true});
            return target;
        } catch (const files::SystemError& failure) {
            // Only a taken name moves on to the next counter; other errors, and a name still taken
            // at 10000, reach the caller. The clash is learnt from the write itself and not from
            // an earlier existence check, which another process could outdate.
            if (failure.code() == EEXIST && counter < 10000) continue;
            throw;
        }
    }
}

}  // namespace brindleaf
