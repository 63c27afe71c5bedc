/*
 * Pins how window requests are identified and stored: when two of them count as the same window,
 * which keys they write as JSON, and what they accept when read back. Requests built here go
 * through text and back and must return equal with an equal hash. Hand-written JSON covers what
 * the encoders leave out, such as nulls, wrong types and unknown keys; the decoding tables vary a
 * small valid object, so a failure points at one rule. The rest covers the parts that requests are
 * made of: file URLs, UUID text and `FolderFilterPreset`, whose key order is checked as well.
 */
#include <set>
#include <unordered_set>

#include <gtest/gtest.h>

#include "app/requests/comparison_request.h"
#include "app/requests/folder_request.h"
#include "app/requests/git_requests.h"
#include "app/requests/merge_request.h"
#include "app/requests/pair_requests.h"
#include "app/requests/patch_request.h"

#include "core/base/decoding_error.h"
#include "core/base/file_url.h"

namespace brindleaf {
namespace {

using Json = nlohmann::ordered_json;

// The set forgets the order of the keys, which suits checks on presence alone. The test of the
// preset's field order collects its keys in a vector instead.
std::set<std::string> keysOf(const Json& json) {
    std::set<std::string> keys;
    for (const auto& item : json.items()) keys.insert(item.key());
    return keys;
}

// Works for any type with `toJson`, `fromJson`, `==` and a `std::hash`. Equality includes the
// identifier, so a decoder that made a new one would fail here. The hash is compared too, because
// equal requests with different hashes would be lost in an unordered set.
template <typename Request>
void expectRoundTrip(const Request& request) {
    Json encoded = request.toJson();
    // Through text, as the window system keeps it.
    Request decoded = Request::fromJson(Json::parse(encoded.dump()));
    EXPECT_EQ(decoded, request) << encoded.dump();
    EXPECT_EQ(std::hash<Request>()(decoded), std::hash<Request>()(request));
}

// Gives all fourteen stored keys a value, so a field forgotten in encoding, decoding or comparison
// has something to lose. A new field belongs here and in the expected key list further down. The
// initialisers have to stay in the order in which the fields are declared.
FolderFilterPreset fullPreset() {
    FolderRuleSet rules;
    rules.match = FolderRuleSet::Match::all;
    rules.rules.push_back(FolderRule::make(FolderRule::Field::name, FolderRule::Comparison::endsWith, ".o"));
    // Replaces the identifier of the rule just added, since tests compare the results of separate
    // calls to this function.
    rules.rules.back().id = "0C8B3A52-9D44-4E1F-8F0B-5D2E7A1C6B90";  // the same set on every call
    return FolderFilterPreset{.name = "Sources",
                              .excludedPatterns = ".git, build",
                              .compareContents = false,
                              .sizeFilter = FolderSizeFilter::over1MB,
                              .dateFilter = FolderDateFilter::week,
                              .textOptions = DiffOptions{.whitespace = WhitespaceComparison::ignoreAll,
                                                         .ignoreCase = true,
                                                         .ignoredPatterns = {"^#"},
                                                         .ignoreComments = true},
                              .compareMethod = FolderCompareMethod::size,
                              .dateTolerance = 2.5,
                              .ignoreLineEndings = true,
                              .followsSymbolicLinks = false,
                              .skipsPackages = true,
                              .comparesTags = false,
                              .comparesResourceForks = true,
                              .exclusionRules = rules};
}

// The identifier is the only thing that separates two default requests, and it is made on
// construction, not when a window opens.
TEST(WindowRequestsTest, ADefaultComparisonRequestIsEmptyWithAFreshIdentity) {
    ComparisonRequest first, second;
    EXPECT_FALSE(first.isTextComparison);
    EXPECT_EQ(first.gitRevision, "HEAD");
    // Borrows the first request's identifier and leaves the rest at its defaults, which shows that
    // no other field is set.
    EXPECT_EQ(first, (ComparisonRequest{.id = first.id}));
    EXPECT_NE(first.id, second.id);
    EXPECT_NE(first, second);
    // Only the required fields are written, "gitRevision" even when it is the default.
    EXPECT_EQ(keysOf(first.toJson()), (std::set<std::string>{"id", "isTextComparison", "gitRevision"}));
    EXPECT_EQ(first.toJson()["gitRevision"], "HEAD");
    EXPECT_EQ(ComparisonRequest::kScene, "comparison");
}

TEST(WindowRequestsTest, RequestsForTheSameFilesAreDistinctWindows) {
    ComparisonRequest a{.left = "/x/a.txt", .right = "/x/b.txt"};
    ComparisonRequest b{.left = "/x/a.txt", .right = "/x/b.txt"};
    EXPECT_NE(a, b);
    // `a` goes in twice and is kept once, while `b` stays beside it despite its equal paths: three
    // insertions, two windows.
    std::unordered_set<ComparisonRequest> windows{a, b, a};
    EXPECT_EQ(windows.size(), 2u);
    ComparisonRequest copy = a;
    EXPECT_EQ(copy, a);
    EXPECT_EQ(std::hash<ComparisonRequest>()(copy), std::hash<ComparisonRequest>()(a));
    // A shared identifier is not enough for equality. The copy keeps that of `a` and still differs
    // once another field changes.
    copy.folderPath = "sub/a.txt";
    EXPECT_NE(copy, a);
}

TEST(WindowRequestsTest, AGitHeadRequestComparesTheWorkingFileWithHead) {
    const ComparisonRequest request = ComparisonRequest::gitHead("/r/a.c");
    // The working file goes into `gitFile`, and `left` and `right` stay absent; a file put on a
    // side instead would fail this comparison.
    EXPECT_EQ(request, (ComparisonRequest{.id = request.id, .gitFile = Path("/r/a.c"), .gitRevision = "HEAD"}));
    EXPECT_NE(ComparisonRequest::gitHead("/r/a.c"), ComparisonRequest::gitHead("/r/a.c"));
}

// The snapshot case needs exact integers. Its file number is 2^64 - 59, beyond a signed 64-bit
// value, and a double of that size moves in steps of 2048; the nanosecond dates would be rounded
// to multiples of 256.
TEST(WindowRequestsTest, EveryRequestSurvivesEncodingWithItsIdentity) {
    expectRoundTrip(ComparisonRequest{});
    // The paths hold a space and a percent sign, which a file URL has to escape, and the patched
    // text holds line breaks and a character outside ASCII.
    expectRoundTrip(ComparisonRequest{.left = "/l/a b.txt",
                                      .right = "/r/100%.txt",
                                      .isTextComparison = true,
                                      .gitFile = "/repo/file.c",
                                      .gitRevisionPath = "old/file.c",
                                      .gitRevision = "main~2",
                                      .gitRightRevision = "main",
                                      .gitRightRevisionPath = "file.c",
                                      .patchPreview = PatchPreview{.file = "/repo/x", .patchedText = u"new\ntext ↔\n"},
                                      .options = DiffOptions{.whitespace = WhitespaceComparison::ignoreLeading,
                                                             .ignoreCase = true,
                                                             .ignoreBlankLines = true,
                                                             .ignoredPatterns = {"\\d+", "^$"}},
                                      .folderSession = Uuid::random(),
                                      .folderPath = "sub/file.c"});
    // A preview that is present but empty must not come back as an absent one, although it has no
    // keys to write. The default snapshot further down checks the same one level deeper.
    expectRoundTrip(ComparisonRequest{.patchPreview = PatchPreview{}});
    // Every nanosecond and file number survives: a rounded snapshot would refuse a current file.
    expectRoundTrip(ComparisonRequest{
        .patchPreview = PatchPreview{
            .file = "/repo/x",
            .patchedText = u"t\n",
            .baseSnapshot = FileSnapshot{
                .modificationDate = FileSnapshot::Date(std::chrono::nanoseconds(1'735'000'000'123'456'789)),
                .size = 12,
                .fileNumber = 18'446'744'073'709'551'557ull,
                .changeDate = FileSnapshot::Date(std::chrono::nanoseconds(1'735'000'001'987'654'321))}}});
    expectRoundTrip(ComparisonRequest{.patchPreview = PatchPreview{.baseSnapshot = FileSnapshot{}}});
    expectRoundTrip(FolderRequest{.left = "/a", .right = "/b.zip", .filter = fullPreset()});
    // Empty strings are values here: the filter has to return as a present preset with an empty
    // name, not as no filter.
    expectRoundTrip(FolderRequest{.filter = FolderFilterPreset{.name = "", .excludedPatterns = ""}});
    expectRoundTrip(MergeRequest{.base = "/b", .left = "/l", .right = "/r", .output = "/o"});
    expectRoundTrip(ImageRequest{.left = "/a.png", .right = "/b.png"});
    expectRoundTrip(TableRequest{.left = "/a.csv"});
    expectRoundTrip(HexRequest{.right = "/b.bin"});
    expectRoundTrip(GitRequest{.folder = "/repo"});
    expectRoundTrip(FileHistoryRequest{.file = "/repo/file.c"});
    expectRoundTrip(PatchRequest{.patch = "/fix.patch", .base = "/repo"});
}

// An absent field is left out, not written as null, so the stored object shows exactly what was
// set. The identifier is the one key these requests write in any case.
TEST(WindowRequestsTest, AbsentFieldsLeaveTheirKeysOut) {
    MergeRequest resolve{.conflictedFile = "/x/conflicted.txt"};
    Json json = resolve.toJson();
    EXPECT_EQ(keysOf(json), (std::set<std::string>{"id", "conflictedFile"}));
    EXPECT_EQ(json["id"], resolve.id.text());
    // Paths are stored as file URLs, not as plain text, which is why a bare "/a" is refused when
    // decoding.
    EXPECT_EQ(json["conflictedFile"], "file:///x/conflicted.txt");
    EXPECT_EQ(keysOf(PatchPreview{}.toJson()), std::set<std::string>{});
    EXPECT_EQ(keysOf(FolderRequest{.left = "/a"}.toJson()), (std::set<std::string>{"id", "left"}));
    EXPECT_EQ(keysOf(PatchRequest{}.toJson()), (std::set<std::string>{"id"}));
}

TEST(WindowRequestsTest, StoredComparisonRequestsDecodeOnlyWhole) {
    const std::string id = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    // The smallest object that decodes: these three keys are required, and the cases below remove
    // or change one of them or add another.
    const Json valid = {{"id", id}, {"isTextComparison", false}, {"gitRevision", "HEAD"}};
    struct Case {
        const char* name;
        Json change;  // merged into the valid object; a null value under "-" removes that key
        bool decodes;
    };
    // Null counts as absent for an optional key but is an error for a required one. A wrong type
    // in an optional field spoils the whole request instead of being dropped. Unknown keys are
    // ignored, and names are case-sensitive: "GitRevision" with the number 3 is merely unknown,
    // while the real "gitRevision" keeps its value.
    const Case cases[] = {
        {"valid", Json::object(), true},
        {"no id", {{"-", "id"}}, false},
        {"no isTextComparison", {{"-", "isTextComparison"}}, false},
        {"no gitRevision", {{"-", "gitRevision"}}, false},
        {"null id", {{"id", nullptr}}, false},
        {"null gitRevision", {{"gitRevision", nullptr}}, false},
        {"lower-case id", {{"id", "e621e1f8-c36c-495a-93fc-0c247a3e6e5f"}}, true},
        {"id not a UUID", {{"id", "E621E1F8"}}, false},
        {"id a number", {{"id", 7}}, false},
        {"isTextComparison as text", {{"isTextComparison", "false"}}, false},
        {"null options", {{"options", nullptr}}, true},
        {"options not an object", {{"options", 5}}, false},
        {"options with an unknown mode", {{"options", {{"whitespace", "sometimes"}}}}, false},
        {"null left", {{"left", nullptr}}, true},
        {"left a number", {{"left", 1}}, false},
        {"left not a file URL", {{"left", "https://example.com/a"}}, false},
        {"left a bare path", {{"left", "/a"}}, false},
        {"folderSession not a UUID", {{"folderSession", "x"}}, false},
        {"patchPreview an array", {{"patchPreview", Json::array()}}, false},
        {"empty patchPreview", {{"patchPreview", Json::object()}}, true},
        {"unknown key", {{"windowFrame", "0 0 10 10"}}, true},
        {"key in another case", {{"GitRevision", 3}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that a removed key does not stay missing in the next one.
        Json stored = valid;
        for (const auto& item : c.change.items()) {
            if (item.key() == "-") {
                // The value names the key to remove: {"-", "id"} erases "id" from the copy.
                stored.erase(item.value().get<std::string>());
            } else {
                stored[item.key()] = item.value();
            }
        }
        if (c.decodes) {
            ComparisonRequest request = ComparisonRequest::fromJson(stored);
            // Compares parsed identifiers and not their text, so the lower-case case matches as
            // well.
            EXPECT_EQ(request.id, Uuid::fromText(id));
        } else {
            EXPECT_THROW(ComparisonRequest::fromJson(stored), DecodingError);
        }
    }
    ComparisonRequest decoded = ComparisonRequest::fromJson(
        Json{{"id", id}, {"isTextComparison", true}, {"gitRevision", "v1"}, {"options", nullptr}, {"left", nullptr}});
    // Nulls for "options" and "left" give the same request as leaving both out.
    EXPECT_EQ(decoded, (ComparisonRequest{.id = *Uuid::fromText(id), .isTextComparison = true, .gitRevision = "v1"}));
}

// A window can be restored without its paths, so an object with an identifier and an unknown key
// is enough for these types. Without the identifier, or with an array in place of an object,
// decoding throws.
TEST(WindowRequestsTest, OtherRequestsRequireOnlyTheirIdentifier) {
    const Json idOnly = {{"id", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}, {"extra", true}};
    EXPECT_NO_THROW(FolderRequest::fromJson(idOnly));
    EXPECT_NO_THROW(MergeRequest::fromJson(idOnly));
    EXPECT_NO_THROW(HexRequest::fromJson(idOnly));
    EXPECT_NO_THROW(GitRequest::fromJson(idOnly));
    EXPECT_NO_THROW(FileHistoryRequest::fromJson(idOnly));
    EXPECT_NO_THROW(PatchRequest::fromJson(idOnly));
    EXPECT_THROW(FolderRequest::fromJson(Json{{"left", "file:///a"}}), DecodingError);
    EXPECT_THROW(ImageRequest::fromJson(Json::array()), DecodingError);
    // A filter set without its required keys spoils the whole request.
    Json withFilter = idOnly;
    // Lacks "excludedPatterns" and "compareContents". The error of the nested preset has to reach
    // the caller; a request that silently lost its filter would compare other files than before.
    withFilter["filter"] = {{"name", "x"}};
    EXPECT_THROW(FolderRequest::fromJson(withFilter), DecodingError);
}

TEST(WindowRequestsTest, FileUrlsKeepEveryByteOfAPath) {
    struct Case {
        std::string path;
        std::string url;
    };
    // Escaping works on bytes, not characters: é becomes %C3%A9, and the lone byte 0xFF becomes
    // %FF although it is not valid UTF-8. A percent sign turns into %25, so "100%.txt" cannot be
    // misread as an escape, and "?" and "#" are escaped because they would start a query or a
    // fragment.
    for (const Case& c : {Case{"/tmp/a.txt", "file:///tmp/a.txt"}, Case{"/a b/100%.txt", "file:///a%20b/100%25.txt"},
                          Case{"/é", "file:///%C3%A9"}, Case{"/bad\xff", "file:///bad%FF"},
                          Case{"/q?#", "file:///q%3F%23"}, Case{"/", "file:///"}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileUrl::fromPath(c.path), c.url);
        EXPECT_EQ(FileUrl::toPath(c.url), std::filesystem::path(c.path));
    }
    // A relative path is resolved against the current directory when the URL is made, so it comes
    // back absolute.
    EXPECT_EQ(FileUrl::toPath(FileUrl::fromPath("rel/a.txt")), std::filesystem::current_path() / "rel/a.txt");
    EXPECT_EQ(FileUrl::toPath("file://localhost/etc/hosts"), std::filesystem::path("/etc/hosts"));
    // An escaped slash decodes to a real separator, and lower-case hex digits are accepted.
    // Encoding the result would give "a/b", so a URL is not always restored by way of its path.
    EXPECT_EQ(FileUrl::toPath("file:///a%2fb"), std::filesystem::path("/a/b"));
    // Refused are a missing or different scheme, a host other than localhost, an empty path, cut
    // or non-hex escapes, and a query. %00 is refused too, since a zero byte would end the path
    // early in system calls.
    for (const char* bad : {"", "/tmp/a", "file://", "file://host/a", "http:///a", "file:///a%", "file:///a%4",
                            "file:///a%zz", "file:///a%00b", "file:///a?x"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(FileUrl::toPath(bad), std::nullopt);
    }
}

// Reading accepts either letter case and writing uses upper case, so stored text has one form
// whatever was read.
TEST(WindowRequestsTest, UuidText) {
    Uuid uuid = *Uuid::fromText("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    EXPECT_EQ(uuid.text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    Uuid fresh = Uuid::random();
    EXPECT_EQ(Uuid::fromText(fresh.text()), fresh);
    // The version is the high half of byte 6, the first digit of the third group: in "495A" that
    // byte is 0x49, and shifting by 4 leaves 4.
    EXPECT_EQ(fresh.bytes[6] >> 4, 4);  // random version
    // The form in braces and the one with a plus sign both have the full 36 characters, so a check
    // of the length alone would let them through.
    for (const char* bad : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
                            "E621E1F8-C36C-495A-93FC-0C247A3E6E5G", "{E621E1F8-C36C-495A-93FC-0C247A3E6E}",
                            "E621E1F8-C36C-495A-93FC+0C247A3E6E5F"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Uuid::fromText(bad), std::nullopt);
    }
}

// Required keys are written even when they hold an empty string or a default, because decoding
// fails without them. The order is part of the check: `ordered_json` keeps the order of insertion,
// so the dumped text can be compared directly.
TEST(FolderFilterPresetTest, WritesRequiredKeysAlwaysAndOptionalOnesInFieldOrder) {
    FolderFilterPreset reset{.name = "", .excludedPatterns = ".DS_Store, .git"};
    Json minimal = reset.toJson();
    EXPECT_EQ(minimal.dump(), R"({"name":"","excludedPatterns":".DS_Store, .git","compareContents":true})");

    Json full = fullPreset().toJson();
    std::vector<std::string> keys;
    for (const auto& item : full.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "excludedPatterns", "compareContents", "sizeFilter", "dateFilter",
                                              "textOptions", "compareMethod", "dateTolerance", "ignoreLineEndings",
                                              "followsSymbolicLinks", "skipsPackages", "comparesTags",
                                              "comparesResourceForks", "exclusionRules"}));
    // Enumerations are stored by name, not by number, so reordering their values leaves stored
    // presets readable while renaming one does not.
    EXPECT_EQ(full["sizeFilter"], "over1MB");
    EXPECT_EQ(full["compareMethod"], "size");
    EXPECT_EQ(FolderFilterPreset::fromJson(Json::parse(full.dump())), fullPreset());
}

// The same rules as for requests, one level down: required keys must be present and not null,
// optional ones may be null, and unknown ones are ignored.
TEST(FolderFilterPresetTest, DecodingRules) {
    const Json valid = {{"name", "n"}, {"excludedPatterns", ""}, {"compareContents", true}};
    struct Case {
        const char* name;
        Json stored;
        bool decodes;
    };
    // Works on a copy of `valid`, so cases cannot affect each other. It replaces an existing key
    // and adds a new one alike.
    auto with = [&](const char* key, Json value) {
        Json json = valid;
        json[key] = std::move(value);
        return json;
    };
    auto without = [&](const char* key) {
        Json json = valid;
        json.erase(key);
        return json;
    };
    // Nothing is converted or guessed: "2" is no number, 1 is no switch, and "Over1MB" does not
    // match the stored name "over1MB".
    const Case cases[] = {
        {"valid", valid, true},
        {"no name", without("name"), false},
        {"no excludedPatterns", without("excludedPatterns"), false},
        {"no compareContents", without("compareContents"), false},
        {"null compareContents", with("compareContents", nullptr), false},
        {"null sizeFilter", with("sizeFilter", nullptr), true},
        {"unknown sizeFilter", with("sizeFilter", "huge"), false},
        {"sizeFilter in another case", with("sizeFilter", "Over1MB"), false},
        {"unknown compareMethod", with("compareMethod", "guess"), false},
        {"tolerance as text", with("dateTolerance", "2"), false},
        {"switch as number", with("skipsPackages", 1), false},
        {"rules not an object", with("exclusionRules", "any"), false},
        {"unknown key", with("showFilter", "all"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.decodes) {
            EXPECT_NO_THROW(FolderFilterPreset::fromJson(c.stored));
        } else {
            EXPECT_THROW(FolderFilterPreset::fromJson(c.stored), DecodingError);
        }
    }
}

TEST(FolderFilterPresetTest, EqualityAndHashCoverEveryField) {
    FolderFilterPreset base = fullPreset();
    // The two presets are built separately, so the hash must depend on the values alone and not on
    // where they are stored.
    EXPECT_EQ(std::hash<FolderFilterPreset>()(base), std::hash<FolderFilterPreset>()(fullPreset()));
    FolderFilterPreset renamed = base;
    renamed.name = "Other";
    FolderFilterPreset absent = base;
    absent.comparesTags.reset();  // absent is not the same as false
    // 0.0 and -0.0 compare equal but differ in their bits. A hash over the raw bytes would tell
    // them apart and break the rule that equal values have equal hashes.
    FolderFilterPreset zero = base, negativeZero = base;
    zero.dateTolerance = 0.0;
    negativeZero.dateTolerance = -0.0;
    EXPECT_NE(renamed, base);
    EXPECT_NE(absent, base);
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(std::hash<FolderFilterPreset>()(zero), std::hash<FolderFilterPreset>()(negativeZero));
}

}  // namespace
}  // namespace brindleaf
