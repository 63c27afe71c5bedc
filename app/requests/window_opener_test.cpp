/*
 * Checks which window each way of opening leads to, with scenes replaced by a recorder: the
 * fixture's `WindowOpener` hands its scene names and requests to a callback that only stores them.
 * `describe` turns a request into a scene name and short strings, so expected windows can be
 * written as plain text in the case tables. The table loops clear `opened` before each call and
 * compare the whole vector, so a surplus window fails just like a wrong one. The folder offer
 * works on the shared `FolderSessionRegistry` instead, whose state outlives a test and so has to
 * be undone at its end.
 */
#include "app/requests/window_opener.h"
#include "app/requests/comparison_request.h"
#include "app/requests/folder_request.h"
#include "app/requests/merge_request.h"
#include "app/requests/requests_test_support.h"
#include "app/shell/saved_sessions.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "app/requests/git_requests.h"
#include "app/requests/pair_requests.h"
#include "app/requests/patch_request.h"
#include "app/shell/session_registries.h"
#include "app/shell/test_application.h"
#include "core/base/test_support.h"
#include "core/text/text_file_loader.h"

namespace brindleaf {
namespace {

using Path = std::filesystem::path;
using OptionalPath = std::optional<Path>;

// What one open asked for: the scene and the request's files, in a form easy to compare.
struct Opened {
    std::string scene;
    // The order counts in the comparison. `describe` adds fields in a fixed order for each request
    // type, such as base, left, right, output for a merge, and expected lists have to follow it.
    std::vector<std::string> fields;  // "name=path" for each present field
    bool operator==(const Opened&) const = default;
};

// GoogleTest prints a failed comparison with this operator, as in `hex{left=/a;right=/b;}`. It has
// to stay in the namespace of `Opened` to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const Opened& opened) {
    out << opened.scene << "{";
    for (const std::string& field : opened.fields) out << field << ";";
    return out << "}";
}

// An absent path adds nothing, but a present empty path would add "left=". The two stay
// distinguishable, so a test notices when an empty string is passed on as a path instead of as a
// missing side.
void put(std::vector<std::string>& fields, const char* name, const OptionalPath& path) {
    if (path) fields.push_back(std::string(name) + "=" + path->string());
}

// Identifiers are left out because they are random and would make every expectation fail. A
// request type without a branch below yields just its scene name with no fields, so a new type
// needs its own branch before its paths are checked.
Opened describe(std::string_view scene, const SceneValue& value) {
    Opened opened{std::string(scene), {}};
    testing::visitRequest(value, [&](const auto& request) {
        using T = std::decay_t<decltype(request)>;
        // The choice is made at compile time because the request types have different members:
        // with a plain `if`, `request.left` would have to compile for a `PatchRequest` too.
        if constexpr (std::is_same_v<T, ComparisonRequest>) {
            put(opened.fields, "left", request.left);
            put(opened.fields, "right", request.right);
            // Only the presence of options is recorded, not their values; a filter is likewise
            // reduced to its name.
            if (request.options) opened.fields.push_back("options");
        } else if constexpr (std::is_same_v<T, FolderRequest>) {
            put(opened.fields, "left", request.left);
            put(opened.fields, "right", request.right);
            if (request.filter) opened.fields.push_back("filter=" + request.filter->name);
        } else if constexpr (std::is_same_v<T, MergeRequest>) {
            put(opened.fields, "base", request.base);
            put(opened.fields, "left", request.left);
            put(opened.fields, "right", request.right);
            put(opened.fields, "output", request.output);
            put(opened.fields, "conflicted", request.conflictedFile);
        } else if constexpr (std::is_same_v<T, ImageRequest> || std::is_same_v<T, TableRequest> ||
                             std::is_same_v<T, HexRequest>) {
            put(opened.fields, "left", request.left);
            put(opened.fields, "right", request.right);
        } else if constexpr (std::is_same_v<T, PatchRequest>) {
            put(opened.fields, "patch", request.patch);
            put(opened.fields, "base", request.base);
        } else if constexpr (std::is_same_v<T, FileHistoryRequest>) {
            put(opened.fields, "file", request.file);
        }
    });
    return opened;
}

class WindowOpenerTest : public ::testing::Test {
protected:
    // Grows in step with `values`, one entry for each open. Tests that clear only this vector can
    // no longer match the two by index.
    std::vector<Opened> opened;
    std::vector<SceneValue> values;
    WindowOpener opener = WindowOpener::fromOpenWindow([this](std::string_view scene, SceneValue value) {
        // Has to come before the move on the next line, which may leave `value` without its
        // request.
        opened.push_back(describe(scene, value));
        values.push_back(std::move(value));
    });
    testing::TemporaryFolder folder;
};

TEST_F(WindowOpenerTest, FilesGoToTheirWindowByContent) {
    const Path png = "/x/a.png", jpg = "/x/b.JPG", csv = "/x/a.CSV", tab = "/x/b.Tab", tsv = "/x/c.tsv",
               xlsx = "/x/d.xlsx", txt = "/x/a.txt";
    struct Case {
        const char* name;
        OptionalPath left, right;
        Opened expected;
        bool text;
    };
    const Case cases[] = {
        {"nothing", {}, {}, {"comparison", {}}, true},
        {"two images", png, jpg, {"images", {"left=/x/a.png", "right=/x/b.JPG"}}, false},
        {"image on the right only", {}, png, {"images", {"right=/x/a.png"}}, false},
        {"single image", png, {}, {"images", {"left=/x/a.png"}}, false},
        {"tables in any case", csv, tab, {"tables", {"left=/x/a.CSV", "right=/x/b.Tab"}}, false},
        {"csv and workbook", tsv, xlsx, {"tables", {"left=/x/c.tsv", "right=/x/d.xlsx"}}, false},
        {"image and table", png, csv, {"comparison", {"left=/x/a.png", "right=/x/a.CSV"}}, true},
        {"single text", txt, {}, {"comparison", {"left=/x/a.txt"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        opener.openFilesByKind(c.left, c.right);
        EXPECT_EQ(opened, std::vector<Opened>{c.expected});
        // `opensAsText` is a separate entry point, so it is checked beside the routing on the same
        // input; the two must not drift apart.
        EXPECT_EQ(WindowOpener::opensAsText(c.left, c.right), c.text);
    }
}

// Files past the text loader's limit can only be shown byte by byte; a pair of them would
// otherwise land in a text window that refuses both.
TEST_F(WindowOpenerTest, PairsTooLargeForTextGoToTheByteWindow) {
    const Path big = folder.write("big.bin", ""), huge = folder.write("huge.log", ""),
               small = folder.write("small.txt", "x\n"), limit = folder.write("limit.bin", "");
    // One byte past the limit is the smallest size that counts as too large. `limit` below has
    // exactly the limit and still opens as text, so the pair of files pins the comparison as
    // "greater than".
    std::filesystem::resize_file(big, TextFileLoader::defaultSizeLimit + 1);  // sparse: costs no disk
    std::filesystem::resize_file(huge, 500ull << 20);
    std::filesystem::resize_file(limit, TextFileLoader::defaultSizeLimit);
    // `g` names a file that is never created. It shows that a missing side does not keep the large
    // one from choosing the byte window, and that its path is passed on all the same.
    const std::string b = big.string(), h = huge.string(), s = small.string(), l = limit.string(),
                      g = (folder / "gone").string();
    struct Case {
        const char* name;
        OptionalPath left, right;
        Opened expected;
        bool text;
    };
    // One large side is enough, on the left or the right, but both sides have to be given: `big`
    // alone stays a text comparison although it is over the limit.
    const Case cases[] = {
        {"two large files", big, huge, {"hex", {"left=" + b, "right=" + h}}, false},
        {"a large and a small file", small, huge, {"hex", {"left=" + s, "right=" + h}}, false},
        {"a file exactly at the limit", limit, small, {"comparison", {"left=" + l, "right=" + s}}, true},
        {"a large file alone", big, {}, {"comparison", {"left=" + b}}, true},
        {"a large file and a missing one", big, folder / "gone", {"hex", {"left=" + b, "right=" + g}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        opener.openFilesByKind(c.left, c.right);
        EXPECT_EQ(opened, std::vector<Opened>{c.expected});
        EXPECT_EQ(WindowOpener::opensAsText(c.left, c.right), c.text);
        // Opening the pair as files (recent items, drops on a folder window) chooses alike.
        opened.clear();
        opener.openFiles(c.left, c.right);
        EXPECT_EQ(opened, std::vector<Opened>{c.expected});
    }
}

// The same paths opened twice must give two windows. Their descriptions are equal, so the
// difference shows only in the raw `values`, which carry the identifiers.
TEST_F(WindowOpenerTest, EveryOpenMakesAFreshRequest) {
    opener.openFiles(Path("/a"), Path("/b"));
    opener.openFiles(Path("/a"), Path("/b"));
    ASSERT_EQ(values.size(), 2u);
    EXPECT_NE(values[0], values[1]);
    opener.openHex("/a", "/b");
    opener.openHistory("/f");
    opener.openPatch(Path("/p.diff"));
    // Nothing was cleared, so the two file comparisons hold indexes 0 and 1 and these three opens
    // follow at 2 to 4.
    EXPECT_EQ(opened[2], (Opened{"hex", {"left=/a", "right=/b"}}));
    EXPECT_EQ(opened[3], (Opened{"history", {"file=/f"}}));
    EXPECT_EQ(opened[4], (Opened{"patch", {"patch=/p.diff"}}));
}

// The paths of a recent item are read by position, and an empty string or a short list means an
// absent side: {"/a", ""} opens with just a left file. A merge needs all four positions, so three
// paths open nothing, while a fourth that is empty opens a merge without output. A resolve item
// without a path still opens an empty merge window.
TEST_F(WindowOpenerTest, RecentItems) {
    using Kind = RecentItem::Kind;
    struct Case {
        const char* name;
        RecentItem item;
        std::vector<Opened> expected;
    };
    const Case cases[] = {
        {"files with empty right", {Kind::files, {"/a", ""}, {}}, {{"comparison", {"left=/a"}}}},
        {"images", {Kind::images, {"/a.png", "/b.png"}, {}}, {{"images", {"left=/a.png", "right=/b.png"}}}},
        {"tables", {Kind::tables, {"/a.csv"}, {}}, {{"tables", {"left=/a.csv"}}}},
        {"folders", {Kind::folders, {"/l", "/r"}, {}}, {{"folders", {"left=/l", "right=/r"}}}},
        {"merge of three paths", {Kind::merge, {"/b", "/l", "/r"}, {}}, {}},
        {"merge without output",
         {Kind::merge, {"/b", "/l", "/r", ""}, {}},
         {{"merge", {"base=/b", "left=/l", "right=/r"}}}},
        {"merge without base",
         {Kind::merge, {"", "/l", "/r", "/o"}, {}},
         {{"merge", {"left=/l", "right=/r", "output=/o"}}}},
        {"resolve", {Kind::resolve, {"/c.txt"}, {}}, {{"merge", {"conflicted=/c.txt"}}}},
        {"resolve without path", {Kind::resolve, {}, {}}, {{"merge", {}}}},
        {"patch", {Kind::patch, {"/fix.patch"}, {}}, {{"patch", {"patch=/fix.patch"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        opener.open(c.item);
        EXPECT_EQ(opened, c.expected);
    }
}

// The kind picks the window and which extra travels with it: the filter preset for folders, the
// diff options for files. The vector is not cleared between the two opens, so their order is
// checked as well.
TEST_F(WindowOpenerTest, SavedSessions) {
    SavedSession folders{Uuid::random(), "F", SavedSession::Kind::folders,      "/l",
                         "/r",           {},  FolderFilterPreset{.name = "Set"}};
    SavedSession files{Uuid::random(), "T", SavedSession::Kind::files, "/a", "/b", DiffOptions{}, {}};
    opener.open(folders);
    opener.open(files);
    EXPECT_EQ(opened, (std::vector<Opened>{{"folders", {"left=/l", "right=/r", "filter=Set"}},
                                           {"comparison", {"left=/a", "right=/b", "options"}}}));
}

TEST_F(WindowOpenerTest, LaunchRequests) {
    // These have to exist on disk, since a plain name such as "dir" is recognised as a folder only
    // by looking.
    const Path dir = folder / "dir", dir2 = folder / "dir2";
    std::filesystem::create_directories(dir);
    std::filesystem::create_directories(dir2);
    const Path a = folder.write("a.txt", "a"), b = folder.write("b.txt", "b"), c = folder.write("c.txt", "c");
    const Path patch = folder.write("fix.PATCH", ""), patch2 = folder.write("other.diff", "");
    struct Case {
        const char* name;
        LaunchRequest request;
        bool result;
        std::vector<Opened> expected;
    };
    // The item cases pin an order of precedence. One folder among the items makes the files drop
    // out, so {a, dir, b} opens `dir` alone, and two folders become left and right. Without
    // folders, a single patch opens the patch window, but two patches are compared as files. Of
    // three files the first two are compared and the third is ignored.
    const std::vector<Case> cases = {
        {"merge",
         LaunchRequest::merge(Path("/b"), "/l", "/r", Path("/o")),
         true,
         {{"merge", {"base=/b", "left=/l", "right=/r", "output=/o"}}}},
        {"merge without base and output",
         LaunchRequest::merge({}, "/l", "/r", {}),
         true,
         {{"merge", {"left=/l", "right=/r"}}}},
        {"resolve", LaunchRequest::resolve("/c"), true, {{"merge", {"conflicted=/c"}}}},
        {"folder first", LaunchRequest::items({a, dir, b}), true, {{"folders", {"left=" + dir.string()}}}},
        {"two folders",
         LaunchRequest::items({dir, a, dir2}),
         true,
         {{"folders", {"left=" + dir.string(), "right=" + dir2.string()}}}},
        {"missing archive counts as folder",
         LaunchRequest::items({folder / "gone.tar.gz"}),
         true,
         {{"folders", {"left=" + (folder / "gone.tar.gz").string()}}}},
        {"one patch", LaunchRequest::items({patch}), true, {{"patch", {"patch=" + patch.string()}}}},
        {"two patches compare",
         LaunchRequest::items({patch, patch2}),
         true,
         {{"comparison", {"left=" + patch.string(), "right=" + patch2.string()}}}},
        {"three files",
         LaunchRequest::items({a, b, c}),
         true,
         {{"comparison", {"left=" + a.string(), "right=" + b.string()}}}},
        {"standardised",
         LaunchRequest::items({folder / "dir/../a.txt"}),
         true,
         {{"comparison", {"left=" + a.string()}}}},
        {"nothing", LaunchRequest::items({}), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        // The result is checked together with the windows: false goes with an empty list of items,
        // where nothing may open.
        EXPECT_EQ(opener.open(c.request), c.result);
        EXPECT_EQ(opened, c.expected);
    }
}

TEST(DroppedItemsTest, OnlyFileUrlsRemainStandardised) {
    testing::TemporaryFolder folder;
    std::filesystem::create_directories(folder / "d");
    // The URLs cover separate rules. Web and mail addresses drop out. "d/./x/.." collapses to `d`
    // without a trailing slash, which would make it a different `std::filesystem::path`. %FF is
    // not valid UTF-8 and has to survive as the raw byte. /x/a.zip is a folder by its name,
    // without being on disk.
    QList<QUrl> urls = {QUrl("https://example.com/a.txt"),
                        QUrl::fromLocalFile(QString::fromStdString((folder / "d/./x/..").string())),
                        QUrl("file:///tmp/n%FF.txt"), QUrl("mailto:someone@example.com"), QUrl("file:///x/a.zip")};
    DroppedItems::Split split = DroppedItems::split(urls);
    EXPECT_EQ(split.folders, (std::vector<Path>{folder / "d", "/x/a.zip"}));
    EXPECT_EQ(split.files, std::vector<Path>{Path("/tmp/n\xFF.txt")});
    EXPECT_TRUE(DroppedItems::split(QList<QUrl>{QUrl("https://example.com")}).files.empty());
}

// A folder session that waits for one side, for the offer.
class WaitingFolderSession : public QObject, public RegisteredFolderSession {
public:
    // Does not register itself; the test does so, which lets it choose an order of registration
    // that differs from the window order.
    explicit WaitingFolderSession(QWidget* window) : m_window(window) {}
    Uuid sessionId() const override { return m_id; }
    QWidget* sessionWindow() const override { return m_window; }
    // Stops waiting as soon as one folder has arrived, so a second offer has to find another
    // session.
    bool isAwaitingFolder() const override { return received.empty(); }
    void acceptFolder(const Path& folder, PaneSide preferring) override { received.push_back({folder, preferring}); }
    std::optional<FolderChangedFile> adjacentChangedFile(const std::string&, bool) const override {
        return std::nullopt;
    }
    std::vector<std::pair<Path, PaneSide>> received;

private:
    Uuid m_id = Uuid::random();
    QWidget* m_window;
};

TEST_F(WindowOpenerTest, ASingleFolderGoesToTheFrontmostWaitingWindow) {
    // Qt needs the application object before the first `QWidget` is created.
    testing::application();
    QWidget back, front, hidden;
    back.show();
    front.show();
    auto* first = new WaitingFolderSession(&back);
    auto* second = new WaitingFolderSession(&front);
    auto* third = new WaitingFolderSession(&hidden);
    FolderSessionRegistry& registry = FolderSessionRegistry::shared();
    // Registered as hidden, back, front, while the window order is hidden, front, back. Only an
    // offer that follows the window order and skips invisible windows reaches `front` first.
    registry.registerSession(third);
    registry.registerSession(first);
    registry.registerSession(second);
    std::vector<QWidget*> order = {&hidden, &front, &back};
    // The callback refers to the local `order`, so it must not stay in the shared registry after
    // this test.
    registry.setWindowOrder([&] { return order; });

    opener.openFolders(Path("/one"), std::nullopt);
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(second->received.size(), 1u);
    // The pane follows the argument that held the folder: /one was given as the left side.
    EXPECT_EQ(second->received[0], (std::pair<Path, PaneSide>{"/one", PaneSide::left}));

    // The front one no longer waits; the next goes to the other visible one, as the right side.
    opener.openFolders(std::nullopt, Path("/two"));
    ASSERT_EQ(first->received.size(), 1u);
    EXPECT_EQ(first->received[0].second, PaneSide::right);
    // The hidden session still waits, so it was passed over for being invisible and not for being
    // full.
    EXPECT_TRUE(third->received.empty());

    // Nobody waits now, and two folders never go to a waiting window: new windows.
    opener.openFolders(Path("/three"), std::nullopt);
    opener.openFolders(Path("/l"), Path("/r"));
    EXPECT_EQ(opened, (std::vector<Opened>{{"folders", {"left=/three"}}, {"folders", {"left=/l", "right=/r"}}}));
    // A request for a folder window is never offered.
    delete first;
    // Deleting one session takes only that one out of the registry; the others can still be found.
    EXPECT_EQ(registry.session(second->sessionId()), second);
    // Copied before the delete, since the session cannot be asked for its identifier afterwards.
    Uuid goneId = third->sessionId();
    delete third;
    EXPECT_EQ(registry.session(goneId), nullptr);
    delete second;
    // Removes the callback before `order` goes out of scope, because the registry outlives the
    // test and would otherwise call into a dead local.
    registry.setWindowOrder(nullptr);
}

}  // namespace
}  // namespace brindleaf
