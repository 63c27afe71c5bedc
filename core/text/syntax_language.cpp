/*
 * Builds the sorted list of languages on first use and answers lookups by file name or id from it.
 * The sort follows the user's locale through ICU and falls back to code point order when no
 * collator can be made. Both lookups return pointers into that one list, which is not changed
 * after it is built, so they stay valid until the program ends.
 */
#include "core/text/syntax_language.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "core/base/paths.h"
#include "core/base/unicode.h"

namespace brindleaf {

namespace {

std::unique_ptr<icu::Collator> makeCollator() {
    // Without a locale of its own (the C or POSIX locale) ICU picks en_US_POSIX, which orders by
    // code point; English is what such a user expects instead.
    icu::Locale locale = icu::Locale::getDefault();
    if (std::string_view(locale.getVariant()) == "POSIX" || std::string_view(locale.getLanguage()).empty()) {
        locale = icu::Locale("en");
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collator) {
        // ICU calls do nothing when they are handed a status that already holds a failure, so it
        // is cleared before the second try.
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale("en"), status));
    }
    if (U_FAILURE(status)) collator.reset();
    // Case-insensitive, accents still count.
    if (collator) collator->setStrength(icu::Collator::SECONDARY);
    return collator;
}

std::vector<SyntaxLanguage> sortedCatalogue() {
    std::vector<SyntaxLanguage> languages = {
        SyntaxLanguage::swift(),      SyntaxLanguage::c(),          SyntaxLanguage::cpp(),
        SyntaxLanguage::objectiveC(), SyntaxLanguage::csharp(),     SyntaxLanguage::java(),
        SyntaxLanguage::kotlin(),     SyntaxLanguage::go(),         SyntaxLanguage::rust(),
        SyntaxLanguage::javascript(), SyntaxLanguage::typescript(), SyntaxLanguage::python(),
        SyntaxLanguage::ruby(),       SyntaxLanguage::php(),        SyntaxLanguage::shell(),
        SyntaxLanguage::sql(),        SyntaxLanguage::json(),       SyntaxLanguage::yaml(),
        SyntaxLanguage::toml(),       SyntaxLanguage::xml(),        SyntaxLanguage::html(),
        SyntaxLanguage::css(),        SyntaxLanguage::markdown(),
    };
    std::unique_ptr<icu::Collator> collator = makeCollator();
    std::stable_sort(languages.begin(), languages.end(), [&](const SyntaxLanguage& a, const SyntaxLanguage& b) {
        if (!collator) return unicode::compareCodePointOrder(a.name, b.name) < 0;
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult order =
            collator->compare(icu::UnicodeString::fromUTF8(a.name), icu::UnicodeString::fromUTF8(b.name), status);
        if (U_FAILURE(status)) return unicode::compareCodePointOrder(a.name, b.name) < 0;
        return order == UCOL_LESS;
    });
    return languages;
}

}  // namespace

const std::vector<SyntaxLanguage>& SyntaxLanguage::all() {
    // Built once, on the first call, even when several threads arrive together. A later change of
    // the default locale does not sort it again.
    static const std::vector<SyntaxLanguage> languages = sortedCatalogue();
    return languages;
}

// Two full passes, so that a whole name beats an extension in whichever language it is listed.
// `Go.mod` is lowered to `go.mod` and found in the first pass; no entry lists `mod` as an
// extension. No extension appears in two entries, so the sorted order does not affect the answer.
const SyntaxLanguage* SyntaxLanguage::detect(std::string_view fileName) {
    const std::string lowered = unicode::lowercased(fileName);
    for (const SyntaxLanguage& language : all()) {
        if (language.fileNames.contains(lowered)) return &language;
    }
    const std::string extension = paths::pathExtension(std::filesystem::path(lowered));
    if (extension.empty()) return nullptr;
    for (const SyntaxLanguage& language : all()) {
        if (language.extensions.contains(extension)) return &language;
    }
    return nullptr;
}

const SyntaxLanguage* SyntaxLanguage::language(std::string_view withID) {
    for (const SyntaxLanguage& language : all()) {
        if (language.id == withID) return &language;
    }
    return nullptr;
}

}  // namespace brindleaf
