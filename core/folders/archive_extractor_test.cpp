/*
 * Runs ArchiveExtractor on small archives built on the spot and checks the expanded trees, the
 * failures and what stays on disk. makeArchive turns a list of Items into a file through
 * libarchive, and extract then expands it into a second temporary folder that serves as scratch.
 * Because each expansion gets its own UUID folder there, counting children shows whether a refused
 * archive left anything: no new UUID folder when the entry check refuses it, an empty one when the
 * writing fails. The stale clean-up is tested without archives, on hand-made folders with set
 * times.
 */
#include "core/folders/archive_extractor.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/base/test_support.h"

namespace brindleaf {
namespace {

namespace fs = std::filesystem;
using Failure = ArchiveExtractor::Failure;

// One archive entry to be written. The defaults make {"a", "1"} a regular file; `contents` is used
// for files only.
struct Item {
    enum Type { file, folder, symlink, hardlink };
    Item(std::string name, std::string contents = "", Type type = file, std::string link = "")
        : name(std::move(name)), contents(std::move(contents)), type(type), link(std::move(link)) {}
    std::string name;
    std::string contents;
    Type type;
    std::string link;  // symlink or hardlink target
};

// Writes an archive with libarchive: "zip", "tar" (ustar), "tar.gz", or "zip-utf8" (names given as
// UTF-8 and marked so in the archive, as current ZIP tools do).
void makeArchive(const fs::path& path, const std::string& format, const std::vector<Item>& items) {
    struct archive* a = archive_write_new();
    bool utf8 = format == "zip-utf8";
    if (format == "zip" || utf8) {
        archive_write_set_format_zip(a);
        if (utf8) archive_write_set_options(a, "zip:hdrcharset=UTF-8");
    } else {
        // Any format that is not one of the two ZIP names ends up here. This variant writes plain
        // ustar headers unless an entry needs pax extensions.
        archive_write_set_format_pax_restricted(a);
        if (format == "tar.gz") archive_write_add_filter_gzip(a);
    }
    // A failed ASSERT returns from this helper only, so the calling test goes on and then fails on
    // the missing archive as well.
    ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
    for (const Item& item : items) {
        struct archive_entry* entry = archive_entry_new();
        if (utf8) {
            // The plain setter takes the name in the current locale's encoding, which would make
            // accented names depend on the machine; this one states the encoding.
            archive_entry_set_pathname_utf8(entry, item.name.c_str());
        } else {
            archive_entry_set_pathname(entry, item.name.c_str());
        }
        // A fixed time far in the past lets a test tell a restored time from the time of
        // extraction.
        archive_entry_set_mtime(entry, 1000000000, 0);
        switch (item.type) {
            case Item::file:
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_perm(entry, 0644);
                // The size goes into the header, which is written before the data, so it must be
                // set first.
                archive_entry_set_size(entry, static_cast<la_int64_t>(item.contents.size()));
                break;
            case Item::folder:
                archive_entry_set_filetype(entry, AE_IFDIR);
                archive_entry_set_perm(entry, 0755);
                break;
            case Item::symlink:
                archive_entry_set_filetype(entry, AE_IFLNK);
                archive_entry_set_perm(entry, 0777);
                archive_entry_set_symlink(entry, item.link.c_str());
                break;
            case Item::hardlink:
                archive_entry_set_filetype(entry, AE_IFREG);
                // A hard link carries no data of its own, so its target has to come earlier in
                // `items` for the extraction to find it.
                archive_entry_set_hardlink(entry, item.link.c_str());
                break;
        }
        archive_write_header(a, entry);
        if (item.type == Item::file) archive_write_data(a, item.contents.data(), item.contents.size());
        archive_entry_free(entry);
    }
    // Closing writes the end of the archive, for ZIP the central directory; without it the file
    // would be incomplete.
    archive_write_close(a);
    archive_write_free(a);
}

// Counts direct children only, and throws when the folder does not exist.
std::size_t childCount(const fs::path& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& child : fs::directory_iterator(folder)) ++count;
    return count;
}

TEST(ArchiveExtractorTest, KindsAndBaseNames) {
    testing::TemporaryFolder temp;
    struct KindCase {
        std::string name;
        std::optional<ArchiveExtractor::Kind> kind;
    };
    using K = ArchiveExtractor::Kind;
    // ".zip" and ".tar" differ on purpose: a tar ending needs something before it. "d.gz" is
    // compressed but has no tar ending, so it has no kind.
    for (const KindCase& c :
         {KindCase{"Photos.tar.gz", K::tar}, KindCase{"Photos.TGZ", K::tar}, KindCase{"a.tbz2", K::tar},
          KindCase{"b.txz", K::tar}, KindCase{"c.zip", K::zip}, KindCase{".zip", K::zip},
          KindCase{"d.gz", std::nullopt}, KindCase{".tar", std::nullopt}, KindCase{"C.ZIP", K::zip}}) {
        // None of these files exists, which shows that kind goes by the name alone.
        EXPECT_EQ(ArchiveExtractor::kind(temp / c.name), c.kind) << c.name;
    }
    EXPECT_EQ(ArchiveExtractor::kind(fs::path("/x/c.zip/")), std::nullopt);
    struct BaseCase {
        std::string name, base;
    };
    // "...zip" and "..zip" are cut to ".." and ".", which cannot name a folder of their own, so
    // both give "Archive". ".zip" has nothing before its ending and stays whole. The last two have
    // a letter whose lower case has another byte length and a byte that is not valid UTF-8; both
    // must come out unchanged.
    for (const BaseCase& c :
         {BaseCase{"Report.Tar.Bz2", "Report"}, BaseCase{"x.zip", "x"}, BaseCase{"archive.tar", "archive"},
          BaseCase{"notes.tgz", "notes"}, BaseCase{"Photos.TAR.GZ", "Photos"}, BaseCase{"...zip", "Archive"},
          BaseCase{"...tar", "Archive"}, BaseCase{"..zip", "Archive"}, BaseCase{".zip", ".zip"},
          BaseCase{"\u0130stanbul.TAR.GZ", "\u0130stanbul"}, BaseCase{"caf\xE9.zip", "caf\xE9"}}) {
        EXPECT_EQ(ArchiveExtractor::baseName(temp / c.name), c.base) << c.name;
    }
    // Only regular files are archives: a folder named like one is a folder.
    fs::create_directories(temp / "folder.zip");
    EXPECT_FALSE(ArchiveExtractor::isArchive(temp / "folder.zip"));
    makeArchive(temp / "real.zip", "zip", {{"a", "1"}});
    EXPECT_TRUE(ArchiveExtractor::isArchive(temp / "real.zip"));
    testing::TemporaryFolder scratch;
    // extract makes its own check for a regular file, so it fails even when the caller did not ask
    // isArchive.
    EXPECT_THROW(ArchiveExtractor::extract(temp / "folder.zip", scratch.path()), Failure);
}

TEST(ArchiveExtractorTest, ExpandsReadOnlyAndRemoves) {
    testing::TemporaryFolder temp;
    testing::TemporaryFolder scratch;
    for (const std::string format : {"zip", "tar", "tar.gz"}) {
        fs::path archive = temp / ("Bundle." + format);
        // "top/sub" has no entry of its own, so the writer has to make it on the way to "b.txt".
        // The permission check on it below shows that such folders are made read-only too.
        makeArchive(archive, format,
                    {{"top/", "", Item::folder},
                     {"top/a.txt", "alpha"},
                     {"top/sub/b.txt", "beta"},
                     {"top/link", "", Item::symlink, "a.txt"}});
        fs::path expanded = ArchiveExtractor::extract(archive, scratch.path());
        EXPECT_EQ(expanded.filename(), "Bundle");
        EXPECT_EQ(testing::readFile(expanded / "top/a.txt"), "alpha") << format;
        EXPECT_EQ(testing::readFile(expanded / "top/sub/b.txt"), "beta") << format;
        // is_symlink looks at the link itself, so this fails if the extraction had put a copy of
        // "a.txt" in its place.
        EXPECT_TRUE(fs::is_symlink(expanded / "top/link")) << format;
        EXPECT_EQ(ArchiveExtractor::contentRoot(expanded), expanded / "top");
        struct stat st;
        ASSERT_EQ(::stat((expanded / "top/a.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0222, 0u) << format;
        // Holds only if nothing after the extraction touches the file's time; chmod changes the
        // mode alone.
        EXPECT_EQ(st.st_mtim.tv_sec, 1000000000) << format;
        ASSERT_EQ(::stat((expanded / "top/sub").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0222, 0u);
        // Root may open a file for writing whatever its mode says, so the attempt proves nothing
        // there.
        if (!testing::runningAsRoot()) {
            EXPECT_LT(::open((expanded / "top/a.txt").c_str(), O_WRONLY), 0);
        }
        // Also needed for the test itself, as the items of a read-only folder cannot be deleted by
        // an ordinary user.
        ArchiveExtractor::remove(expanded);
        EXPECT_FALSE(fs::exists(expanded));
        EXPECT_TRUE(fs::exists(expanded.parent_path()));  // the UUID folder waits for the stale clean-up
    }
    // Names stored as UTF-8 come out exactly, whatever the process locale.
    fs::path accented = temp / "Accents.zip";
    makeArchive(accented, "zip-utf8", {{"caf\u00E9/na\u00EFve.txt", "n"}, {"plain.txt", "p"}});
    fs::path unpacked = ArchiveExtractor::extract(accented, scratch.path());
    EXPECT_EQ(testing::readFile(unpacked / "caf\u00E9/na\u00EFve.txt"), "n");
    EXPECT_EQ(testing::readFile(unpacked / "plain.txt"), "p");
    ArchiveExtractor::remove(unpacked);

    // A scratch folder that does not exist yet is made, with its missing parents.
    fs::path archive = temp / "Late.zip";
    makeArchive(archive, "zip", {{"a.txt", "a"}});
    fs::path expanded = ArchiveExtractor::extract(archive, scratch / "new/Archives");
    EXPECT_EQ(testing::readFile(expanded / "a.txt"), "a");
    // Two steps up from the expansion, over the base name and the UUID, lies the scratch folder.
    // It is compared in canonical form because extract resolves links in the scratch path before
    // using it.
    EXPECT_EQ(expanded.parent_path().parent_path(), fs::canonical(scratch / "new/Archives"));
    ArchiveExtractor::remove(expanded);
}

TEST(ArchiveExtractorTest, DotEntriesOfATarMadeInsideItsFolder) {
    testing::TemporaryFolder temp;
    testing::TemporaryFolder scratch;
    fs::path archive = temp / "dot.tar.gz";
    // The hard link names its target with the same "./" as the entry has. Both get the destination
    // in front, so the target is found inside the expansion.
    makeArchive(archive, "tar.gz",
                {{"./", "", Item::folder},
                 {"./b", "yo"},
                 {"./sub/", "", Item::folder},
                 {"./sub/a", "hi"},
                 {"./sub/hard", "", Item::hardlink, "./sub/a"}});
    fs::path expanded = ArchiveExtractor::extract(archive, scratch.path());
    EXPECT_EQ(testing::readFile(expanded / "b"), "yo");
    EXPECT_EQ(testing::readFile(expanded / "sub/a"), "hi");
    EXPECT_EQ(testing::readFile(expanded / "sub/hard"), "hi");
    // "b" and "sub" are two top items, so the root stays where it is; the "./" entry is the
    // expansion folder itself and adds no level.
    EXPECT_EQ(ArchiveExtractor::contentRoot(expanded), expanded);
    ArchiveExtractor::remove(expanded);
    EXPECT_FALSE(fs::exists(expanded));
}

TEST(ArchiveExtractorTest, ContentRoot) {
    testing::TemporaryFolder temp;
    temp.write("one/top/x", "1");
    temp.write("one/__MACOSX/._x", "junk");
    temp.write("one/.DS_Store", "junk");
    temp.write("two/a/x", "1");
    temp.write("two/b/x", "1");
    temp.write("file/only.txt", "1");
    // The two ignored names leave "top" as the single item.
    EXPECT_EQ(ArchiveExtractor::contentRoot(temp / "one"), temp / "one/top");
    EXPECT_EQ(ArchiveExtractor::contentRoot(temp / "two"), temp / "two");
    // A single item that is a file gives nothing to descend into.
    EXPECT_EQ(ArchiveExtractor::contentRoot(temp / "file"), temp / "file");
    // A folder that cannot be opened is handed back as it came, without an error.
    EXPECT_EQ(ArchiveExtractor::contentRoot(temp / "missing"), temp / "missing");
}

TEST(ArchiveExtractorTest, UnsafeEntriesStopBeforeAnythingIsWritten) {
    testing::TemporaryFolder temp;
    testing::TemporaryFolder scratch;
    struct Case {
        std::string entry;
        bool unsafe;
    };
    // "a/.." would stay inside the folder, yet it is refused, because any component equal to ".."
    // is enough. "a..b/c" only contains the dots within a longer name, and "a//b" has an empty
    // component, which is allowed.
    for (const Case& c : {Case{"/etc/evil", true}, Case{"../evil", true}, Case{"a/../../evil", true},
                          Case{"a/..", true}, Case{"a..b/c", false}, Case{"a//b", false}}) {
        SCOPED_TRACE(c.entry);
        fs::path archive = temp / "test.tar";
        fs::remove(archive);
        // The good entry comes first, so a check made entry by entry during the writing would
        // already have put "fine.txt" on disk.
        makeArchive(archive, "tar", {{"fine.txt", "ok"}, {c.entry, "x"}});
        if (!c.unsafe) {
            // Removing the expansion leaves its empty UUID folder in `scratch`, so a fixed count
            // of children would not do; `before` is taken anew for each refused case.
            EXPECT_NO_THROW(ArchiveExtractor::remove(ArchiveExtractor::extract(archive, scratch.path()))) << c.entry;
            continue;
        }
        std::size_t before = childCount(scratch.path());
        try {
            ArchiveExtractor::extract(archive, scratch.path());
            ADD_FAILURE() << c.entry;
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.reason(), Failure::unsafeEntry) << c.entry;
            EXPECT_EQ(failure.detail(), c.entry);
            EXPECT_EQ(failure.description(),
                      "\u201Ctest.tar\u201D contains an item that would be written outside the "
                      "archive (" +
                          c.entry + "), so it wasn't opened.");
        }
        // The count is unchanged because the names are checked before the UUID folder is made.
        EXPECT_EQ(childCount(scratch.path()), before) << c.entry;
    }
}

TEST(ArchiveExtractorTest, NoWritingThroughAnArchivedLink) {
    testing::TemporaryFolder temp;
    testing::TemporaryFolder scratch;
    fs::create_directories(temp / "outside");
    fs::path archive = temp / "trap.tar";
    // Neither name is absolute or has a ".." component, so both pass the name checks. The second
    // entry is refused only during the writing, when its path turns out to lead through the link
    // made by the first.
    makeArchive(archive, "tar", {{"link", "", Item::symlink, (temp / "outside").string()}, {"link/planted", "gotcha"}});
    EXPECT_THROW(ArchiveExtractor::extract(archive, scratch.path()), Failure);
    EXPECT_FALSE(fs::exists(temp / "outside/planted"));
    // The UUID folder exists here, since the failure came after it was made, but the expansion
    // inside it must be gone.
    for (const auto& uuidFolder : fs::directory_iterator(scratch.path())) {
        EXPECT_EQ(childCount(uuidFolder.path()), 0u);  // the failed expansion was removed
    }
}

TEST(ArchiveExtractorTest, SizeLimit) {
    testing::TemporaryFolder temp;
    testing::TemporaryFolder scratch;
    fs::path archive = temp / "sized.zip";
    makeArchive(archive, "zip", {{"a", std::string(600, 'a')}, {"b", std::string(400, 'b')}});
    // 600 and 400 bytes make 1,000, and only a total above the limit is refused.
    EXPECT_NO_THROW(ArchiveExtractor::extract(archive, scratch.path(), 1000));  // exactly the limit
    try {
        ArchiveExtractor::extract(archive, scratch.path(), 999);
        ADD_FAILURE() << "over the limit";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.reason(), Failure::tooLarge);
        // The declared total of all entries, found before anything is written, not the point at
        // which 999 was passed.
        EXPECT_EQ(failure.bytes(), 1000u);
        EXPECT_EQ(failure.description(), "\u201Csized.zip\u201D is too large to open (1 KB when expanded).");
    }
    EXPECT_EQ(Failure::makeTooLarge("x.zip", 2000000001).description(),
              "\u201Cx.zip\u201D is too large to open (2 GB when expanded).");
}

TEST(ArchiveExtractorTest, WrittenBytesCountEvenWhenDeclaredSizesLie) {
    testing::TemporaryFolder temp;
    testing::TemporaryFolder scratch;
    // One deflated member of 4,000 "z" whose local and central headers were edited to declare
    // 10 bytes: the headers lie, the bytes written do not.
    static const char kLiar[] =
        "\x50\x4b\x03\x04\x14\x00\x00\x00\x08\x00\xa5\x5e\x95\x5d\xec\xdf\xd0\xdf\x15\x00\x00\x00\x0a\x00"
        "\x00\x00\x03\x00\x00\x00\x62\x69\x67\xed\xc1\x31\x01\x00\x00\x00\xc2\xa0\xde\x4b\x6f\x0c\x1f\xa0"
        "\x00\x00\x00\x80\xb7\x01\x50\x4b\x01\x02\x14\x03\x14\x00\x00\x00\x08\x00\xa5\x5e\x95\x5d\xec\xdf"
        "\xd0\xdf\x15\x00\x00\x00\x0a\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x01"
        "\x00\x00\x00\x00\x62\x69\x67\x50\x4b\x05\x06\x00\x00\x00\x00\x01\x00\x01\x00\x31\x00\x00\x00\x36"
        "\x00\x00\x00\x00\x00";
    // The length is given because the data contains zero bytes, at which a plain C string would
    // end; the 1 taken off is the literal's own closing zero.
    fs::path archive = temp.write("liar.zip", std::string(kLiar, sizeof kLiar - 1));
    try {
        // The limit lies between the declared 10 bytes and the real 4,000, so the check of the
        // headers passes and the count during the writing must stop it.
        ArchiveExtractor::extract(archive, scratch.path(), 3000);
        ADD_FAILURE() << "the written bytes exceed the limit";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.reason(), Failure::tooLarge);
        // The exact number depends on the size of the blocks libarchive hands over, so only the
        // lower bound is checked.
        EXPECT_GT(failure.bytes(), 3000u);
    }
    for (const auto& uuidFolder : fs::directory_iterator(scratch.path())) EXPECT_EQ(childCount(uuidFolder.path()), 0u);
}

TEST(ArchiveExtractorTest, DamagedArchiveIsUnreadable) {
    testing::TemporaryFolder temp;
    testing::TemporaryFolder scratch;
    fs::path archive = temp.write("broken.zip", "this is not a zip file at all");
    try {
        ArchiveExtractor::extract(archive, scratch.path());
        ADD_FAILURE() << "a damaged archive must fail";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.reason(), Failure::unreadable);
        // rfind from position 0 tests for a beginning; the text after it comes from libarchive and
        // may differ between its releases.
        EXPECT_EQ(failure.description().rfind("\u201Cbroken.zip\u201D couldn't be opened as an archive. ", 0), 0u);
    }
    EXPECT_EQ(Failure::makeUnreadable("a.zip", "It may be damaged.").description(),
              "\u201Ca.zip\u201D couldn't be opened as an archive. It may be damaged.");
}

TEST(ArchiveExtractorTest, RemoveStaleTakesOnlyOldExpansionFolders) {
    testing::TemporaryFolder temp;
    fs::path scratch = temp / "scratch";
    ArchiveExtractor::removeStale(std::chrono::seconds(86400), scratch);  // missing: nothing happens
    fs::create_directories(scratch);
    const std::string old = "0B6C1A2E-3F4D-4E5F-8A9B-0C1D2E3F4A5B";
    const std::string recent = "1B6C1A2E-3F4D-4E5F-8A9B-0C1D2E3F4A5B";
    const std::string foreign = "notes";
    // The files are written before the modes and times are set: a folder of mode 0555 takes no new
    // file, and adding one would renew the folder's time.
    for (const std::string& name : {old, recent, foreign}) temp.write("scratch/" + name + "/f", "x");
    ::chmod((scratch / old / "f").c_str(), 0444);
    ::chmod((scratch / old).c_str(), 0555);
    // Sets access and modification time alike, on the item itself even if it is a link. It must
    // come after the last change inside the folder.
    auto setAge = [&](const std::string& name, long hours) {
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - hours * 3600;
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ::utimensat(AT_FDCWD, (scratch / name).c_str(), times, AT_SYMLINK_NOFOLLOW);
    };
    // With a cutoff of 24 hours, 25 is old enough and 23 is not. The 48-hour folder is older than
    // both but lacks the name of an expansion.
    setAge(old, 25);
    setAge(recent, 23);
    setAge(foreign, 48);
    // A planted link with an expansion's name must not lead the clean-up elsewhere.
    temp.write("victim/keep", "precious");
    const std::string planted = "2B6C1A2E-3F4D-4E5F-8A9B-0C1D2E3F4A5B";
    // lstat shows this as a link and not as a folder, so the clean-up passes over it and
    // "victim/keep" stays.
    fs::create_directory_symlink(temp / "victim", scratch / planted);
    ArchiveExtractor::removeStale(std::chrono::seconds(86400), scratch);
    // The folder was 0555, so this also shows that write permission is given back before the
    // deletion.
    EXPECT_FALSE(fs::exists(scratch / old));
    EXPECT_TRUE(fs::exists(scratch / recent));
    EXPECT_TRUE(fs::exists(scratch / foreign));
    EXPECT_TRUE(fs::exists(temp / "victim/keep"));

    // A scratch folder that is itself a link is not looked at.
    fs::create_directory_symlink(scratch, temp / "linked");
    // At 30 hours this folder would now be removed if the scratch folder were given by its real
    // path, so its survival comes from the link alone.
    setAge(recent, 30);
    ArchiveExtractor::removeStale(std::chrono::seconds(86400), temp / "linked");
    EXPECT_TRUE(fs::exists(scratch / recent));
}

TEST(ArchiveExtractorTest, ScratchFolderIsPrivate) {
    testing::TemporaryFolder temp;
    const char* previous = ::getenv("XDG_CACHE_HOME");
    // Copied, because the text getenv returned may not outlive the setenv call; afterwards
    // `previous` serves only to tell whether the variable was set.
    std::string saved = previous ? previous : "";
    ::setenv("XDG_CACHE_HOME", temp.path().c_str(), 1);
    fs::path scratch = ArchiveExtractor::scratchFolder();
    if (previous) {
        ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_CACHE_HOME");
    }
    // The checks wait until the environment is restored, so a failing one cannot leave the changed
    // variable to later tests.
    EXPECT_EQ(scratch, temp / "Brindleaf/Archives");
    struct stat st;
    ASSERT_EQ(::lstat(scratch.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // No permission bit for the group or for others may be set.
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(st.st_uid, ::geteuid());
}

}  // namespace
}  // namespace brindleaf
