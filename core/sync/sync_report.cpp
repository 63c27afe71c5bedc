#include "core/sync/sync_report.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/base/files.h"

namespace brindleaf {

namespace fs = std::filesystem;
using namespace syncsupport;
using Action = SyncOperation::Action;

namespace {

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
        case Action::move: return "rename on " + target + " from " + operation.originalPath.value_or("?");
    }
    return {};
}

std::string label(const SyncOutcome::Result& result) {
    switch (result.kind) {
        case SyncOutcome::Result::Kind::done: return "DONE   ";
        case SyncOutcome::Result::Kind::notRun: return "NOT RUN";
        case SyncOutcome::Result::Kind::skipped: return "SKIPPED (" + result.text + ")";
        case SyncOutcome::Result::Kind::failed: return "FAILED  (" + result.text + ")";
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
    lines.push_back("Left:     " + left.string());
    lines.push_back("Right:    " + right.string());
    lines.push_back("Started:  " + isoDate(started));
    lines.push_back("Finished: " + isoDate(finished) + (wasStopped ? " (stopped)" : ""));
    lines.push_back("Result:   " + std::to_string(doneCount()) + " done, " + std::to_string(skippedCount()) +
                    " skipped, " + std::to_string(failedCount()) + " failed, " + std::to_string(notRunCount()) +
                    " not run, " + std::to_string(conflicts.size()) + " left alone");
    lines.emplace_back();
    for (const SyncOutcome& outcome : outcomes) {
        lines.push_back(label(outcome.result) + "  " + outcome.operation.relativePath + "  [" +
                        describe(outcome.operation) + "]");
    }
    for (const SyncConflict& conflict : conflicts) {
        lines.push_back("LEFT ALONE  " + conflict.relativePath + "  (" + conflict.reason + ")");
    }
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

std::string SyncReport::logFileName(const Date& started, int counter) {
    time_t seconds = static_cast<time_t>(unixSeconds(started));
    struct tm parts {};
    ::tzset();
    ::localtime_r(&seconds, &parts);
    char text[96];
    ::snprintf(text, sizeof text, "Sync %04d-%02d-%02d at %02d.%02d.%02d", parts.tm_year + 1900, parts.tm_mon + 1,
               parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    std::string name = text;
    if (counter > 1) name += " (" + std::to_string(counter) + ")";
    return name + ".log";
}

fs::path SyncReport::writeLog(const fs::path& folder) const {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) files::throwSystemError(error.value(), "Could not create", folder);

    // A complete file first, then a rename that never replaces an earlier log.
    std::string pattern = (folder / ".Sync.log.brindleaf-XXXXXX").string();
    std::vector<char> templ(pattern.begin(), pattern.end());
    templ.push_back('\0');
    int fd = ::mkostemp(templ.data(), O_CLOEXEC);
    if (fd < 0) files::throwSystemError(errno, "Could not write the log in", folder);
    fs::path temporary(templ.data());
    std::string text = logText();
    auto fail = [&](int code) {
        ::close(fd);
        ::unlink(temporary.c_str());
        files::throwSystemError(code, "Could not write the log in", folder);
    };
    if (!files::writeAll(fd, text)) fail(errno);
    if (::fchmod(fd, files::defaultFileMode()) != 0) fail(errno);
    if (::fsync(fd) != 0) fail(errno);
    if (::close(fd) != 0) {
        int code = errno;
        ::unlink(temporary.c_str());
        files::throwSystemError(code, "Could not write the log in", folder);
    }
    for (int counter = 1;; ++counter) {
        fs::path target = folder / logFileName(started, counter);
        try {
            files::moveNoReplace(temporary, target);
            files::syncDirectory(folder);
            return target;
        } catch (const files::SystemError& failure) {
            if (failure.code() == EEXIST && counter < 10000) continue;
            ::unlink(temporary.c_str());
            throw;
        }
    }
}

}  // namespace brindleaf
