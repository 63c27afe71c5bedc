/*
 * Checks that a SceneValue keeps the type of the request put into it, even when another type has
 * the same fields and the same JSON. Two instantiations of one template supply such a pair.
 * WindowManager joins in for the stored form: the decoder given with a scene turns JSON back into
 * a value of that scene's type. The last test reads the shell's headers as text and fails on a
 * request name outside a fixed list.
 */
#include "app/shell/scene_value.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <unordered_set>

#include <gtest/gtest.h>

#include "app/shell/window_manager.h"
#include "core/base/decoding_error.h"
#include "core/base/uuid.h"

namespace brindleaf {
namespace {

using Json = nlohmann::ordered_json;

// Two made-up kinds' requests of the same stored form, as the image and table requests are.
template <int Kind>
struct NoteRequest {
    // Random by default, so two requests with the same note are unequal unless the id is passed
    // along.
    Uuid id = Uuid::random();
    std::string note;

    // The ordered JSON type keeps "id" before "note", which lets the tests compare dumps as text.
    Json toJson() const { return Json{{"id", id.text()}, {"note", note}}; }
    static NoteRequest fromJson(const Json& json) {
        // Covers JSON that is no object at all, such as an array. Only the id is required; a
        // missing note reads as empty.
        if (!json.is_object() || !json.contains("id")) throw DecodingError("id is missing");
        return NoteRequest{.id = *Uuid::fromText(json["id"].get<std::string>()), .note = json.value("note", "")};
    }
    bool operator==(const NoteRequest&) const = default;
};
using FirstRequest = NoteRequest<1>;
using SecondRequest = NoteRequest<2>;

}  // namespace
}  // namespace brindleaf

// A specialization of std::hash cannot stand inside brindleaf's unnamed namespace, so that is
// closed here and opened again below. It must come before the first SceneValue made from a
// NoteRequest, because SceneRequest asks for the hash.
template <int Kind>
struct std::hash<brindleaf::NoteRequest<Kind>> {
    std::size_t operator()(const brindleaf::NoteRequest<Kind>& request) const noexcept {
        // Uses the same two fields as equality, so equal requests hash alike. The kind is left
        // out, so both kinds give the same hash for the same fields.
        return std::hash<std::string>()(request.id.text() + request.note);
    }
};

namespace brindleaf {
namespace {

TEST(SceneValueTest, EqualOnlyForEqualRequestsOfOneKind) {
    const FirstRequest request{.note = "a"};
    const SecondRequest sameForm{.id = request.id, .note = "a"};
    struct Case {
        const char* name;
        SceneValue left, right;
        bool equal;
    };
    const Case cases[] = {
        {"both empty", SceneValue(), SceneValue(), true},
        {"empty and a request", SceneValue(), request, false},
        {"a copy of the request", request, FirstRequest(request), true},
        {"the same files, a fresh request", request, FirstRequest{.note = "a"}, false},
        {"another field", request, FirstRequest{.id = request.id, .note = "b"}, false},
        {"another kind's request of the same form", request, sameForm, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.left == c.right, c.equal);
        EXPECT_EQ(c.right == c.left, c.equal);
        // Unequal values may share a hash, and `request` and `sameForm` do, so hashes are compared
        // for equal pairs only.
        if (c.equal) {
            EXPECT_EQ(std::hash<SceneValue>()(c.left), std::hash<SceneValue>()(c.right));
        }
    }
    // Four values go in and the copy of `request` is dropped, leaving three. `sameForm` has the
    // hash of `request` and stays only because the two are unequal.
    std::unordered_set<SceneValue> windows{request, FirstRequest(request), sameForm, SceneValue()};
    EXPECT_EQ(windows.size(), 3u);
}

TEST(SceneValueTest, HandsBackOnlyTheKindItHolds) {
    SceneValue value = FirstRequest{.note = "kept"};
    ASSERT_NE(value.get<FirstRequest>(), nullptr);
    EXPECT_EQ(value.get<FirstRequest>()->note, "kept");
    // The fields match but the type does not, and the type decides.
    EXPECT_EQ(value.get<SecondRequest>(), nullptr);
    EXPECT_FALSE(value.empty());
    EXPECT_TRUE(SceneValue().empty());
    EXPECT_EQ(SceneValue().get<FirstRequest>(), nullptr);
}

TEST(SceneValueTest, StoredFormsAreTheRequestsOwnAndReadBackThroughTheRegisteredScene) {
    WindowManager manager;
    manager.declareScene({"first", Scenes::Kind::valueGroup, "", 0, 0, "first", &SceneValue::decode<FirstRequest>});
    manager.declareScene({"second", Scenes::Kind::valueGroup, "", 0, 0, "second", &SceneValue::decode<SecondRequest>});
    // Has no decoder, which is why decoding for "plain" below gives an empty value.
    manager.declareScene({"plain", Scenes::Kind::single, "", 0, 0, "plain"});

    // Quotes must be escaped in JSON text and the accented letters take more than one byte, so the
    // round trip has something to get wrong.
    const FirstRequest request{.note = "ünïcode \"quoted\""};
    const SceneValue value = request;
    EXPECT_EQ(value.toJson().dump(), request.toJson().dump());
    EXPECT_TRUE(SceneValue().toJson().is_null());

    // Goes through text, as a value read back from storage would.
    const Json stored = Json::parse(value.toJson().dump());
    EXPECT_EQ(manager.decode("first", stored), value);
    EXPECT_EQ(manager.decode("first", stored).toJson().dump(), request.toJson().dump());
    // The same text read as another kind's request is that kind's value.
    SceneValue other = manager.decode("second", stored);
    EXPECT_NE(other.get<SecondRequest>(), nullptr);
    EXPECT_NE(other, value);
    EXPECT_TRUE(manager.decode("plain", stored).empty());
    EXPECT_THROW(manager.decode("unknown", stored), DecodingError);
    // The scene is known here; the error comes from the request's own fromJson, which refuses an
    // array.
    EXPECT_THROW(manager.decode("first", Json::array()), DecodingError);
}

TEST(SceneValueTest, AKindRegisteredAgainKeepsItsPlace) {
    WindowManager manager;
    manager.registerScene({"a", Scenes::Kind::single, "A", 0, 0, "a"}, [](const SceneValue&) { return nullptr; });
    manager.declareScene({"b", Scenes::Kind::plainGroup, "B", 0, 0, "b"});
    // Takes over the entry at position 0 with a new title and kind, while "b" stays at position 1.
    manager.registerScene({"a", Scenes::Kind::valueGroup, "A again", 0, 0, "a"},
                          [](const SceneValue&) { return nullptr; });
    ASSERT_EQ(manager.scenes().size(), 2u);
    EXPECT_EQ(manager.scenes()[0].title, "A again");
    EXPECT_EQ(manager.scenes()[0].kind, Scenes::Kind::valueGroup);
    EXPECT_EQ(manager.scenes()[1].identifier, "b");
    EXPECT_TRUE(manager.hasFactory("a"));
    // Declaring a scene gives it no factory; registering does.
    EXPECT_FALSE(manager.hasFactory("b"));
    EXPECT_EQ(manager.scene("c"), nullptr);
}

// The shell builds without any kind's request: its headers name only its own (launches, panels).
TEST(SceneValueTest, NoShellHeaderNamesAKindsRequest) {
    // Its own, and base/'s background helper, which is no window's request.
    const std::set<std::string> own = {"Request",          "SceneRequest",     "LaunchRequest",
                                       "OpenPanelRequest", "SavePanelRequest", "LatestRequest"};
    // Matches whole words only, and in comments as well as code, since the header is read as plain
    // text.
    const std::regex named(R"(\b([A-Z]\w*Request|PatchPreview|WindowOpener)\b)");
    int headers = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(BRINDLEAF_SOURCE_DIR) / "app/shell")) {
        if (entry.path().extension() != ".h") continue;
        ++headers;
        std::ifstream file(entry.path());
        std::stringstream text;
        text << file.rdbuf();
        // Held in a variable because the matches point into this string and must not outlive it.
        const std::string content = text.str();
        for (auto match = std::sregex_iterator(content.begin(), content.end(), named); match != std::sregex_iterator();
             ++match) {
            EXPECT_TRUE(own.contains((*match)[1].str())) << entry.path().filename() << " names " << (*match)[1];
        }
    }
    // Without this, a folder with no headers in it would pass unnoticed.
    EXPECT_GT(headers, 10);
}

}  // namespace
}  // namespace brindleaf
