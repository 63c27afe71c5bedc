/*
 * These tests pin down the syntax language catalogue: its order, how a file name or an id leads to
 * an entry, what makes two entries equal, and how large each word list is. Most checks compare the
 * catalogue with tables written out by hand, so a deliberate change to a language needs the
 * matching row changed too. The lookup and definition tests also walk over entries to check rules
 * that must hold across languages.
 */
#include "core/text/syntax_language.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brindleaf {
namespace {

std::string detected(std::string_view fileName) {
    // A null result is turned into a string here, so a file with no language can sit in the same
    // table as the others.
    const SyntaxLanguage* language = SyntaxLanguage::detect(fileName);
    return language ? language->id : "";
}

TEST(SyntaxLanguageTest, CatalogueOrder) {
    std::vector<std::string> names;
    for (const SyntaxLanguage& language : SyntaxLanguage::all()) names.push_back(language.name);
    // The order ignores case: JavaScript comes before JSON and Shell before SQL, where a plain
    // byte comparison would reverse both pairs.
    const std::vector<std::string> expected = {
        "C",     "C#",     "C++",      "CSS",         "Go",         "HTML",   "Java", "JavaScript",
        "JSON",  "Kotlin", "Markdown", "Objective-C", "PHP",        "Python", "Ruby", "Rust",
        "Shell", "SQL",    "Swift",    "TOML / INI",  "TypeScript", "XML",    "YAML",
    };
    EXPECT_EQ(names, expected);
}

TEST(SyntaxLanguageTest, Detection) {
    struct Case {
        const char* fileName;
        const char* id;
    };
    // Whole names and extensions both match without regard to case, as RAKEFILE and main.H show.
    // For data.tar.gz neither the name nor an ending gives a language, and a trailing dot gives
    // none either. The last row has non-ASCII UTF-8 bytes before .PY, which must not disturb the
    // match.
    const std::vector<Case> cases = {
        {"Gemfile", "ruby"},
        {"RAKEFILE", "ruby"},
        {"Podfile", "ruby"},
        {"Package.swift", "swift"},
        {"go.sum", "go"},
        {"go.mod", "go"},
        {".bashrc", "shell"},
        {".zprofile", "shell"},
        {"README.MD", "markdown"},
        {"main.H", "c"},
        {"x.JSON5", "json"},
        {"Makefile", ""},
        {"notes", ""},
        {"data.tar.gz", ""},
        {"a.", ""},
        {"", ""},
        {"Info.plist", "xml"},
        {"icon.svg", "xml"},
        {"App.vue", "html"},
        {"main.cpp", "cpp"},
        {"view.mm", "objc"},
        {"setup.cfg", "toml"},
        {"style.scss", "css"},
        {"x.tsx", "typescript"},
        {"\xC3\x89T\xC3\x89.PY", "python"},
    };
    for (const Case& c : cases) EXPECT_EQ(detected(c.fileName), c.id) << c.fileName;
}

TEST(SyntaxLanguageTest, LookUpById) {
    // Stops the test on null, because the next line dereferences the same lookup.
    ASSERT_NE(SyntaxLanguage::language("objc"), nullptr);
    EXPECT_EQ(SyntaxLanguage::language("objc")->name, "Objective-C");
    EXPECT_EQ(SyntaxLanguage::language("csharp")->name, "C#");
    EXPECT_EQ(SyntaxLanguage::language("toml")->name, "TOML / INI");
    // Unlike file names, ids are matched with case: "json" is an id, "JSON" is not.
    EXPECT_EQ(SyntaxLanguage::language("JSON"), nullptr);
    EXPECT_EQ(SyntaxLanguage::language(""), nullptr);
    for (const SyntaxLanguage& language : SyntaxLanguage::all()) {
        SCOPED_TRACE(language.id);
        // Compares addresses, so the lookup must return the catalogue's own element and not a
        // copy. Two entries sharing an id could not both pass.
        EXPECT_EQ(SyntaxLanguage::language(language.id), &language);
    }
}

TEST(SyntaxLanguageTest, IdentityIsTheId) {
    SyntaxLanguage changed = SyntaxLanguage::swift();
    changed.name = "Other";
    changed.keywords.clear();
    EXPECT_EQ(changed, SyntaxLanguage::swift());
    // Equal values must hash alike, so the hash may not depend on the name or keywords changed
    // above.
    EXPECT_EQ(std::hash<SyntaxLanguage>()(changed), std::hash<SyntaxLanguage>()(SyntaxLanguage::swift()));
    EXPECT_NE(SyntaxLanguage::c(), SyntaxLanguage::cpp());

    const SyntaxLanguage::StringRule a{"\"", "\"", true, false};
    SyntaxLanguage::StringRule b = a;
    EXPECT_EQ(a, b);
    // String rules compare by content instead: this one flag is enough to make them differ.
    b.multiline = true;
    EXPECT_NE(a, b);
}

TEST(SyntaxLanguageTest, DefinitionsHoldTheirWordLists) {
    struct Case {
        const SyntaxLanguage& language;
        std::size_t keywords;
        std::size_t types;
    };
    const std::vector<Case> cases = {
        {SyntaxLanguage::swift(), 81, 0},      {SyntaxLanguage::c(), 39, 0},
        {SyntaxLanguage::cpp(), 80, 0},        {SyntaxLanguage::objectiveC(), 63, 0},
        {SyntaxLanguage::csharp(), 87, 0},     {SyntaxLanguage::java(), 58, 0},
        {SyntaxLanguage::kotlin(), 74, 0},     {SyntaxLanguage::go(), 29, 21},
        {SyntaxLanguage::rust(), 39, 17},      {SyntaxLanguage::javascript(), 45, 0},
        {SyntaxLanguage::typescript(), 66, 8}, {SyntaxLanguage::python(), 39, 10},
        {SyntaxLanguage::ruby(), 43, 0},       {SyntaxLanguage::php(), 61, 0},
        {SyntaxLanguage::shell(), 30, 0},      {SyntaxLanguage::sql(), 71, 18},
        {SyntaxLanguage::json(), 3, 0},        {SyntaxLanguage::yaml(), 7, 0},
        {SyntaxLanguage::toml(), 2, 0},        {SyntaxLanguage::xml(), 0, 0},
        {SyntaxLanguage::html(), 0, 0},        {SyntaxLanguage::css(), 6, 0},
        {SyntaxLanguage::markdown(), 0, 0},
    };
    // The set merges repeats while the counter adds up every list, so one extension listed by two
    // languages leaves the set smaller than the sum.
    std::set<std::string> extensions;
    std::size_t extensionCount = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language.id);
        EXPECT_EQ(c.language.keywords.size(), c.keywords);
        EXPECT_EQ(c.language.types.size(), c.types);
        // A word may be a keyword or a type within one language, not both.
        for (const std::string& type : c.language.types) EXPECT_FALSE(c.language.keywords.contains(type)) << type;
        extensions.insert(c.language.extensions.begin(), c.language.extensions.end());
        extensionCount += c.language.extensions.size();
    }
    // No extension belongs to two languages.
    EXPECT_EQ(extensions.size(), extensionCount);
    // Matches the 23 rows above, so a language added to the catalogue fails here until this test
    // is updated.
    EXPECT_EQ(SyntaxLanguage::all().size(), 23u);
}

}  // namespace
}  // namespace brindleaf
