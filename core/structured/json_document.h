#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/error.h"

namespace brindleaf {

struct JSONMember;

// A JSON tree that keeps every key and scalar exactly as written. Texts are UTF-8.
class JSONNode {
public:
    enum class Kind { object, array, scalar };

    JSONNode() = default;  // the scalar with an empty token
    static JSONNode object(std::vector<JSONMember> members);
    static JSONNode array(std::vector<JSONNode> elements);
    static JSONNode scalar(std::string raw);

    // "{N keys}", "[N items]", or the raw scalar cut at 80 characters.
    std::string summary() const;

    Kind kind() const noexcept;
    // Each is empty for nodes of the other cases.
    const std::vector<JSONMember>& members() const noexcept;  // in document order, duplicates kept
    const std::vector<JSONNode>& elements() const noexcept;
    const std::string& raw() const noexcept;  // the token as written (strings with their quotes)

    // Structural; keys and scalars compare by canonical equivalence, raw keys are ignored.
    bool operator==(const JSONNode& other) const;

private:
    std::variant<std::string, std::vector<JSONMember>, std::vector<JSONNode>> m_content;
};

struct JSONMember {
    std::string key;     // decoded
    std::string rawKey;  // as written, with its quotes
    JSONNode value;
    bool operator==(const JSONMember& other) const;
};

class JSONSyntaxError : public Error {
public:
    JSONSyntaxError(std::string message, int line, int column);

    const std::string& message() const noexcept { return m_message; }
    int line() const noexcept { return m_line; }
    int column() const noexcept { return m_column; }
    const std::string& errorDescription() const noexcept { return description(); }

    bool operator==(const JSONSyntaxError& other) const {
        return m_message == other.m_message && m_line == other.m_line && m_column == other.m_column;
    }

private:
    std::string m_message;
    int m_line;
    int m_column;
};

namespace JSONDocument {

// Strict parse; positions in errors count Unicode scalar values. The UTF-8 overload expects
// well-formed UTF-8 (callers check it first).
JSONNode parse(std::u16string_view text);
JSONNode parse(std::string_view utf8);

// Re-indents without touching how keys and scalars are written; ends with a line feed.
std::u16string format(std::u16string_view text, int indent, bool sortKeys);

// True when the text starts (after white space) with "{" or "[" and parses.
bool looksLikeJSON(std::u16string_view text);
// The first half of that test, which reads only the white space before the first character: a
// text that fails it never looks like JSON, whatever follows.
bool startsLikeJSON(std::u16string_view text);

// The text of a string token (with its quotes). An escape the standard does not define makes
// the result the text between the quotes as written.
std::string decode(std::string_view rawToken);

// Differences between two JSON documents as a flat list of paths.
struct Change {
    enum class Kind { added, removed, changed };
    std::string path;
    Kind kind = Kind::changed;
    std::optional<JSONNode> left;
    std::optional<JSONNode> right;
    bool operator==(const Change&) const = default;
};

std::vector<Change> changes(const JSONNode& from, const JSONNode& to, const std::string& path);
std::vector<Change> changes(std::u16string_view left, std::u16string_view right);

}  // namespace JSONDocument

}  // namespace brindleaf
