/*
 * Converts dates to and from numbers, and answers questions about paths and failures for the sync
 * code. The date helpers split whole units from the fraction, and unixSeconds supplies the seconds
 * that the log formats. The path helpers ask the file system at the moment of the call and return
 * an empty optional where no answer can be had.
 */
#include "core/sync/sync_support.h"

#include <chrono>
#include <cmath>

namespace brindleaf::syncsupport {

using namespace std::chrono;

double secondsBetween(const Date& from, const Date& to) {
    return duration_cast<duration<double>>(to - from).count();
}

double millisecondsSince1970(const Date& date) {
    // Whole milliseconds and the rest apart, so that whole values stay exact.
    auto count = duration_cast<nanoseconds>(date.time_since_epoch()).count();
    // Division truncates toward zero, so both parts carry the sign: -1500000 ns gives -1 and
    // -500000, together -1.5 ms.
    auto whole = count / 1000000;
    auto rest = count % 1000000;
    return static_cast<double>(whole) + static_cast<double>(rest) / 1.0e6;
}

Date dateFromMillisecondsSince1970(double milliseconds) {
    // Rounding down keeps the fraction from being negative: -1.5 becomes -2 and 0.5, which is
    // -2000000 + 500000 = -1500000 ns.
    double whole = std::floor(milliseconds);
    auto nanos = static_cast<std::int64_t>(whole) * 1000000 +
                 static_cast<std::int64_t>(std::llround((milliseconds - whole) * 1.0e6));
    return Date(duration_cast<Date::duration>(nanoseconds(nanos)));
}

Date currentDate() {
    return time_point_cast<Date::duration>(system_clock::now());
}

std::int64_t unixSeconds(const Date& date) {
    // A plain cast would round toward zero and turn -0.5 into 0; floor gives -1.
    return static_cast<std::int64_t>(std::floor(duration_cast<duration<double>>(date.time_since_epoch()).count()));
}

}  // namespace brindleaf::syncsupport

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#include <vector>

#include "core/base/files.h"
#include "core/base/paths.h"
#include "core/folders/folder_comparer.h"

namespace brindleaf::syncsupport {

namespace fs = std::filesystem;

std::optional<FolderItem> currentItem(const fs::path& location) {
    struct stat st;
    // lstat also succeeds for a link whose target is gone, so such a link counts as present.
    if (::lstat(location.c_str(), &st) != 0) return std::nullopt;
    return FolderComparer::item(location, /*readingTags=*/false);
}

std::string reasonText(const std::exception& error) {
    if (auto* system = dynamic_cast<const files::SystemError*>(&error)) return files::errnoMessage(system->code());
    // Also for errors of the standard library's file operations, which a trash function may use.
    if (auto* system = dynamic_cast<const std::system_error*>(&error)) {
        const std::error_category& category = system->code().category();
        // Codes of these two categories are errno values here; those of another category would
        // give a wrong message and fall through.
        if (category == std::generic_category() || category == std::system_category())
            return files::errnoMessage(system->code().value());
    }
    if (auto* failure = dynamic_cast<const Error*>(&error)) return failure->description();
    return error.what();
}

fs::path standardizedRoot(const fs::path& path) {
    std::error_code error;
    fs::path here = path.is_absolute() ? fs::path("/") : fs::current_path(error);
    // Without a current folder the path is only tidied and may stay relative.
    if (error) return paths::standardized(path);
    return paths::absoluteStandardized(path, here);
}

std::optional<fs::path> resolvedPath(const fs::path& path) {
    // Strips last components until realpath succeeds, then puts them back. With only /a existing,
    // /a/b/c collects c, then b, and the reverse walk appends b, then c.
    fs::path existing = path;
    std::vector<std::string> missing;
    for (;;) {
        char buffer[PATH_MAX];
        if (::realpath(existing.c_str(), buffer)) {
            fs::path result(buffer);
            for (auto it = missing.rbegin(); it != missing.rend(); ++it) result /= *it;
            return result;
        }
        // Only a missing piece, or a file in place of a folder, justifies going up; other errors
        // end the search.
        if (errno != ENOENT && errno != ENOTDIR) return std::nullopt;
        std::string last = paths::lastPathComponent(existing);
        fs::path parent = paths::deletingLastPathComponent(existing);
        // Ends the loop once there is nothing left to strip.
        if (last.empty() || parent == existing || parent.empty()) return std::nullopt;
        missing.push_back(last);
        existing = parent;
    }
}

}  // namespace brindleaf::syncsupport
