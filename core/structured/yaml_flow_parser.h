#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/structured/structured_value.h"
#include "core/structured/yaml_text.h"

namespace brindleaf {

// The anchors of the document being read, shared by the block and the flow reader.
class YAMLAnchors {
public:
    struct Target {
        StructuredValue value;
        std::size_t values = 0;  // values in the expanded tree
        int depth = 0;           // levels of the tree
    };
    // The value of an alias whose tree would start at `level`; fails when the name is unknown,
    // when aliases stand for too many values, or when the tree would nest too deeply.
    virtual const Target& alias(const std::string& name, int level, int line) = 0;
    virtual void anchor(const std::string& name, Target target) = 0;

protected:
    ~YAMLAnchors() = default;
};

// Appends the pairs a merge key ("<<") brings: those of a mapping, or of each mapping in a
// sequence (other elements are ignored). False for a scalar, which cannot be merged.
bool appendMergedPairs(const StructuredValue& value, std::vector<StructuredValue::Entry>& merged);

// Adds pairs to a mapping under construction: a repeated key keeps its place and takes the last
// value; merged pairs come after the explicit ones and never replace them.
class YAMLMappingBuilder {
public:
    void add(std::string key, StructuredValue value);
    bool merge(const StructuredValue& value) { return appendMergedPairs(value, m_merged); }
    StructuredValue finish();

private:
    std::vector<StructuredValue::Entry> m_pairs, m_merged;
    std::unordered_map<std::string, std::size_t> m_index;  // composed key -> place in pairs
};

// Reads YAML flow collections ([…], {…}) and quoted scalars from gathered text, with anchors,
// aliases, tags and merge keys as in block collections.
class FlowParser {
public:
    // Every error reports `startLine`, the line on which the value starts. Without `anchors` no
    // alias is known.
    FlowParser(const YAMLText& characters, int startLine, YAMLAnchors* anchors = nullptr)
        : m_text(characters), m_startLine(startLine), m_anchors(anchors) {}

    // One value at the position (white space before it skipped).
    StructuredValue value(int depth);
    // With the position on an opening quote: the quoted scalar as a string.
    StructuredScalar quoted();

    std::size_t position() const noexcept { return m_position; }
    void skipWhiteSpace();
    // Values built so far, for the reader's alias accounting.
    std::size_t valuesMade() const noexcept { return m_valuesMade; }
    // The deepest level reached: the depth passed in plus the levels of the collections read.
    int deepest() const noexcept { return m_deepest; }

    // The key text of a flow mapping key.
    static std::string key(const StructuredValue& value);

    // Whether a flow text has closed its brackets and quotes. Fed line by line, so that gathering
    // a long unclosed collection stays linear.
    class Balance {
    public:
        void feed(const YAMLText& text, std::size_t from = 0);
        bool isBalanced() const noexcept { return m_depth <= 0 && !m_inDouble && !m_inSingle; }

    private:
        long long m_depth = 0;
        bool m_inDouble = false, m_escape = false, m_inSingle = false;
    };

    // Whether a text that begins with an opening quote contains its closing quote; fed likewise.
    class QuoteClosure {
    public:
        explicit QuoteClosure(char16_t quote) : m_quote(quote) {}
        void feed(const YAMLText& text, std::size_t from = 0);
        // A quote at the end closes too: nothing follows it that could double it.
        bool isClosed() const noexcept { return m_closed || m_pendingQuote; }
        // The index of the closing quote, once closed.
        std::size_t closedAt() const noexcept { return m_quoteAt; }

    private:
        char16_t m_quote;
        std::size_t m_quoteAt = 0;
        bool m_started = false, m_closed = false, m_skipNext = false, m_pendingQuote = false;
    };

    static bool isBalanced(const YAMLText& text);
    static bool quoteIsClosed(const YAMLText& text, char16_t quote);

private:
    [[noreturn]] void fail(const std::string& message) const;
    bool atEnd() const noexcept { return m_position >= m_text.size(); }
    bool at(char16_t c) const noexcept { return m_text.is(m_position, c); }
    bool isWhiteSpaceAt(std::size_t i) const noexcept;
    StructuredValue plain();
    // Skips a "?" that marks an explicit key; true when there was one.
    bool skipExplicitKey();
    bool crossesLine(std::size_t from, std::size_t to) const;
    StructuredValue node(int depth);
    // A node's property word ("&name", "!tag", "*name") up to white space or a flow indicator.
    std::string word();

    const YAMLText& m_text;
    int m_startLine;
    YAMLAnchors* m_anchors;
    std::size_t m_position = 0;
    std::size_t m_valuesMade = 0;
    int m_deepest = 0;
};

}  // namespace brindleaf
