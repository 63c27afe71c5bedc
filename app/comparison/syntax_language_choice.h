#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "core/text/syntax_language.h"

namespace brindleaf {

// A window's choice of syntax language: detect it per side, none, or one language. Choices of a
// language are equal (and hash alike) when their languages have the same id.
class SyntaxLanguageChoice {
public:
    enum class Kind { automatic, plainText, language };

    static SyntaxLanguageChoice automatic() { return SyntaxLanguageChoice(Kind::automatic, {}); }
    static SyntaxLanguageChoice plainText() { return SyntaxLanguageChoice(Kind::plainText, {}); }
    static SyntaxLanguageChoice language(const SyntaxLanguage& language) {
        return SyntaxLanguageChoice(Kind::language, language.id);
    }

    Kind kind() const noexcept { return m_kind; }
    // The chosen language; null unless the kind is `language`.
    const SyntaxLanguage* chosenLanguage() const {
        return m_kind == Kind::language ? SyntaxLanguage::language(m_id) : nullptr;
    }
    const std::string& languageID() const noexcept { return m_id; }

    bool operator==(const SyntaxLanguageChoice&) const = default;

private:
    SyntaxLanguageChoice(Kind kind, std::string id) : m_kind(kind), m_id(std::move(id)) {}
    Kind m_kind;
    std::string m_id;
};

}  // namespace brindleaf

template <>
struct std::hash<brindleaf::SyntaxLanguageChoice> {
    std::size_t operator()(const brindleaf::SyntaxLanguageChoice& choice) const noexcept {
        return std::hash<std::string>{}(choice.languageID()) * 3 + static_cast<std::size_t>(choice.kind());
    }
};
