#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace brindleaf {

// The lexical conventions of one language, as data for the highlighter. The catalogue is closed:
// the 23 languages below, one value per `id`.
struct SyntaxLanguage {
    enum class Grammar { code, markup };

    struct StringRule {
        std::string open;
        std::string close;
        bool escapes = false;    // a backslash escapes the unit after it
        bool multiline = false;  // the literal may hold line feeds
        bool operator==(const StringRule&) const = default;
    };

    struct BlockComment {
        std::string open;
        std::string close;
        bool operator==(const BlockComment&) const = default;
    };

    std::string id{};                    // stable, lower case, unique
    std::string name{};                  // display name
    std::set<std::string> extensions{};  // lower case, without the dot
    std::set<std::string> fileNames{};   // lower case whole names
    Grammar grammar = Grammar::code;
    std::vector<std::string> lineComments{};    // tried in order
    std::vector<BlockComment> blockComments{};  // tried in order
    bool nestedComments = false;
    std::vector<StringRule> strings{};  // tried in order; the first opener that matches wins
    std::set<std::string> keywords{};
    std::set<std::string> types{};
    bool caseInsensitiveKeywords = false;       // ASCII case is ignored for keywords and types
    bool capitalizedTypes = false;              // other words starting with A-Z are types
    std::set<char16_t> attributePrefixes{};     // a prefix directly followed by a word: attribute
    bool preprocessor = false;                  // "#" first on a line starts a directive
    std::set<char16_t> identifierCharacters{};  // extra units inside identifiers (never first)
    bool stringKeys = false;                    // a string followed by ":" is a property
    bool lineKeys = false;                      // a first word followed by ":" or "=" is a property
    bool markdownLines = false;                 // "#" and ">" lines are headings and quotes
    bool highlightsNumbers = false;

    // Languages are identified by `id` alone.
    bool operator==(const SyntaxLanguage& other) const noexcept { return id == other.id; }

    static const SyntaxLanguage& swift();
    static const SyntaxLanguage& c();
    static const SyntaxLanguage& cpp();
    static const SyntaxLanguage& objectiveC();
    static const SyntaxLanguage& csharp();
    static const SyntaxLanguage& java();
    static const SyntaxLanguage& kotlin();
    static const SyntaxLanguage& go();
    static const SyntaxLanguage& rust();
    static const SyntaxLanguage& javascript();
    static const SyntaxLanguage& typescript();
    static const SyntaxLanguage& python();
    static const SyntaxLanguage& ruby();
    static const SyntaxLanguage& php();
    static const SyntaxLanguage& shell();
    static const SyntaxLanguage& sql();
    static const SyntaxLanguage& json();
    static const SyntaxLanguage& yaml();
    static const SyntaxLanguage& toml();
    static const SyntaxLanguage& xml();
    static const SyntaxLanguage& html();
    static const SyntaxLanguage& css();
    static const SyntaxLanguage& markdown();

    // The 23 languages sorted by name in the user's locale (case ignored, stable).
    static const std::vector<SyntaxLanguage>& all();

    // The language of a file from its name (the last path piece, UTF-8): a whole-name match first,
    // then the extension. Null when none fits.
    static const SyntaxLanguage* detect(std::string_view fileName);

    // The language with exactly this id, or null.
    static const SyntaxLanguage* language(std::string_view withID);
};

}  // namespace brindleaf

template <>
struct std::hash<brindleaf::SyntaxLanguage> {
    std::size_t operator()(const brindleaf::SyntaxLanguage& language) const noexcept {
        return std::hash<std::string>()(language.id);
    }
};

template <>
struct std::hash<brindleaf::SyntaxLanguage::StringRule> {
    std::size_t operator()(const brindleaf::SyntaxLanguage::StringRule& rule) const noexcept {
        std::size_t h = std::hash<std::string>()(rule.open);
        h = h * 31 + std::hash<std::string>()(rule.close);
        h = h * 31 + (rule.escapes ? 1 : 0);
        return h * 31 + (rule.multiline ? 1 : 0);
    }
};
