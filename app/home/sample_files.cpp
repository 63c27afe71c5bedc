/*
 * Creates a small set of sample files and folders for comparison below a given root. A constant
 * table holds the place and the bytes of each entry; `locations` derives the four paths from the
 * root without touching the disk, and `prepare` walks the table, turns each entry into a path and
 * writes those that need it. Parent folders are made just before each write, so the table lists
 * files only.
 */
#include "app/home/sample_files.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>

#include "core/base/files.h"
#include "core/base/xdg.h"

namespace brindleaf::SampleFiles {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLeftFile =
    "struct ShoppingList {\n"
    "    var items: [String] = []\n"
    "\n"
    "    mutating func add(_ item: String) {\n"
    "        items.append(item)\n"
    "    }\n"
    "\n"
    "    func printAll() {\n"
    "        for item in items {\n"
    "            print(item)\n"
    "        }\n"
    "    }\n"
    "}\n";

constexpr std::string_view kRightFile =
    "struct ShoppingList {\n"
    "    var items: [String] = []\n"
    "    var budget: Double = 50\n"
    "\n"
    "    mutating func add(_ item: String) {\n"
    "        guard !items.contains(item) else { return }\n"
    "        items.append(item)\n"
    "    }\n"
    "\n"
    "    func printAll() {\n"
    "        for (number, item) in items.enumerated() {\n"
    "            print(\"\\(number + 1). \\(item)\")\n"
    "        }\n"
    "    }\n"
    "}\n";

enum class Place { leftFile, rightFile, leftFolder, rightFolder };

struct Entry {
    Place place;
    std::string_view name;  // below a folder location; empty for a file location
    std::string_view content;
};

// Between them the folder entries differ (index.html, css/site.css), match (about.html), or exist
// on the left only (old-news.html) or the right only (contact.html). `prepare` writes in this
// order, so a failure leaves the earlier ones on disk.
constexpr std::array<Entry, 10> kEntries = {{
    {Place::leftFile, "", kLeftFile},
    {Place::rightFile, "", kRightFile},
    {Place::leftFolder, "index.html", "<h1>Welcome</h1>\n<p>Opening soon.</p>\n"},
    {Place::rightFolder, "index.html", "<h1>Welcome</h1>\n<p>Now open every day.</p>\n"},
    {Place::leftFolder, "about.html", "<h1>About us</h1>\n"},
    {Place::rightFolder, "about.html", "<h1>About us</h1>\n"},
    {Place::leftFolder, "css/site.css", "body { color: #333; }\n"},
    {Place::rightFolder, "css/site.css", "body { color: #222; font-family: system-ui; }\n"},
    {Place::leftFolder, "old-news.html", "<p>Old news</p>\n"},
    {Place::rightFolder, "contact.html", "<p>hello@example.com</p>\n"},
}};

fs::path pathOf(const Locations& locations, const Entry& entry) {
    switch (entry.place) {
        case Place::leftFile: return locations.leftFile;
        case Place::rightFile: return locations.rightFile;
        case Place::leftFolder: return locations.leftFolder / entry.name;
        case Place::rightFolder: return locations.rightFolder / entry.name;
    }
    return {};
}

// mkdir -p with the default mode; a name taken by anything but a folder fails.
void makeFolders(const fs::path& folder) {
    if (folder.empty()) return;
    struct stat info {};
    // `stat` follows symbolic links, so a link to a folder counts as a folder here.
    if (::stat(folder.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) files::throwSystemError(ENOTDIR, "Could not create", folder);
        return;
    }
    // Parents come first, since `mkdir` makes one level only. The recursion ends at a folder that
    // exists, at an empty path or at a path that is its own parent, such as "/".
    if (folder.has_parent_path() && folder.parent_path() != folder) makeFolders(folder.parent_path());
    // EEXIST is no failure: something else may have made the folder since the `stat` above.
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        files::throwSystemError(errno, "Could not create", folder);
}

}  // namespace

fs::path defaultRoot() {
    return xdg::applicationSupportFolder() / "Samples";
}

Locations locations(const fs::path& root) {
    return Locations{.leftFile = root / "Files/Before/Shopping.swift",
                     .rightFile = root / "Files/After/Shopping.swift",
                     .leftFolder = root / "Folders/Website v1",
                     .rightFolder = root / "Folders/Website v2"};
}

Locations prepare(const fs::path& root) {
    Locations result = locations(root);
    for (const Entry& entry : kEntries) {
        fs::path path = pathOf(result, entry);
        struct stat info {};
        // `lstat` looks at the name itself: a symbolic link, even a dangling one, exists and is
        // not a regular file, so it is left alone.
        bool exists = ::lstat(path.c_str(), &info) == 0;
        // An empty regular file is what an interrupted earlier write leaves: written again.
        bool repair = exists && S_ISREG(info.st_mode) && info.st_size == 0;
        if (exists && !repair) continue;
        makeFolders(path.parent_path());
        // `noReplace` is set for a missing entry and cleared for a repair, where the empty file
        // has to be replaced.
        files::writeAtomically(path, entry.content, files::AtomicWriteOptions{.noReplace = !repair});
    }
    return result;
}

std::string_view leftFileText() noexcept {
    return kLeftFile;
}

std::string_view rightFileText() noexcept {
    return kRightFile;
}

}  // namespace brindleaf::SampleFiles
