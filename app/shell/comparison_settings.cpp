/*
 * Turns the key-value store into a ComparisonSettings in one pass and writes the diff options back
 * as JSON. fromSettings takes the fallbacks for most keys from a default-built struct, so the
 * member initializers in the header are their one source. Wrapping and whitespace go through
 * lenientBool instead, which gives false for an absent value. Nothing is cached between calls, so
 * a change to the store shows up at the next read.
 */
#include "app/shell/comparison_settings.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "app/shell/app_defaults.h"
#include "core/base/error.h"

namespace brindleaf {

namespace {

std::string lowercased(std::string_view text) {
    std::string result(text);
    // std::tolower is undefined for negative values other than EOF, so a char outside ASCII has to
    // pass through unsigned char first.
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// The store's lenient Boolean reading: numbers are true unless zero, texts when they read as yes.
bool lenientBool(const std::optional<nlohmann::json>& value) {
    if (!value) return false;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) return value->get<double>() != 0;
    if (value->is_string()) {
        std::string text = lowercased(value->get<std::string>());
        if (text == "yes" || text == "true") return true;
        char* end = nullptr;
        // strtol takes a leading whole number: "12px" gives 12 and so true, "0.5" gives 0 and so
        // false, though the JSON number 0.5 counts as true. For "no" nothing is parsed, end stays
        // at the start, and the answer is false.
        long number = std::strtol(text.c_str(), &end, 10);
        return end != text.c_str() && number != 0;
    }
    return false;
}

DiffOptions storedOptions(const AppDefaults& defaults) {
    std::optional<nlohmann::json> stored = defaults.value(ComparisonSettings::kDiffOptionsKey);
    if (!stored) return {};
    try {
        return DiffOptions::fromJson(*stored);
    } catch (const Error&) {
        return {};  // a value that does not decode gives the defaults, silently
    } catch (const nlohmann::json::exception&) {
        return {};
    }
}

}  // namespace

ComparisonSettings ComparisonSettings::fromSettings(const AppDefaults& defaults) {
    const ComparisonSettings fallback;
    ComparisonSettings settings;
    settings.options = storedOptions(defaults);
    settings.isSyntaxHighlightingEnabled =
        defaults.boolValue(kSyntaxHighlightingKey, fallback.isSyntaxHighlightingEnabled);
    settings.syncsHorizontalScrolling =
        defaults.boolValue(kSyncHorizontalScrollingKey, fallback.syncsHorizontalScrolling);
    // These two read texts such as "YES" and "1" as true, as they always have.
    settings.wrapsLines = lenientBool(defaults.value(kWrapLinesKey));
    settings.showsWhitespace = lenientBool(defaults.value(kShowWhitespaceKey));
    settings.detectsMovedLines = defaults.boolValue(kDetectMovedLinesKey, fallback.detectsMovedLines);
    settings.contextLines = defaults.integerValue(kFoldContextLinesKey, fallback.contextLines);
    settings.reloadsChangedFiles = defaults.boolValue(kReloadChangedFilesKey, fallback.reloadsChangedFiles);
    return settings;
}

void ComparisonSettings::storeOptions(const DiffOptions& options, AppDefaults& defaults) {
    defaults.setValue(kDiffOptionsKey, options.toJson());
}

}  // namespace brindleaf
