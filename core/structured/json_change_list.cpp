/*
 * Compares two JSON trees and returns their differences as a flat list, with a path, a kind and
 * the nodes concerned. The text overload parses both sides and hands the trees to a recursive
 * walk, which descends through both in step, lengthens the path on the way down and appends to one
 * output vector shared by all levels. Objects are matched by normalized key, arrays by index, and
 * scalars by value rather than by spelling. The order of the list is the order of the walk, so
 * callers can rely on it.
 */
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "core/base/c_locale.h"
#include "core/base/unicode.h"
#include "core/structured/json_document.h"
#include "core/structured/text_support.h"

namespace brindleaf::JSONDocument {

namespace {

bool isDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

// Swift-style debug quoting: quotes and backslashes escaped, control characters spelled out.
std::string debugQuoted(std::string_view text) {
    std::string out = "\"";
    for (char32_t c : unicode::toUtf32(text)) {
        switch (c) {
            case U'\\': out += "\\\\"; break;
            case U'\t': out += "\\t"; break;
            case U'\n': out += "\\n"; break;
            case U'\r': out += "\\r"; break;
            case U'"': out += "\\\""; break;
            case U'\'': out += "\\'"; break;
            case 0: out += "\\0"; break;
            default:
                if (unicode::isControl(c)) {
                    char buffer[16];
                    std::snprintf(buffer, sizeof buffer, "\\u{%X}", static_cast<unsigned>(c));
                    out += buffer;
                } else {
                    out += unicode::utf8FromCodePoint(c);
                }
        }
    }
    return out + "\"";
}

// Gives one path step for an object key. A key of letters, digits and underscores that doesn't
// start with a digit is written bare, so port gives .port. Others are quoted in brackets, so 2x
// gives ["2x"] and the empty key gives [""].
std::string component(const std::string& key) {
    bool plain = !key.empty();
    if (plain) {
        std::u32string scalars = unicode::toUtf32(key);
        plain = !isDigit(scalars[0]);
        for (char32_t c : scalars) plain = plain && (c == U'_' || isDigit(c) || unicode::isAlphabetic(c));
    }
    if (plain) return "." + key;
    std::string token = "\"";
    for (char c : key) {
        if (c == '"') token.push_back('\\');
        token.push_back(c);
    }
    token.push_back('"');
    return "[" + debugQuoted(decode(token)) + "]";
}

// The whole token as a double, read in the C locale whatever the process locale is.
std::optional<double> asDouble(const std::string& raw) {
    // A string token is never a number, which keeps 1 and "1" different.
    if (raw.empty() || raw[0] == '"') return std::nullopt;
    const std::optional<double> value = cLocale::parseDouble(raw);
    if (!value) return std::nullopt;
    // Only what the parser accepts as a number counts (no "inf", "nan" or hexadecimal forms).
    char first = raw[0];
    if (!(first == '-' || (first >= '0' && first <= '9'))) return std::nullopt;
    for (char c : raw)
        if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E')) return std::nullopt;
    return *value;
}

bool scalarsEqual(const std::string& a, const std::string& b) {
    if (structured_text::equal(a, b)) return true;
    std::optional<double> x = asDouble(a), y = asDouble(b);
    if (x && y) return *x == *y;
    if (!a.empty() && a[0] == '"' && !b.empty() && b[0] == '"') return structured_text::equal(decode(a), decode(b));
    return false;
}

void collect(const JSONNode& from, const JSONNode& to, const std::string& path, std::vector<Change>& out) {
    using Kind = JSONNode::Kind;
    if (from.kind() == Kind::object && to.kind() == Kind::object) {
        std::unordered_map<std::string, const JSONNode*> second;
        // The first of several equal keys wins, because try_emplace leaves an existing entry
        // alone. The pointers borrow from the second tree, which outlives this call.
        for (const JSONMember& member : to.members()) second.try_emplace(unicode::nfc(member.key), &member.value);
        std::unordered_set<std::string> firstKeys;
        for (const JSONMember& member : from.members()) {
            std::string key = unicode::nfc(member.key);
            firstKeys.insert(key);
            std::string memberPath = path + component(member.key);
            if (auto found = second.find(key); found != second.end())
                collect(member.value, *found->second, memberPath, out);
            else
                out.push_back({memberPath, Change::Kind::removed, member.value, std::nullopt});
        }
        for (const JSONMember& member : to.members())
            if (!firstKeys.contains(unicode::nfc(member.key)))
                out.push_back({path + component(member.key), Change::Kind::added, std::nullopt, member.value});
        return;
    }
    if (from.kind() == Kind::array && to.kind() == Kind::array) {
        // Elements are paired by index with no search for shifted ones: [1, 2, 3] against [1, 3]
        // reports a change at [1] and a removal at [2].
        std::size_t count = std::max(from.elements().size(), to.elements().size());
        for (std::size_t i = 0; i < count; ++i) {
            std::string elementPath = path + "[" + std::to_string(i) + "]";
            if (i < from.elements().size() && i < to.elements().size())
                collect(from.elements()[i], to.elements()[i], elementPath, out);
            else if (i < to.elements().size())
                out.push_back({elementPath, Change::Kind::added, std::nullopt, to.elements()[i]});
            else
                out.push_back({elementPath, Change::Kind::removed, from.elements()[i], std::nullopt});
        }
        return;
    }
    if (from.kind() == Kind::scalar && to.kind() == Kind::scalar && scalarsEqual(from.raw(), to.raw())) return;
    // Reached by unequal scalars and by nodes of different kinds. The latter are reported whole,
    // without descending into them.
    out.push_back({path, Change::Kind::changed, from, to});
}

}  // namespace

std::vector<Change> changes(const JSONNode& from, const JSONNode& to, const std::string& path) {
    std::vector<Change> out;
    collect(from, to, path, out);
    return out;
}

// Parsing in two separate statements fixes the order: when both texts are malformed, the error of
// the left one is thrown.
std::vector<Change> changes(std::u16string_view left, std::u16string_view right) {
    JSONNode from = parse(left);
    JSONNode to = parse(right);
    return changes(from, to, "$");
}

}  // namespace brindleaf::JSONDocument
